// The settings window reached through the app's parts, as Selvarine.exe opens it.
#include "settingsui/win/settings_app_parts.h"

#include <gtest/gtest.h>

#include "app/ui_text.h"
#include "tests/support/win/wine_driver.h"

namespace sln::settingsui {
namespace {

// Follows the settings window through the app's entry points: with nothing open no message is
// taken, then it opens on the asked page, moves on with Ctrl+Tab, switches page on a second open
// call and closes.
TEST(SettingsAppParts, OpensOnTheAskedPageAndTakesMessagesWhileOpen) {
  test::PrivateUser user;
  app::AppRuntime runtime;
  runtime.instance = GetModuleHandleW(nullptr);
  SettingsAppParts parts;
  parts.runtime = &runtime;
  EXPECT_FALSE(parts.settingsOrWelcomeOpen());
  MSG msg{};
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_FALSE(parts.preTranslateMessage(msg));  // nothing open: not ours

  parts.openSettingsWindow(3);
  ASSERT_TRUE(parts.settingsOrWelcomeOpen());
  EXPECT_EQ(currentSettingsPage(), 3u);
  wchar_t title[128];
  GetWindowTextW(settingsFrameWindow(), title, 128);
  std::wstring text(title);
  // The dash must begin exactly where text 0 would end, which fixes the length of the title's
  // first part.
  EXPECT_EQ(text.find(L" \x2014 "), std::wstring(reinterpret_cast<const wchar_t*>(app::uiText(0))).size());
  EXPECT_NE(text.back(), L'\x2026');

  BYTE keys[256] = {};
  // The high bit marks a key as held down. msg still carries the Tab press from above, so together
  // they make Ctrl+Tab.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  msg.hwnd = settingsPageWindow();
  EXPECT_TRUE(parts.preTranslateMessage(msg));
  EXPECT_EQ(currentSettingsPage(), 4u);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);

  parts.openSettingsWindow(1);  // already open: switches page
  EXPECT_EQ(currentSettingsPage(), 1u);
  closeSettingsWindow();
  EXPECT_FALSE(parts.settingsOrWelcomeOpen());
}

}  // namespace
}  // namespace sln::settingsui
