/*
 * Pins how UTF-8, UTF-16 and UTF-32 text convert into one another, on valid text and on broken
 * input. One table drives both UTF-8 decoders: its UTF-32 answer is checked directly, then passed
 * through utf32ToUtf16 to give the UTF-16 answer. Surrogates get tests of their own, because
 * decoding UTF-8 keeps a lone one while the conversions between UTF-16 and UTF-32 turn it into
 * U+FFFD.
 */
#include "core/utf.h"

#include <gtest/gtest.h>

namespace sln {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string want;
};

// A sequence cut off by the end of the input gives a single U+FFFD, as E1 BA does. When a wrong
// byte breaks it, only the lead is replaced and decoding resumes at the next byte: E1 BA 41 gives
// U+FFFD for E1, another for the now lone BA, then A.
const DecodeCase kDecodeCases[] = {
    {"ascii", "abc", U"abc"},
    {"two byte", "\xC3\xA2", U"\u00E2"},
    {"three byte", "\xE1\xBB\x87", U"\u1EC7"},
    {"four byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
    {"cut short at end", "\xE1\xBA", U"\uFFFD"},
    {"cut short after text", "a\xF0\x9F\x98", U"a\uFFFD"},
    {"broken two byte keeps next", "\xC3\x41", U"\uFFFD" U"A"},
    {"broken three byte keeps next", "\xE1\x41", U"\uFFFD" U"A"},
    {"broken four byte keeps both", "\xF0\x41\x42", U"\uFFFD" U"AB"},
    {"broken later in sequence", "\xE1\xBA\x41", U"\uFFFD\uFFFD" U"A"},
    {"lone continuation", "\x80", U"\uFFFD"},
    {"lead C0 rejected", "\xC0\x80", U"\uFFFD\uFFFD"},
    {"lead C1 rejected", "\xC1\xBF", U"\uFFFD\uFFFD"},
    {"overlong three byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
    {"overlong four byte", "\xF0\x80\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead F5 rejected", "\xF5" "a", U"\uFFFD" U"a"},
    {"lead FF rejected", "\xFF", U"\uFFFD"},
    {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    {"empty", "", U""},
};

TEST(UtfTest, Utf8DecodesByItsRules) {
  for (const auto& c : kDecodeCases) {
    EXPECT_EQ(utf8ToUtf32(c.bytes), c.want) << c.name;
    // The UTF-16 decoder follows the same rules.
    EXPECT_EQ(utf8ToUtf16(c.bytes), utf32ToUtf16(c.want)) << c.name;
  }
}

TEST(UtfTest, EncodedSurrogatesStillDecode) {
  EXPECT_EQ(utf8ToUtf32("\xED\xA0\x80"), std::u32string(1, char32_t{0xD800}));
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), std::u16string(1, char16_t{0xD800}));
}

TEST(UtfTest, LoneSurrogateRoundTripsThroughUtf8) {
  const std::u16string lone(1, char16_t{0xD800});
  EXPECT_EQ(utf16ToUtf8(lone), "\xED\xA0\x80");
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(lone)), lone);
  const std::u16string lowFirst = {char16_t{0xDC00}, u'a'};
  // The literal is split because "a" is a hex digit and would be read into the \x80 escape.
  EXPECT_EQ(utf16ToUtf8(lowFirst), "\xED\xB0\x80" "a");
}

TEST(UtfTest, Utf16ToUtf32JoinsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(utf16ToUtf32(u"\U0001F600x"), U"\U0001F600x");
  const std::u16string lone = {char16_t{0xD800}, u'a', char16_t{0xDFFF}};
  EXPECT_EQ(utf16ToUtf32(lone), U"\uFFFD" U"a" U"\uFFFD");
}

TEST(UtfTest, Utf32ToUtf16ReplacesInvalidValues) {
  const std::u32string bad = {char32_t{0xD800}, char32_t{0x110000}, U'\U00010000'};
  // U+10000 is in range and becomes the pair D800 DC00, so four units are expected.
  EXPECT_EQ(utf32ToUtf16(bad), u"\uFFFD\uFFFD\U00010000");
}

TEST(UtfTest, ValidTextRoundTripsEveryForm) {
  const std::u32string text = U"Tiếng Việt đẹp \U0001F600 \u00A0\u0800\uFFFF";
  const std::string utf8 = utf32ToUtf8(text);
  EXPECT_EQ(utf8ToUtf32(utf8), text);
  EXPECT_EQ(utf16ToUtf32(utf8ToUtf16(utf8)), text);
  EXPECT_EQ(utf16ToUtf8(utf32ToUtf16(text)), utf8);
  EXPECT_EQ(utf8ToUtf32(nullptr, 0), U"");
}

TEST(UtfTest, Utf32ToUtf8LengthFollowsValue) {
  EXPECT_EQ(utf32ToUtf8(U"\u007F").size(), 1u);
  EXPECT_EQ(utf32ToUtf8(U"\u0080").size(), 2u);
  EXPECT_EQ(utf32ToUtf8(U"\u07FF").size(), 2u);
  EXPECT_EQ(utf32ToUtf8(U"\u0800").size(), 3u);
  EXPECT_EQ(utf32ToUtf8(U"\U00010000").size(), 4u);
}

}  // namespace
}  // namespace sln
