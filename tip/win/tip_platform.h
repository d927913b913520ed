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
  // The integrity RID of a process's token (0: this process); false when it cannot be
  // opened or read.
  virtual bool integrityRid(DWORD processId, DWORD& rid) = 0;
  // RegSetValueExW of a REG_DWORD on an open key.
  virtual LSTATUS setDwordValue(HKEY key, const wchar_t* name, DWORD value) = 0;
};

TipPlatform& systemTipPlatform();

inline constexpr DWORD kMediumIntegrityRid = 0x2000;

// Whether the app behind appWindow runs at our integrity level or above: only then can
// its hook type into this process. Our own level counts as medium when unreadable.
bool appIntegrityAtLeastOurs(TipPlatform& platform, HWND appWindow);

// The part of a path after the last \ or /.
std::wstring fileNameOfPath(const std::wstring& path);

}  // namespace sln::tip
