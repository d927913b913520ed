// App keys, the applang.txt text as the text service reads it back, and the Vietnamese-or-not decision.
#include "direct/app_identity.h"

#include <gtest/gtest.h>

#include "core/app_language_list.h"

namespace sln::direct {
namespace {

// The wide form is the text service's exe key, tested with it.
TEST(AppKeys, NarrowTextLowersOnlyAsciiLetters) {
  std::string narrow = "MiXeD_\xC3\x80.EXE";
  // C3 80 is one UTF-8 letter with a lower case of its own; its bytes must stay as they are while
  // the ASCII around them changes.
  lowerAsciiString(narrow);
  EXPECT_EQ(narrow, "mixed_\xC3\x80.exe");
}

TEST(AppKeys, EveryConsoleWindowIsConhost) {
  EXPECT_EQ(appKeyForWindowClass("ConsoleWindowClass", "cmd.exe"), "conhost.exe");
  // A console gets the fixed key even without an exe name. The class match is case-sensitive, so
  // the lower-case spelling below falls back to the exe.
  EXPECT_EQ(appKeyForWindowClass("ConsoleWindowClass", ""), "conhost.exe");
  EXPECT_EQ(appKeyForWindowClass("consolewindowclass", "cmd.exe"), "cmd.exe");
  EXPECT_EQ(appKeyForWindowClass("Notepad", "notepad.exe"), "notepad.exe");
  EXPECT_EQ(appKeyForWindowClass("Notepad", ""), "");
}

TEST(AppLanguageList, SortedLinesThatTheTextServiceReadsBack) {
  AppLanguageMap map;
  setAppLanguage(map, "b.exe", true);
  setAppLanguage(map, "Code.EXE", true);
  setAppLanguage(map, "a.exe", true);
  setAppLanguage(map, "code.exe", false);  // the same key after lowering: the later value wins
  // An empty key is not stored, which the three-line text and the equal maps below confirm.
  setAppLanguage(map, "", false);
  const std::string text = formatAppLanguageList(map);
  EXPECT_EQ(text, "a.exe\t1\nb.exe\t1\ncode.exe\t0\n");
  AppLanguageMap read;
  parseAppLangMirror(text, read);
  EXPECT_EQ(read, map);
  // The lookup lowers its key too, and an app with no stored line counts as Vietnamese.
  EXPECT_FALSE(appLangFor(read, "CODE.exe"));
  EXPECT_TRUE(appLangFor(read, "other.exe"));
  EXPECT_EQ(formatAppLanguageList({}), "");
}

TEST(AppLanguageList, AKeyThatWouldBreakTheLinesIsLeftOut) {
  // The map is filled directly, past setAppLanguage, so the formatter itself has to drop these
  // keys. Written out, the second one would read back as two apps: evil off and x.exe on.
  AppLanguageMap map{{"a.exe", true}, {"evil\t0\nx.exe", true}, {"cr\r.exe", false}};
  const std::string text = formatAppLanguageList(map);
  EXPECT_EQ(text, "a.exe\t1\n");
}

TEST(VietnameseOn, Decision) {
  struct Case {
    bool portable;
    uint32_t mark;
    uint16_t langId;
    bool console;
    bool password;
    bool remembered;
    bool on;
    const char* why;
  } cases[] = {
      {false, 1, 0x0409, true, false, false, true, "the text service says Vietnamese"},
      {false, 2, 0x042A, false, false, true, false, "the text service says English"},
      {false, 0, 0x042A, false, false, true, true, "our keyboard, remembered Vietnamese"},
      {false, 0, 0x042A, false, false, false, false, "remembered English"},
      {false, 0, 0x0409, false, false, true, false, "an English layout in that thread"},
      {false, 0, 0x042A, true, false, true, false, "a console"},
      {true, 0, 0x0409, false, false, true, true, "portable, remembered Vietnamese"},
      {true, 0, 0x0409, false, false, false, false, "portable, remembered English"},
      {true, 1, 0x0409, false, false, true, false, "portable: the text service is there"},
      {true, 0, 0x042A, false, false, true, false, "portable: a Vietnamese keyboard is active"},
      {true, 0, 0x0409, false, true, true, false, "portable: a password field"},
  };
  for (const Case& c : cases) {
    VietnameseOnFacts facts{c.portable, c.mark, c.langId, c.console};
    int asked = 0;
    // The remembered choice and the password check are passed as functions, so the decision can
    // skip them when other facts settle it. 0x042A works in opposite ways: with no mark the
    // installed copy needs it, while the portable copy stands back for it.
    bool on = decideVietnameseOn(
        facts, [&] { ++asked; return c.remembered; }, [&] { return c.password; });
    EXPECT_EQ(on, c.on) << c.why;
  }
  // A mark decides alone: the stored value is not read.
  int asked = 0;
  decideVietnameseOn(VietnameseOnFacts{false, 1, 0, false}, [&] { ++asked; return true; }, [] { return false; });
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace sln::direct
