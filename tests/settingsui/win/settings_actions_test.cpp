// The settings page's actions that reach Windows: abbreviation files, uninstall, the keyboard
// and Windows' input settings, with every dialog and message box replaced.
#include <gtest/gtest.h>

#include "app/ui_text.h"
#include "core/utf.h"
#include "settingsui/win/settings_app_parts.h"
#include "tests/direct/win/fake_keyboards.h"
#include "tests/support/win/temp_files.h"
#include "tests/support/win/wine_driver.h"

namespace sln::settingsui {
namespace {

// Runs the settings page's actions by number and compares what they tried to do with an expected
// list. ScriptedParts replaces the parts that would reach Windows: questions, started programs and
// opened pages become text lines in calls, while the system state they read comes from plain
// members a test sets beforehand. File choices and messages go through ScriptedFiles, which it
// owns and hands out. Where an action should repaint the window, takeRetheme looks for the message
// it posted. The tests open the real window when an action needs one, and close it before their
// parts go away.
class ScriptedFiles : public WinShortcutFileHost {
 public:
  using WinShortcutFileHost::WinShortcutFileHost;
  // An empty path stands for a cancelled file dialog.
  std::optional<std::u16string> importPath, exportPath;
  std::vector<ShortcutMessage> messages;
  std::optional<std::u16string> chooseImportFile() override { return importPath; }
  std::optional<std::u16string> chooseExportFile() override { return exportPath; }
  void showMessage(const ShortcutMessage& message) override { messages.push_back(message); }
};

class ScriptedParts : public SettingsAppParts {
 public:
  // Receives *this while the object is still being built: the base part exists by then, but the
  // members declared below do not.
  ScriptedFiles files{*this};
  test::FakeDialogShell shell;
  direct::KeyboardControl* control = nullptr;
  std::vector<std::string> calls;
  int saves = 0;
  bool answer = true;
  bool started = true;
  std::u16string product;
  // Successive answers of readPerWindowInputMethod, oldest first.
  std::vector<PerWindowInputMethod> perWindowReads;
  DefaultInputMethodState defaultState = DefaultInputMethodState::Other;
  uint16_t defaultLang = 0x0409;

  void saveAndApplySettings() override { ++saves; }
  ShortcutFileHost& shortcutFiles() override { return files; }
  direct::DialogShell& dialogShell() override { return shell; }
  direct::KeyboardControl* keyboardControl() override { return control; }
  bool confirmWarning(uint32_t textId) override {
    calls.push_back("ask " + std::to_string(textId));
    return answer;
  }
  bool startProgram(const std::u16string& file, const std::u16string& arguments) override {
    calls.push_back("start " + utf16ToUtf8(file) + " " + utf16ToUtf8(arguments));
    return started;
  }
  void openWindowsPage(const std::u16string& uri) override { calls.push_back("open " + utf16ToUtf8(uri)); }
  std::u16string installedProduct() override { return product; }
  PerWindowInputMethod readPerWindowInputMethod() override {
    PerWindowInputMethod value = perWindowReads.empty() ? PerWindowInputMethod::Unreadable : perWindowReads.front();
    // The last value is kept and repeats, so {Off, On} gives Off once and On from then on, and a
    // single entry answers every read. An empty list gives Unreadable.
    if (perWindowReads.size() > 1) perWindowReads.erase(perWindowReads.begin());
    return value;
  }
  void turnOnPerWindowInputMethod() override { calls.push_back("per-window on"); }
  DefaultInputMethodState readDefaultInputMethod() override { return defaultState; }
  uint16_t defaultInputLanguageId() override { return defaultLang; }
};

// Tells whether a repaint request was posted to the settings frame. It removes all of them, so one
// left over from an earlier case can't satisfy the next check.
bool takeRetheme() {
  MSG msg;
  bool found = false;
  while (PeekMessageW(&msg, settingsFrameWindow(), SettingsRethemeMessage, SettingsRethemeMessage, PM_REMOVE)) found = true;
  return found;
}

// Writes the bytes unchanged, which lets a test create invalid UTF-8. A failed ASSERT leaves only
// this helper; the calling test goes on.
void writeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Copies unit by unit, which is enough because wchar_t on Windows is a UTF-16 code unit too.
std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

TEST(SettingsActions, ImportMergesAndSavesExportWritesTheOwnForm) {
  test::PrivateUser user;
  test::TempFolder folder;
  ScriptedParts parts;
  parts.settings().shortcuts = {{u"ko", u"old"}, {u"zz", u"keep"}};

  // One entry replaces the existing "ko" and one adds "vn"; "zz" is not in the file and must
  // survive the merge.
  writeFile(folder.file(L"in.txt"), "# mine\nko: kh\xC3\xB4ng\nvn: Vi\xE1\xBB\x87t Nam\n");
  parts.files.importPath = u16(folder.file(L"in.txt"));
  parts.settingsAction(3005);
  EXPECT_EQ(parts.settings().shortcuts,
            (ShortcutTable{{u"ko", u"kh\u00F4ng"}, {u"vn", u"Vi\u1EC7t Nam"}, {u"zz", u"keep"}}));
  EXPECT_EQ(parts.saves, 1);
  ASSERT_EQ(parts.files.messages.size(), 1u);
  EXPECT_EQ(parts.files.messages[0].caption, app::uiText(0));
  EXPECT_EQ(parts.files.messages[0].icon, MessageIcon::Information);
  // The message must contain the figure 2, for the two entries read from the file, although the
  // merged table holds three.
  EXPECT_NE(parts.files.messages[0].text.find(u'2'), std::u16string::npos);

  // Invalid UTF-8, an empty file and a missing one: the failure message, nothing saved.
  writeFile(folder.file(L"bad.txt"), "ko: \x80\n");
  writeFile(folder.file(L"empty.txt"), "");
  for (const wchar_t* name : {L"bad.txt", L"empty.txt", L"missing.txt"}) {
    parts.files.importPath = u16(folder.file(name));
    parts.settingsAction(3005);
    EXPECT_EQ(parts.files.messages.back().text, shortcutImportFailure().text);
  }
  EXPECT_EQ(parts.saves, 1);
  EXPECT_EQ(parts.settings().shortcuts.size(), 3u);

  parts.files.importPath.reset();  // cancelled
  parts.settingsAction(3005);
  // One success and three failures make four messages; cancelling the dialog adds none.
  EXPECT_EQ(parts.files.messages.size(), 4u);

  // Export, then import the file into an empty table: the same table comes back.
  parts.files.exportPath = u16(folder.file(L"out.yml"));
  parts.settingsAction(3006);
  std::string written = test::readFileUtf8(folder.file(L"out.yml"));
  EXPECT_EQ(written, exportShortcutTable(parts.settings().shortcuts));
  // rfind from position 0 tests only the very start of the text. The file begins with a comment
  // line, which the import below has to skip.
  EXPECT_EQ(written.rfind("# Selvarine", 0), 0u);
  ShortcutTable exported = parts.settings().shortcuts;
  // Import merges, so without emptying the table first the old entries would hide anything the
  // export had lost.
  parts.settings().shortcuts.clear();
  parts.files.importPath = parts.files.exportPath;
  parts.settingsAction(3005);
  EXPECT_EQ(parts.settings().shortcuts, exported);
}

TEST(SettingsActions, UninstallAsksThenRunsMsiexecOrOpensTheAppsPage) {
  struct Case {
    bool answer;
    std::u16string product;
    std::vector<std::string> calls;
  };
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  // The full path is built from the system directory, since the expected call names msiexec by its
  // whole path and not by its bare file name.
  const std::string msiexec = test::narrowText(system) + "\\msiexec.exe";
  // A refusal stops after the question. With an empty product code there is nothing to hand to
  // msiexec, so the Windows apps page opens instead; with a code, msiexec gets it after /x.
  const Case cases[] = {
      {false, u"{11111111-2222-3333-4444-555555555555}", {"ask 73"}},
      {true, u"", {"ask 73", "open ms-settings:appsfeatures"}},
      {true, u"{11111111-2222-3333-4444-555555555555}",
       {"ask 73", "start " + msiexec + " /x {11111111-2222-3333-4444-555555555555}"}},
  };
  test::PrivateUser user;
  for (const Case& c : cases) {
    ScriptedParts parts;
    parts.answer = c.answer;
    parts.product = c.product;
    // The window has to be open first, or the check that only a started uninstall closes it would
    // prove nothing.
    parts.openSettingsWindow(4);
    parts.settingsAction(5001);
    EXPECT_EQ(parts.calls, c.calls);
    // Only a started uninstall takes the window away.
    EXPECT_EQ(settingsFrameWindow() == nullptr, c.calls.size() == 2 && c.calls[1].rfind("start", 0) == 0);
    closeSettingsWindow();
  }
}

TEST(SettingsActions, PerWindowInputMethodTurnsOnOrFallsBackToWindowsSettings) {
  test::PrivateUser user;
  ScriptedParts parts;
  parts.openSettingsWindow(2);
  using P = PerWindowInputMethod;
  struct Case {
    std::vector<P> reads;
    std::vector<std::string> calls;
  };
  // The first read decides whether to try at all, and the second shows whether the attempt worked.
  // {Off, Off} therefore turns the setting on and still opens the Windows page, while On and
  // Unreadable go there without trying.
  const Case cases[] = {
      {{P::Off, P::On}, {"per-window on"}},
      {{P::Off, P::Off}, {"per-window on", "open ms-settings:typing"}},
      {{P::On}, {"open ms-settings:typing"}},
      {{P::Unreadable}, {"open ms-settings:typing"}},
  };
  for (const Case& c : cases) {
    parts.calls.clear();
    parts.perWindowReads = c.reads;
    // Sent as a button click to the page window, so the route from the control's id to the action
    // is covered as well.
    SendMessageW(settingsPageWindow(), WM_COMMAND, MAKEWPARAM(5002, BN_CLICKED), 0);
    EXPECT_EQ(parts.calls, c.calls);
    EXPECT_TRUE(takeRetheme());
  }
  closeSettingsWindow();
}

// Gives the suite its name; the fake control, platform and keyboards used below come from the
// fixture.
class KeyboardActions : public test::KeyboardFixture {};

TEST_F(KeyboardActions, MakeDefaultOpensWindowsSettingsUnlessTheCardWouldGo) {
  ScriptedParts parts;
  parts.control = &control;
  parts.openSettingsWindow(2);
  platform.system.clear();  // no PowerShell: input.dll's answer counts
  struct Case {
    bool setByInputDll;
    DefaultInputMethodState after;
    std::vector<std::string> calls;
  };
  // The Windows page stays closed only if the call succeeded and the default reads as ours
  // afterwards. In the third case the state says Ours, but the failed call alone is enough to open
  // it.
  const Case cases[] = {
      {true, DefaultInputMethodState::Ours, {}},  // the card goes: nothing else opens
      {true, DefaultInputMethodState::Other, {"open ms-settings:typing"}},
      {false, DefaultInputMethodState::Ours, {"open ms-settings:typing"}},
  };
  for (const Case& c : cases) {
    platform.calls.clear();
    platform.setDefaultResult = c.setByInputDll;
    parts.calls.clear();
    parts.defaultState = c.after;
    parts.settingsAction(5004);
    // Must be fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(platform.calls.empty());
    EXPECT_EQ(platform.calls.front().rfind("setDefault ", 0), 0u);
    EXPECT_EQ(parts.calls, c.calls);
    EXPECT_TRUE(takeRetheme());
  }
  closeSettingsWindow();
}

TEST_F(KeyboardActions, PageZeroRemembersTheOtherInputMethodsForTheResolveDialog) {
  app::KeyboardRecord layout;  // Windows' own Vietnamese layout, enabled
  layout.langId = 0x042A;
  layout.enabled = true;
  layout.layout = 0x042A042A;
  keyboards.vietnamese = {layout};
  ScriptedParts parts;
  parts.control = &control;
  SettingsPageContext context;
  parts.fillPageContext(0, context);
  // Fatal because the first entry is read further down.
  ASSERT_FALSE(parts.otherInputMethods().empty());
  EXPECT_EQ(context.otherInputMethodFound, 1);
  EXPECT_EQ(context.otherInputMethodText, direct::describeOtherInputMethods(parts.otherInputMethods()));
  EXPECT_EQ(context.otherInputMethodNames.size(), parts.otherInputMethods().size());
  EXPECT_EQ(context.defaultInputMethodCard, 1);  // another default, English default language
  EXPECT_EQ(context.perWindowInputMethod, PerWindowInputMethod::Unreadable);

  // The same context is filled again and still holds 1 for the card, so the 0 below shows that the
  // field is written each time and not only when the card is wanted.
  parts.settings().switchHotkey = "win-space";
  parts.fillPageContext(0, context);
  EXPECT_EQ(context.defaultInputMethodCard, 0);

  // Resolve… shows the remembered list; Close changes nothing.
  parts.openSettingsWindow(1);
  parts.settingsAction(5003);
  EXPECT_EQ(parts.shell.calls, std::vector<std::string>{"dialog"});
  EXPECT_NE(parts.shell.shownContent.find(parts.otherInputMethods()[0].name), std::u16string::npos);
  EXPECT_TRUE(takeRetheme());
  closeSettingsWindow();
}

}  // namespace
}  // namespace sln::settingsui
