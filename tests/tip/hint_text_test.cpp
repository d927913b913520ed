/*
 * Checks the text helpers behind the caret hints: conversion between UTF-8, UTF-16 and UTF-32,
 * lower-casing, code point classes, word and prefix matching, the English word test and the log
 * names. The tests share no state, so each can run alone. Only the English test needs the fake
 * word checks; the others compare results with literals.
 */
#include "tip/hint_text.h"

#include <gtest/gtest.h>

#include "tests/tip/fake_word_checks.h"
#include "tip/caret_hint.h"
#include "tip/english_ascii_word.h"

namespace sln::tip {
namespace {

TEST(HintTextTest, WideConversionsKeepLoneSurrogates) {
  EXPECT_EQ(wideToU32(u"a\U0001F600b"), U"a\U0001F600b");
  // Built unit by unit, since a string literal can't hold an unpaired surrogate. Each lone half
  // must come through as one code point of equal value, neither dropped nor replaced.
  std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  std::u32string want = {U'a', char32_t(0xD800), U'b', char32_t(0xDC00)};
  EXPECT_EQ(wideToU32(lone), want);
  EXPECT_EQ(u32ToWide(U"\u1EA1\U0001F600"), u"\u1EA1\U0001F600");
}

TEST(HintTextTest, LowerCaseIsTheFirstCodePointOfTheFullMapping) {
  EXPECT_EQ(toLowerCodePoint(U'A'), U'a');
  EXPECT_EQ(toLowerCodePoint(U'Đ'), U'đ');
  EXPECT_EQ(toLowerCodePoint(U'Ư'), U'ư');
  EXPECT_EQ(toLowerCodePoint(U'Ậ'), U'ậ');
  // The full mapping of U+0130 is "i" plus the combining dot U+0307; keeping the first code point
  // alone leaves the length unchanged.
  EXPECT_EQ(toLowerCodePoint(0x0130), U'i');
  EXPECT_EQ(toLowerCodePoint(0x1E9E), 0x00DF);
  for (char32_t c = 0x1E96; c <= 0x1E9D; ++c) EXPECT_EQ(toLowerCodePoint(c), c);
  EXPECT_EQ(toLowerCodePoint(0x0178), 0x00FF);
  EXPECT_EQ(toLowerCodePoint(0x03A3), 0x03C3);
  EXPECT_EQ(toLowerCodePoint(0x0410), 0x0430);
  EXPECT_EQ(toLowerCodePoint(0x00D7), 0x00D7);
  EXPECT_EQ(lowerU32(U"TẾT Hôm"), U"tết hôm");
}

TEST(HintTextTest, CodePointClasses) {
  // The combining acute 0x301 counts as a letter, so a decomposed accent doesn't split its word.
  const char32_t kLetters[] = {U'a', U'Z', 0xAA, 0xC0, 0x2AF, 0x301, 0x370, 0x1EA1, 0x5D0, 0x4E00, 0xFF21};
  // 0xD7 and 0xF7 sit between Latin-1 letters, and 0x37E and 0x387 between Greek ones, so a plain
  // range test would wrongly accept them.
  const char32_t kNotLetters[] = {U'1', U' ', 0xD7, 0xF7, 0x37E, 0x387, 0x2000, 0x2026, 0x3001, 0xFF10, 0x5BF};
  for (char32_t c : kLetters) EXPECT_TRUE(isLetterCodePoint(c)) << std::hex << uint32_t(c);
  for (char32_t c : kNotLetters) EXPECT_FALSE(isLetterCodePoint(c)) << std::hex << uint32_t(c);
  const char32_t kSpaces[] = {U'\t', U' ', U'\n', U'\r', 0x0B, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x202F, 0x205F, 0x3000, 0x2028};
  for (char32_t c : kSpaces) EXPECT_TRUE(isSpaceCodePoint(c)) << std::hex << uint32_t(c);
  EXPECT_FALSE(isSpaceCodePoint(0x200B));
  EXPECT_TRUE(isLineBreak(0x2029));
  EXPECT_FALSE(isLineBreak(U'\t'));
}

TEST(HintTextTest, WordTests) {
  EXPECT_TRUE(endsWithWord(U"hôm nay", U"nay"));
  EXPECT_TRUE(endsWithWord(U"nay", U"nay"));
  EXPECT_TRUE(endsWithWord(U"x\u00A0nay", U"nay"));
  EXPECT_FALSE(endsWithWord(U"xnay", U"nay"));
  // An empty word never matches, whereas endsWithText accepts an empty suffix.
  EXPECT_FALSE(endsWithWord(U"nay", U""));
  EXPECT_TRUE(endsWithText(U"abc", U""));
  EXPECT_TRUE(startsWithIgnoreCase(U"Gmail.com", U"GM"));
  EXPECT_FALSE(startsWithIgnoreCase(U"G", U"gm"));
  EXPECT_FALSE(startsWithIgnoreCase(U"", U""));
  EXPECT_EQ(trimSpacesTabs(U" \t1+1 \t"), U"1+1");
  // The search starts at index 2, past the "@" at 1, and the result counts from the start of the
  // text.
  EXPECT_EQ(findCodePoint(U"a@b@", U'@', 2), 3u);
  EXPECT_EQ(findCodePoint(U"ab", U'@'), kNotFound);
  EXPECT_EQ(utf8ToU32("t\xE1\xBA\xBFt \xF0\x9F\x98\x80"), U"tết \U0001F600");
}

TEST(HintTextTest, EnglishAsciiWord) {
  HintWordChecks checks = testing::fakeChecks();
  EXPECT_TRUE(isEnglishAsciiWord(U"hello", checks));
  EXPECT_FALSE(isEnglishAsciiWord(U"héllo", checks));
  EXPECT_FALSE(isEnglishAsciiWord(U"", checks));
  EXPECT_FALSE(isEnglishAsciiWord(U"abcdefghijklmnopq", checks));
  // With default-constructed checks even "hello" is refused.
  EXPECT_FALSE(isEnglishAsciiWord(U"hello", HintWordChecks{}));
}

TEST(HintTextTest, LogNames) {
  EXPECT_STREQ(caretHintLogName(CaretHintType::Maths), "math");
  EXPECT_STREQ(caretHintLogName(CaretHintType::WordCompletion), "predict");
  EXPECT_STREQ(caretHintLogName(CaretHintType::RetroOffer), "retro");
  EXPECT_STREQ(caretHintLogName(static_cast<CaretHintType>(8)), "?");
}

}  // namespace
}  // namespace sln::tip
