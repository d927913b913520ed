// Entry point of Selvarine.exe.
#include <windows.h>

#include "app/win/app_main.h"
#include "settingsui/win/settings_app_parts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  sln::settingsui::SettingsAppParts parts;
  return sln::app::runApp(instance, sln::app::splitCommandLine(GetCommandLineW()), parts);
}
