// The shell's own window classes.
#include "app/shell_windows.h"

namespace sln::app {

// Compares a window class name with a fixed list from first to last; the whole name must match, so
// a longer name that merely starts with an entry returns false.
bool isShellWindowClass(std::string_view className) {
  static constexpr std::string_view kClasses[] = {
      "Shell_TrayWnd",          "Shell_SecondaryTrayWnd",        "NotifyIconOverflowWindow",
      "Windows.UI.Core.CoreWindow", "XamlExplorerHostIslandWindow", "TopLevelWindowForOverflowXamlIsland",
      "#32768",                 "Progman",                       "WorkerW",
  };
  for (std::string_view c : kClasses) {
    if (c == className) return true;
  }
  return false;
}

}  // namespace sln::app
