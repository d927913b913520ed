// The few process facts the text service reads from Windows that a test must be able to
// set: the token, image names, window owners and the registry write of the language.
#pragma once

#include <windows.h>

#include <string>

namespace sln::tip {

class TipPlatform {
 public:
  virtual ~TipPlatform() = default;
  // TokenIsAppContainer of the process token; false when it cannot be read.
  virtual bool processIsAppContainer() = 0;
  // The full image path of a process (0: this one); empty when it cannot be read.
  virtual std::wstring processImagePath(DWORD processId) = 0;
  virtual DWORD windowProcessId(HWND window) = 0;
  // RegSetValueExW of a REG_DWORD on an open key.
  virtual LSTATUS setDwordValue(HKEY key, const wchar_t* name, DWORD value) = 0;
};

TipPlatform& systemTipPlatform();

// The part of a path after the last \ or /.
std::wstring fileNameOfPath(const std::wstring& path);

}  // namespace sln::tip
