// Maths results: the value of an arithmetic expression typed before "=", in the same
// decimal convention as the expression.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tip/caret_hint.h"

namespace sln::tip {

// The result text for the text before the caret (which ends with "="), or none.
std::optional<std::u32string> mathsResult(std::u32string_view text);
// The maths hint: "=" and the result shown, the result inserted after the "=".
CaretHint mathsHint(std::u32string_view text);
// x with "%.*f" in the C locale; anything but a digit or "-" becomes ".".
std::string formatFixed(double x, int precision);

}  // namespace sln::tip
