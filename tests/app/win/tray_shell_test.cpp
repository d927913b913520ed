// The tray icon against Wine's real notification area: add, modify, delete, a restarted shell,
// the refused add, the balloon icon, foreground tracking on real windows and the menu.
#include "app/win/tray_host_win.h"

#include <gtest/gtest.h>

#include "tests/app/win/tray_test_util.h"

#include "app/ui_text.h"
#include "app/win/gdi_counter.h"

namespace sln::app {
namespace {

using test::iconExists;

// The Windows host with the rest of the app recorded.
class TestTrayHost : public WinTrayHostBase {
 public:
  using WinTrayHostBase::WinTrayHostBase;
  SettingsRecord values;
  // Only storing a language and opening the settings are recorded, as strings such as "settings
  // 0". The other overrides do nothing or return a fixed answer.
  std::vector<std::string> calls;
  int addFailures = 0;  // a busy shell refuses this many adds

  // Each refused add uses up one failure. Once the count is 0 the call goes to the real
  // notification area, so a test can mix simulated refusals with a genuine add.
  bool shellAdd(const TrayNotifyData& d) override {
    if (addFailures > 0) {
      --addFailures;
      return false;
    }
    return WinTrayHostBase::shellAdd(d);
  }
  SettingsRecord& settings() override { return values; }
  bool rememberedLanguage(const std::string&) override { return true; }
  void storeAppLanguage(const std::string& key, bool vi) override { calls.push_back("store " + key + (vi ? " vi" : " en")); }
  void exportAppLanguageFile() override {}
  void trackTextToolTarget(TrayWindow) override {}
  void startTextTool(uint32_t) override {}
  uint64_t pickFallbackLayout(bool) override { return 0; }
  uint64_t firstVietnameseLayout() override { return 0; }
  bool requestInputLanguage(TrayWindow, uint64_t) override { return false; }
  bool activateKeyboardLayout(uint64_t) override { return false; }
  void addProfileWhenMissing() override {}
  void rememberPreviousKeyboard() override {}
  ProfileSelect selectAppProfile() override { return ProfileSelect::Ok; }
  void setReselectOnStart() override {}
  bool toastAllowed() override { return false; }
  void openSettingsWindow(int page) override { calls.push_back("settings " + std::to_string(page)); }
  void refreshSettingsWindow() override {}
  void startManualUpdateCheck() override {}
  void toggleGameMode() override {}
  void saveAndApplySettings() override {}
  bool autostartOn() override { return true; }
  void setAutostart(bool) override {}
  void closeAppWindow() override {}
  std::u16string addTonesLabel() override { return u"Win+Alt+T"; }
  bool logEnabled() override { return false; }
  void log(std::string_view) override {}
};

// The class is registered once per process through the static initialiser, because registering the
// same name again would fail. The window lacks WS_VISIBLE and so stays hidden; the caller destroys
// it.
HWND makeWindow(const wchar_t* title) {
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnTrayTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"SlnTrayTestWindow", title, WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}


// Member order matters here: the window must exist before the host that receives it, and the host
// before the controller. The controller works on the four state fields through references, so
// tests can set them directly and read back what it changed.
class TrayShellTest : public ::testing::Test {
 protected:
  TrayShellTest()
      : window(makeWindow(L"app")), host(window, GetModuleHandleW(nullptr)),
        tray(host, false, {trayState, vietnameseShown, iconAdded, iconVersion4}) {
    host.values.showTrayIcon = 1;
  }
  ~TrayShellTest() override {
    // The icon and the hook go first, while the window they belong to still exists. The host and
    // the controller are destroyed only after this body has run.
    tray.removeTrayIcon();
    host.removeForegroundHook();
    DestroyWindow(window);
  }

  uint32_t trayState = 0;
  bool vietnameseShown = true, iconAdded = false, iconVersion4 = false;
  HWND window;
  TestTrayHost host;
  TrayController tray;
};

TEST_F(TrayShellTest, AddModifyDeleteAndRestartedShell) {
  tray.updateTrayIcon();
  ASSERT_TRUE(iconAdded);
  EXPECT_TRUE(iconExists(window, 1));
  EXPECT_TRUE(host.foregroundHookInstalled());

  // With iconAdded still true, this update changes the existing icon instead of adding a second
  // one.
  trayState = kTrayEnglish;
  vietnameseShown = false;
  tray.updateTrayIcon();
  EXPECT_TRUE(iconAdded);

  // "TaskbarCreated" while the icon is in fact still there: the add is refused, the modify takes it.
  tray.onTaskbarCreated();
  EXPECT_TRUE(iconAdded);
  EXPECT_TRUE(iconExists(window, 1));

  host.values.showTrayIcon = 0;
  tray.updateTrayIcon();
  EXPECT_FALSE(iconAdded);
  EXPECT_FALSE(iconExists(window, 1));
  EXPECT_FALSE(host.foregroundHookInstalled());
}

TEST_F(TrayShellTest, BusyShellIsRetriedOnTheWindowTimer) {
  // The first update and two timer calls use up the three refusals (3, 2, 1, then 0), so the third
  // timer call is the first to succeed. The timer handler is called directly, so the test never
  // waits.
  host.addFailures = 3;
  tray.updateTrayIcon();
  EXPECT_FALSE(iconAdded);
  EXPECT_TRUE(tray.retryArmed);
  tray.onRetryTimer();
  tray.onRetryTimer();
  EXPECT_FALSE(iconAdded);
  tray.onRetryTimer();
  EXPECT_TRUE(iconAdded);
  EXPECT_TRUE(iconExists(window, 1));
  EXPECT_FALSE(tray.retryArmed);
  EXPECT_FALSE(KillTimer(window, kTrayRetryTimerId));  // already stopped
}

TEST_F(TrayShellTest, SecondAdminBalloonWithinFifteenSeconds) {
  // Icon hidden: the warning goes on the temporary icon 2.
  tray.showAdminAppBalloon(u"regedit.exe");
  EXPECT_TRUE(tray.balloonIconShown);
  EXPECT_TRUE(iconExists(window, 2));
  // The second warning arrives while the temporary icon is still up and must keep using it. One
  // timer call afterwards then removes the icon and stops the timer.
  tray.showAdminAppBalloon(u"mmc.exe");
  EXPECT_TRUE(tray.balloonIconShown);
  EXPECT_TRUE(iconExists(window, 2));
  tray.onBalloonTimer();
  EXPECT_FALSE(iconExists(window, 2));
  EXPECT_FALSE(KillTimer(window, kBalloonTimerId));
}

TEST_F(TrayShellTest, ForegroundFlipsLeakNoGdiObject) {
  tray.updateTrayIcon();
  ASSERT_TRUE(iconAdded);
  HWND vi = makeWindow(L"vi"), en = makeWindow(L"en");
  // The window property carries the language mark: 1 for Vietnamese, 2 for English. The flips
  // below rely on it to change the icon state.
  SetPropW(vi, L"Selvarine.Lang", reinterpret_cast<HANDLE>(1));
  SetPropW(en, L"Selvarine.Lang", reinterpret_cast<HANDLE>(2));
  TrayWindowInfo info = readTrayWindowInfo(en);
  EXPECT_EQ(info.className, "SlnTrayTestWindow");
  // The windows belong to the test process, so the app key is the test program's own file name.
  // Renaming that executable breaks this check.
  EXPECT_EQ(info.appKey, "tests_app.exe");
  EXPECT_EQ(info.mark, 2u);
  EXPECT_EQ(info.threadId, GetCurrentThreadId());

  gdi::GdiCounts before = gdi::gdiCounts();
  for (int i = 0; i < 1000; ++i) {
    // Through the WinEvent callback, as Windows would call it (Wine never does).
    setTrayForegroundTarget(&tray);
    trayForegroundEventProc(nullptr, EVENT_SYSTEM_FOREGROUND, i % 2 ? vi : en, OBJID_WINDOW, 0, 0, 0);
    if (i % 100 == 0) trayState = kTrayInactive;  // and now and then the faded icon
  }
  setTrayForegroundTarget(nullptr);
  gdi::GdiCounts after = gdi::gdiCounts();
  // The last round is i = 999, which is odd, so the final event names the Vietnamese window.
  EXPECT_EQ(trayState, kTrayVietnamese);
  EXPECT_GE(test::expectGdiBalanced(before, after), 1000);

  // Events for child objects are not the foreground window.
  trayState = kTrayEnglish;
  setTrayForegroundTarget(&tray);
  // The window is marked Vietnamese, so accepting this event would switch the state. Staying
  // English shows that it was ignored.
  trayForegroundEventProc(nullptr, EVENT_SYSTEM_FOREGROUND, vi, OBJID_CLIENT, 0, 0, 0);
  setTrayForegroundTarget(nullptr);
  EXPECT_EQ(trayState, kTrayEnglish);

  // A click after the remembered window vanished opens the settings.
  tray.onForegroundChanged(reinterpret_cast<TrayWindow>(en));
  DestroyWindow(en);
  tray.onTrayClick();
  EXPECT_EQ(host.calls.back(), "settings 0");
  DestroyWindow(vi);
}

TEST_F(TrayShellTest, MenuHandleCarriesIdsAndChecks) {
  // The label checks below need English text. The language is set outside the fixture, so the end
  // of the test switches it back to Vietnamese.
  applyUiLanguage("en");
  host.values.gameMode = 1;
  HMENU menu = buildTrayPopupMenu(tray.trayMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 10);
  HMENU tools = GetSubMenu(menu, 0);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(GetMenuItemCount(tools), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(tools, i), UINT(100 + i));
  wchar_t text[128];
  GetMenuStringW(tools, 0, text, 128, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), std::wstring(reinterpret_cast<const wchar_t*>(uiText(119))) + L"\tWin+Alt+T");
  // Expected ids by position, with 0 for separators. Position 0 is the tools submenu, which has no
  // ordinary command id, so the loop starts at 1.
  const UINT ids[] = {0, 0, 5, 0, 1, 2, 3, 0, 4, 6};
  for (int i = 1; i < 10; ++i) EXPECT_EQ(GetMenuItemID(menu, i), ids[i] ? ids[i] : UINT(0)) << i;
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(menu, 5, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED);
  GetMenuStringW(menu, 6, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), L"Quit Selvarine");
  // Destroying the menu also destroys its submenu, so tools needs no call of its own.
  DestroyMenu(menu);

  // The portable copy adds its checked autostart item.
  TrayController portable(host, true, {trayState, vietnameseShown, iconAdded, iconVersion4});
  host.values.textToolsInMenu = 0;
  menu = buildTrayPopupMenu(portable.trayMenu());
  EXPECT_EQ(GetMenuItemCount(menu), 9);
  EXPECT_TRUE(GetMenuState(menu, 7, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  applyUiLanguage("vi");
}

}  // namespace
}  // namespace sln::app
