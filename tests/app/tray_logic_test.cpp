// Tray state, tooltip, menu and icon choice.
#include "app/tray_logic.h"

#include <gtest/gtest.h>

#include "app/shell_windows.h"
#include "app/ui_text.h"

namespace sln::app {
namespace {

// Rows are filled by position, in the order trayStateFor takes its arguments, with the wanted
// state last. Four of the fields are bools, so two swapped ones would still compile and quietly
// test something else.
struct StateCase {
  bool portable;
  // Zero means no mark. In the installed copy 1 gives Vietnamese and 2 gives English, while in the
  // portable copy either one gives the inactive state.
  uint32_t mark;
  bool console;
  // The rows use 0x042A as the Vietnamese layout and 0x0409 as a foreign one. Zero counts as
  // neither, so both rows that carry it fall through to the remembered state.
  uint16_t langId;
  bool remembered;
  bool modeOff;
  TrayState expected;
};

TEST(TrayStateFor, BothCopies) {
  const StateCase cases[] = {
      // Installed: the mark wins, then console, then a foreign layout, then mode off, then memory.
      {false, 1, true, 0x0409, false, true, kTrayVietnamese},
      {false, 2, false, 0x042A, true, false, kTrayEnglish},
      {false, 0, true, 0x042A, true, false, kTrayEnglish},
      {false, 0, false, 0x0409, true, false, kTrayInactive},
      {false, 0, false, 0x042A, true, true, kTrayEnglish},
      {false, 0, false, 0, true, false, kTrayVietnamese},
      {false, 0, false, 0x042A, false, false, kTrayEnglish},
      // Portable: any mark or a Vietnamese layout means someone else types there.
      {true, 1, false, 0x0409, true, false, kTrayInactive},
      {true, 2, false, 0x0409, true, false, kTrayInactive},
      {true, 0, false, 0x042A, true, false, kTrayInactive},
      {true, 0, true, 0x0409, true, false, kTrayVietnamese},
      {true, 0, false, 0x0409, true, true, kTrayEnglish},
      {true, 0, false, 0, false, false, kTrayEnglish},
  };
  for (const StateCase& c : cases) {
    // In the first installed row mark 1 settles on Vietnamese although the layout is 0x0409,
    // nothing is remembered and the mode is off. With mark 0, that same layout gives the inactive
    // state.
    EXPECT_EQ(trayStateFor(c.portable, c.mark, c.console, c.langId, c.remembered, c.modeOff), c.expected)
        << c.portable << " mark " << c.mark << " console " << c.console << " lang " << c.langId;
  }
}

TEST(IsPasswordField, NeedsStyleAndEditClass) {
  EXPECT_TRUE(isPasswordField(u"Edit", 0x20));
  // Bit 0x20 of the style must be set, and other bits do not matter: 0x50010020 passes and 0x10
  // does not.
  EXPECT_TRUE(isPasswordField(u"RichEdit20W", 0x50010020));
  EXPECT_TRUE(isPasswordField(u"RICHEDIT50W", 0x20));
  EXPECT_FALSE(isPasswordField(u"Edit", 0x10));
  // "Edit" has to be the whole class name, so neither a name that contains it nor one that extends
  // it passes. The rich edit names above may carry a suffix and differ in case.
  EXPECT_FALSE(isPasswordField(u"TEditBox", 0x20));
  EXPECT_FALSE(isPasswordField(u"Edit2", 0x20));
}

TEST(ShellWindowClass, ExactNames) {
  for (const char* name : {"Shell_TrayWnd", "Shell_SecondaryTrayWnd", "NotifyIconOverflowWindow",
                           "Windows.UI.Core.CoreWindow", "XamlExplorerHostIslandWindow",
                           "TopLevelWindowForOverflowXamlIsland", "#32768", "Progman", "WorkerW"}) {
    EXPECT_TRUE(isShellWindowClass(name)) << name;
  }
  // This differs from a listed name in case alone, so the comparison is case-sensitive, unlike the
  // class check for password fields.
  EXPECT_FALSE(isShellWindowClass("shell_traywnd"));
  EXPECT_FALSE(isShellWindowClass("Notepad"));
  EXPECT_FALSE(isShellWindowClass(""));
}

class UiLanguage : public ::testing::Test {
 protected:
  // The chosen language is shared by the whole process. Putting it back after each test, even a
  // failed one, keeps later tests independent of the order they run in.
  void TearDown() override { applyUiLanguage("vi"); }
};

TEST_F(UiLanguage, TooltipPerCopyAndState) {
  applyUiLanguage("en");
  EXPECT_EQ(trayTooltip(false, kTrayVietnamese, true), u"Selvarine — Vietnamese input: Vietnamese (V)");
  EXPECT_EQ(trayTooltip(false, kTrayEnglish, false), u"Selvarine — Vietnamese input: English (E)");
  EXPECT_EQ(trayTooltip(true, kTrayEnglish, false), u"Selvarine portable: English (E)");
  EXPECT_EQ(trayTooltip(true, kTrayInactive, true),
            u"Selvarine portable: Another Vietnamese keyboard is in use — click to type with Selvarine");
  // Longer than the shell's field: cut at 127.
  std::u16string tip = trayTooltip(false, kTrayInactive, true);
  // The shell's tip field holds 128 UTF-16 units and the last is the terminating null, which
  // leaves 127 for text.
  EXPECT_LE(tip.size(), 127u);
  applyUiLanguage("vi");
  EXPECT_EQ(trayTooltip(false, kTrayVietnamese, true), u"Selvarine — bộ gõ tiếng Việt: Tiếng Việt (V)");
}

// Reduces the top level of a menu to id and text pairs, so one comparison covers order, ids,
// labels and check marks. Children are not visited; a test that cares about a submenu has to look
// inside it.
std::vector<std::pair<uint32_t, std::u16string>> flatten(const std::vector<TrayMenuItem>& menu) {
  std::vector<std::pair<uint32_t, std::u16string>> out;
  for (const TrayMenuItem& item : menu) {
    if (item.kind == TrayMenuItem::Separator) out.push_back({0, u"-"});
    else if (item.kind == TrayMenuItem::Submenu) out.push_back({0, u">" + item.text});
    else out.push_back({item.id, item.text + (item.checked ? u" [x]" : u"")});
  }
  return out;
}

TEST_F(UiLanguage, MenuPerCopy) {
  applyUiLanguage("en");
  // Fields left alone keep their defaults. The Text tools submenu is expected here without being
  // asked for, so textToolsInMenu has to start out true.
  TrayMenuInputs installed;
  installed.gameMode = true;
  installed.addTonesLabel = u"Ctrl+Alt+T";
  auto menu = buildTrayMenu(installed);
  std::vector<std::pair<uint32_t, std::u16string>> expected = {
      {0, u">Text tools"}, {0, u"-"}, {5, u"Game mode [x]"}, {0, u"-"}, {1, u"Settings…"},
      {2, u"Check for updates"}, {3, u"About"}, {0, u"-"}, {4, u"Hide tray icon"}, {6, u"Quit Selvarine"}};
  EXPECT_EQ(flatten(menu), expected);
  // An assertion rather than an expectation, because the lines below index the children and must
  // not run on a shorter list.
  ASSERT_EQ(menu[0].children.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(menu[0].children[i].id, 100 + i);
  // In a Windows menu the text after a tab is shown as the shortcut column.
  EXPECT_EQ(menu[0].children[0].text, std::u16string(uiText(119)) + u"\tCtrl+Alt+T");
  EXPECT_EQ(menu[0].children[5].text, uiText(124));

  TrayMenuInputs portable;
  portable.portable = true;
  // Without the submenu its separator goes too, so the menu starts at Game mode and not at a line.
  portable.textToolsInMenu = false;
  portable.autostartOn = true;
  expected = {{5, u"Game mode"}, {0, u"-"}, {1, u"Settings…"}, {2, u"Check for updates"}, {3, u"About"},
              {7, u"Start with Windows [x]"}, {0, u"-"}, {4, u"Hide tray icon"}, {6, u"Quit Selvarine"}};
  EXPECT_EQ(flatten(buildTrayMenu(portable)), expected);
}

TEST(TrayIconChoice, ResourceByStyleThemeAndState) {
  // Each style with its own images has four in a row: the base, plus 2 when v is false, plus 1
  // when light is true. For star the base is 104, so false and true give 104 + 2 + 1 = 107. An
  // unknown or empty style uses the sl images, and logo has the single id 1.
  struct Case {
    const char* menuIcon;
    bool v, light;
    int id;
  } cases[] = {
      {"sl", true, false, 100},   {"sl", true, true, 101},    {"sl", false, false, 102},
      {"sl", false, true, 103},   {"star", true, false, 104}, {"star", false, true, 107},
      {"flag", true, true, 109},  {"flag", false, false, 110}, {"other", false, true, 103},
      {"", true, false, 100},     {"logo", true, true, 1},    {"logo", false, false, 1},
  };
  for (const Case& c : cases) {
    TrayIconChoice choice = keyboardIconChoice(c.menuIcon, c.v, c.light);
    EXPECT_EQ(choice.kind, TrayIconChoice::Resource) << c.menuIcon;
    EXPECT_EQ(choice.resourceId, c.id) << c.menuIcon << c.v << c.light;
  }
  EXPECT_EQ(keyboardIconChoice("logo", true, false).resourceFade, 0);
  // Logo has one image for both states, so only the fade tells them apart.
  EXPECT_EQ(keyboardIconChoice("logo", false, false).resourceFade, 0.4);

  TrayIconChoice vi = keyboardIconChoice("vi", true, true);
  EXPECT_EQ(vi.kind, TrayIconChoice::Text);
  EXPECT_EQ(vi.textColor, 0x001B1B1Bu);
  EXPECT_EQ(keyboardIconChoice("vi", false, false).textColor, 0x00FFFFFFu);

  // The inactive state fades a V of either style; "keyboard" must match exactly.
  TrayIconChoice off = trayIconChoice("keyboard", "star", kTrayInactive, false, false);
  EXPECT_EQ(off.resourceId, 104);
  // EXPECT_EQ compares doubles exactly, so a fade that picks up a rounding error on the way would
  // fail here.
  EXPECT_EQ(off.fade, 0.35);
  TrayIconChoice letterOff = trayIconChoice("letter", "star", kTrayInactive, false, false);
  EXPECT_EQ(letterOff.kind, TrayIconChoice::Letter);
  EXPECT_TRUE(letterOff.v);
  EXPECT_EQ(letterOff.fade, 0.35);
  TrayIconChoice en = trayIconChoice("Keyboard", "star", kTrayEnglish, false, false);
  EXPECT_EQ(en.kind, TrayIconChoice::Letter);
  EXPECT_FALSE(en.v);
  EXPECT_EQ(en.fade, 0);
}

}  // namespace
}  // namespace sln::app
