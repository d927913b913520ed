// The last words the hook finished, so that Backspace right after a word and its punctuation
// reopens the word in place (the hook's session has its own re-edit switched off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/key_event.h"
#include "core/typing_session.h"

namespace sln::direct {

inline constexpr size_t kRecentWordsKept = 3;
inline constexpr size_t kRecentWordUnits = 64;
inline constexpr size_t kRecentTerminatorUnits = 4;

struct RecentWord {
  std::u16string raw;          // the keys as typed, at most 64 units
  std::u16string text;         // what the field shows, at most 64 units
  std::u16string terminators;  // the characters typed after it, 1 to 4
};

struct RecentWords {
  RecentWord entries[kRecentWordsKept];  // oldest first
  uint32_t count = 0;
  uint8_t followingWord = 0;  // a new word was started after the last entry, or it was reopened
  uint8_t enabled = 1;        // the setting reEditWord
  uint8_t wordBefore = 0;     // a word was in progress before the current key
  uint64_t lengthBefore = 0;  // the session's shown word before the current key
};

// Space ! , . : ; ?
bool isRecentWordTerminator(uint32_t character);

void forgetRecentWords(RecentWords& recent);

// Adds a finished word with its first terminator, dropping the oldest of three. Words of
// no or more than 64 units cannot be reopened and are not kept.
void recordRecentWord(RecentWords& recent, const char16_t* raw, size_t rawLength, const char16_t* text,
                      size_t textLength, char16_t terminator);

enum class BackspaceReopen : uint8_t {
  Nothing = 0,
  TerminatorForgotten = 1,  // the hook passes the Backspace
  WordReopened = 2,         // the hook logs it and passes the Backspace
};

// Before the session sees the key.
BackspaceReopen onBackspaceReopenWord(RecentWords& recent, const KeyEvent& key, TypingSession& session);

// After each handled key.
void noteKeyForRecentWords(RecentWords& recent, const KeyEvent& key, const TypingSession& session,
                           bool wentThroughSession, bool consumed, bool injected);

}  // namespace sln::direct
