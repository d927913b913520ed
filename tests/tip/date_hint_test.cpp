/*
 * Checks which typed phrases turn into a date, time or lunar date before the caret, and what text
 * replaces them. Phrases go in with a fixed LocalTime, so results do not depend on the clock of
 * the machine. dateHint carries each one through dateHintFor and brings the answer back as UTF-8
 * for comparing with literals. The last two tests call dateKeywordKind and splitLastTwoTokens
 * directly, which tells a wrong split or keyword from a wrong date.
 */
#include "tip/date_hint.h"

#include <gtest/gtest.h>

#include "core/utf.h"
#include "tests/tip/fake_word_checks.h"

namespace sln::tip {
namespace {

struct Result {
  bool valid;
  std::string text, expected, replacement;
};

Result dateHint(const char* text, LocalTime now) {
  CaretHint hint = dateHintFor(utf8ToUtf32(text), now, testing::fakeChecks());
  if (hint.valid) {
    EXPECT_EQ(hint.type, CaretHintType::Date);
  }
  return {hint.valid, utf16ToUtf8(hint.text), utf16ToUtf8(hint.expected), utf16ToUtf8(hint.replacement)};
}

TEST(DateHintTest, Keywords) {
  struct Case {
    const char* text;
    LocalTime now;
    const char* shown;        // nullptr: no hint
    const char* replacement;
  };
  const LocalTime kFeb10{2024, 2, 10, 9, 5};
  // The first day of the lunar year falls on 10 February 2024, so "tết" on that day gives the day
  // itself, and one day later it gives 29/01/2025. Its replacement keeps the typed word in front
  // of the date; the other keywords are replaced whole. The year end and 29 February test the step
  // to the next or previous day.
  const Case kCases[] = {
      {"hôm nay ", kFeb10, "10/02/2024", "10/02/2024 "},
      {"Hôm Nay ", kFeb10, "10/02/2024", "10/02/2024 "},
      {"họp ngày mai ", kFeb10, "11/02/2024", "11/02/2024 "},
      {"hôm qua ", kFeb10, "09/02/2024", "09/02/2024 "},
      {"bây giờ ", kFeb10, "09:05", "09:05 "},
      {"âm lịch ", kFeb10, "1/1 năm Giáp Thìn", "1/1 năm Giáp Thìn "},
      {"ngày âm ", kFeb10, "1/1 năm Giáp Thìn", "1/1 năm Giáp Thìn "},
      {"âl ", LocalTime{2024, 2, 9, 0, 0}, "30/12 năm Quý Mão", "30/12 năm Quý Mão "},
      {"ÂL ", LocalTime{2023, 3, 22, 0, 0}, "1/2 nhuận năm Quý Mão", "1/2 nhuận năm Quý Mão "},
      {"tết ", LocalTime{2024, 2, 11, 0, 0}, "29/01/2025", "tết 29/01/2025 "},
      {"Tết ", kFeb10, "10/02/2024", "Tết 10/02/2024 "},
      {"tết ", LocalTime{2024, 1, 1, 0, 0}, "10/02/2024", "tết 10/02/2024 "},
      {"see you tomorrow ", LocalTime{2024, 12, 31, 0, 0}, "01/01/2025", "01/01/2025 "},
      {"call me yesterday ", LocalTime{2024, 3, 1, 0, 0}, "29/02/2024", "29/02/2024 "},
      {"is today ", kFeb10, "10/02/2024", "10/02/2024 "},
      {"go now ", kFeb10, "09:05", "09:05 "},
      // Decomposed text in the field still reads as the keyword.
      {"ho\u0302m nay ", kFeb10, "10/02/2024", "10/02/2024 "},
  };
  for (const Case& c : kCases) {
    Result r = dateHint(c.text, c.now);
    if (!c.shown) {
      EXPECT_FALSE(r.valid) << c.text;
      continue;
    }
    // ASSERT ends the whole test here, because the text of a hint that was not built says nothing.
    ASSERT_TRUE(r.valid) << c.text;
    EXPECT_EQ(r.text, c.shown) << c.text;
    EXPECT_EQ(r.replacement, c.replacement) << c.text;
  }
  // The keyword and its space are what gets replaced.
  EXPECT_EQ(dateHint("họp hôm nay ", kFeb10).expected, "hôm nay ");
  EXPECT_EQ(dateHint("xin âl ", kFeb10).expected, "âl ");
  // "is" has to stand there for "today" to count, yet it stays out of the text to be replaced.
  EXPECT_EQ(dateHint("is today ", kFeb10).expected, "today ");
}

TEST(DateHintTest, NoHint) {
  const LocalTime now{2024, 2, 10, 9, 5};
  const char* const kTexts[] = {
      "today ",           // at the start of the text
      "xin today ",       // after a non-English word
      "nay ",             // half a keyword
      "hôm  nay ",        // two spaces between the words
      "hôm nay  ",        // followed by two spaces
      "hôm nay",          // no space yet
      "hômnay ",
      "xhôm nay ",        // the first word is longer
      "abc tếttếttết ",   // a second token of 10 code points
      "hello todayy ",
      " ",
  };
  for (const char* text : kTexts) {
    EXPECT_FALSE(dateHint(text, now).valid) << text;
  }
}

TEST(DateHintTest, KeywordKindNeedsSpaceAndShortToken) {
  auto checks = testing::fakeChecks();
  EXPECT_EQ(dateKeywordKind(U',', U"hôm", U"nay", checks), 0);
  // The result is a set of bits: kDateMeant joined with the bit for the keyword found.
  EXPECT_EQ(dateKeywordKind(U' ', U"hôm", U"nay", checks), kDateMeant | kDateToday);
  EXPECT_EQ(dateKeywordKind(U' ', U"", U"tết", checks), kDateMeant | kDateNextTet);
  EXPECT_EQ(dateKeywordKind(U' ', U"Hello", U"Now", checks), kDateMeant | kDateNow);
  // The digit keeps "hello1" from passing as an English word, so "now" after it means nothing.
  EXPECT_EQ(dateKeywordKind(U' ', U"hello1", U"now", checks), 0);
  EXPECT_EQ(dateKeywordKind(U' ', U"hello", U"now", HintWordChecks{}), 0);
  EXPECT_EQ(dateKeywordKind(U' ', U"x", U"abcdefghij", checks), 0);
}

TEST(DateHintTest, SplitsTheLastTwoTokens) {
  std::u32string first, second;
  EXPECT_TRUE(splitLastTwoTokens(U"a hôm nay ", first, second));
  EXPECT_EQ(first, U"hôm");
  EXPECT_EQ(second, U"nay");
  // A tab ends the second token but does not join it to a first one, so first comes back empty,
  // just as with two spaces.
  EXPECT_TRUE(splitLastTwoTokens(U"x\tnay ", first, second));
  EXPECT_EQ(first, U"");
  EXPECT_EQ(second, U"nay");
  EXPECT_TRUE(splitLastTwoTokens(U"a  nay ", first, second));
  EXPECT_EQ(first, U"");
  EXPECT_FALSE(splitLastTwoTokens(U"  ", first, second));
  EXPECT_FALSE(splitLastTwoTokens(U"nay", first, second));
  EXPECT_FALSE(splitLastTwoTokens(U" ", first, second));
}

}  // namespace
}  // namespace sln::tip
