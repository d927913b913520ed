// The hidden app window: its class, its creation and its window procedure.
#pragma once

#include <windows.h>

#include "app/win/app_parts.h"

namespace sln::app {

// Registers the class and creates the never-shown window; null on failure.
HWND createAppWindow(AppRuntime& runtime, AppParts& parts);

LRESULT CALLBACK appWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Lets the text service's messages through the integrity-level filter (and the shell's
// "TaskbarCreated"); the second copy's own message stays filtered.
void allowAppMessages(HWND window, UINT taskbarCreated);

}  // namespace sln::app
