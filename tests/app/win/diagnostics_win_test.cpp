// The diagnostics report under Wine: the real gathering, and the report at the head of the log
// once logging is turned on, with the profile folder shortened to "~".
#include <gtest/gtest.h>

#include <algorithm>

#include "app/win/diagnostics_win.h"
#include "app/win/keyboard_list_win.h"
#include "app/win/settings_store_win.h"
#include "core/utf.h"
#include "tests/support/win/temp_files.h"
#include "tests/support/win/wine_driver.h"

namespace sln::test {
namespace {

// Checks the diagnostics report in two ways: built in this process from gathered facts, and read
// back from the log that a child process writes. Both go through reportValues, which compares the
// lines with this table and returns the values in its order, so values[1] is the TIP DLL line in
// either test. The fixture's temporary folder holds the DLL and stands in for the profile folder,
// which is why expected paths start with "~". The registration it makes lives in the registry,
// where the child process sees it too.
const char* const kReportKeys[] = {"app",         "TIP DLL",   "install", "windows", "ui language",
                                   "keyboards",   "other enabled text services", "display", "settings", "updates"};
constexpr char kFirstLine[] =
    "# Selvarine debug log: time pid exe [component] message; decisions only, never typed text";

std::wstring tipKey() {
  return L"CLSID\\" + std::wstring(reinterpret_cast<const wchar_t*>(app::kTipClsidText)) + L"\\InprocServer32";
}

// wchar_t has 16 bits on Windows, so the cast keeps the same UTF-16 units.
std::string utf8(const std::wstring& text) {
  return utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text.c_str()), text.size()));
}

// The text service registered with a DLL in a temporary folder, which also serves as the
// user's profile folder; both undone at the end.
class DiagnosticsWinTest : public testing::Test {
 protected:
  TempFolder folder;
  // Declared after folder, because members are initialised in order and this one calls
  // folder.file.
  std::wstring dll = folder.file(L"selvarinetip_x64_1_3_20_0.dll");

  void SetUp() override {
    HANDLE file = CreateFileW(dll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    registerTip(dll);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, tipKey().c_str());
    // Cutting at the last backslash leaves the CLSID key itself. RegDeleteKeyW refuses a key that
    // has subkeys, so InprocServer32 is deleted first.
    std::wstring clsid = tipKey().substr(0, tipKey().rfind(L'\\'));
    RegDeleteKeyW(HKEY_CLASSES_ROOT, clsid.c_str());
  }
  // Returns void because ASSERT_EQ leaves the function with a plain return. A failure here still
  // fails SetUp, and the test body is then skipped.
  static void registerTip(const std::wstring& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, tipKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // REG_SZ data is counted in bytes with its terminating null, hence the size + 1. The null name
    // selects the key's default value.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
};

// The value of each "# key: value" line, by key, checking the first line and the key order.
std::vector<std::string> reportValues(const std::vector<std::string>& lines) {
  std::vector<std::string> values;
  // Ten keys and the first line make 11 lines. A wrong count does not stop the function, so
  // callers assert the size of the result before they index it.
  EXPECT_EQ(lines.size(), 1 + std::size(kReportKeys));
  if (lines.empty()) return values;
  EXPECT_EQ(lines[0], kFirstLine);
  for (size_t i = 0; i < std::size(kReportKeys) && i + 1 < lines.size(); ++i) {
    std::string prefix = std::string("# ") + kReportKeys[i] + ": ";
    EXPECT_EQ(lines[i + 1].substr(0, prefix.size()), prefix);
    // The min keeps substr from throwing on a line shorter than its prefix: "# app: " has 7
    // characters, so a 4-character line gives substr(4), an empty value.
    values.push_back(lines[i + 1].substr(std::min(prefix.size(), lines[i + 1].size())));
  }
  return values;
}

// Fixed answers that make the keyboard lines exact: the layouts appear as eight lower-case hex
// digits, and the default language 0x04090409 as the four digits 0409.
class FakeKeyboardList : public app::KeyboardList {
 public:
  std::vector<uint64_t> layouts() override { return {0x04090409, 0xF0C0042A}; }
  app::TipProfileState tipProfileState() override { return app::TipProfileState::NotInList; }
  std::vector<uint16_t> otherEnabledTipLanguages() override { return {0x0411}; }
  uint64_t defaultInputLanguage() override { return 0x04090409; }
};

TEST_F(DiagnosticsWinTest, GatheringReadsThisMachine) {
  std::wstring savedProfile(32768, L'\0');
  // The returned length leaves out the null. An unset variable gives 0 and so an empty string,
  // which the last line of the test takes as the sign to remove the variable again.
  savedProfile.resize(GetEnvironmentVariableW(L"USERPROFILE", savedProfile.data(), 32768));
  SetEnvironmentVariableW(L"USERPROFILE", folder.path().c_str());

  app::WinKeyboardList keyboards;
  app::MemoryRegistry store;
  // A non-zero time, so that the updates line must show a last check and not "never".
  app::writeSettingQword(store, u"lastAutoUpdateCheckAt", 1);
  app::DiagnosticsSources sources;
  sources.store = &store;
  sources.keyboards = &keyboards;
  std::vector<std::string> values = reportValues(app::buildDiagnosticsReport(app::gatherDiagnosticsFacts(sources), {}));
  ASSERT_EQ(values.size(), std::size(kReportKeys));
  EXPECT_EQ(values[0], "1.3.20.0");
  EXPECT_EQ(values[1], "1.3.20.0 (~\\selvarinetip_x64_1_3_20_0.dll)");
  // These values depend on the machine, so only their fixed parts are compared.
  EXPECT_EQ(values[2].substr(0, 14), "other folder, ") << values[2];
  EXPECT_EQ(values[3].substr(0, 8), "Windows ") << values[3];
  EXPECT_NE(values[4], "0000");
  EXPECT_NE(values[5].find(" | Selvarine NOT registered | default input language "), std::string::npos) << values[5];
  EXPECT_NE(values[7].find(" dpi ("), std::string::npos) << values[7];
  EXPECT_EQ(values[7].find(" 0 monitor(s)"), std::string::npos) << values[7];
  EXPECT_NE(values[9].find("(selvarine.app/stable.json), last auto check "), std::string::npos);
  EXPECT_EQ(values[9].find("never"), std::string::npos);

  // A DLL that went away, another copy of the app, a list given by the keyboard side.
  DeleteFileW(dll.c_str());
  sources.portable = true;
  sources.exePath = u"C:\\Program Files\\Selvarine\\Selvarine.exe";
  FakeKeyboardList fake;
  sources.keyboards = &fake;
  values = reportValues(app::buildDiagnosticsReport(app::gatherDiagnosticsFacts(sources), {}));
  ASSERT_EQ(values.size(), std::size(kReportKeys));
  // The registration still names the deleted file, so version and path stay and only the note is
  // added.
  EXPECT_EQ(values[1], "1.3.20.0 (~\\selvarinetip_x64_1_3_20_0.dll), FILE MISSING");
  EXPECT_EQ(values[2], "portable, C:\\Program Files\\Selvarine");
  EXPECT_EQ(values[5], "04090409 f0c0042a | Selvarine NOT in the list | default input language 0409");
  EXPECT_EQ(values[6], "1 (lang 0411)");

  // Called early to remove the registration. The framework calls it again after the test, when the
  // deletes find nothing and their results are ignored.
  TearDown();
  values = reportValues(app::buildDiagnosticsReport(app::gatherDiagnosticsFacts(sources), {}));
  ASSERT_EQ(values.size(), std::size(kReportKeys));
  EXPECT_EQ(values[1], "not registered for this process's view");
  SetEnvironmentVariableW(L"USERPROFILE", savedProfile.empty() ? nullptr : savedProfile.c_str());
}

// The message of a log line: what follows the "[component] " of its prefix.
std::string messageOf(const std::string& line) {
  size_t cut = line.find("] ");
  // With "a [app] hi" the cut is at 6 and the message starts at 8, giving "hi". A line without the
  // mark comes back whole.
  return cut == std::string::npos ? line : line.substr(cut + 2);
}

TEST_F(DiagnosticsWinTest, TurningLoggingOnWritesTheReportFirst) {
  // CreateDirectoryW makes one level at a time, so the parent comes first.
  CreateDirectoryW(folder.file(L"AppData").c_str(), nullptr);
  CreateDirectoryW(folder.file(L"AppData\\Local").c_str(), nullptr);
  auto child = startChildRole(L"diagnostics", L"",
                              {{L"USERPROFILE", folder.path()}, {L"LOCALAPPDATA", folder.file(L"AppData\\Local")}});
  ASSERT_TRUE(child);
  // The child exits with 0 when its log counts as started and with 3 otherwise. The log is read
  // only after this wait.
  EXPECT_EQ(child->waitExit(20000), 0u);

  std::wstring logPath = folder.file(L"AppData\\Local\\Selvarine\\debug.log");
  std::vector<std::string> lines = readLines(logPath);
  // At least 13 lines: the "===" line, the context line and the 11 of the report, which sit at
  // indexes 2 to 12.
  ASSERT_GE(lines.size(), 3 + std::size(kReportKeys));
  EXPECT_EQ(lines[0].substr(0, 4), "=== ");
  EXPECT_EQ(messageOf(lines[1]).substr(0, 30), "# context: Selvarine 1.3.20.0 ");
  std::vector<std::string> header;
  for (size_t i = 2; i < 3 + std::size(kReportKeys); ++i) {
    EXPECT_NE(lines[i].find(" [app] "), std::string::npos) << lines[i];
    header.push_back(messageOf(lines[i]));
  }
  std::vector<std::string> values = reportValues(header);
  ASSERT_EQ(values.size(), std::size(kReportKeys));
  EXPECT_EQ(values[1], "1.3.20.0 (~\\selvarinetip_x64_1_3_20_0.dll)");
  // The child turns logging on before it changes the scheme, so the report still says Telex.
  EXPECT_EQ(values[8].substr(0, 10), "Telex | on");

  // Then the one change of the summary, once, and nothing else.
  std::vector<std::string> rest;
  for (size_t i = 3 + std::size(kReportKeys); i < lines.size(); ++i) rest.push_back(messageOf(lines[i]));
  // The child saves three times: the first starts the log, the second switches to VNI, and the
  // third changes nothing and must add no line.
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].substr(0, 26), "settings changed: VNI | on");

  // The user's folder never reaches the log.
  std::string all = readFileUtf8(logPath);
  std::string profile = utf8(folder.path());
  // Lowers ASCII letters only, so a path written in another case is still found.
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  EXPECT_EQ(lower(all).find(lower(profile)), std::string::npos);
}

}  // namespace
}  // namespace sln::test
