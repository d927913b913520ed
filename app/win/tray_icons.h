// The tray's icons: the letter drawn at run time, the keyboard styles from the module's
// resources, text icons and the fade; every function returns a new icon the caller destroys.
#pragma once

#include <windows.h>

#include <string_view>

#include "app/tray_logic.h"

namespace sln::app {

// A size of 0 or less means the system's small-icon width.
HICON letterIcon(bool v, int size);
HICON textIcon(std::wstring_view text, int size, COLORREF color);
HICON keyboardIcon(HINSTANCE instance, std::string_view style, bool v, int size);
// The icon redrawn with straight colours and alpha scaled by factor; none for no icon.
HICON fadeIcon(HICON icon, int size, double factor);
// "SystemUsesLightTheme" is present and non-zero.
bool systemUsesLightTheme();

// The icon a choice describes, faded as a whole when it says so.
HICON makeTrayIcon(HINSTANCE instance, const TrayIconChoice& choice, int size);

}  // namespace sln::app
