// Game mode inside the app window: the tray item and the hotkey toggle it, the toast tells it.
#include <gtest/gtest.h>

#include "app/app_controller.h"
#include "app/tray_logic.h"
#include "app/ui_text.h"
#include "app/win/app_tray.h"
#include "app/win/app_window.h"
#include "app/win/switch_toast.h"

namespace sln::app {
namespace {

// Drives game mode through one on and off cycle in a real app window: the tray menu command
// switches it on, then a WM_HOTKEY message switches it off. After each step the setting, the
// typing suspension and the toast text are compared, so both ways in have to leave all three in
// agreement. The parts count saves instead of storing settings.
class GameParts : public DefaultAppParts {
 public:
  int saves = 0;
  bool saveSettings() override {
    ++saves;
    return true;
  }
  void postQuit(int) override {}
  bool logEnabled() override { return false; }
};

TEST(AppGameMode, TrayItemAndHotkeyToggleGameMode) {
  AppRuntime rt;
  rt.instance = GetModuleHandleW(nullptr);
  GameParts parts;
  parts.runtime = &rt;
  AppController controller(parts, false);
  rt.controller = &controller;
  HWND window = createAppWindow(rt, parts);
  ASSERT_NE(window, nullptr);
  // The hotkey goes into the settings first, since applying them is what has to register it.
  parts.settings().gameModeHotkey = "ctrl-alt-g";
  parts.applyGameModeSettings();
  ASSERT_NE(parts.gameMode(), nullptr);
  EXPECT_TRUE(parts.gameMode()->state().hotkeyRegistered());
  EXPECT_FALSE(parts.typingSuspended());

  ASSERT_NE(parts.tray(), nullptr);
  parts.tray()->controller.runMenuCommand(kMenuGameMode);
  EXPECT_EQ(parts.settings().gameMode, 1);
  EXPECT_EQ(parts.saves, 1);
  EXPECT_TRUE(parts.typingSuspended());
  EXPECT_TRUE(parts.gameMode()->state().lastPostedSuspended());
  ASSERT_NE(switchToastText(), nullptr);
  EXPECT_STREQ(switchToastText(), reinterpret_cast<const wchar_t*>(uiText(150)));

  // The hotkey reaches game mode through the window's first filter.
  SendMessageW(window, WM_HOTKEY, 0x534D, 0);
  // SendMessageW returns after the window procedure has run, so no message pump is needed before
  // these checks.
  EXPECT_EQ(parts.settings().gameMode, 0);
  EXPECT_FALSE(parts.typingSuspended());
  EXPECT_STREQ(switchToastText(), reinterpret_cast<const wchar_t*>(uiText(151)));

  DestroyWindow(window);
  // The parts outlive the window, so their state can still be read here.
  EXPECT_FALSE(parts.gameMode()->state().hotkeyRegistered());
}

}  // namespace
}  // namespace sln::app
