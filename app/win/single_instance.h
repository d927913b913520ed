// One copy per user and kind: the named mutex, the hand-over to the running copy and the
// replacement of an older build.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sln::app {

inline constexpr wchar_t kAppWindowClass[] = L"SelvarineAppWindow";
inline constexpr wchar_t kPortableWindowClass[] = L"SelvarinePortableWindow";
inline constexpr DWORD kCloseOlderWaitMs = 3000;

// Posts WM_CLOSE to every installed copy's window of another process, waits for those
// processes up to waitMs and terminates the ones still running whose image is Selvarine.exe.
// Returns how many processes were asked to close.
uint32_t closeOtherInstances(DWORD ownPid, DWORD waitMs);

enum class InstanceOutcome : uint8_t { Start, HandedOver };

struct InstanceTiming {
  DWORD pollMs = 100;          // how often the window is looked for while the mutex is held
  DWORD windowWaitMs = 10000;  // how long a copy that holds the mutex may take to show its window
  DWORD closeWaitMs = kCloseOlderWaitMs;
};

struct InstanceRequest {
  bool portable = false;
  uint32_t command = 0;
  bool background = false;
  std::string_view ownDisplayVersion;
  std::function<void(const std::string&)> log;  // component "app"
};

// Takes the mutex or hands the request over. On Start, mutex holds the handle (null when
// it could not be created); on HandedOver the handle is already closed.
InstanceOutcome takeSingleInstance(const InstanceRequest& request, HANDLE& mutex,
                                   const InstanceTiming& timing = {});

// The registered message that carries a second copy's command; 0 when registration failed.
UINT instanceCommandMessage();

}  // namespace sln::app
