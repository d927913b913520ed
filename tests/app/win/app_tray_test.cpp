// The tray inside the app window: the window's messages reach the icon, the click and the timers.
#include "app/win/app_tray.h"

#include <gtest/gtest.h>

#include "tests/app/win/tray_test_util.h"

#include <map>

#include "app/win/app_window.h"

namespace sln::app {
namespace {

using test::iconExists;

class TrayParts : public DefaultAppParts {
 public:
  std::vector<std::string> calls;
  std::map<std::string, bool> languages;
  bool saveSettings() override { return true; }
  void storeAppLanguage(const std::string& key, bool vi) override {
    languages[key] = vi;
    calls.push_back("store " + key + (vi ? " vi" : " en"));
  }
  bool storedAppLanguage(const std::string& key, bool def) override {
    auto it = languages.find(key);
    return it == languages.end() ? def : it->second;
  }
  void openSettingsWindow(int page) override { calls.push_back("settings " + std::to_string(page)); }
  void postQuit(int) override { calls.push_back("quit"); }
  bool logEnabled() override { return false; }
};


TEST(AppTray, WindowMessagesDriveTheTray) {
  AppRuntime rt;
  rt.instance = GetModuleHandleW(nullptr);
  TrayParts parts;
  parts.runtime = &rt;
  AppController controller(parts, false);
  rt.controller = &controller;
  EXPECT_EQ(parts.tray(), nullptr);  // no window yet
  HWND window = createAppWindow(rt, parts);
  ASSERT_NE(window, nullptr);
  rt.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  parts.settings().showTrayIcon = 1;

  // The start-up remembers an English window, then adds the icon.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = rt.instance;
  wc.lpszClassName = L"SlnAppTrayTarget";
  RegisterClassW(&wc);
  HWND target = CreateWindowExW(0, L"SlnAppTrayTarget", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                rt.instance, nullptr);
  SetPropW(target, L"Selvarine.Lang", reinterpret_cast<HANDLE>(2));
  ASSERT_NE(parts.tray(), nullptr);
  parts.tray()->rememberAtStart(target);
  EXPECT_EQ(controller.trayState, 1u);
  parts.updateTrayIcon();
  ASSERT_TRUE(controller.iconAdded);
  EXPECT_TRUE(iconExists(window, 1));

  // The text service reports Vietnamese; a restarted shell gets the icon back.
  SendMessageW(window, kAppCommandMessage, kTipLanguageState, 1);
  EXPECT_EQ(controller.trayState, 0u);
  SendMessageW(window, rt.taskbarCreated, 0, 0);
  EXPECT_TRUE(controller.iconAdded);

  // A click on the icon toggles the remembered window's application (its mark says English).
  LPARAM click = controller.iconVersion4 ? NIN_SELECT : WM_LBUTTONUP;
  SendMessageW(window, kTrayCallbackMessage, 0, click);
  ASSERT_FALSE(parts.calls.empty());
  EXPECT_EQ(parts.calls.back(), "store tests_app.exe vi");
  EXPECT_EQ(controller.trayState, 0u);

  // The administrator balloon on the shown icon, then on the temporary one until timer 77.
  parts.settings().showTrayIcon = 0;
  parts.updateTrayIcon();
  EXPECT_FALSE(iconExists(window, 1));
  parts.tray()->controller.showAdminAppBalloon(u"regedit.exe");
  EXPECT_TRUE(iconExists(window, 2));
  SendMessageW(window, WM_TIMER, kBalloonIconTimer, 0);
  EXPECT_FALSE(iconExists(window, 2));

  // At the end the icon goes with the window.
  parts.settings().showTrayIcon = 1;
  parts.updateTrayIcon();
  EXPECT_TRUE(iconExists(window, 1));
  DestroyWindow(window);
  EXPECT_FALSE(controller.iconAdded);
  EXPECT_FALSE(iconExists(window, 1));
  DestroyWindow(target);
}

}  // namespace
}  // namespace sln::app
