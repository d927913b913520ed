// Loading the text-service DLL by hand and finding its exports.
#include "tests/tip/host/tip_dll.h"

namespace sln::tip::host {
namespace {

// FARPROC has no real signature; going through void* says the cast is meant.
template <typename Fn>
Fn procAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

TipDll::TipDll(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
  if (module_ == nullptr) return;
  getClassObject = procAddress<GetClassObjectFn>(module_, "DllGetClassObject");
  canUnloadNow = procAddress<NoArgumentFn>(module_, "DllCanUnloadNow");
  registerServer = procAddress<NoArgumentFn>(module_, "DllRegisterServer");
  unregisterServer = procAddress<NoArgumentFn>(module_, "DllUnregisterServer");
}

TipDll::~TipDll() {
  if (module_ != nullptr) FreeLibrary(module_);
}

HRESULT canUnloadLoadedDll(const std::wstring& path) {
  HMODULE module = GetModuleHandleW(path.c_str());
  if (module == nullptr) return E_FAIL;
  auto canUnload = procAddress<TipDll::NoArgumentFn>(module, "DllCanUnloadNow");
  return canUnload != nullptr ? canUnload() : E_FAIL;
}

}  // namespace sln::tip::host
