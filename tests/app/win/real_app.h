// Starting the real Selvarine.exe from a test, with its profile folders in a temporary folder.
#pragma once

#include <memory>

#include "tests/support/win/wine_driver.h"

namespace sln::test {

// Starts Selvarine.exe --background with LOCALAPPDATA and USERPROFILE pointing at `folder`
// (its "AppData\Local" made first); null when the program could not start.
inline std::unique_ptr<ChildProcess> startRealApp(const TempFolder& folder) {
  CreateDirectoryW(folder.file(L"AppData").c_str(), nullptr);
  CreateDirectoryW(folder.file(L"AppData\\Local").c_str(), nullptr);
  ChildOptions options;
  options.exe = SLN_APP_EXE;
  options.args = L"--background";
  options.env = {{L"LOCALAPPDATA", folder.path()}, {L"USERPROFILE", folder.path()}};
  return startChild(options);
}

}  // namespace sln::test
