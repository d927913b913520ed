// The text-service DLL loaded by hand, with its four exports, for tests that call
// them directly (the COM road is TextServiceHost).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

namespace sln::tip::host {

class TipDll {
 public:
  explicit TipDll(const std::wstring& path);
  ~TipDll();
  TipDll(const TipDll&) = delete;
  TipDll& operator=(const TipDll&) = delete;

  bool loaded() const { return getClassObject != nullptr && canUnloadNow != nullptr && registerServer != nullptr &&
                               unregisterServer != nullptr; }
  HMODULE module() const { return module_; }

  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using NoArgumentFn = HRESULT(STDAPICALLTYPE*)();
  GetClassObjectFn getClassObject = nullptr;
  NoArgumentFn canUnloadNow = nullptr;
  NoArgumentFn registerServer = nullptr;
  NoArgumentFn unregisterServer = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// DllCanUnloadNow of a copy COM already loaded (found by its path); E_FAIL when the
// DLL is not loaded in this process.
HRESULT canUnloadLoadedDll(const std::wstring& path);

}  // namespace sln::tip::host
