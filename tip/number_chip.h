// Number chips: money amounts typed in short forms ("1tr2", "150k", "15000đ") written out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tip/caret_hint.h"

namespace sln::tip {

// A decimal value as digit strings: no leading zeros ("0" when none), no trailing fraction
// zeros; negative only when not zero.
struct NumberValue {
  bool negative = false;
  std::string integer = "0";
  std::string fraction;
};

struct ParsedNumber {
  NumberValue value;
  bool hasUnit = false;
  std::u32string currency;  // lower-cased currency word, or empty
  bool thousandsTyped = false;
  bool valid = false;
};

// One token, or two separated by one space ("2,5 triệu").
ParsedNumber parseNumberToken(std::u32string_view token);
// Integer digits grouped with "." and the currency ("15.000đ", "1.200.000 ₫"); none when
// the value has a fraction.
std::optional<std::u32string> formatMoney(const NumberValue& value, std::u32string_view currency);
// The separator goes before every digit followed by a multiple of three digits.
std::u32string groupDigits(std::u32string_view digits, char32_t separator);
// The money chip for the text before the caret (which ends with the space just typed).
CaretHint numberChip(std::u32string_view text);

}  // namespace sln::tip
