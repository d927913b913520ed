// The text service's window classes: named per module and build, registered once per process.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace sln::tip {

// The DLL's instance, or the program's when the objects are linked into a test.
HINSTANCE windowInstance();

// prefix + version + "_" + the module handle in hex, so two builds loaded side by side
// never share a class (and so a window procedure of an unloaded copy).
std::wstring versionedClassName(const wchar_t* prefix);

// A class registered on first use. A class already there (another thread, or a text
// service deactivated and activated again) is just as good.
class OnceWindowClass {
 public:
  bool ensure(const WNDCLASSEXW& wc);
  void unregister(const wchar_t* name);

 private:
  std::atomic<bool> registered_{false};
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace sln::tip
