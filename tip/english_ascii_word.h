// The caret hints' "is this a common English word" test on UTF-32 text.
#pragma once

#include <string_view>

#include "tip/hint_word_checks.h"

namespace sln::tip {

// 1 to 16 ASCII letters and a common English word (the word is tested as given, so pass
// it lower-cased).
bool isEnglishAsciiWord(std::u32string_view word, const HintWordChecks& checks);

}  // namespace sln::tip
