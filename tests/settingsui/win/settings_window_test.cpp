// The settings window under Wine: pages built from the model, a Toggle saving through the
// registry store, both themes, navigation, scrolling and a clean close.
#include "settingsui/win/settings_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include <commctrl.h>

#include "app/settings_record_store.h"
#include "app/ui_text.h"
#include "settingsui/typing_presets.h"
#include "app/win/gdi_counter.h"
#include "app/win/settings_store_win.h"
#include "tests/support/win/wine_driver.h"

namespace sln::settingsui {
namespace {

using app::RegistryBackend;

// Drives the real settings window with messages and reads the result back from its controls, its
// scroll position, its painted pixels and the host. TestHost owns the record the window edits and
// saves it to a registry store, so a test can load it again and compare. The fixture gives each
// test a private user and the light theme, and closes the window afterwards. Changes to a page may
// rebuild its controls, so tests pump messages after such a step and fetch the window handles
// again before using them.
class TestHost : public SettingsWindowHost {
 public:
  SettingsRecord record;
  RegistryBackend store{u""};
  int saves = 0;
  int closed = 0;
  SettingsRecord& settings() override { return record; }
  void saveAndApplySettings() override {
    ++saves;
    // Really writes to the store, which lets a test tell a saved change from one made only in
    // memory.
    app::saveSettings(store, record, nullptr);
  }
  void fillPageContext(uint32_t, SettingsPageContext& context) override { context.windowsSuggestionsOn = suggestions; }
  // Plays the part of Windows' own suggestions setting; a test changes it to see whether the page
  // notices.
  uint8_t suggestions = 0;
  void settingsWindowClosed() override { ++closed; }
  void setProfileIcon(const char* value) override { profileIcon = value; }
  app::SettingsBackend* settingsBackend() override { return &store; }
  bool confirmSettingsQuestion(const std::u16string&, const std::u16string&) override {
    ++questions;
    return answer;
  }
  int questions = 0;
  // The reply to every question; questions counts how often one was asked.
  bool answer = true;
  std::string profileIcon;
  void openSettingsLink(const std::u16string& address) override { links.push_back(address); }
  std::vector<std::u16string> links;
};

// Takes the text from settingsListText by row and column; the window argument is not used.
std::wstring cell(HWND, int row, int column) {
  std::u16string t = settingsListText(row, column);
  return std::wstring(t.begin(), t.end());
}

std::wstring text(HWND w) {
  // Longer text would be cut to 255 characters and the terminating null.
  wchar_t buffer[256] = {};
  GetWindowTextW(w, buffer, 256);
  return buffer;
}

void selectRow(HWND list, int row) {
  LVITEMW item{};
  // Only the bits named in the mask are changed. Setting the state makes the list view notify its
  // parent as a user's selection would, and that is what fills the edit fields.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Handles messages for about the given time, and at least once even for 0, because posted work
// such as a page rebuild runs only while messages are fetched.
void pump(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Offered to the settings window first, as in an application's own message loop; a message
      // it takes must not be dispatched a second time.
      if (preTranslateSettingsMessage(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() < end);
}

// Writes the value alone, 1 for light and 0 for dark. An open window keeps its colours until a
// message tells it to look again.
void setAppsTheme(int light) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  DWORD v = static_cast<DWORD>(light);
  RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &v, sizeof(v));
}

// The colour a window's own painting puts at a client point.
COLORREF printedPixel(HWND window, int x, int y) {
  RECT rc;
  GetClientRect(window, &rc);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the new memory DC, which starts with a one-pixel
  // monochrome bitmap and would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Has the window paint into the bitmap, so the result doesn't depend on whether it is visible or
  // covered on the screen.
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  COLORREF c = GetPixel(mem, x, y);
  // The bitmap has to be selected out of the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

// Lists direct children only. Sorting makes the result independent of the z-order, so it can be
// compared with expectedIds.
std::vector<int> childIds(HWND parent) {
  std::vector<int> ids;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ids.push_back(GetDlgCtrlID(c));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The control ids the model's elements ask for.
std::vector<int> expectedIds(const SettingsPageItems& page) {
  std::vector<int> ids;
  for (const SettingsPageItem& item : page.items) {
    if (item.kind == PageElementKind::ListBlock) {
      // One list block stands for several controls: ids 3000 to 3006 on page 2, and 4000 to 4004
      // on the other page that has one.
      int base = currentSettingsPage() == 2 ? 3000 : 4000;
      for (int i = 0; i <= (base == 3000 ? 6 : 4); ++i) ids.push_back(base + i);
    } else if (item.kind == PageElementKind::KeyboardIconPicker) {
      for (int i = 0; i < 5; ++i) ids.push_back(6000 + i);
    } else if (item.control != PageControlKind::None || item.kind == PageElementKind::AdvancedCard) {
      // An advanced card counts even when its control kind is None, because the card itself is a
      // window with an id.
      ids.push_back(static_cast<int>(item.controlId));
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setAppsTheme(1); }
  // Closes the window while host_ still exists, since the window calls back into it.
  void TearDown() override {
    closeSettingsWindow();
    pump(20);
  }
  // A failed ASSERT here ends only this helper, so the test body would still go on.
  void open(uint32_t page) {
    openSettingsWindow(host_, GetModuleHandleW(nullptr), page);
    pump(50);
    ASSERT_NE(settingsFrameWindow(), nullptr);
  }
  // Declared before host_, so the private user is in place before the store is built and is
  // removed after it.
  test::PrivateUser user_;
  TestHost host_;
};

TEST_F(SettingsWindowTest, EveryPageBuildsTheControlsOfItsModel) {
  open(0);
  wchar_t cls[64];
  GetClassNameW(settingsFrameWindow(), cls, 64);
  EXPECT_STREQ(cls, kSettingsFrameClass);
  for (uint32_t page = 0; page < kPageCount; ++page) {
    selectSettingsPage(page);
    pump(10);
    const SettingsPageItems& items = settingsPageElements();
    ASSERT_FALSE(items.items.empty()) << page;
    EXPECT_EQ(childIds(settingsPageWindow()), expectedIds(items)) << "page " << page;
    int32_t lastBottom = 0;
    for (const SettingsPageItem& item : items.items) {
      EXPECT_GE(item.rect.top, lastBottom) << page;  // stacked top to bottom
      lastBottom = item.rect.bottom;
      if (item.control == PageControlKind::Switch) {
        GetClassNameW(static_cast<HWND>(item.controlWindow), cls, 64);
        EXPECT_STREQ(cls, kToggleClass);
      }
    }
  }
  // A request for another page while open switches to it, scrolled to the top.
  selectSettingsPage(0);
  // Far beyond the end of the page, so the position is limited to the last one possible. It only
  // has to be above 0 for the reset below to mean something.
  scrollSettingsPageTo(100000);
  EXPECT_GT(settingsScrollPosition(), 0);
  openSettingsWindow(host_, GetModuleHandleW(nullptr), 4);
  EXPECT_EQ(currentSettingsPage(), 4u);
  EXPECT_EQ(settingsScrollPosition(), 0);
  selectSettingsPage(7);  // ignored
  EXPECT_EQ(currentSettingsPage(), 4u);
}

TEST_F(SettingsWindowTest, ToggleFlipsOnClickAndSpaceReleaseAndSaves) {
  open(0);
  const SettingsPageItem* row = nullptr;
  for (const SettingsPageItem& item : settingsPageElements().items)
    if (!row && item.control == PageControlKind::Switch) row = &item;
  ASSERT_NE(row, nullptr);
  // Copied out because row points into the page's items, which a rebuild may replace.
  uint32_t id = row->controlId;
  HWND toggle = GetDlgItem(settingsPageWindow(), static_cast<int>(id));
  const SettingsKey* key = findSettingsKey(settingsSwitchTable[row->switchRow].key);
  ASSERT_NE(key, nullptr);
  // The key holds a pointer to a member of the record, so the test follows whichever switch comes
  // first on the page without naming its field.
  auto flag = [&](const SettingsRecord& r) { return r.*(key->field); };
  uint8_t before = flag(host_.record);
  EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), before ? BST_CHECKED : BST_UNCHECKED);

  SendMessageW(toggle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(toggle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(flag(host_.record), before ? 0 : 1);
  EXPECT_EQ(host_.saves, 1);
  // Loads the record afresh from the store, so the flip must have been written and not just held
  // in the window.
  EXPECT_EQ(flag(app::loadSettings(host_.store, false)), flag(host_.record));
  pump(30);  // a rebuild may replace the switch
  toggle = GetDlgItem(settingsPageWindow(), static_cast<int>(id));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), flag(host_.record) ? BST_CHECKED : BST_UNCHECKED);

  SendMessageW(toggle, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(host_.saves, 1);  // nothing on key down
  SendMessageW(toggle, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(flag(host_.record), before);
  EXPECT_EQ(host_.saves, 2);
  EXPECT_EQ(flag(app::loadSettings(host_.store, false)), before);
  EXPECT_EQ(SendMessageW(toggle, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
}

TEST_F(SettingsWindowTest, ThemeChangeRecoloursAtOnceAndKeepsThePage) {
  open(1);
  EXPECT_EQ(printedPixel(settingsFrameWindow(), 4, 400), RGB(0xF3, 0xF3, 0xF3));
  EXPECT_EQ(printedPixel(settingsPageWindow(), 4, 400), RGB(0xF3, 0xF3, 0xF3));
  setAppsTheme(0);
  SendMessageW(settingsFrameWindow(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(printedPixel(settingsFrameWindow(), 4, 400), RGB(0x20, 0x20, 0x20));
  EXPECT_EQ(printedPixel(settingsPageWindow(), 4, 400), RGB(0x20, 0x20, 0x20));
  EXPECT_EQ(currentSettingsPage(), 1u);
  // Another setting change leaves it as it is.
  setAppsTheme(1);
  SendMessageW(settingsFrameWindow(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Policy"));
  // Still dark although the registry now says light: only the "ImmersiveColorSet" change makes the
  // window read the theme again.
  EXPECT_EQ(printedPixel(settingsFrameWindow(), 4, 400), RGB(0x20, 0x20, 0x20));
}

TEST_F(SettingsWindowTest, ListHeaderIsDrawnInThePageColours) {
  // Overrides the light theme from SetUp, and must come before the window opens because nothing
  // announces the change here.
  setAppsTheme(0);
  open(2);
  HWND header = reinterpret_cast<HWND>(SendMessageW(GetDlgItem(settingsPageWindow(), 3000), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  RECT item{};
  SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(printedPixel(header, item.left + 4, item.top + 2), RGB(0x2B, 0x2B, 0x2B));  // card
  EXPECT_EQ(printedPixel(header, item.left + 4, item.bottom - 1), RGB(0x3A, 0x3A, 0x3A));  // divider
}

TEST_F(SettingsWindowTest, NavigationByKeysAndClicks) {
  open(0);
  HWND frame = settingsFrameWindow();
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(frame, WM_KEYDOWN, VK_TAB, 0);
  // Shift+Ctrl+Tab steps back and wraps from the first page to the last; without Shift the next
  // press wraps forward to page 0.
  EXPECT_EQ(currentSettingsPage(), 4u);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  SendMessageW(frame, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(currentSettingsPage(), 0u);
  // Releases the keys, as the thread's keyboard state would otherwise last into later tests.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  // Entries start at 84 and are 40 apart, so y = 174 lies in the third one, which starts at 164.
  // The click below at y = 202 falls between its visible part and the next start at 204.
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(100, 84 + 40 * 2 + 10));
  EXPECT_EQ(currentSettingsPage(), 2u);
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(100, 84 + 40 * 3 - 2));  // the gap
  EXPECT_EQ(currentSettingsPage(), 2u);
}

TEST_F(SettingsWindowTest, WheelAndScrollBarMoveTheControls) {
  open(0);
  HWND page = settingsPageWindow();
  const SettingsPageItem& first = *std::find_if(settingsPageElements().items.begin(), settingsPageElements().items.end(),
                                                [](const SettingsPageItem& i) { return i.controlWindow != nullptr; });
  HWND control = static_cast<HWND>(first.controlWindow);
  auto topOf = [&](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    // Turns the two corners from screen into page coordinates, so the result doesn't depend on
    // where the window stands.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
  };
  LONG top = topOf(control);
  // One wheel step towards the user is -120, kept as a signed value in the high word; it scrolls
  // 48 pixels down. The line step below adds 40, which gives 88.
  SendMessageW(page, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(settingsScrollPosition(), 48);
  EXPECT_EQ(topOf(control), top - 48);
  SendMessageW(page, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(settingsScrollPosition(), 88);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(page, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 88);
  SendMessageW(page, WM_VSCROLL, SB_BOTTOM, 0);
  RECT rc;
  GetClientRect(page, &rc);
  // The scroll range includes both ends, so the page is nMax + 1 high, and the last position is
  // that less the visible height.
  EXPECT_EQ(settingsScrollPosition(), si.nMax + 1 - rc.bottom);
  // 200 steps make 24000, which still fits the signed 16-bit wheel value; they reach far above the
  // top, so the position must stop at 0.
  SendMessageW(page, WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 200), 0);
  EXPECT_EQ(settingsScrollPosition(), 0);
}

TEST_F(SettingsWindowTest, TheAboutLinksOpenTheirAddressesWhereTheyWereDrawn) {
  open(4);
  HWND page = settingsPageWindow();
  SendMessageW(page, WM_VSCROLL, SB_BOTTOM, 0);
  const auto& items = settingsPageElements().items;
  auto row = std::find_if(items.begin(), items.end(),
                          [](const SettingsPageItem& i) { return i.kind == PageElementKind::LinksRow; });
  ASSERT_NE(row, items.end());
  printedPixel(page, 0, 0);  // a paint records where the links are
  // Row rectangles are in page coordinates that ignore scrolling, while a mouse message needs the
  // place inside the visible window.
  const int y = (row->rect.top + row->rect.bottom) / 2 - settingsScrollPosition();
  SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(row->rect.left + 2, y));
  SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(row->rect.right - 2, y));  // past the last link
  SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(row->rect.left + 2, y - 40));  // above the row
  ASSERT_EQ(host_.links.size(), 1u);
  EXPECT_EQ(host_.links[0], u"https://selvarine.app/");
}

TEST_F(SettingsWindowTest, ShortcutListAddsReplacesAndRemoves) {
  open(2);
  HWND page = settingsPageWindow();
  HWND list = GetDlgItem(page, 3000), abbreviation = GetDlgItem(page, 3001), expansion = GetDlgItem(page, 3002);
  ASSERT_TRUE(list && abbreviation && expansion);
  // The record is changed behind the window's back, so the list has to be refilled to show it
  // empty.
  host_.record.shortcuts.clear();
  fillSettingsLists();
  // The spaces around the abbreviation are dropped, and it is stored as "ko". A space inside it,
  // tried further down, makes it unacceptable.
  SetWindowTextW(abbreviation, L" ko ");
  SetWindowTextW(expansion, L"kh\x00F4ng");
  SendMessageW(GetDlgItem(page, 3003), BM_CLICK, 0, 0);
  ASSERT_EQ(host_.record.shortcuts.size(), 1u);
  EXPECT_EQ(host_.record.shortcuts[u"ko"], u"kh\u00F4ng");
  EXPECT_EQ(app::loadSettings(host_.store, false).shortcuts, host_.record.shortcuts);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(cell(list, 0, 1), L"kh\x00F4ng");
  EXPECT_EQ(text(abbreviation), L"");

  int saves = host_.saves;
  SetWindowTextW(abbreviation, L"k o");
  SetWindowTextW(expansion, L"x");
  SendMessageW(GetDlgItem(page, 3003), BM_CLICK, 0, 0);
  EXPECT_EQ(host_.saves, saves);  // only a beep; the edits keep their text
  EXPECT_EQ(text(abbreviation), L"k o");

  selectRow(list, 0);
  EXPECT_EQ(text(abbreviation), L"ko");
  EXPECT_EQ(text(expansion), L"kh\x00F4ng");
  SendMessageW(GetDlgItem(page, 3004), BM_CLICK, 0, 0);
  EXPECT_TRUE(host_.record.shortcuts.empty());
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  SendMessageW(GetDlgItem(page, 3004), BM_CLICK, 0, 0);  // nothing selected: nothing happens
  // Just one save more than before: the refused entry and the removal without a selection add
  // none.
  EXPECT_EQ(host_.saves, saves + 1);
}

TEST_F(SettingsWindowTest, AppListStoresTheLoweredNameWithItsMode) {
  open(3);
  HWND page = settingsPageWindow();
  HWND list = GetDlgItem(page, 4000), name = GetDlgItem(page, 4001), mode = GetDlgItem(page, 4002);
  ASSERT_TRUE(list && name && mode);
  EXPECT_EQ(SendMessageW(mode, CB_GETCOUNT, 0, 0), 5);
  host_.record.appModes.clear();
  // Only the file name is kept, in lower case, so the folder and the spelling typed here don't
  // matter.
  SetWindowTextW(name, L"C:\\Apps\\Foo.EXE");
  SendMessageW(mode, CB_SETCURSEL, 1, 0);
  SendMessageW(GetDlgItem(page, 4003), BM_CLICK, 0, 0);
  ASSERT_EQ(host_.record.appModes.count("foo.exe"), 1u);
  EXPECT_EQ(host_.record.appModes["foo.exe"], AppMode::Direct);
  EXPECT_EQ(cell(list, 0, 0), L"foo.exe");
  EXPECT_EQ(cell(list, 0, 1), reinterpret_cast<const wchar_t*>(app::uiText(88)));
  // Without the .exe ending the name is refused, and the table keeps its single entry.
  SetWindowTextW(name, L"notepad");
  SendMessageW(GetDlgItem(page, 4003), BM_CLICK, 0, 0);
  EXPECT_EQ(host_.record.appModes.size(), 1u);
  // Moved off the stored mode first, so that the 1 read below can only come from selecting the
  // row.
  SendMessageW(mode, CB_SETCURSEL, 0, 0);
  selectRow(list, 0);
  EXPECT_EQ(text(name), L"foo.exe");
  EXPECT_EQ(SendMessageW(mode, CB_GETCURSEL, 0, 0), 1);
  SendMessageW(GetDlgItem(page, 4004), BM_CLICK, 0, 0);
  EXPECT_TRUE(host_.record.appModes.empty());
}

TEST_F(SettingsWindowTest, KeyboardIconTileSavesOnlyAChange) {
  open(4);
  EXPECT_EQ(GetDlgItem(settingsPageWindow(), 6001), nullptr);
  // The picker sits inside the last Advanced card: opening the card rebuilds the page with it.
  SendMessageW(GetDlgItem(settingsPageWindow(), 7005), BM_CLICK, 0, 0);
  pump(30);
  HWND tile = GetDlgItem(settingsPageWindow(), 6001);
  ASSERT_NE(tile, nullptr);
  // Set to another icon so that the first click is a real change.
  host_.record.menuIcon = "sl";
  SendMessageW(tile, BM_CLICK, 0, 0);
  EXPECT_EQ(host_.record.menuIcon, "star");
  EXPECT_EQ(host_.profileIcon, "star");
  int saves = host_.saves;
  host_.profileIcon.clear();
  // The same tile again: its icon is already in the record, so there is neither a save nor a
  // report to setProfileIcon.
  SendMessageW(tile, BM_CLICK, 0, 0);
  EXPECT_EQ(host_.saves, saves);
  EXPECT_EQ(host_.profileIcon, "");
}

TEST_F(SettingsWindowTest, PresetButtonAppliesAndThePageFollowsTheMatch) {
  open(0);
  ASSERT_NE(settingsPageElements().presetShown, -2);
  HWND page = settingsPageWindow();
  for (int t = 0; t < 3; ++t) {
    HWND button = GetDlgItem(page, static_cast<int>(kPresetControlBase) + t);
    ASSERT_NE(button, nullptr) << t;
    host_.answer = t != 2;  // the last one is declined when it asks
    int saves = host_.saves, questions = host_.questions;
    // Worked out before the click, which may change both the record and the stored name.
    bool inUse = matchOnboardingProfile(host_.record, storedProfileName(host_.store)).value_or(-1) == t;
    SendMessageW(button, BM_CLICK, 0, 0);
    pump(30);
    page = settingsPageWindow();
    // The refusal matters only if a question was asked. Moving between clean presets asks nothing,
    // and then the last preset has to be applied like the others.
    if (t == 2 && host_.questions > questions) {
      EXPECT_EQ(host_.saves, saves);
      continue;
    }
    EXPECT_EQ(host_.saves > saves, !inUse) << t;
    EXPECT_EQ(matchOnboardingProfile(host_.record, storedProfileName(host_.store)).value_or(-1), t);
    EXPECT_EQ(settingsPageElements().presetShown, t);
  }
}

TEST_F(SettingsWindowTest, ActivationRebuildsTheSuggestionsPageOnlyWhenWindowsChanged) {
  open(1);
  HWND frame = settingsFrameWindow();
  // The first child's handle serves as a mark: the same handle means the page kept its controls,
  // another one means it was rebuilt.
  HWND first = GetWindow(settingsPageWindow(), GW_CHILD);
  SendMessageW(frame, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetWindow(settingsPageWindow(), GW_CHILD), first);
  host_.suggestions = 1;
  // The setting already differs here, but losing activation must not rebuild; the next activation
  // does.
  SendMessageW(frame, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(GetWindow(settingsPageWindow(), GW_CHILD), first);
  SendMessageW(frame, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_NE(GetWindow(settingsPageWindow(), GW_CHILD), first);
}

TEST_F(SettingsWindowTest, ClosingFreesEverything) {
  // The counters keep running through the whole process, so only the growth from here on is
  // compared.
  app::gdi::GdiCounts before = app::gdi::gdiCounts();
  open(4);
  for (uint32_t page : {0u, 2u, 3u}) {
    selectSettingsPage(page);
    pump(10);
  }
  setAppsTheme(0);
  // Retheming while open makes the window replace what it drew with, so objects dropped midway are
  // counted as well as those freed on closing.
  SendMessageW(settingsFrameWindow(), SettingsRethemeMessage, 0, 0);
  pump(10);
  SendMessageW(settingsFrameWindow(), WM_CLOSE, 0, 0);
  pump(10);
  EXPECT_EQ(settingsFrameWindow(), nullptr);
  EXPECT_EQ(FindWindowW(kSettingsFrameClass, nullptr), nullptr);
  EXPECT_EQ(host_.closed, 1);
  app::gdi::GdiCounts after = app::gdi::gdiCounts();
  // Without this the comparisons below would also hold if nothing had been counted at all.
  EXPECT_GT(after.fontsCreated, before.fontsCreated);
  EXPECT_EQ(after.fontsCreated - before.fontsCreated, after.fontsDeleted - before.fontsDeleted);
  EXPECT_EQ(after.dcsCreated - before.dcsCreated, after.dcsDeleted - before.dcsDeleted);
  EXPECT_EQ(after.iconsCreated - before.iconsCreated, after.iconsDestroyed - before.iconsDestroyed);
  // It opens again afterwards.
  open(1);
  EXPECT_EQ(currentSettingsPage(), 1u);
}

}  // namespace
}  // namespace sln::settingsui
