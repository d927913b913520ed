// Other Vietnamese input methods on Windows: a running program posing as one, keyboards from
// the list, Windows' hotkeys in the registry, and what each dialog choice does.
#include "direct/win/other_input_methods_win.h"

#include <gtest/gtest.h>

#include "app/ui_text.h"
#include "fake_keyboards.h"

namespace sln::test {
namespace {

// The length test must come first, or the pointer would start before the text. The casts rely on
// wchar_t having 16 bits on Windows. Ordinal comparison folds case without regard to the user's
// locale, and equality is CSTR_EQUAL, not 0.
bool endsWithNoCase(const std::u16string& text, const std::u16string& tail) {
  if (text.size() < tail.size()) return false;
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(text.data() + text.size() - tail.size()),
                              static_cast<int>(tail.size()), reinterpret_cast<const wchar_t*>(tail.data()),
                              static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

// A plain layout, not a text service: isTip is left alone and the ids stay empty. Both words of
// the handle are 042A, so the layout can be named as 0000042A when it is removed.
app::KeyboardRecord windowsVietnamese() {
  app::KeyboardRecord r;
  r.langId = 0x042A;
  r.enabled = true;
  r.layout = 0x042A042A;
  return r;
}

class OtherInputMethodsWinTest : public KeyboardFixture {
 protected:
  // uiEnglish is shared by the whole program. The tests compare English names, and TearDown puts
  // it back to false so that the setting does not leak into tests that run later.
  void SetUp() override { app::uiEnglish = true; }
  void TearDown() override { app::uiEnglish = false; }
  std::u16string text(size_t id) { return app::uiText(id); }
  // Stands in for the screen: it answers the dialog with choice and records the calls, the
  // dialog's content and the messages in the order they come.
  FakeDialogShell shell;
};

// A copy of this test binary named like UniKey's program stays running while it is looked for.
TEST_F(OtherInputMethodsWinTest, FindsARunningProgramByItsFileName) {
  // Declared before child and so destroyed after it. Windows does not delete the file of a running
  // program, so the folder can be cleared just when the copy no longer runs.
  TempFolder folder;
  std::wstring copy = folder.file(L"UniKey64.exe");
  ASSERT_TRUE(CopyFileW(testExePath().c_str(), copy.c_str(), FALSE));
  // The idle role makes the copy run ChildRoles.Run at the end of this file, which does nothing
  // but sleep.
  auto child = startChildRole(L"idle", L"", {}, copy);
  ASSERT_TRUE(child);
  std::vector<direct::OtherInputMethodEntry> list;
  // The process may take a moment to show up, so the search is repeated: 100 rounds of 50 ms are
  // about 5 seconds of waiting, well inside the 20 seconds the child stays alive.
  for (int i = 0; i < 100 && list.empty(); ++i) {
    Sleep(50);
    list = direct::detectOtherInputMethods(control, SwitchHotkey::CtrlShift);
  }
  // Exactly one entry is expected, so this needs a machine on which no other such program is
  // running.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, direct::OtherInputMethodKind::UniKey);
  EXPECT_EQ(list[0].name, u"UniKey");
  EXPECT_TRUE(endsWithNoCase(list[0].exePath, u"\\UniKey64.exe")) << narrowText(std::wstring(list[0].exePath.begin(), list[0].exePath.end()));
  EXPECT_EQ(lines.back(), "other Vietnamese input methods found: 1");
}

TEST_F(OtherInputMethodsWinTest, KeyboardsAndWindowsHotkeysAreFound) {
  keyboards.vietnamese = {windowsVietnamese()};
  // The 4 is the size in bytes of "2" and its closing null. The language hotkey is not written and
  // reads as 1; the layout hotkey alone is enough for a clash.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Keyboard Layout\\Toggle", L"Layout Hotkey", REG_SZ, L"2", 4);
  auto list = direct::detectOtherInputMethods(control, SwitchHotkey::CtrlShift);
  ASSERT_EQ(list.size(), 2u);
  // Keyboards come before the Windows hotkey entry in the list.
  EXPECT_EQ(list[0].kind, direct::OtherInputMethodKind::VietnameseKeyboard);
  EXPECT_EQ(list[0].name, u"Vietnamese");
  EXPECT_EQ(list[1].kind, direct::OtherInputMethodKind::WindowsHotkey);
  EXPECT_EQ(lines[0], "Windows input hotkeys: language 1, layout 2 -> clashes with Ctrl+Shift");
  // The registry is unchanged, but layout 2 does not clash with Alt+Z, so the keyboard is the one
  // entry left.
  EXPECT_TRUE(direct::detectOtherInputMethods(control, SwitchHotkey::AltZ).size() == 1);
}

TEST_F(OtherInputMethodsWinTest, EmptyListOnlyTellsSo) {
  direct::showOtherInputMethodsDialog(nullptr, {}, control, shell);
  // The list of calls holds no "dialog": with nothing found a plain message takes its place.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"info"}));
  EXPECT_EQ(shell.messages[0], text(164));
}

TEST_F(OtherInputMethodsWinTest, ProgramLinksOpenItsFolderOrExplainHowToQuit) {
  std::vector<direct::OtherInputMethodEntry> list = {
      {direct::OtherInputMethodKind::EVKey, u"EVKey", u"C:\\Tools\\EVKey64.exe", {}}};
  // The choice is the id of the link that was clicked: 100 shows the program's file in its folder,
  // 200 explains how to quit it.
  shell.choice = 100;
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  EXPECT_EQ(shell.shownContent, text(153) + u"\n\nEVKey");
  // The /select switch makes Explorer open the folder with the file marked instead of starting the
  // program. The quotes keep a path with spaces in one piece.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "open explorer.exe /select,\"C:\\Tools\\EVKey64.exe\""}));

  shell.calls.clear();
  shell.choice = 200;
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "info"}));
  EXPECT_EQ(shell.messages.back(), direct::formatUiTemplate(text(158), u"EVKey", u"EVKey"));

  shell.calls.clear();
  shell.choice = 0;  // Close
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog"}));
  // None of the three choices may touch the keyboard list.
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(OtherInputMethodsWinTest, RemovingTakesForeignKeyboardsOffAndMakesOursDefault) {
  app::KeyboardRecord other;
  other.langId = 0x042A;
  other.isTip = true;
  other.enabled = true;
  // Lower case on purpose: the removal id expected below has the same digits in upper case.
  other.clsid = "{b0000000-0000-0000-0000-000000000001}";
  other.profile = "{c0000000-0000-0000-0000-000000000002}";
  std::vector<direct::OtherInputMethodEntry> list = {
      {direct::OtherInputMethodKind::VietnameseKeyboard, u"Vietnamese", {}, windowsVietnamese()},
      {direct::OtherInputMethodKind::VietnameseKeyboard, u"Other", {}, other}};
  const wchar_t ours[] = L"042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}";
  // The override already names our keyboard, so setting the default succeeds without PowerShell.
  // sizeof works on the array and so gives bytes with the closing null included.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International\\User Profile", L"InputMethodOverride", REG_SZ,
                  ours, sizeof(ours));
  shell.choice = 300;
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  // Two removals are followed by the calls that make our keyboard the default and select it. The
  // check guards the indexing below.
  ASSERT_GE(platform.calls.size(), 4u);
  // A plain layout is named by language and eight hex digits, taken from the high word of its
  // handle: 0x042A042A gives 0000042A. The closing 1 is the flag for removal.
  EXPECT_EQ(platform.calls[0], "install 042A:0000042A 1");
  EXPECT_EQ(platform.calls[1],
            "install 042A:{B0000000-0000-0000-0000-000000000001}{C0000000-0000-0000-0000-000000000002} 1");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "info"}));
  EXPECT_EQ(shell.messages.back(), text(162));
  EXPECT_EQ(lines.back(), "after removal: default, selected");

  // One removal refused: the manual steps and Windows' language settings.
  platform.installResult = false;
  shell.calls.clear();
  // The choice is still 300, so the same removal runs again, this time with the install call
  // refusing.
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "warning", "open ms-settings:regionlanguage"}));
  EXPECT_EQ(shell.messages.back(), text(163));
}

TEST_F(OtherInputMethodsWinTest, RemovingWithNothingToRemoveFails) {
  // A keyboard entry whose layout has no id: nothing can be removed.
  app::KeyboardRecord variant = windowsVietnamese();
  variant.layout = 0xF0C0042A;
  // The result is false although our keyboard is still made the default, because no removal was
  // carried out.
  EXPECT_FALSE(direct::removeWindowsVietnameseKeyboards(
      {{direct::OtherInputMethodKind::VietnameseKeyboard, u"Vietnamese", {}, variant}}, control));
  // Searching back from position 0 tests for a prefix. The default is set even when no removal
  // came before it.
  EXPECT_EQ(platform.calls[0].rfind("setDefault ", 0), 0u);  // no install call
}

TEST_F(OtherInputMethodsWinTest, HotkeyLinkMovesWindowsOffCtrlShift) {
  // No layout value is written, so it reads as 2, and both settings clash until the link is used.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Keyboard Layout\\Toggle", L"Language Hotkey", REG_SZ, L"2", 4);
  std::vector<direct::OtherInputMethodEntry> list = {{direct::OtherInputMethodKind::WindowsHotkey, text(202), {}, {}}};
  shell.choice = 500;
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  // With nothing but a hotkey entry the dialog has its own heading, 203 instead of 153.
  EXPECT_EQ(shell.shownContent, text(203) + u"\n\n" + text(202));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "info"}));
  EXPECT_EQ(shell.messages.back(), text(206));
  // Layout 3 in the high byte, language 1 in the low byte: both have left Ctrl+Shift.
  EXPECT_EQ(direct::readWindowsInputHotkeys(), 0x0301);
  EXPECT_EQ(lines.back(), "Windows input hotkeys -> language 1, layout 3");

  shell.calls.clear();
  shell.choice = 400;
  direct::showOtherInputMethodsDialog(nullptr, list, control, shell);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"dialog", "open ms-settings:regionlanguage"}));
}

}  // namespace

TEST(ChildRoles, Run) {
  // In an ordinary run the role is not idle and the test is skipped. As a child it keeps the
  // process alive, and the time limit ends it even if the parent is gone.
  if (childRole() != L"idle") GTEST_SKIP() << "only as a child process";
  Sleep(20000);  // the parent ends it once it has been seen
}

}  // namespace sln::test
