// Common-English test of a UTF-32 word for the caret hints.
#include "tip/english_ascii_word.h"

#include "tip/hint_text.h"

namespace sln::tip {

bool isEnglishAsciiWord(std::u32string_view word, const HintWordChecks& checks) {
  if (word.empty() || word.size() > 16 || !checks.commonEnglish) return false;
  char ascii[16];
  for (size_t i = 0; i < word.size(); ++i) {
    if (!isAsciiLetter(word[i])) return false;
    ascii[i] = static_cast<char>(word[i]);
  }
  return checks.commonEnglish(ascii, static_cast<int>(word.size()));
}

}  // namespace sln::tip
