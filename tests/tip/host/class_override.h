// Machine-wide COM class registrations for tests in a throwaway prefix: point a class
// at a DLL of ours for the scope, and read what registration left behind.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace sln::tip::host {

// Replaces HKLM\Software\Classes\CLSID\{clsid}\InprocServer32 (default value and
// ThreadingModel) with the given DLL; the destructor puts back what was there.
class ClassOverride {
 public:
  ClassOverride(REFCLSID clsid, const std::wstring& dllPath);
  ~ClassOverride();
  ClassOverride(const ClassOverride&) = delete;
  ClassOverride& operator=(const ClassOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  std::wstring classKey_;
  std::wstring keyPath_;
  bool classKeyExisted_ = false;
  bool keyExisted_ = false;
  std::optional<std::wstring> oldServer_;
  std::optional<std::wstring> oldThreading_;
  bool ok_ = false;
};

std::wstring clsidKeyPath(REFCLSID clsid);
bool keyExists(HKEY root, const std::wstring& path);
std::optional<std::wstring> readString(HKEY root, const std::wstring& path, const wchar_t* name);
std::wstring guidText(REFGUID guid);

}  // namespace sln::tip::host
