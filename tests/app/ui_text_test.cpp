/*
 * Checks the table of interface texts, which holds a Vietnamese and an English string under each
 * id, and the switch that picks between them. Most tests walk the ids from 0 to kUiTextCount - 1
 * and read both columns directly through uiTextEntry, so they do not depend on the language in
 * force. Small helpers reduce a text to its placeholders or line breaks, so the two columns can be
 * compared by structure. The language test goes through applyUiLanguage and uiText instead, and
 * the fixture resets that shared choice to Vietnamese after each test.
 */
#include "app/ui_text.h"

#include "core/unicode.h"
#include "core/utf.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sln::app {
namespace {

std::u16string_view vi(size_t id) { return uiTextEntry(id).vietnamese; }
std::u16string_view en(size_t id) { return uiTextEntry(id).english; }
// Comparing as UTF-8 lets a failed expectation print the text itself.
std::string utf8(std::u16string_view text) { return utf16ToUtf8(text); }

// Each '%' with the character after it, in order: what wsprintfW will consume.
std::u16string placeholders(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    out.push_back(u'%');
    // Taking the next character along with the sign keeps "%%d" as the pair "%%" and not as a
    // "%d". A sign at the very end is kept alone.
    if (i + 1 < text.size()) out.push_back(text[++i]);
  }
  return out;
}

// Keeps CR and LF as separate characters, so a column that uses "\r\n" does not match one that
// uses "\n".
std::u16string lineBreaks(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c == u'\r' || c == u'\n') out.push_back(c);
  }
  return out;
}

class UiTextTest : public ::testing::Test {
 protected:
  void TearDown() override { applyUiLanguage("vi"); }
};

TEST_F(UiTextTest, EveryEntryHasBothTexts) {
  for (size_t id = 0; id < kUiTextCount; ++id) {
    EXPECT_FALSE(vi(id).empty()) << id;
    EXPECT_FALSE(en(id).empty()) << id;
  }
}

TEST_F(UiTextTest, TellingEntriesAreExact) {
  struct Case { size_t id; std::u16string_view vi, en; };
  const Case cases[] = {
      {1, u"Selvarine — bộ gõ tiếng Việt", u"Selvarine — Vietnamese input"},
      {98, u"Bạn đang dùng bản mới nhất.", u"You are up to date."},
      {99, u"Có bản mới %s. Tải và cài đặt?", u"Version %s is available. Download and install?"},
      {100, u"Không kiểm tra được cập nhật.", u"Could not check for updates."},
      {101, u"Tệp cài đặt tải về không có chữ ký hợp lệ — đã huỷ.",
       u"The downloaded installer is not validly signed — cancelled."},
      {150, u"Game: bật", u"Game: on"},
      {151, u"Game: tắt", u"Game: off"},
      {198, u"Tiếng Việt (V)", u"Vietnamese (V)"},
      {199, u"Tiếng Anh (E)", u"English (E)"},
      {252, u"Thoát Selvarine", u"Quit Selvarine"},
      {254, u"Selvarine đang tắt (đang chọn bàn phím khác) — bấm để bật",
       u"Selvarine is off (another keyboard is selected) — click to turn it on"},
      {255, u"Đang dùng bàn phím tiếng Việt khác — bấm để Selvarine gõ",
       u"Another Vietnamese keyboard is in use — click to type with Selvarine"},
      // Anchors through the table, so a shifted row shows.
      {0, u"Selvarine", u"Selvarine"},
      {66, u"Ghi vào %LOCALAPPDATA%\\Selvarine\\debug.log, không bao giờ ghi chữ bạn gõ.",
       u"Writes %LOCALAPPDATA%\\Selvarine\\debug.log, never the text you type."},
      {174, u"Đã nhập %d mục gõ tắt (%s).", u"Imported %d shortcuts (%s)."},
      {269, vi(269), u"This window uses a Vietnamese keyboard (the installed Selvarine or Windows' built-in one), "
                     u"so the portable copy steps aside, and the keyboard list has no other keyboard to switch to."
                     u"\n\nAdd an English (US) keyboard in Windows Settings → Time & language → Language & region, "
                     u"then pick it with Win+Space: the portable copy types Vietnamese there."},
  };
  // Row 269 gives the table's own Vietnamese text as its expected value, so that row pins the
  // English column alone.
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(vi(c.id)), utf8(c.vi)) << c.id;
    EXPECT_EQ(utf8(en(c.id)), utf8(c.en)) << c.id;
  }
}

TEST_F(UiTextTest, PlaceholdersMatchInBothColumns) {
  // The printf patterns and what their callers pass, in order.
  const std::pair<size_t, std::u16string_view> patterns[] = {
      {99, u"%s"}, {156, u"%s"}, {157, u"%s"}, {158, u"%s%s"}, {174, u"%d%s"},
      {175, u"%d"}, {240, u"%s"}, {263, u"%s"},
  };
  std::set<size_t> patternIds;
  for (const auto& [id, want] : patterns) {
    patternIds.insert(id);
    // The list is checked against English here and English against Vietnamese below, which ties
    // both columns to what callers pass. Order matters because wsprintfW takes its arguments by
    // position: with "%d%s" turned round in entry 174, the number would be read as a string
    // pointer.
    EXPECT_EQ(utf8(placeholders(en(id))), utf8(want)) << id;
  }
  for (size_t id = 0; id < kUiTextCount; ++id) {
    EXPECT_EQ(utf8(placeholders(vi(id))), utf8(placeholders(en(id)))) << id;
    if (patternIds.count(id) == 0) {
      // Texts shown as they are must not look like patterns (%LOCALAPPDATA% is not one).
      const std::u16string p = placeholders(en(id));
      // "%LOCALAPPDATA%\" reduces to "%L%\", which contains neither pattern, so entry 66 passes.
      EXPECT_EQ(p.find(u"%s"), std::u16string::npos) << id;
      EXPECT_EQ(p.find(u"%d"), std::u16string::npos) << id;
    }
  }
}

TEST_F(UiTextTest, LineBreaksMatchInBothColumns) {
  const std::set<size_t> withBreaks = {224, 225, 226, 262, 268, 269};
  for (size_t id = 0; id < kUiTextCount; ++id) {
    EXPECT_EQ(utf8(lineBreaks(vi(id))), utf8(lineBreaks(en(id)))) << id;
    // Works in both directions: a listed id must have a break and an unlisted one must not. A new
    // text with line breaks therefore has to be added to the set.
    EXPECT_EQ(!lineBreaks(en(id)).empty(), withBreaks.count(id) == 1) << id;
  }
  EXPECT_EQ(lineBreaks(en(225)), u"\r\n\r\n");
  EXPECT_EQ(lineBreaks(en(262)), u"\n\n\n\n");
}

TEST_F(UiTextTest, NoVietnameseTextLeftInEnglish) {
  // Names and key labels that read the same in both languages.
  const std::set<std::u16string_view> sameInBoth = {
      u"Selvarine", u"Telex", u"VNI", u"Ctrl+Shift", u"Alt+Z", u"Win+Space (Windows)",
      u"Sʟ", u"Logo", u"Ngôn ngữ / Language", u"selvarine.app",
  };
  // Sample sentences that are already Vietnamese (with English words in them) in both columns.
  const std::set<size_t> samples = {217, 219, 221, 224, 225, 226};
  // Vietnamese words that carry no marks.
  const std::set<std::u16string_view> unmarked = {u"Chung", u"Xem ngay"};
  for (size_t id = 0; id < kUiTextCount; ++id) {
    const std::u16string_view text = vi(id);
    // The lookup is by text and not by id, so an entry that repeats one of these names is covered
    // as well.
    if (sameInBoth.count(text) == 1) {
      EXPECT_EQ(text, en(id)) << id;
      continue;
    }
    // Samples may be equal in both columns, but they still go on to the letter check below.
    if (samples.count(id) == 0) {
      EXPECT_NE(utf8(text), utf8(en(id))) << id;
    }
    if (unmarked.count(text) == 1) continue;
    // Vietnamese prose without a single letter beyond ASCII is English left behind.
    bool hasVietnameseLetter = false;
    // The range runs from À to ỹ, the last Vietnamese letter in Unicode, and takes in đ (U+0111)
    // and ơ (U+01A1). Dashes, ellipses and arrows lie above it, so a text whose only non-ASCII
    // character is "—" (U+2014) does not count as Vietnamese.
    for (const char16_t c : text) hasVietnameseLetter |= c >= 0xC0 && c <= 0x1EF9;
    EXPECT_TRUE(hasVietnameseLetter) << id << ": " << utf8(text);
  }
}

TEST_F(UiTextTest, OnlyExactlyEnChoosesEnglish) {
  const struct { const char* uiLanguage; bool english; } cases[] = {
      {"en", true}, {"vi", false}, {"", false}, {"EN", false}, {"en-US", false}, {"En", false}, {" en", false},
  };
  for (const auto& c : cases) {
    applyUiLanguage(c.uiLanguage);
    // Checks the shared flag and then a fetched text, so the two cannot drift apart. Anything but
    // the exact string "en" gives Vietnamese, including "en-US" and an empty setting.
    EXPECT_EQ(uiEnglish.load(), c.english) << c.uiLanguage;
    EXPECT_EQ(std::u16string_view(uiText(198)), c.english ? u"Vietnamese (V)" : u"Tiếng Việt (V)") << c.uiLanguage;
  }
  // A change applies to the next fetch.
  applyUiLanguage("en");
  EXPECT_EQ(std::u16string_view(uiText(252)), u"Quit Selvarine");
  applyUiLanguage("vi");
  EXPECT_EQ(std::u16string_view(uiText(252)), u"Thoát Selvarine");
  // The count is one past the last id, and such a fetch gives an empty text.
  EXPECT_EQ(std::u16string_view(uiText(kUiTextCount)), u"");
}

TEST_F(UiTextTest, AllTextIsNfc) {
  for (size_t id = 0; id < kUiTextCount; ++id) {
    for (const std::u16string_view text : {vi(id), en(id)}) {
      const std::u32string code_points = utf16ToUtf32(text);
      // A lone surrogate would come back as U+FFFD; the table holds none.
      EXPECT_EQ(code_points.find(kReplacementChar), std::u32string::npos) << id;
      // Composing must change nothing. An "e" followed by U+0302 would turn into the single ê
      // (U+00EA) and no longer match the stored text.
      EXPECT_EQ(utf32ToUtf8(composeNfc(code_points)), utf16ToUtf8(text)) << id;
    }
  }
}

}  // namespace
}  // namespace sln::app
