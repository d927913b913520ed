// Which caret hint is due after a typed character, and after what delay, from the raw keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tip/hint_word_checks.h"

namespace sln::tip {

enum class HintKind : uint8_t {
  None = 0,
  Maths = 1,
  NumberChip = 2,
  Date = 3,
  Typo = 4,
  Tone = 5,
  RetroOffer = 6,
};

inline constexpr uint32_t kHintDelayMs = 40;
inline constexpr uint32_t kToneRunDelayMs = 900;

struct HintRequest {
  HintKind kind = HintKind::None;
  uint32_t delayMs = kHintDelayMs;
  std::u32string keys;  // raw keys of the word that just ended (typo job)
  std::u32string text;  // that word as shown
  char32_t trigger = 0;
};

// What has been typed since the last whitespace, the token before, and the run of words
// that look like Vietnamese typed without tones.
struct TypedTokenTracker {
  static constexpr size_t kMaxToken = 48;
  static constexpr uint32_t kMaxUntoned = 40;
  std::u32string current;
  std::u32string previous;
  uint32_t untonedCount = 0;
};

// The word the typing session just committed; empty unless the key went through the
// session and the character is neither a digit nor a letter.
struct PreviousWord {
  std::u32string keys;
  std::u32string text;
};

struct HintTriggerSwitches {
  bool mathResults = false;
  bool numberChips = false;
  bool typoHints = false;
  bool toneHints = false;
  bool dateHints = false;
};

HintRequest classifyHintTrigger(TypedTokenTracker& tracker, char32_t c, const PreviousWord& previous,
                                const HintTriggerSwitches& switches, const HintWordChecks& checks);
void trackerBackspace(TypedTokenTracker& tracker);
// A pending retro offer takes the place of whatever the classifier chose.
HintRequest takeTriggerResult(HintRequest request, bool retroPending);

// A syllable as typed, or one once its first vowel gets an acute; never English or mixed case.
bool looksUntoned(std::u32string_view token, const HintWordChecks& checks);
// The Telex or VNI keys of "tết" (lower-cased token).
bool isTetKeys(std::u32string_view token);
// Word completion, e-mail completion and learning stay out of code editors and of
// programs typed directly or not at all.
bool hintsAllowedInApp(std::string_view executable, const HintWordChecks& checks);

}  // namespace sln::tip
