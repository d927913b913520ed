// Posting AppCommands to the desktop app.
#include "tip/win/app_command.h"

namespace sln::tip {

// Looks the app's window up afresh for each command and posts without waiting for an answer.
HWND findAppWindow() { return FindWindowW(kAppWindowClass, nullptr); }

bool postAppCommand(bool secureDesktop, AppCommand command, LPARAM lParam) {
  if (secureDesktop) return false;
  HWND app = findAppWindow();
  if (app == nullptr) return false;
  // True means queued, not handled.
  return PostMessageW(app, kAppCommandMessage, static_cast<WPARAM>(command), lParam) != FALSE;
}

}  // namespace sln::tip
