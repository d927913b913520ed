/*
 * Runs numberChip, which offers a formatted amount for a number typed just before the caret, and
 * the helpers parseNumberToken, groupDigits and formatMoney. One table lists texts that must give
 * a chip, with the display, expected and replacement strings of the hint; a second lists texts
 * that must give none. The later tests call the parser and the formatter directly, so a wrong chip
 * can be traced to reading the number or to writing it. Expected strings are compared as UTF-8,
 * which keeps the tables readable.
 */
#include "tip/number_chip.h"

#include <gtest/gtest.h>

#include "core/utf.h"

namespace sln::tip {
namespace {

struct ChipCase {
  const char* text;      // before the caret, ending with the space just typed
  const char* display;   // nullptr: no chip
  const char* expected;  // the typed form and its space
};

// Digits after the unit are decimals of that unit: 1tr2 is 1.2 million and 2tr25 is 2.25 million.
// The expected string covers the number alone, so "giá " is missing from it in the third row.
TEST(NumberChipTest, MoneyAmounts) {
  const ChipCase kCases[] = {
      {"1tr2 ", "1.200.000 ₫", "1tr2 "},
      {"150k ", "150.000 ₫", "150k "},
      {"giá 2,5 triệu ", "2.500.000 ₫", "2,5 triệu "},
      {"1.5 tỷ ", "1.500.000.000 ₫", "1.5 tỷ "},
      {"-2k ", "-2.000 ₫", "-2k "},
      {"−2k ", "-2.000 ₫", "−2k "},
      {"2tr25 ", "2.250.000 ₫", "2tr25 "},
      {"1TR5 ", "1.500.000 ₫", "1TR5 "},
      {"3 nghìn ", "3.000 ₫", "3 nghìn "},
      {"2.5k ", "2.500 ₫", "2.5k "},
      {"1.500k ", "1.500.000 ₫", "1.500k "},
      {"15000đ ", "15.000đ", "15000đ "},
      {"15000₫ ", "15.000 ₫", "15000₫ "},
      {"2000000 đ ", "2.000.000đ", "2000000 đ "},
      {"0k ", "0 ₫", "0k "},
      {"-0k ", "0 ₫", "-0k "},
  };
  for (const ChipCase& c : kCases) {
    CaretHint hint = numberChip(utf8ToUtf32(c.text));
    // Stops at the first text without a chip, because the strings of an invalid hint are not worth
    // comparing.
    ASSERT_TRUE(hint.valid) << c.text;
    EXPECT_EQ(hint.type, CaretHintType::NumberChip);
    EXPECT_EQ(utf16ToUtf8(hint.text), c.display) << c.text;
    EXPECT_EQ(utf16ToUtf8(hint.expected), c.expected) << c.text;
    // The replacement ends with the space already typed, so accepting "150k " leaves "150.000 ₫ "
    // and typing can go on.
    EXPECT_EQ(utf16ToUtf8(hint.replacement), std::string(c.display) + " ") << c.text;
  }
}

TEST(NumberChipTest, NoChip) {
  const char* const kTexts[] = {
      "500đ ",         // three digits
      "1.500đ ",       // already grouped
      "1.2345k ",      // a fraction is left
      "1.5tr5 ",       // tail digits after a decimal point
      "1,000tr5 ",     // tail digits after a group separator
      "1tr2345 ",      // more than three tail digits
      "125 ",          // a plain number
      "0123456789 ",
      "100 đồng ",     // another currency word
      "5 vnd ",
      "1.000.000 ",
      "1.000.000 đ ",
      "12*3= ",        // maths comes first
      "1tr2",          // no space yet
      "1tr2  ",        // two spaces
      " ",
      "mua 3 cai ",
      "1tr2x ",
      "1k2k ",
      "1..5k ",
      "1.5.k ",
      "k ",
      "1,5,5k ",       // "," twice groups, but 5,5 is no group of three
      "1.000,5,5k ",   // decimal point twice
      "1234567890123456789012345678901k ",  // 31 digits
      "123456789012345678901234567890tỷ ",  // 39 digits once multiplied
  };
  for (const char* text : kTexts) {
    EXPECT_FALSE(numberChip(utf8ToUtf32(text)).valid) << text;
  }
}

TEST(NumberChipTest, ParsesSeparatorsAndUnits) {
  struct Case {
    const char* token;
    bool valid;
    const char* integer;
    const char* fraction;
    bool negative;
  };
  // A single separator before three digits groups thousands, as in 1.500, unless the part before
  // it is 0 or longer than three digits: 0.500 is 0.5 and 1234.567 keeps its fraction. Leading and
  // trailing zeros go. A unit moves the decimal point, so 1.2345k is 1234 with fraction 5.
  const Case kCases[] = {
      {"1.500", true, "1500", "", false},    {"1.5", true, "1", "5", false},
      {"0.500", true, "0", "5", false},      {"1234.567", true, "1234", "567", false},
      {"1,5", true, "1", "5", false},        {"1,000,000", true, "1000000", "", false},
      {"1.234,5", true, "1234", "5", false}, {"1,234.5", true, "1234", "5", false},
      {"1.2.3", false, "", "", false},       {"007", true, "7", "", false},
      {"-0", true, "0", "", false},          {"1.2345k", true, "1234", "5", false},
      {"2tr", true, "2000000", "", false},   {"1.", false, "", "", false},
      {".5", false, "", "", false},          {"5 k", true, "5000", "", false},
      {"5 k 3", false, "", "", false},       {"5k 3", false, "", "", false},
  };
  for (const Case& c : kCases) {
    ParsedNumber n = parseNumberToken(utf8ToUtf32(c.token));
    EXPECT_EQ(n.valid, c.valid) << c.token;
    // For a rejected token the flag is the whole result; its value fields are not compared.
    if (!c.valid || !n.valid) continue;
    EXPECT_EQ(n.value.integer, c.integer) << c.token;
    EXPECT_EQ(n.value.fraction, c.fraction) << c.token;
    EXPECT_EQ(n.value.negative, c.negative) << c.token;
  }
}

TEST(NumberChipTest, GroupsDigits) {
  EXPECT_EQ(utf32ToUtf8(groupDigits(U"1", U'.')), "1");
  EXPECT_EQ(utf32ToUtf8(groupDigits(U"123", U'.')), "123");
  EXPECT_EQ(utf32ToUtf8(groupDigits(U"1234", U'.')), "1.234");
  EXPECT_EQ(utf32ToUtf8(groupDigits(U"1234567", U',')), "1,234,567");
  EXPECT_EQ(utf32ToUtf8(groupDigits(U"", U'.')), "");
  // The value 1.5 still has a fraction, and formatMoney gives no amount for it.
  const NumberValue fractional{false, "1", "5"};
  EXPECT_FALSE(formatMoney(fractional, U"₫"));
}

}  // namespace
}  // namespace sln::tip
