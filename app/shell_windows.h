// The shell's own window classes: never a remembered foreground application or a text-tool target.
#pragma once

#include <string_view>

namespace sln::app {

// Exact, case-sensitive: the taskbars, the notification-area overflow, shell hosts, menus, desktop.
bool isShellWindowClass(std::string_view className);

}  // namespace sln::app
