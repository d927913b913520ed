// The Windows-API UTF-8 conversions, run under Wine, against the portable ones.
#include "core/win/utf_win.h"

#include <gtest/gtest.h>

#include "core/utf.h"

namespace sln {
namespace {

const char* const kValidUtf8[] = {
    "",
    "plain ascii",
    "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t \xC4\x91\xE1\xBA\xB9p",  // Tiếng Việt đẹp
    "e\xCC\x82\xCC\x81",                                        // e + combining marks
    "\xF0\x9F\x98\x80 \xF0\x90\x90\x80 \xF4\x8F\xBF\xBF",       // beyond the BMP
    "\xEF\xBB\xBF" "bom kept",
    "\xE4\xB8\xAD\xE6\x96\x87\x00nul",
};

TEST(UtfWinTest, MatchesThePortableConversionsOnValidText) {
  for (const char* raw : kValidUtf8) {
    const std::string utf8 = raw == kValidUtf8[6] ? std::string(raw, 11) : std::string(raw);
    const std::u16string utf16 = utf8ToUtf16(utf8);
    EXPECT_EQ(fromUtf8(utf8), utf16) << utf8;
    EXPECT_EQ(toUtf8(utf16), utf8) << utf8;
  }
}

bool onlyReplacements(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c != 0xFFFD) return false;
  return true;
}

// The portable pair keeps a lone surrogate (ED A0 80 both ways); the platform pair
// replaces it.
TEST(UtfWinTest, LoneSurrogateFollowsThePlatform) {
  const std::u16string lone(1, char16_t{0xD800});
  EXPECT_EQ(toUtf8(lone), "\xEF\xBF\xBD");
  const std::u16string low_inside = {u'a', char16_t{0xDC00}, u'b'};
  EXPECT_EQ(toUtf8(low_inside), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16ToUtf8(lone), "\xED\xA0\x80");

  // Wine 8 gives two U+FFFD for the three bytes; what matters is no surrogate comes back
  // and the text around it is kept.
  EXPECT_TRUE(onlyReplacements(fromUtf8("\xED\xA0\x80")));
  const std::u16string around = fromUtf8("a\xED\xA0\x80" "b");
  ASSERT_GE(around.size(), 3u);
  EXPECT_EQ(around.front(), u'a');
  EXPECT_EQ(around.back(), u'b');
  EXPECT_TRUE(onlyReplacements(std::u16string_view(around).substr(1, around.size() - 2)));
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), lone);
}

TEST(UtfWinTest, BrokenSequenceBeforeMoreText) {
  // With text after it, the platform keeps the bytes that follow a broken sequence.
  // (Wine 8 drops them when the sequence's length would reach the end of the input:
  // E1 41 gives only U+FFFD there, so those inputs are not pinned here.)
  EXPECT_EQ(fromUtf8("x\xE1\x41y"), u"x\uFFFD" u"Ay");
  EXPECT_EQ(fromUtf8("\xC3\x41"), u"\uFFFD" u"A");
}

// Pieces never split a pair or a sequence, so any piece size gives the same result.
TEST(UtfWinTest, ConvertsInPiecesWithoutSplittingSequences) {
  std::string utf8;
  for (int i = 0; i < 20; ++i) utf8 += "a\xE1\xBA\xBF\xF0\x9F\x98\x80\xC4\x91 ";
  const std::u16string utf16 = utf8ToUtf16(utf8);
  const std::string broken = utf8 + "\xE1\x41" + utf8 + "\x80\x80\x80\x80\x80\x80" + utf8;
  for (size_t piece : {2u, 3u, 5u, 64u}) EXPECT_EQ(win_detail::toUtf8Chunked(utf16, piece), utf8) << piece;
  // A piece of UTF-8 holds at least one whole sequence.
  for (size_t piece : {4u, 5u, 6u, 7u, 64u}) {
    EXPECT_EQ(win_detail::fromUtf8Chunked(utf8, piece), utf16) << piece;
    EXPECT_EQ(win_detail::fromUtf8Chunked(broken, piece), fromUtf8(broken)) << piece;
  }
}

}  // namespace
}  // namespace sln
