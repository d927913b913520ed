// Registration and naming of the text service's window classes.
#include "tip/win/window_class.h"

#include <cstdio>

#include "sln_version.h"
#include "tip/win/module.h"

namespace sln::tip {

// Gives window classes a name and an owner, and registers each one once. The name and the
// unregistering both use the instance found here, so a class must be registered with that same
// instance. The registered flag is read without the lock and changed only under it.
HINSTANCE windowInstance() {
  HINSTANCE instance = moduleInstance();
  return instance != nullptr ? instance : GetModuleHandleW(nullptr);
}

std::wstring versionedClassName(const wchar_t* prefix) {
  // 16 hex digits plus the terminator.
  wchar_t hex[17];
  const unsigned long long handle = reinterpret_cast<uintptr_t>(windowInstance());
  swprintf(hex, 17, L"%016llx", handle);
  std::wstring text = prefix;
  for (const char* c = SLN_VERSION_TEXT; *c != 0; ++c) text.push_back(static_cast<wchar_t>(*c));
  return text + L"_" + hex;
}

bool OnceWindowClass::ensure(const WNDCLASSEXW& wc) {
  if (registered_.load(std::memory_order_acquire)) return true;
  AcquireSRWLockExclusive(&lock_);
  // Another thread may have registered it while this one waited for the lock.
  bool ok = registered_.load(std::memory_order_relaxed);
  if (!ok) {
    ok = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    registered_.store(ok, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&lock_);
  return ok;
}

void OnceWindowClass::unregister(const wchar_t* name) {
  AcquireSRWLockExclusive(&lock_);
  if (registered_.load(std::memory_order_relaxed)) {
    UnregisterClassW(name, windowInstance());
    registered_.store(false, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&lock_);
}

}  // namespace sln::tip
