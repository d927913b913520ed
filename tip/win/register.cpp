// Registration and unregistration of the COM class, the language profile and the
// categories, all under HKEY_LOCAL_MACHINE.
#include "tip/win/register.h"

#include <olectl.h>

#include <string>

#include "tip/registration_name.h"
#include "tip/win/com_apartment.h"
#include "tip/win/guids.h"
#include "tip/win/module.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {
namespace {

// Writes and removes what Windows needs to find the text service: the CLSID key with its server
// path, the language profile and the categories. Registration runs in that order and stops at the
// first failure, after a check that the GUID values match their texts. Removal goes the other way,
// taking the framework entries out first and the CLSID key last. The profile and category steps go
// through COM managers, so they need an initialised apartment, while the class step uses the
// registry alone.
constexpr wchar_t kDescription[] = L"Selvarine Text Service";
constexpr wchar_t kProfileDescription[] = L"Selvarine";

std::wstring clsidKeyPath() { return std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + kTextServiceClsidText; }

// A braced GUID takes 38 characters and a terminator, so 40 units are enough. StringFromGUID2
// prints upper-case hex digits and the comparison heeds case, so the text form must be braced and
// in upper case too.
bool guidPrintsAs(const GUID& value, const wchar_t* text) {
  wchar_t printed[40];
  if (StringFromGUID2(value, printed, 40) == 0) return false;
  return lstrcmpW(printed, text) == 0;
}

// A build whose GUID values disagree with their text forms must not register.
bool guidsAreIntact() {
  bool intact = guidPrintsAs(kTextServiceClsid, kTextServiceClsidText) &&
                guidPrintsAs(kTextServiceProfileGuid, kTextServiceProfileGuidText);
  for (const GuidText& category : kCategories) {
    intact = intact && guidPrintsAs(category.value, category.text);
  }
  return intact;
}

// The DLL's own path; empty when it does not fit MAX_PATH.
std::wstring modulePath() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(moduleInstance(), path, MAX_PATH);
  // A path that does not fit is cut and reported as MAX_PATH units, so a length equal to the
  // buffer size means truncation.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(path, length);
}

// wchar_t is 16 bits on Windows, so copying unit by unit loses nothing in either direction.
std::u16string toU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring toWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool setStringValue(const std::wstring& keyPath, const wchar_t* name, const std::wstring& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // REG_SZ sizes are in bytes and include the terminator: "Apartment" has 9 characters, giving (9
  // + 1) * 2 = 20.
  DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

HRESULT registerClass(const std::wstring& serverPath) {
  if (serverPath.empty()) return SELFREG_E_CLASS;
  const std::wstring key = clsidKeyPath();
  const std::wstring inproc = key + L"\\InprocServer32";
  // A null name writes the key's default value, which is where COM looks for the server path under
  // InprocServer32.
  if (!setStringValue(key, nullptr, kDescription) || !setStringValue(inproc, nullptr, serverPath) ||
      !setStringValue(inproc, L"ThreadingModel", L"Apartment")) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT registerProfile(const std::wstring& iconFile) {
  ITfInputProcessorProfileMgr* profiles = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITfInputProcessorProfileMgr, reinterpret_cast<void**>(&profiles)))) {
    return E_FAIL;
  }
  // TRUE enables the profile by default. The icon is taken from the file passed in, by index.
  HRESULT hr = profiles->RegisterProfile(kTextServiceClsid, kVietnameseLangId, kTextServiceProfileGuid,
                                         kProfileDescription, static_cast<ULONG>(lstrlenW(kProfileDescription)),
                                         iconFile.c_str(), static_cast<ULONG>(iconFile.size()), kProfileIconIndex,
                                         reinterpret_cast<HKL>(kUsKeyboardLayout), 0, TRUE, 0);
  profiles->Release();
  return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

void unregisterProfile() {
  ITfInputProcessorProfileMgr* profiles = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITfInputProcessorProfileMgr, reinterpret_cast<void**>(&profiles)))) {
    return;
  }
  profiles->UnregisterProfile(kTextServiceClsid, kVietnameseLangId, kTextServiceProfileGuid, 0);
  profiles->Release();
}

}  // namespace

HRESULT registerServer() {
  // Checked before the first write, so a mismatch leaves the registry untouched.
  if (!guidsAreIntact()) return E_UNEXPECTED;

  const std::wstring path = modulePath();
  const std::u16string mapped = mapModuleFileName(toU16(path));
  bool mappedExists = false;
  if (!mapped.empty()) {
    DWORD attributes = GetFileAttributesW(toWide(mapped).c_str());
    mappedExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  // An empty path stays empty here, which makes registerClass fail before it creates a key.
  const std::wstring serverPath = path.empty() ? std::wstring() : toWide(registrationPath(toU16(path), mappedExists));
  HRESULT hr = registerClass(serverPath);
  if (FAILED(hr)) return hr;

  // regsvr32 and installers do not all initialise COM for the managers.
  ComApartment com;
  // The profile's icon comes from the module's actual path, even where the class was registered
  // under the mapped one.
  hr = registerProfile(path);
  if (FAILED(hr)) return hr;
  return registerCategories(true) ? S_OK : E_FAIL;
}

HRESULT unregisterServer() {
  {
    // The inner scope closes the apartment once the managers have been released and before the key
    // is deleted.
    ComApartment com;
    registerCategories(false);
    unregisterProfile();
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, clsidKeyPath().c_str());
  return S_OK;
}

bool registerCategories(bool doRegister) {
  ComApartment com;
  ITfCategoryMgr* categories = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfCategoryMgr,
                              reinterpret_cast<void**>(&categories)))) {
    return false;
  }
  bool all = true;
  for (const GuidText& category : kCategories) {
    HRESULT hr = doRegister ? categories->RegisterCategory(kTextServiceClsid, category.value, kTextServiceClsid)
                            : categories->UnregisterCategory(kTextServiceClsid, category.value, kTextServiceClsid);
    // The manager call has already run when its result is folded in, so the short circuit skips no
    // category.
    all = all && SUCCEEDED(hr);
  }
  categories->Release();
  return all;
}

}  // namespace sln::tip
