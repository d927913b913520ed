// The text tools' transformation of one text (tool 0 adds tones).
#pragma once

#include <string>
#include <string_view>

#include "language/language_data.h"

namespace sln {

inline constexpr int kAddTonesTool = 0;

// True with `out` set when the tool changed the text (1 to 20000 UTF-16 units).
bool transformText(int tool, std::u16string_view text, const LanguageData* data, std::u16string& out);

}  // namespace sln
