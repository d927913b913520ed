// Checking that the app window belongs to the installed app.
#include "tip/win/app_peer.h"

#include <string>
#include <vector>

#include "tip/installed_app.h"
#include "tip/win/app_command.h"
#include "tip/win/module.h"

namespace sln::tip {
namespace {

std::u16string asU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::wstring ownModulePath() {
  std::vector<wchar_t> buffer(32768);
  DWORD units = GetModuleFileNameW(moduleInstance(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (units == 0 || units >= buffer.size()) return {};
  return std::wstring(buffer.data(), units);
}

PeerVerdict AppPeer::check(DWORD processId) {
  if (processId == 0) return PeerVerdict::Refused;
  std::wstring image = platform_.processImagePath(processId);
  if (image.empty()) {
    // An AppContainer host may not open other processes at all: the window found by its
    // class is all it can know, and hints and text tools still work there.
    return platform_.processIsAppContainer() ? PeerVerdict::ClassOnly : PeerVerdict::Refused;
  }
  if (!isInstalledAppImage(asU16(image), asU16(ownModulePath()))) return PeerVerdict::Refused;
  DWORD rid = 0;
  if (!platform_.integrityRid(processId, rid) || rid < kMediumIntegrityRid) return PeerVerdict::Refused;
  return PeerVerdict::Verified;
}

PeerVerdict AppPeer::verdict(HWND window) {
  if (window == nullptr) return PeerVerdict::Refused;
  DWORD processId = platform_.windowProcessId(window);
  if (window != cachedWindow_ || processId != cachedProcess_) {
    cachedWindow_ = window;
    cachedProcess_ = processId;
    cachedVerdict_ = check(processId);
  }
  return cachedVerdict_;
}

HWND AppPeer::trustedAppWindow() {
  HWND app = findAppWindow();
  return verdict(app) == PeerVerdict::Refused ? nullptr : app;
}

bool AppPeer::isTrustedSender(HWND sender) {
  return sender != nullptr && sender == findAppWindow() && verdict(sender) != PeerVerdict::Refused;
}

}  // namespace sln::tip
