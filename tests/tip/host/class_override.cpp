// Swapping a COM class's in-process server in the registry, and registry reads.
#include "tests/tip/host/class_override.h"

#include <objbase.h>

namespace sln::tip::host {
namespace {

// Points a COM class's machine-wide InprocServer32 key at another DLL while a ClassOverride lives,
// then undoes it. The constructor records which keys and values exist before it writes, because
// its own writes destroy that evidence. The destructor uses the record either to delete what was
// created or to put back the two values.
bool writeString(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A nullopt deletes the value instead of writing an empty one. The key is opened, not created, so
// undoing never adds a key.
void restoreString(const std::wstring& path, const wchar_t* name, const std::optional<std::wstring>& value) {
  if (value) {
    writeString(path, name, *value);
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, name);
    RegCloseKey(key);
  }
}

}  // namespace

std::wstring guidText(REFGUID guid) {
  // The braced text is 38 characters, 39 with its terminator, so 40 is enough.
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring clsidKeyPath(REFCLSID clsid) { return L"Software\\Classes\\CLSID\\" + guidText(clsid); }

bool keyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A null name reads the key's default value, which for InprocServer32 is the DLL path.
std::optional<std::wstring> readString(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[2048];
  DWORD bytes = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, &type, buffer, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

ClassOverride::ClassOverride(REFCLSID clsid, const std::wstring& dllPath)
    : classKey_(clsidKeyPath(clsid)), keyPath_(classKey_ + L"\\InprocServer32") {
  classKeyExisted_ = keyExists(HKEY_LOCAL_MACHINE, classKey_);
  keyExisted_ = keyExists(HKEY_LOCAL_MACHINE, keyPath_);
  oldServer_ = readString(HKEY_LOCAL_MACHINE, keyPath_, nullptr);
  oldThreading_ = readString(HKEY_LOCAL_MACHINE, keyPath_, L"ThreadingModel");
  // ThreadingModel is written only once the path is in. The destructor undoes a half-done override
  // too, since it does not look at ok_.
  ok_ = writeString(keyPath_, nullptr, dllPath) && writeString(keyPath_, L"ThreadingModel", L"Both");
}

ClassOverride::~ClassOverride() {
  if (!keyExisted_) {
    // Creating InprocServer32 also creates a missing CLSID key above it, so deletion starts at the
    // topmost key that was absent.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classKeyExisted_ ? keyPath_ : classKey_).c_str());
    return;
  }
  restoreString(keyPath_, nullptr, oldServer_);
  restoreString(keyPath_, L"ThreadingModel", oldThreading_);
}

}  // namespace sln::tip::host
