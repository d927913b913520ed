// Application-mode names, executable names, the built-in table and the user override.
#include "core/app_mode.h"

#include <gtest/gtest.h>

#include "core/settings_record.h"
#include "core/settings_snapshot.h"

namespace sln {
namespace {

// Names are matched by case and in full: "Inplace" and "direct " with its trailing space are both
// refused.
TEST(AppModeTest, ParsesOnlyTheExactNames) {
  struct Case {
    const char* name;
    bool ok;
    AppMode mode;
  };
  const Case cases[] = {
      {"composition", true, AppMode::Composition}, {"inPlace", true, AppMode::InPlace},
      {"hookFallback", true, AppMode::HookFallback}, {"off", true, AppMode::Off},
      {"direct", true, AppMode::Direct},           {"Inplace", false, {}},
      {"inplace", false, {}},                      {"OFF", false, {}},
      {"", false, {}},                             {"direct ", false, {}},
  };
  for (const Case& c : cases) {
    AppMode mode = AppMode::Off;
    EXPECT_EQ(parseAppMode(c.name, &mode), c.ok) << c.name;
    // On a failed parse only the return value is checked, so the table's mode for those rows is a
    // mere filler.
    if (c.ok) {
      EXPECT_EQ(mode, c.mode) << c.name;
      // Turns the mode back into text, so parser and names cannot drift apart.
      EXPECT_STREQ(appModeName(mode), c.name);
    }
  }
  // A value outside the enum still gets a valid name instead of a null pointer.
  EXPECT_STREQ(appModeName(static_cast<AppMode>(9)), "composition");
}

TEST(AppModeTest, ExeNameTakesTheFileNameAndLowersAsciiOnly) {
  EXPECT_EQ(exeNameOf("C:\\Tools\\PuTTY.EXE"), "putty.exe");
  EXPECT_EQ(exeNameOf("/opt/x/Kitty.exe"), "kitty.exe");
  // Both kinds of slash separate folders and the last one of either kind counts, which leaves
  // "NAME.exe" here.
  EXPECT_EQ(exeNameOf("C:\\a/b\\Mixed/NAME.exe"), "name.exe");
  EXPECT_EQ(exeNameOf("Notepad.exe"), "notepad.exe");
  EXPECT_EQ(exeNameOf("C:\\dir\\"), "");
  // Non-ASCII letters stay as they are, byte for byte.
  EXPECT_EQ(exeNameOf("\xC3\x89" "DIT.EXE"), "\xC3\x89" "dit.exe");
  // The UTF-16 form follows the same rule: only "DIT" and "EXE" are lowered, while the two
  // accented capitals stay.
  EXPECT_EQ(exeNameOf(u"C:\\Program Files\\\u00C9DIT\u0130.EXE"), u"\u00C9dit\u0130.exe");
}

TEST(AppModeTest, BuiltinTable) {
  const char* direct[] = {"conhost.exe", "openconsole.exe", "windowsterminal.exe", "mintty.exe",
                          "alacritty.exe", "wezterm-gui.exe", "conemu64.exe", "conemu.exe",
                          "putty.exe", "kitty.exe", "tabby.exe"};
  const char* off[] = {"vmware.exe", "vmware-vmx.exe", "vmware-view.exe", "virtualboxvm.exe",
                       "wfica32.exe", "cdviewer.exe", "ultraviewer_desktop.exe", "moonlight.exe",
                       "mstsc.exe", "msrdc.exe", "vmconnect.exe", "anydesk.exe", "teamviewer.exe",
                       "rustdesk.exe", "parsecd.exe", "vncviewer.exe"};
  AppMode mode;
  for (const char* name : direct) {
    ASSERT_TRUE(builtinAppMode(name, &mode)) << name;
    EXPECT_EQ(mode, AppMode::Direct) << name;
  }
  for (const char* name : off) {
    ASSERT_TRUE(builtinAppMode(name, &mode)) << name;
    EXPECT_EQ(mode, AppMode::Off) << name;
  }
  // Near misses. "PuTTY.exe" fails although "putty.exe" is in the table, so callers must lower the
  // name first, as exeNameOf does.
  for (const char* name : {"notepad.exe", "PuTTY.exe", "putty", "xputty.exe", ""}) {
    EXPECT_FALSE(builtinAppMode(name, &mode)) << name;
  }
}

TEST(AppModeTest, UserEntriesComeFirstThenBuiltinThenInPlace) {
  SettingsRecord s;
  // The built-in table has this name as Off, so the expected InPlace proves that the user's entry
  // wins.
  s.appModes["mstsc.exe"] = AppMode::InPlace;
  s.appModes["notepad.exe"] = AppMode::Composition;
  // Outside the enum. The lookup must skip it and go on to the default.
  s.appModes["bad.exe"] = static_cast<AppMode>(7);
  EXPECT_EQ(appModeFor("mstsc.exe", s), AppMode::InPlace);
  EXPECT_EQ(appModeFor("notepad.exe", s), AppMode::Composition);
  EXPECT_EQ(appModeFor(exeNameOf("C:\\Tools\\PuTTY.EXE"), s), AppMode::Direct);
  EXPECT_EQ(appModeFor("anydesk.exe", s), AppMode::Off);
  EXPECT_EQ(appModeFor("winword.exe", s), AppMode::InPlace);
  EXPECT_EQ(appModeFor("bad.exe", s), AppMode::InPlace) << "an invalid value is no entry";
}

TEST(AppModeTest, StoredMixedCaseNameStillMatches) {
  SettingsRecord s;
  s.appModes["MSTSC.exe"] = AppMode::Direct;
  s.appModes["Notepad.EXE"] = AppMode::Off;
  std::vector<uint8_t> bytes;
  // Mixed-case keys are matched after a trip through the binary snapshot. The lookups below use
  // lowered names, so the keys have to be lowered somewhere between writing and loading.
  ASSERT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Complete);
  SettingsRecord loaded;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), loaded));
  EXPECT_EQ(appModeFor(exeNameOf("C:\\Windows\\System32\\mstsc.exe"), loaded), AppMode::Direct);
  EXPECT_EQ(appModeFor("notepad.exe", loaded), AppMode::Off);
}

}  // namespace
}  // namespace sln
