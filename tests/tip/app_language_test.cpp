// Exe keys, the web-view host rule, the AppContainer mirror and the restore-log memory.
#include "tip/app_language.h"

#include <gtest/gtest.h>

#include <string>

namespace sln::tip {
namespace {

TEST(AppLanguageNames, ExeKeyLowersAsciiAndMasksEverythingAbove127) {
  EXPECT_EQ(normalizeExeName(u"Code.EXE"), "code.exe");
  EXPECT_EQ(normalizeExeName(u"Ti\u1EBFng Vi\u1EC7t.exe"), "ti_ng vi_t.exe");
  EXPECT_EQ(normalizeExeName(u"[AZ]@az"), "[az]@az");
  EXPECT_EQ(normalizeExeName(u""), "");
}

TEST(AppLanguageNames, WebViewTypesForItsHostOnly) {
  EXPECT_EQ(effectiveExeName("msedgewebview2.exe", "teams.exe"), "teams.exe");
  EXPECT_EQ(effectiveExeName("msedgewebview2.exe", ""), "msedgewebview2.exe");
  EXPECT_EQ(effectiveExeName("msedgewebview2.exe", "msedgewebview2.exe"), "msedgewebview2.exe");
  // The host process itself, and any other, keeps its own name.
  EXPECT_EQ(effectiveExeName("teams.exe", "other.exe"), "teams.exe");
}

TEST(AppLanguageMirror, TakesOnlyWellFormedLines) {
  AppLangMirror map;
  map["stale.exe"] = false;
  parseAppLangMirror(
      "Code.exe\t0\r\n"
      "\t1\n"            // no name
      "word.exe\t10\n"   // two characters after the tab
      "excel.exe\t2\n"   // neither 0 nor 1
      "notab.exe 0\n"
      "a\tb.exe\t1\n"    // the first tab decides: "b.exe\t1" follows it
      "NOTEPAD.EXE\t0\n"
      "notepad.exe\t1",  // later lines win, and a last line needs no LF
      map);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.count("code.exe"), 1u);
  EXPECT_FALSE(map.at("code.exe"));
  EXPECT_TRUE(map.at("notepad.exe"));
  EXPECT_EQ(map.count("stale.exe"), 0u);

  EXPECT_FALSE(appLangFor(map, "CODE.exe"));
  EXPECT_TRUE(appLangFor(map, "word.exe"));  // absent: Vietnamese
}

TEST(AppLanguageRestoreMemory, LogsOnlyChangesAndStartsOverWhenFull) {
  AppLangRestoreMemory memory;
  EXPECT_TRUE(rememberAppLangRestore(memory, "code.exe", "vi from registry"));
  EXPECT_FALSE(rememberAppLangRestore(memory, "code.exe", "vi from registry"));
  EXPECT_TRUE(rememberAppLangRestore(memory, "code.exe", "en from registry"));

  for (int i = 1; i < 64; ++i) {
    EXPECT_TRUE(rememberAppLangRestore(memory, "app" + std::to_string(i), "vi from default"));
  }
  EXPECT_EQ(memory.size(), 64u);
  EXPECT_FALSE(rememberAppLangRestore(memory, "code.exe", "en from registry"));
  // The 65th key empties the memory first, so everything is logged again afterwards.
  EXPECT_TRUE(rememberAppLangRestore(memory, "app64", "vi from default"));
  EXPECT_EQ(memory.size(), 1u);
  EXPECT_TRUE(rememberAppLangRestore(memory, "code.exe", "en from registry"));
}

}  // namespace
}  // namespace sln::tip
