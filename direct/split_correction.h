// Split correction: edits for windows that drop fast key bursts go out in chunks, 50 ms apart, behind a port the hook thread serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "core/key_event.h"
#include "direct/key_steps.h"

namespace sln::direct {

// The chunk timer's id on the hook's sink window and its period.
inline constexpr uintptr_t kChunkTimerId = 1;
inline constexpr uint32_t kChunkTimerMs = 50;

// Chunks of key events waiting for the chunk timer, oldest first.
struct PendingChunks {
  std::deque<KeyInputs> chunks;
  bool waiting() const { return !chunks.empty(); }
};

// What the chunk logic needs from the hook thread.
class ChunkPort {
 public:
  virtual ~ChunkPort() = default;
  // One SendInput of all events (with the injection marker); the number accepted.
  virtual size_t sendInputs(const KeyInputs& events) = 0;
  // Starts or kills the chunk timer (kChunkTimerId, kChunkTimerMs) on the sink window.
  virtual void setChunkTimer(bool on) = 0;
  virtual void resetHookSession() = 0;
  // After a refused SendInput: markNoDirectAfterRefusal (focus thread) and
  // HookDirectStoppedMessage to the hook thread.
  virtual void stopDirectAfterRefusal() = 0;
  // requestEchoVerifyForWord: the last edit reached the field completely.
  virtual void requestEchoVerifyForWord() = 0;
  // For the timer tick: the foreground window is still the target; Ctrl, Alt or Win is held.
  virtual bool targetIsForeground() = 0;
  virtual bool modifierHeld() = 0;
};

enum class SendResult : uint8_t {
  Sent = 0,      // all sent, or nothing to send
  NoneSent = 1,
  PartSent = 2,
};

enum class HookAction : uint8_t {
  Pass = 0,     // CallNextHookEx
  Swallow = 1,  // the hook returns 1
};

// One SendInput; a refusal (fewer accepted) clears the queue, resets the word and stops
// direct typing in the field.
SendResult sendChunk(PendingChunks& pending, ChunkPort& port, const KeyInputs& events);
// Splits events at every Unicode event that follows a non-Unicode one; with chunks waiting
// the first chunk joins the last waiting one, else it is sent now; the rest wait.
SendResult splitCorrection(PendingChunks& pending, ChunkPort& port, const KeyInputs& events);
// The chunk timer's tick: drops the chunks when the target lost the foreground or a
// modifier is held, else sends the oldest.
void onChunkTimer(PendingChunks& pending, ChunkPort& port);
// Everything waiting plus events in one SendInput.
SendResult flushPendingChunks(PendingChunks& pending, ChunkPort& port, const KeyInputs& events,
                              std::string_view reason);
// Forgets the waiting chunks and resets the word (nothing when none wait).
void dropPendingChunks(PendingChunks& pending, ChunkPort& port, std::string_view reason);
// A key the session leaves alone must not overtake waiting text: it is re-sent behind the
// chunks (a shortcut flushes them first) and the typed event is swallowed.
HookAction passKeyBehindChunks(PendingChunks& pending, ChunkPort& port, const PressedKey& pressed,
                               const KeyEvent& key);

}  // namespace sln::direct
