// What an outside edit does to the word in progress, and the raw keys of that word.
#include "tip/outside_edit.h"

#include <algorithm>

#include "core/debug_log.h"

namespace sln::tip {
namespace {

// Decides what becomes of a word typed in place once the field has changed by other means. The
// text before the caret is compared with the session's record of the word, and the outcome is to
// keep it, hand it to a composition, wait, or drop it. fieldResetting carries the waiting state
// from one call to the next.
void log(const TypingSession& s, const char* message) {
  if (s.logSink != nullptr && debugLogEnabled()) s.logSink(message);
}

bool inProgress(const TypingSession& s) { return s.engine != nullptr && (s.engine->keyCount > 0 || s.rawWord); }

// The text ends with 1 to len - 1 units of word's start: the field is re-setting it.
bool endsWithProperPrefix(std::u16string_view text, std::u16string_view word) {
  // For "abc" this tries "a" and "ab"; a word of one unit or none never matches.
  for (size_t n = 1; n < word.size(); ++n) {
    if (endsWithText(text, word.substr(0, n))) return true;
  }
  return false;
}

}  // namespace

void recheckAfterOutsideEdit(TypingSession& s, TextSink& sink) {
  if (!inProgress(s) || !s.inPlaceWord || sink.isBlind()) return;
  // Reads enough text for the longest of the three forms the checks may compare.
  const size_t longest = std::max({s.wordInField.size(), s.lastInserted.size(), s.wordBeforeReplace.size()});
  const std::u16string text = sink.textBeforeCaret(longest);
  // Taken before the check, which may itself set inPlaceOff; offByCheck below depends on the
  // difference.
  const bool offBefore = s.inPlaceOff != 0;
  if (!checkWordBeforeCaret(s, text)) {
    s.fieldResetting = 0;
    return;
  }
  const bool offByCheck = !offBefore && s.inPlaceOff;
  if (checkReplaceUndone(s, text)) {
    s.fieldResetting = 0;
    if (!s.inPlaceOff) {
      log(s,
          "in-place: the field undid our last replace (it shows the word as before it) -> word re-taken into a "
          "composition, composition for this field");
    }
    s.inPlaceOff = 1;
    s.inPlaceFailed = 1;
    return;
  }
  if (!s.asyncStore) {
    if (text.empty() || sink.hasSelection() || endsWithProperPrefix(text, s.wordBeforeReplace) ||
        endsWithProperPrefix(text, s.wordInField)) {
      if (!s.fieldResetting && s.verbose) log(s, "in-place: field mid-way through re-setting its text -> wait");
      s.fieldResetting = 1;
      return;
    }
  }
  // An asynchronous store keeps its word unless this very check turned in-place off.
  if (!s.asyncStore || offByCheck) {
    log(s, "in-place: the field changed around the word (edit outside the TIP) -> word dropped");
    dropWord(s);
  }
}

std::u16string composingWordText(const TypingSession& s) {
  std::u16string out;
  if (s.engine == nullptr) return out;
  const int count = std::min<int>(s.engine->keyCount, 64);
  // Going through unsigned char stops sign extension where char is signed: 0xE9 stays 0x00E9, not
  // 0xFFE9.
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s.engine->keys[i])));
  return out;
}

}  // namespace sln::tip
