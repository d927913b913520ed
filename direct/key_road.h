// The key-down road of direct typing without the platform: the gate, the session, the edit and
// the key in one injection, over ports the hook thread (or a test) serves.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/key_event.h"
#include "core/typing_session.h"
#include "direct/key_steps.h"
#include "direct/rate_breaker.h"
#include "direct/recent_words.h"
#include "direct/split_correction.h"
#include "direct/word_model.h"

namespace sln::direct {

// The parts of the hook's state the road reads and changes, for one key.
struct KeyRoadState {
  TypingSession& session;
  RecentWords& recentWords;
  WordModel& wordModel;
  RateBreaker& rateBreaker;
  PendingChunks& pendingChunks;
  uint8_t& wordStartSeen;
  bool direct = false;
  bool suspended = false;
  bool sunAwtTarget = false;
};

// One key-down as the hook saw it.
struct RoadKey {
  PressedKey pressed;
  KeyModifiers modifiers;
  bool injected = false;  // another program's synthetic input
  uint16_t backspaceScan = kBackspaceScan;
};

// What the road asks beyond the chunk port (which sends, checks the foreground and the
// modifiers, resets the word and stops direct typing after a refusal).
class KeyRoadPort {
 public:
  virtual ~KeyRoadPort() = default;
  // The target application types Vietnamese now.
  virtual bool vietnameseOn() = 0;
  // "Selvarine.TypedWord" of the target; 0 when there is none.
  virtual uint32_t typedWord() = 0;
  // A millisecond tick for the rate breaker.
  virtual uint64_t now() = 0;
  // Lines go to the log with the component word "hook"; the road builds them only when on.
  virtual bool logging() = 0;
  virtual void log(std::string_view line) = 0;
};

HookAction directKeyRoad(KeyRoadState& state, ChunkPort& chunks, KeyRoadPort& port, const RoadKey& key);

}  // namespace sln::direct
