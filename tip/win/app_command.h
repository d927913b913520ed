// The commands the text service posts to the desktop app's window.
#pragma once

#include <windows.h>

namespace sln::tip {

inline constexpr UINT kAppCommandMessage = 0x8056;
inline constexpr wchar_t kAppWindowClass[] = L"SelvarineAppWindow";

enum class AppCommand : WPARAM {
  SetLanguage = 6,
  TipHandover = 7,
  StoreAppLanguage = 8,
  TextToolStatus = 9,
  LanguageToggled = 10,
};

HWND findAppWindow();

// The one road for every AppCommand: nothing is posted on the secure desktop, where the
// text service must not talk to a program of the user's desktop, nor without the app.
bool postAppCommand(bool secureDesktop, AppCommand command, LPARAM lParam);

}  // namespace sln::tip
