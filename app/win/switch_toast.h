// The V/E toast: a small rounded label by the caret for one second, never activated and
// transparent to the mouse; one window per process, made on first use.
#pragma once

#include <windows.h>

namespace sln::app {

inline constexpr wchar_t kSwitchToastClass[] = L"SelvarineSwitchToast";

// Shows or moves the toast with this text for 1000 ms; a null text does nothing.
void showSwitchToast(const wchar_t* text);
// Windows' app theme: dark when "AppsUseLightTheme" reads 0 (light when missing).
bool appsUseDarkTheme();
// At exit: the window and its font.
void destroySwitchToast();

// The toast window (none before first use), and a fixed DPI in place of the monitor's (0: the
// monitor's), for tests of the scaling.
HWND switchToastWindow();
const wchar_t* switchToastText();
void setSwitchToastDpiForTest(int dpi);

}  // namespace sln::app
