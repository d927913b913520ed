// The Windows answers behind TipPlatform.
#include "tip/win/tip_platform.h"

#include <vector>

namespace sln::tip {
namespace {

// Image paths may be long paths: the largest a Windows path can be.
constexpr DWORD kImagePathUnits = 32768;

// Answers the process, window and registry questions of TipPlatform with direct Win32 calls.
// Process id 0 stands for the current process, and failures come back as false, an empty string or
// 0 rather than as exceptions. The one shared object has no state of its own. The integrity check
// at the end goes through the interface it is given, so a substitute can supply the process facts.
class SystemTipPlatform final : public TipPlatform {
 public:
  bool processIsAppContainer() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD isContainer = 0;
    DWORD size = 0;
    // TokenIsAppContainer = 29; older headers may lack the name.
    BOOL ok = GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(29), &isContainer, sizeof(isContainer),
                                  &size);
    CloseHandle(token);
    return ok && isContainer != 0;
  }

  std::wstring processImagePath(DWORD processId) override {
    // GetCurrentProcess returns a pseudo handle that needs no closing, so CloseHandle below runs
    // only for an id other than 0.
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                    : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return {};
    std::vector<wchar_t> buffer(kImagePathUnits);
    // In: the buffer's capacity. Out: the characters written without the terminator, which is the
    // length of the returned string.
    DWORD units = kImagePathUnits;
    BOOL ok = QueryFullProcessImageNameW(process, 0, buffer.data(), &units);
    if (processId != 0) CloseHandle(process);
    if (!ok) return {};
    return std::wstring(buffer.data(), units);
  }

  DWORD windowProcessId(HWND window) override {
    DWORD processId = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &processId);
    return processId;
  }

  bool integrityRid(DWORD processId, DWORD& rid) override {
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                    : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return false;
    HANDLE token = nullptr;
    bool ok = OpenProcessToken(process, TOKEN_QUERY, &token) != FALSE;
    if (processId != 0) CloseHandle(process);
    if (!ok) return false;
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
    DWORD size = 0;
    ok = GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof(buffer), &size) != FALSE;
    CloseHandle(token);
    if (!ok) return false;
    // The SID lies in the same buffer behind the label, so the buffer must live until the RID has
    // been copied out.
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0) return false;
    // The last sub-authority of an integrity SID is its level: with a count of 1, index 0 is read.
    rid = *GetSidSubAuthority(sid, count - 1u);
    return true;
  }

  LSTATUS setDwordValue(HKEY key, const wchar_t* name, DWORD value) override {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
};

}  // namespace

TipPlatform& systemTipPlatform() {
  static SystemTipPlatform platform;
  return platform;
}

bool appIntegrityAtLeastOurs(TipPlatform& platform, HWND appWindow) {
  DWORD ours = kMediumIntegrityRid;
  if (!platform.integrityRid(0, ours)) ours = kMediumIntegrityRid;
  DWORD appProcess = platform.windowProcessId(appWindow);
  DWORD theirs = 0;
  // An unknown window or an unreadable token counts as lower integrity.
  if (appProcess == 0 || !platform.integrityRid(appProcess, theirs)) return false;
  // RIDs grow with the level: ours 0x2000 against theirs 0x3000 gives true, against 0x1000 false.
  return theirs >= ours;
}

std::wstring fileNameOfPath(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace sln::tip
