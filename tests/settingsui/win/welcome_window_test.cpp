// The welcome window under Wine: its flags in the store, the rows for what was found, the
// keyboard removal, the ways out and a clean close.
#include "settingsui/win/welcome_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/ui_text.h"
#include "app/win/gdi_counter.h"
#include "app/win/settings_store_win.h"
#include "settingsui/win/settings_app_parts.h"
#include "tests/support/win/wine_driver.h"

namespace sln::settingsui {
namespace {

using direct::OtherInputMethodEntry;
using direct::OtherInputMethodKind;

// Drives the real welcome window with a host that counts its callbacks and hands back results the
// tests set. The fixture opens the window through showWelcomeWindow, runs a short message loop so
// that queued work is done, then sends button commands straight to the window and reads back its
// controls, focus and store flags. TestHost supplies the store and the found entries, so these
// must be set before the window opens. The last test goes through SettingsAppParts instead, to
// cover the same window with the app's own runtime and the settings window that follows it.
class TestHost : public WelcomeHost {
 public:
  app::RegistryBackend store{u""};
  bool portable = false;
  std::vector<OtherInputMethodEntry> found;
  bool removeWorks = true;
  int resolved = 0, removed = 0, failures = 0, settingsOpened = 0, closed = 0;
  bool windowGoneAtSettings = false;

  app::SettingsBackend* welcomeStore() override { return &store; }
  bool welcomePortable() override { return portable; }
  std::vector<OtherInputMethodEntry> findOtherInputMethods() override { return found; }
  void resolveOtherInputMethods(HWND owner, const std::vector<OtherInputMethodEntry>& list) override {
    // Counts only a call that names the welcome window as owner and passes as many entries as were
    // found; otherwise the counter stays put and the test fails on it.
    if (owner == welcomeWindow() && list.size() == found.size()) ++resolved;
  }
  bool removeWindowsKeyboards(const std::vector<OtherInputMethodEntry>&) override {
    ++removed;
    return removeWorks;
  }
  void removeFailed(HWND) override { ++failures; }
  void openSettingsFromWelcome() override {
    ++settingsOpened;
    // Sampled during the call, because afterwards a test could not tell whether the window closed
    // before or after the settings were asked for.
    windowGoneAtSettings = welcomeWindow() == nullptr;
  }
  void welcomeClosed() override { ++closed; }
};

// Runs the message loop for about ms milliseconds. The queue is drained at least once even for 0,
// and each message is offered to preTranslateWelcomeMessage first, so a key it takes is not also
// dispatched.
void pump(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (preTranslateWelcomeMessage(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() < end);
}

std::wstring text(HWND w) {
  wchar_t buffer[512] = {};
  GetWindowTextW(w, buffer, 512);
  return buffer;
}

// The cast relies on wchar_t being 16 bits wide on Windows, so UTF-16 text can be compared with
// what GetWindowTextW returns.
std::wstring ui(size_t id) { return reinterpret_cast<const wchar_t*>(app::uiText(id)); }

// A RECT is laid out as two POINTs, so one MapWindowPoints call turns both corners from screen
// into client coordinates of the parent.
RECT childRect(HWND parent, int id) {
  RECT rc{};
  GetWindowRect(GetDlgItem(parent, id), &rc);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// SendMessageW returns only after the window has handled the command, so tests can check the
// result on the next line without pumping.
void command(int id) { SendMessageW(welcomeWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class WelcomeWindowTest : public ::testing::Test {
 protected:
  // A failed test may leave its window open. It is destroyed here, while host_ still exists,
  // because the window calls back into the host.
  void TearDown() override {
    if (welcomeWindow()) DestroyWindow(welcomeWindow());
    pump(10);
  }
  void open() {
    showWelcomeWindow(host_, GetModuleHandleW(nullptr));
    pump(30);
    // A fatal assertion in a helper leaves only the helper; the test body that called open() goes
    // on.
    ASSERT_NE(welcomeWindow(), nullptr);
  }
  // Declared before host_, so it is set up before the host's registry store is made and torn down
  // after it.
  test::PrivateUser user_;
  TestHost host_;
};

TEST_F(WelcomeWindowTest, OpeningMarksItShownOnceAndFocusesTheTypingBox) {
  app::writeSettingFlag(host_.store, u"welcomePending", true);
  open();
  EXPECT_TRUE(app::readSettingFlag(host_.store, u"welcomeShown"));
  EXPECT_FALSE(app::readSettingFlag(host_.store, u"welcomePending"));
  HWND w = welcomeWindow();
  EXPECT_EQ(FindWindowW(kWelcomeClass, nullptr), w);
  EXPECT_EQ(text(w), ui(0));
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 480);
  EXPECT_EQ(rc.bottom, 246);
  // With nothing found the button row starts at 194, which leaves 246 - 194 = 52 pixels below its
  // top edge.
  EXPECT_EQ(childRect(w, 102).top, 194);
  EXPECT_EQ(childRect(w, 1).top, 194);
  EXPECT_EQ(text(GetDlgItem(w, 1)), ui(172));
  EXPECT_EQ(text(GetDlgItem(w, 102)), ui(173));
  // The warning buttons are not created at all when there is nothing to warn about, rather than
  // hidden.
  EXPECT_EQ(GetDlgItem(w, 101), nullptr);
  EXPECT_EQ(GetDlgItem(w, 103), nullptr);
  HWND edit = GetDlgItem(w, 100);
  EXPECT_EQ(GetFocus(), edit);

  // Enter in the box is a new line, not Start typing.
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_CHAR, L'\r', 0);
  // The messages above went directly to the edit box. This one takes the loop's path, where
  // keyboard handling could turn Enter into the default button.
  MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  if (!preTranslateWelcomeMessage(enter)) DispatchMessageW(&enter);
  pump(10);
  EXPECT_EQ(welcomeWindow(), w);

  // A second call only brings it forward: the flags are not written again.
  app::writeSettingFlag(host_.store, u"welcomeShown", false);
  showWelcomeWindow(host_, GetModuleHandleW(nullptr));
  EXPECT_EQ(welcomeWindow(), w);
  EXPECT_FALSE(app::readSettingFlag(host_.store, u"welcomeShown"));
  EXPECT_EQ(FindWindowW(kWelcomeClass, nullptr), w);
}

TEST_F(WelcomeWindowTest, WarningsStackAndRemovalReportsItsOutcome) {
  host_.portable = true;
  host_.found = {{OtherInputMethodKind::UniKey, u"UniKey", u""},
                 {OtherInputMethodKind::VietnameseKeyboard, u"Vietnamese", u""},
                 {OtherInputMethodKind::WindowsHotkey, u"", u""}};
  open();
  HWND w = welcomeWindow();
  RECT rc;
  GetClientRect(w, &rc);
  // The warnings make the window 436 - 246 = 190 pixels taller, and the button row moves down by
  // the same amount, from 194 to 384.
  EXPECT_EQ(rc.bottom, 436);
  EXPECT_EQ(childRect(w, 101).top, 226);
  EXPECT_EQ(childRect(w, 103).top, 290);
  EXPECT_EQ(childRect(w, 1).top, 384);
  EXPECT_EQ(text(GetDlgItem(w, 104)), ui(261));

  command(101);
  EXPECT_EQ(host_.resolved, 1);

  // A failed removal is reported once and leaves the button enabled and the text as it was, so the
  // user can try again.
  host_.removeWorks = false;
  command(103);
  EXPECT_EQ(host_.failures, 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 103)));
  EXPECT_EQ(text(GetDlgItem(w, 104)), ui(261));
  host_.removeWorks = true;
  command(103);
  // Both attempts reach the host: the refused one and the one that worked.
  EXPECT_EQ(host_.removed, 2);
  EXPECT_EQ(text(GetDlgItem(w, 104)), ui(267));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 103)));
  // A disabled button gets no keyboard input, so focus has to be back in the typing box.
  EXPECT_EQ(GetFocus(), GetDlgItem(w, 100));
}

TEST_F(WelcomeWindowTest, EveryWayOutClosesAndFreesTheFonts) {
  // The font checks use differences from this point, so fonts made earlier in the process do not
  // count.
  app::gdi::GdiCounts before = app::gdi::gdiCounts();
  open();
  command(IDCANCEL);  // Esc
  EXPECT_EQ(welcomeWindow(), nullptr);
  open();
  command(IDOK);  // Start typing
  EXPECT_EQ(welcomeWindow(), nullptr);
  open();
  SendMessageW(welcomeWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(welcomeWindow(), nullptr);
  open();
  command(102);  // Open Settings replaces it
  EXPECT_EQ(welcomeWindow(), nullptr);
  EXPECT_EQ(host_.settingsOpened, 1);
  EXPECT_TRUE(host_.windowGoneAtSettings);
  EXPECT_EQ(host_.closed, 4);
  EXPECT_EQ(FindWindowW(kWelcomeClass, nullptr), nullptr);
  app::gdi::GdiCounts after = app::gdi::gdiCounts();
  // Four openings with two fonts each make 8, and as many must be deleted.
  EXPECT_EQ(after.fontsCreated - before.fontsCreated, 8);
  EXPECT_EQ(after.fontsCreated - before.fontsCreated, after.fontsDeleted - before.fontsDeleted);
}

// As Selvarine.exe opens it: the app's store gets the flags, Tab moves between its buttons,
// and Open Settings hands over to the settings window.
TEST(WelcomeAppParts, ShowsThroughTheAppAndHandsOverToSettings) {
  test::PrivateUser user;
  app::AppRuntime runtime;
  runtime.instance = GetModuleHandleW(nullptr);
  runtime.store = std::make_unique<app::RegistryBackend>(u"");
  app::writeSettingFlag(*runtime.store, u"welcomePending", true);
  SettingsAppParts parts;
  parts.runtime = &runtime;
  parts.showWelcome();
  pump(30);
  ASSERT_NE(welcomeWindow(), nullptr);
  EXPECT_TRUE(parts.settingsOrWelcomeOpen());
  EXPECT_TRUE(app::readSettingFlag(*runtime.store, u"welcomeShown"));
  EXPECT_FALSE(app::readSettingFlag(*runtime.store, u"welcomePending"));

  HWND settings = GetDlgItem(welcomeWindow(), 102);
  SetFocus(settings);
  MSG tab{settings, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  // The message is passed in by hand, not posted. True means it was consumed, and focus has moved
  // from button 102 to button 1.
  EXPECT_TRUE(parts.preTranslateMessage(tab));
  EXPECT_EQ(GetFocus(), GetDlgItem(welcomeWindow(), 1));

  command(102);
  EXPECT_EQ(welcomeWindow(), nullptr);
  EXPECT_NE(settingsFrameWindow(), nullptr);
  EXPECT_EQ(currentSettingsPage(), 0u);
  closeSettingsWindow();
  pump(10);
  EXPECT_FALSE(parts.settingsOrWelcomeOpen());
}

}  // namespace
}  // namespace sln::settingsui
