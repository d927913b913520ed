// The text framework's profile manager for one call, with COM initialised around it.
#pragma once

#include <windows.h>

#include <msctf.h>

namespace sln::app {

// Calls fn with the manager; false when it cannot be made (fn is not called then). Header
// only, so that the keyboard control can use it without the app's Windows library.
template <typename Fn>
bool withProfileManager(Fn&& fn) {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ITfInputProcessorProfileMgr* manager = nullptr;
  bool made = SUCCEEDED(CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_ITfInputProcessorProfileMgr, reinterpret_cast<void**>(&manager))) &&
              manager;
  if (made) {
    fn(*manager);
    manager->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return made;
}

}  // namespace sln::app
