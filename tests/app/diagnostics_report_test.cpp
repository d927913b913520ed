// The diagnostics report: its lines for a known machine, the pieces' rules and when a settings
// change reaches the log.
#include <gtest/gtest.h>

#include "app/diagnostics_report.h"

namespace sln::app {
namespace {

// A complete machine that the tests take whole or alter in one or two fields. The DLL name carries
// the same version as the app, so the report adds no mismatch note unless a test changes the path.
DiagnosticsFacts annsMachine() {
  DiagnosticsFacts f;
  f.appVersion = "1.3.20.0";
  f.tipRegistered = true;
  f.tipDllPath = "C:\\Program Files\\Selvarine\\selvarinetip_x64_1_3_20_0.dll";
  f.tipDllExists = true;
  f.exePath = "C:\\Users\\Ann\\AppData\\Local\\Programs\\Selvarine\\Selvarine.exe";
  f.programFolders = {"C:\\Program Files", "C:\\Program Files (x86)"};
  f.localAppData = "C:\\Users\\Ann\\AppData\\Local";
  // The profile folder ends in a separator, yet the report must still shorten paths below it to
  // "~\\".
  f.profileFolder = "C:\\Users\\Ann\\";
  f.windowsMajor = 10;
  f.windowsBuild = 22631;
  f.windowsUbr = 2861;
  f.windowsDisplayVersion = "23H2";
  f.windowsEdition = "Professional";
  f.uiLocaleName = "vi-VN";
  f.uiLanguageId = 0x042A;
  // Only the low 32 bits of a layout handle are printed, so the sign-extended second one appears
  // as f0c0042a.
  f.keyboardLayouts = {0x0000000004090409ull, 0xFFFFFFFFF0C0042Aull};
  f.tipProfile = TipProfileState::InList;
  // The report keeps the low 16 bits, the language, and prints 042a.
  f.defaultInputLanguage = 0xF0C0042A;
  f.otherTipLanguages = {0x0411, 0x0804, 0x0411};  // two services for Japanese
  f.dpi = 144;
  f.monitors = 2;
  f.lastAutoUpdateCheckAt = 1700000000;
  // One second short of three hours, so the age must round down to 2 h.
  f.now = 1700000000 + 2 * 3600 + 3599;
  f.updateSiteHost = "selvarine.app";
  return f;
}

// autoRestore and reEditWord are left at their defaults, which are on, so they appear in the
// expected summary beside the two that are set here. debugLogging is on as well but is not listed
// there.
SettingsRecord annsSettings() {
  SettingsRecord s;
  s.vniMode = 1;
  s.autoUpdateCheck = 1;
  s.debugLogging = 1;
  s.freeMarking = 0;
  s.liveSpellCheck = 0;
  s.contextualEnglish = 0;
  s.collisionPrefersVietnamese = 0;
  s.textToolsInMenu = 0;
  s.mathResults = 0;
  s.numberChips = 0;
  s.typoHints = 0;
  s.dateHints = 0;
  s.autoOffFullscreen = 0;
  s.filterSensitive = 0;
  s.learnWords = 0;
  s.startEnglish = 1;
  s.switchHotkey = "alt-z";
  s.addTonesHotkey = "ctrl-alt-t";
  s.shortcuts[u"vn"] = u"Vi\u1ec7t Nam";
  s.shortcuts[u"ko"] = u"kh\u00f4ng";
  s.appModes["notepad.exe"] = AppMode::Direct;
  s.appModes["cmd.exe"] = AppMode::Direct;
  s.appModes["code.exe"] = AppMode::Composition;
  // A value outside the enum, as a damaged or newer settings file could hold. It counts in the
  // total but in no named group, which is why the summary says 4 while its groups add up to 3.
  s.appModes["odd.exe"] = static_cast<AppMode>(9);
  return s;
}

// Compares the whole report, so a change in wording, order or spacing fails here. Some values are
// derived: 144 dpi is 144 / 96 = 150%, and build 22631 is named Windows 11 although its version
// starts with 10.0. Of the shortcuts only the number appears, never their text.
TEST(DiagnosticsReport, LinesForAKnownMachine) {
  std::vector<std::string> expected = {
      "# Selvarine debug log: time pid exe [component] message; decisions only, never typed text",
      "# app: 1.3.20.0",
      "# TIP DLL: 1.3.20.0 (C:\\Program Files\\Selvarine\\selvarinetip_x64_1_3_20_0.dll)",
      "# install: MSI per-user, ~\\AppData\\Local\\Programs\\Selvarine",
      "# windows: Windows 11 Professional 23H2 (10.0.22631.2861)",
      "# ui language: vi-VN",
      "# keyboards: 04090409 f0c0042a | Selvarine in the list | default input language 042a",
      "# other enabled text services: 2 (lang 0411 0804)",
      "# display: 144 dpi (150%), 2 monitor(s)",
      "# settings: VNI | on: autoRestore reEditWord autoUpdateCheck startEnglish | switch alt-z | ui vi"
      " | game hotkey off | add-tones hotkey ctrl-alt-t | indicator auto"
      " | per-app 4 (composition 1, direct 2) | shortcuts 2",
      "# updates: auto check on, channel stable (selvarine.app/stable.json), last auto check 2 h ago",
  };
  EXPECT_EQ(buildDiagnosticsReport(annsMachine(), annsSettings()), expected);
}

TEST(DiagnosticsReport, NothingKnownStillGivesEveryLine) {
  DiagnosticsFacts f;
  SettingsRecord s;
  std::vector<std::string> lines = buildDiagnosticsReport(f, s);
  // An assertion rather than an expectation, since the lines below index up to 10 and would read
  // past a shorter list.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "# app: ?");
  EXPECT_EQ(lines[2], "# TIP DLL: not registered for this process's view");
  EXPECT_EQ(lines[3], "# install: other folder, ");
  EXPECT_EQ(lines[4], "# windows: Windows 0.0 (0.0.0.0)");
  EXPECT_EQ(lines[5], "# ui language: 0000");
  EXPECT_EQ(lines[6], "# keyboards:  | Selvarine NOT registered | default input language 0000");
  EXPECT_EQ(lines[7], "# other enabled text services: 0");
  EXPECT_EQ(lines[8], "# display: 0 dpi (0%), 0 monitor(s)");
  // The default record also fixes which switches start on and the order in which the summary names
  // them.
  EXPECT_EQ(lines[9],
            "# settings: Telex | on: freeMarking autoRestore liveSpellCheck contextualEnglish "
            "collisionPrefersVietnamese reEditWord textToolsInMenu mathResults numberChips typoHints dateHints "
            "autoOffFullscreen filterSensitive learnWords | switch ctrl-shift | ui vi | game hotkey off"
            " | add-tones hotkey off | indicator auto | per-app 0 | shortcuts 0");
  EXPECT_EQ(lines[10], "# updates: auto check off, channel stable (/stable.json), last auto check never");
}

// The file name gives one of three answers: a dotted version, "0" for a known name that carries no
// version, or an empty string for a name that does not fit. Letter case and slash direction do not
// matter, but the version must come from the file and not from a folder.
TEST(DiagnosticsReport, TipDllVersionAndItsFile) {
  struct Case {
    const char* path;
    const char* version;
  };
  const Case names[] = {
      {"C:\\x\\selvarinetip_x64.dll", "0"},
      {"C:\\x\\SelvarineTIP.dll", "0"},
      {"C:/x/selvarinetip_arm64_1_3_20_0.dll", "1.3.20.0"},
      {"selvarinetip_x64_1_3_21_7.DLL", "1.3.21.7"},
      {"selvarinetip_1_4.dll", "1.4"},
      {"selvarinetip_x64_.dll", ""},
      {"selvarinetip_x64_1a.dll", ""},
      {"selvarinetip_x86_1_3.dll", ""},
      {"selvarinetip_x64_1_3.dll.bak", ""},
      {"other_x64_1_3.dll", ""},
      {"C:\\selvarinetip_x64_1_3\\x.dll", ""},
  };
  for (const Case& c : names) EXPECT_EQ(tipVersionFromFileName(c.path), c.version) << c.path;

  EXPECT_TRUE(sameVersionPrefix("1.3.20.0", "1.3.20.5"));
  EXPECT_TRUE(sameVersionPrefix("1.3.20.0", "1.3.20"));
  EXPECT_FALSE(sameVersionPrefix("1.3.20.0", "1.3.21.7"));
  EXPECT_FALSE(sameVersionPrefix("1.3.20.0", "1.3"));
  EXPECT_FALSE(sameVersionPrefix("0", "0"));
  EXPECT_FALSE(sameVersionPrefix("1.3.20.0", ""));

  DiagnosticsFacts f = annsMachine();
  f.tipDllPath = "C:\\Users\\Anna\\Apps\\selvarinetip_x64.dll";
  f.tipDllExists = false;
  EXPECT_EQ(diagnosticsReportEntries(f, {})[1].second,
            "0 (C:\\Users\\Anna\\Apps\\selvarinetip_x64.dll), FILE MISSING, DIFFERS FROM THE APP");
  // The profile folder matches despite the lower-case "ann". The file name gives no version, which
  // is shown as "?" and counts as a difference.
  f.tipDllPath = "C:\\Users\\ann\\Apps\\tip.dll";
  f.tipDllExists = true;
  EXPECT_EQ(diagnosticsReportEntries(f, {})[1].second, "? (~\\Apps\\tip.dll), DIFFERS FROM THE APP");
}

TEST(DiagnosticsReport, InstallKinds) {
  // The empty entry stands for a folder that could not be found. It must match nothing, or every
  // path would count as installed per machine.
  const std::vector<std::string> programs = {"", "C:\\Program Files\\", "D:\\Apps"};
  const std::string local = "C:\\Users\\Ann\\AppData\\Local";
  struct Case {
    bool portable, packaged;
    const char* exe;
    InstallKind kind;
  };
  // The first rows fix the precedence: portable wins over packaged, and packaged wins over the
  // folder. Apps2 and LocalLow check that a folder matches only up to a separator and not as a
  // bare text prefix.
  const Case cases[] = {
      {true, true, "C:\\Program Files\\Selvarine\\Selvarine.exe", InstallKind::Portable},
      {false, true, "C:\\Program Files\\Selvarine\\Selvarine.exe", InstallKind::Store},
      {false, false, "c:\\program files\\Selvarine\\Selvarine.exe", InstallKind::MsiPerMachine},
      {false, false, "D:\\Apps/Selvarine.exe", InstallKind::MsiPerMachine},
      {false, false, "D:\\Apps2\\Selvarine.exe", InstallKind::OtherFolder},
      {false, false, "C:\\Users\\Ann\\AppData\\Local\\Programs\\Selvarine\\Selvarine.exe", InstallKind::MsiPerUser},
      {false, false, "C:\\Users\\Ann\\AppData\\LocalLow\\Selvarine.exe", InstallKind::OtherFolder},
      {false, false, "Selvarine.exe", InstallKind::OtherFolder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyInstall(c.portable, c.packaged, c.exe, programs, local), c.kind) << c.exe;
  }
  // Trailing separators on the second argument are ignored, and a folder counts as under itself.
  // An argument made only of separators matches nothing.
  EXPECT_TRUE(isPathUnder("C:\\Apps", "c:\\apps\\\\"));
  EXPECT_FALSE(isPathUnder("C:\\Apps", "\\/"));
  EXPECT_STREQ(installKindName(InstallKind::Store), "Store (MSIX)");
}

TEST(DiagnosticsReport, WindowsVersionsAndUpdateAges) {
  // Builds 21999 and 22000 sit on either side of the Windows 11 boundary. An empty edition or
  // display version must leave no double space behind.
  EXPECT_EQ(formatWindowsVersion(10, 0, 21999, 1, "", ""), "Windows 10 (10.0.21999.1)");
  EXPECT_EQ(formatWindowsVersion(10, 0, 22000, 0, "21H2", ""), "Windows 11 21H2 (10.0.22000.0)");
  EXPECT_EQ(formatWindowsVersion(10, 0, 19045, 3803, "22H2", "Core"), "Windows 10 Core 22H2 (10.0.19045.3803)");
  EXPECT_EQ(formatWindowsVersion(6, 1, 7601, 0, "", "Ultimate"), "Windows 6.1 Ultimate (6.1.7601.0)");

  // Zero means that no check was recorded. A check one second ahead of now is reported as a clock
  // change instead of a negative age, and ages stay in hours even past two days.
  EXPECT_EQ(formatUpdateAge(0, 5000), "never");
  EXPECT_EQ(formatUpdateAge(5000, 4999), "in the future (clock changed)");
  EXPECT_EQ(formatUpdateAge(5000, 5000 + 3599), "0 h ago");
  EXPECT_EQ(formatUpdateAge(5000, 5000 + 49 * 3600), "49 h ago");
}

TEST(DiagnosticsReport, SettingsSummaryPieces) {
  SettingsRecord s;
  // Clears every switch through the table's member pointers, so the test does not depend on which
  // ones are on by default.
  for (const SettingsKey& row : settingsKeyTable) s.*row.field = 0;
  s.simpleTelex = 1;
  s.debugLogging = 1;
  // The groups come out in a fixed order, inPlace before hookFallback before off, although the
  // application names sort the other way round.
  s.appModes["a.exe"] = AppMode::Off;
  s.appModes["b.exe"] = AppMode::InPlace;
  s.appModes["c.exe"] = AppMode::HookFallback;
  EXPECT_EQ(formatSettingsSummary(s),
            "Telex (simple) | on: | switch ctrl-shift | ui vi | game hotkey off | add-tones hotkey off"
            " | indicator auto | per-app 3 (inPlace 1, hookFallback 1, off 1) | shortcuts 0");
  // simpleTelex is still set, yet with VNI chosen the summary must not mention it.
  s.vniMode = 1;
  EXPECT_EQ(formatSettingsSummary(s).substr(0, 10), "VNI | on: ");
}

// Keeps the log switch apart from the recorded calls, so that a test can require an empty list
// while the switch is still being set.
class RecordingPort : public DiagnosticsPort {
 public:
  std::vector<std::string> calls;
  bool logSwitch = false;
  int gathered = 0;
  void setLogSwitch(bool on) override { logSwitch = on; }
  void logLine(std::string_view component, std::string_view message) override {
    calls.push_back("log " + std::string(component) + ": " + std::string(message));
  }
  void setLogHeader(std::vector<std::string> lines, bool writeNow) override {
    // Index 9 is the settings line, the only one these tests need. at() throws if the report ever
    // becomes shorter.
    calls.push_back(std::string(writeNow ? "header now: " : "header later: ") + lines.at(9));
  }
  DiagnosticsFacts gatherFacts() override {
    ++gathered;
    return {};
  }
};

// Walks one log through off, start, unchanged, changed, off and on again. The caller keeps the
// active flag and the log updates it, so both must go through the whole sequence together.
TEST(DiagnosticsReport, OnlyAStartOrAChangedSummaryReachesTheLog) {
  RecordingPort port;
  DiagnosticsLog log;
  bool active = false;
  SettingsRecord s;
  s.shortcuts[u"a"] = u"x";
  log.onSettingsApplied(s, active, port);  // logging off: nothing built
  EXPECT_FALSE(port.logSwitch);
  EXPECT_TRUE(port.calls.empty());
  EXPECT_EQ(port.gathered, 0);

  s.debugLogging = 1;
  log.onSettingsApplied(s, active, port);
  EXPECT_TRUE(port.logSwitch);
  EXPECT_TRUE(active);
  ASSERT_EQ(port.calls.size(), 1u);
  EXPECT_EQ(port.calls[0], "header now: # settings: " + formatSettingsSummary(s));

  // Same summary: a new abbreviation text with the same count, applied twice.
  s.shortcuts[u"a"] = u"y";
  log.onSettingsApplied(s, active, port);
  log.onSettingsApplied(s, active, port);
  EXPECT_EQ(port.calls.size(), 1u);

  s.vniMode = 1;
  // A change while logging runs gives two calls in this order: a log line with the new summary,
  // then a header that is not written at once.
  log.onSettingsApplied(s, active, port);
  ASSERT_EQ(port.calls.size(), 3u);
  EXPECT_EQ(port.calls[1], "log app: settings changed: " + formatSettingsSummary(s));
  EXPECT_EQ(port.calls[2], "header later: # settings: " + formatSettingsSummary(s));

  // Off and on again: the header is written at once, even with the summary as it was.
  s.debugLogging = 0;
  log.onSettingsApplied(s, active, port);
  EXPECT_FALSE(active);
  EXPECT_FALSE(port.logSwitch);
  s.debugLogging = 1;
  log.onSettingsApplied(s, active, port);
  // Three calls before and four now, so switching off recorded nothing.
  ASSERT_EQ(port.calls.size(), 4u);
  EXPECT_EQ(port.calls[3].substr(0, 12), "header now: ");
  // The facts were gathered for the first start, the changed summary and the restart. The
  // unchanged and switched-off steps must not pay for that work.
  EXPECT_EQ(port.gathered, 3);
}

}  // namespace
}  // namespace sln::app
