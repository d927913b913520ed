// The desktop app as a checked peer: typed text goes only to, and results are taken only
// from, a "SelvarineAppWindow" whose process is the installed Selvarine.exe at medium
// integrity or above. Tests point the check at their fake app through TipPlatform.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tip/win/tip_platform.h"

namespace sln::tip {

enum class PeerVerdict : uint8_t {
  Verified,     // the installed app's process, medium integrity or above
  ClassOnly,    // the process cannot be opened from here (AppContainer host): found by class
  Refused,
};

class AppPeer {
 public:
  explicit AppPeer(TipPlatform& platform) : platform_(platform) {}

  // FindWindowW("SelvarineAppWindow") when that window passes; null otherwise.
  HWND trustedAppWindow();
  // A WM_COPYDATA sender: the app window of this moment, and it passes.
  bool isTrustedSender(HWND sender);
  // The check itself, cached per window and process.
  PeerVerdict verdict(HWND window);

 private:
  PeerVerdict check(DWORD processId);

  TipPlatform& platform_;
  HWND cachedWindow_ = nullptr;
  DWORD cachedProcess_ = 0;
  PeerVerdict cachedVerdict_ = PeerVerdict::Refused;
};

// The full path of the text service's own module (the test program when linked into one).
std::wstring ownModulePath();

}  // namespace sln::tip
