// Entry point of Selvarine.exe.
#include <windows.h>

#include "app/win/app_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  sln::app::DefaultAppParts parts;
  return sln::app::runApp(instance, sln::app::splitCommandLine(GetCommandLineW()), parts);
}
