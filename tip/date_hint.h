// Date hints: date keywords typed before a space become the date they mean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tip/caret_hint.h"
#include "tip/hint_word_checks.h"

namespace sln::tip {

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

enum DateKind : uint8_t {
  kDateToday = 0,
  kDateTomorrow = 1,
  kDateYesterday = 2,
  kDateNow = 3,
  kDateLunarToday = 4,
  kDateNextTet = 5,
};
inline constexpr uint16_t kDateMeant = 0x100;

// The two whitespace-separated tokens before the trailing space; first may be empty.
bool splitLastTwoTokens(std::u32string_view text, std::u32string& first, std::u32string& second);
// kDateMeant | kind when the tokens are a date keyword typed before a space, else 0.
// English keywords count only after a common English word.
uint16_t dateKeywordKind(char32_t trigger, std::u32string_view first, std::u32string_view second,
                         const HintWordChecks& checks);
// The date hint for a kind that dateKeywordKind gave, or an invalid hint.
CaretHint buildDateHint(std::u32string_view text, std::u32string_view first, std::u32string_view second,
                        uint8_t kind, const LocalTime& now);

// The whole date step on the text before the caret: the two tokens, the keyword test
// (trigger space) and the hint.
CaretHint dateHintFor(std::u32string_view text, const LocalTime& now, const HintWordChecks& checks);

}  // namespace sln::tip
