// One copy per user and kind: the named mutex, the hand-over to the running copy and the
// replacement of an older build.
#include "app/win/single_instance.h"

#include <algorithm>
#include <vector>

#include "app/app_controller.h"
#include "app/app_paths.h"
#include "app/app_version.h"
#include "app/win/settings_store_win.h"

namespace sln::app {
namespace {

// Decides whether a starting process runs or passes its command to a copy already running.
// takeSingleInstance() tries the named mutex first, then looks for the other copy's window and
// compares versions through its title. closeOtherInstances() clears older or windowless copies:
// closeAppWindow() posts the close requests and collects process ids in EnumState, then the
// processes are waited for and, if need be, terminated.
struct EnumState {
  DWORD ownPid;
  std::vector<DWORD> pids;
};

BOOL CALLBACK closeAppWindow(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  wchar_t cls[65] = {};
  // Returning TRUE keeps the enumeration going. Portable windows have another class and are left
  // alone.
  if (GetClassNameW(window, cls, 65) == 0 || wcscmp(cls, kAppWindowClass) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0 || pid == state->ownPid) return TRUE;
  PostMessageW(window, WM_CLOSE, 0, 0);
  // A process with two matching windows gets two messages but is listed, waited for and counted
  // once.
  if (std::find(state->pids.begin(), state->pids.end(), pid) == state->pids.end()) state->pids.push_back(pid);
  return TRUE;
}

HWND findRunningWindow(bool portable) {
  return FindWindowW(portable ? kPortableWindowClass : kAppWindowClass, nullptr);
}

}  // namespace

uint32_t closeOtherInstances(DWORD ownPid, DWORD waitMs) {
  EnumState state{ownPid, {}};
  EnumWindows(closeAppWindow, reinterpret_cast<LPARAM>(&state));
  std::vector<HANDLE> processes;
  for (DWORD pid : state.pids) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (h) processes.push_back(h);
  }
  ULONGLONG deadline = GetTickCount64() + waitMs;
  // One wait takes at most 64 handles, so 70 processes need batches of 64 and 6. All batches share
  // one deadline, which keeps the total near waitMs.
  for (size_t i = 0; i < processes.size(); i += MAXIMUM_WAIT_OBJECTS) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(processes.size() - i, MAXIMUM_WAIT_OBJECTS));
    WaitForMultipleObjects(n, processes.data() + i, TRUE, left);
  }
  for (HANDLE h : processes) {
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
      wchar_t image[261] = {};
      DWORD size = 261;
      // Never a process that merely borrowed the window class.
      if (QueryFullProcessImageNameW(h, 0, image, &size) && isOwnExecutable(u16(std::wstring_view(image, size)))) {
        TerminateProcess(h, 0);
      }
    }
    CloseHandle(h);
  }
  return static_cast<uint32_t>(state.pids.size());
}

UINT instanceCommandMessage() {
  return RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(kInstanceCommandMessageName));
}

InstanceOutcome takeSingleInstance(const InstanceRequest& request, HANDLE& mutex, const InstanceTiming& timing) {
  auto log = [&](const std::string& text) { if (request.log) request.log(text); };
  mutex = CreateMutexW(nullptr, TRUE, request.portable ? L"Local\\Selvarine.Portable" : L"Local\\Selvarine.App");
  // Without a mutex the copy starts unguarded rather than not at all.
  if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS) return InstanceOutcome::Start;

  HWND running = findRunningWindow(request.portable);
  if (!running) {
    // A copy that started a moment ago holds the mutex but has no window yet: wait for
    // either its window or the mutex, so two near-simultaneous starts leave one copy.
    ULONGLONG deadline = GetTickCount64() + timing.windowWaitMs;
    for (;;) {
      DWORD r = WaitForSingleObject(mutex, timing.pollMs);
      // Either result makes this thread the owner: the other copy released the mutex or ended
      // while holding it.
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return InstanceOutcome::Start;
      running = findRunningWindow(request.portable);
      if (running) break;
      if (GetTickCount64() >= deadline) {
        log("running copy holds the mutex but shows no window -> starting anyway");
        if (!request.portable) closeOtherInstances(GetCurrentProcessId(), timing.closeWaitMs);
        return InstanceOutcome::Start;
      }
    }
  }

  wchar_t title[65] = {};
  // For another process's window this reads the stored caption without sending a message, so a
  // hung copy cannot block the start.
  int n = GetWindowTextW(running, title, 65);
  std::u16string runningTitle = u16(std::wstring_view(title, n > 0 ? n : 0));
  if (!request.portable && runningInstanceIsOlder(runningTitle, request.ownDisplayVersion)) {
    log("replacing an older running copy");
    closeOtherInstances(GetCurrentProcessId(), timing.closeWaitMs);
    return InstanceOutcome::Start;
  }

  // Lets the running copy bring its window to the front, which Windows otherwise restricts; it has
  // to come before the message that may trigger this.
  AllowSetForegroundWindow(ASFW_ANY);
  uint32_t command = request.command;
  // A plain start opens the settings in the running copy; a background start with no command posts
  // 0.
  if (command == 0 && !request.background) command = kOpenSettings;
  PostMessageW(running, instanceCommandMessage(), command, 0);
  // The running copy's own handle keeps the mutex alive.
  CloseHandle(mutex);
  mutex = nullptr;
  return InstanceOutcome::HandedOver;
}

}  // namespace sln::app
