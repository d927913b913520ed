/*
 * Checks the answer offered for a sum typed before the caret, mostly through tables that pair a
 * text with its expected result. Each row is converted to UTF-32, evaluated and compared as UTF-8,
 * with a null expectation meaning that no answer may be given. The last two tests skip the tables
 * and look at the hint built from a result and at the number formatting.
 */
#include "tip/maths_result.h"

#include <gtest/gtest.h>

#include "core/utf.h"

namespace sln::tip {
namespace {

struct Case {
  const char* text;
  const char* want;  // nullptr: no result
};

// A missing result becomes a marker text, so it compares like any other answer and shows up
// readably in a failure.
std::string run(const char* text) {
  std::optional<std::u32string> result = mathsResult(utf8ToUtf32(text));
  return result ? utf32ToUtf8(*result) : std::string("<none>");
}

void check(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(run(cases[i].text), cases[i].want ? cases[i].want : "<none>") << cases[i].text;
  }
}

TEST(MathsResultTest, PrecedenceAndAssociativity) {
  // Powers group from the right, 2^(3^2) = 2^9 = 512, while minus and division group from the
  // left: (10-4)-3 = 3.
  const Case kCases[] = {
      {"12*3=", "36"},         {"2+3*4=", "14"},     {"(2+3)*4=", "20"},   {"10-4-3=", "3"},
      {"100/10/5=", "2"},      {"2^3^2=", "512"},    {"2^10=", "1024"},    {"-3+5=", "2"},
      {"-(2+3)*2=", "-10"},    {"2*-3=", "-6"},      {"5-8=", "-3"},       {"((1+2))*3=", "9"},
      {"3x4=", "12"},          {"3 x 4=", "12"},     {"3×4=", "12"},       {"8:2=", "4"},
      {"8÷2=", "4"},           {"7−2=", "5"},        {"(1+2)x(3+4)=", "21"}, {"2 + 2=", "4"},
  };
  check(kCases, std::size(kCases));
}

TEST(MathsResultTest, Percent) {
  // After plus or minus, a percentage is a share of the left side: 200+10% is 200+20. Elsewhere it
  // is a plain fraction, so 200*10% is 200*0.1 = 20 and 10%+5 is 5,1.
  const Case kCases[] = {
      {"200+10%=", "220"}, {"200-10%=", "180"}, {"50%=", "0,5"},  {"200*10%=", "20"},
      {"10%+5=", "5,1"},   {"(50+50)%=", "1"},
  };
  check(kCases, std::size(kCases));
}

TEST(MathsResultTest, DecimalCommasAndPoints) {
  // The answer follows the separators of the input, with a decimal comma when there are none. In
  // "1.000" the point groups thousands, but in "0.500" and "1234.567" it is a decimal point, since
  // no grouped number starts that way.
  const Case kCases[] = {
      {"1/4=", "0,25"},
      {"1.5/4=", "0.375"},
      {"2,5*2=", "5"},
      {"1,5+1=", "2,5"},
      {"1.000.000/4=", "250.000"},
      {"1.000*3=", "3.000"},
      {"1,000*3=", "3,000"},
      {"1.234,5*2=", "2.469"},
      {"1,234.5*2=", "2,469"},
      {"0.500+1=", "1.5"},
      {"1234.567+0=", "1234.567"},
      {"1/3=", "0,333333"},
      {"10000000/3=", "3333333,33333"},
      {"1000000*1000000=", "1000000000000"},
      {"1.5+1,5=", nullptr},     // two conventions: no answer, not even for a part
      {"x 1.5+1,5=", nullptr},
      {"1.234.567+1=", "1.234.568"},  // "." twice is a group separator
      {"1.23.4+1=", nullptr},
      {"1,5.5,5+1=", nullptr},
  };
  check(kCases, std::size(kCases));
}

TEST(MathsResultTest, FindsTheExpression) {
  // An expression may start after a space but not straight after a letter, which is why "ab12*3="
  // has no answer. A lone number is not an expression either.
  const Case kCases[] = {
      {"giá 12*3=", "36"},  {"là 5+3=", "8"},     {"ab12*3=", nullptr}, {"abc5+3=", nullptr},
      {"x = 2+2=", "4"},    {"5=", nullptr},       {"-5=", nullptr},     {"12*3", nullptr},
      {"=", nullptr},       {"", nullptr},         {"3x=", nullptr},     {"3xa=", nullptr},
      {"a 3 x=", nullptr},  {"(1+2=", nullptr},    {"1+2)=", nullptr},   {"+1+2=", nullptr},
      {"note: 1+1=", "2"},  {"\t 1+1 =", "2"},
  };
  check(kCases, std::size(kCases));
}

TEST(MathsResultTest, LimitsAndErrors) {
  // Several rows sit in pairs on either side of a limit: fifteen nines are shown but 10^15 is not,
  // and 64 code points pass where 65 fail. The 64-point sum is 300-2 = 298.
  const Case kCases[] = {
      {"5/0=", nullptr},
      {"10^20=", nullptr},
      {"999999999999999=", nullptr},  // a lone number
      {"999999999999999+0=", "999999999999999"},
      {"1000000000000000+0=", nullptr},
      {"99999999999999+0=", "99999999999999"},
      {"0.0000001*2=", nullptr},
      {"1/0,5=", "2"},
      {"0-0=", "0"},
      {"1234567890123456789012345678901+0=", nullptr},  // 31 digits
      {"1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22+23+24+50=", nullptr},  // 65 code points
      {"1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22+23+24+=", nullptr},
      {"1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22+23+24-2=", "298"},  // 64
      {"------------------------------(1)+1=", "2"},  // 32 levels of nesting
      {"-------------------------------(1)+1=", nullptr},
  };
  check(kCases, std::size(kCases));
}

// A complete expression that cannot be evaluated or shown is not answered by the text
// after one of its spaces.
TEST(MathsResultTest, FailedEvaluationEndsTheSearch) {
  // "10 / 0 + 2 * 3=" must not fall back to its tail and show 6. "(1 + 2 * 3=" does not parse as a
  // whole, and neither does the part starting at "+", so "2 * 3" answers with 6.
  const Case kCases[] = {
      {"10 / 0 + 2 * 3=", nullptr},
      {"0.0000001 * 2 + 0=", nullptr},
      {"10^20 + 1=", nullptr},
      {"1 / 0=", nullptr},
      // A candidate that does not parse hands over to the next one.
      {"(1 + 2 * 3=", "6"},
      {"3 x 4 x=", nullptr},
      {"5 + 3 x 4=", "17"},
  };
  check(kCases, std::size(kCases));
}

TEST(MathsResultTest, HintShowsEqualsAndInsertsTheResult) {
  CaretHint hint = mathsHint(U"12*3=");
  ASSERT_TRUE(hint.valid);
  EXPECT_EQ(hint.type, CaretHintType::Maths);
  // The equals sign is for display only. It is already in the typed text, so the replacement
  // leaves it out.
  EXPECT_EQ(hint.text, u"=36");
  EXPECT_EQ(hint.expected, u"");
  EXPECT_EQ(hint.replacement, u"36");
  EXPECT_FALSE(mathsHint(U"12*3").valid);
}

TEST(MathsResultTest, FormatFixedIgnoresTheLocaleComma) {
  // Places are padded with zeros and the separator is a point; with zero places the point goes
  // too.
  EXPECT_EQ(formatFixed(0.25, 6), "0.250000");
  EXPECT_EQ(formatFixed(3333333.333333, 5), "3333333.33333");
  EXPECT_EQ(formatFixed(2, 0), "2");
}

}  // namespace
}  // namespace sln::tip
