// The caret hints built from the text before the caret and the app's answers, the check
// that a hint still fits when it is accepted, and the words whose typo hints were refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tip/caret_hint.h"
#include "tip/hint_word_checks.h"

namespace sln::tip {

// Typo fix (type 2) for `text` ended by `trigger`, typed with `keys`; `reply` is the app's fix.
CaretHint buildTypoHint(std::u32string_view context, std::u32string_view text, char32_t trigger,
                        std::u32string_view keys, std::u32string_view reply);
// The trailing un-toned words to send for tones (at least 3, at most 40); empty for none.
std::u32string buildToneRequest(std::u32string_view context, const HintWordChecks& checks);
CaretHint buildToneHint(std::u32string_view span, std::u32string_view reply);
// `word` empty: the app predicted the next word after a space.
CaretHint buildCompletionHint(std::u32string_view context, std::u32string_view word, std::u32string_view reply);
// `word` is the typed part after the last boundary as the field shows it, `rawKeys` its keys.
CaretHint buildEmailHint(std::u32string_view context, std::u32string_view word, std::u32string_view rawKeys);
CaretHint buildRetroHint(std::u16string_view shown, std::u16string_view oldText, std::u16string_view newText);
// The retro hint while it still fits the context; otherwise an invalid hint.
CaretHint retroHintIfStillValid(std::u32string_view context, const CaretHint& retro);

// Whether the hint may be applied to the field whose text before the caret is `text`.
bool hintStillMatches(const CaretHint& hint, std::u32string_view text);

// The web-mail domains offered after "@", most preferred first.
const std::vector<std::u32string>& emailDomains();

// Lower-cased words whose typo hints the user dismissed; the oldest go above 300.
class DismissedHintWords {
 public:
  static constexpr size_t kCapacity = 300;
  bool isDismissedWord(std::u32string_view word) const;
  void dismissWord(std::u32string_view word);
  size_t size() const { return words_.size(); }

 private:
  std::vector<std::u32string> words_;
};

}  // namespace sln::tip
