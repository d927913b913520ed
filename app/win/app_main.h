// The app's start-up, from the command line to the end of the message loop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/win/app_parts.h"
#include "app/win/single_instance.h"

namespace sln::app {

struct StartupEnvironment {
  std::u16string exePath;  // empty: the module file name of this process
  InstanceTiming timing;
};

// The arguments after the program name; empty when the split fails.
std::vector<std::u16string> splitCommandLine(const wchar_t* commandLine);

// The module file name; empty when it is 0 or more than 259 characters long.
std::u16string ownExePath();

// The process exit code.
int runApp(HINSTANCE instance, const std::vector<std::u16string>& args, AppParts& parts,
           const StartupEnvironment& env = {});

// Calls the uxtheme exports that allow dark menus, only where they are what we think they are.
void allowDarkMenus();

// The stored snapshot and "settings.bin" differ (or the file is missing or unreadable).
bool snapshotFileDiffers(const std::u16string& folder, const std::optional<std::string>& stored);

}  // namespace sln::app
