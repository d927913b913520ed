// The DLL's entry point and its four COM server exports.
#include <windows.h>
#include <objbase.h>

#include "tip/win/class_factory.h"
#include "tip/win/guids.h"
#include "tip/win/module.h"
#include "tip/win/register.h"

using namespace sln::tip;

// Ties the DLL to COM: loading records the module instance, class requests go to the static
// factory, and the module's object count decides when unloading is allowed.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    setModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kTextServiceClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return classFactory()->QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  if (moduleObjectCount() > 0) return S_FALSE;
  // Runs only at a count of zero, when no counted object can still need these resources.
  releaseModuleResources();
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  HRESULT hr = registerServer();
  // Takes back a partial registration; the caller still gets the original error.
  if (FAILED(hr)) unregisterServer();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  unregisterServer();
  return S_OK;
}
