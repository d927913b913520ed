// The roles this test binary plays as a child process of the start-up tests.
#include <gtest/gtest.h>

#include "app/win/app_main.h"
#include "app/win/settings_store_win.h"
#include "diagnostics_role.h"
#include "recording_app_parts.h"
#include "text_tool_roles.h"

namespace sln::test {
namespace {

LRESULT CALLBACK stubbornProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;  // an older copy that does not listen
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window of the installed copy's class with the given title that ignores WM_CLOSE.
int runStubbornWindow(const std::wstring& title) {
  CreateMutexW(nullptr, TRUE, L"Local\\Selvarine.App");  // as a running copy holds it
  WNDCLASSW wc = {};
  wc.lpfnWndProc = stubbornProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = app::kAppWindowClass;
  RegisterClassW(&wc);
  CreateWindowExW(WS_EX_TOOLWINDOW, app::kAppWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                  wc.hInstance, nullptr);
  ULONGLONG end = GetTickCount64() + 30000;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  return 5;
}

TEST(ChildRoles, Run) {
  std::wstring role = childRole();
  if (role.empty()) GTEST_SKIP() << "only as a child process";
  adoptPrivateUser();
  std::wstring args = environmentValue(L"SLN_TEST_ARGS");
  int code = 77;
  if (role == L"app") {
    RecordingAppParts parts(environmentValue(L"SLN_TEST_TRACE"));
    app::StartupEnvironment env;
    env.exePath = app::u16(environmentValue(L"SLN_TEST_EXE_PATH"));
    std::wstring line = L"x " + args;
    code = app::runApp(GetModuleHandleW(nullptr), app::splitCommandLine(line.c_str()), parts, env);
    parts.add("exit " + std::to_string(code));
  } else if (role == L"old") {
    code = runStubbornWindow(args);
  } else if (role == L"diagnostics") {
    code = runDiagnosticsRole();
  } else {
    runTextToolRole(role, args, code);
  }
  fflush(nullptr);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace
}  // namespace sln::test
