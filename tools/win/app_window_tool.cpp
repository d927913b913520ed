// sln-app-window: finds the running app's hidden window and, when asked, closes the app.
//   sln-app-window find [ms]   prints the window's class, title and process, waiting up to ms
//   sln-app-window close [ms]  posts WM_CLOSE and prints the exit code once the process ended
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND findAppWindow(DWORD timeoutMs, const wchar_t*& cls) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    for (const wchar_t* name : {L"SelvarineAppWindow", L"SelvarinePortableWindow"}) {
      if (HWND w = FindWindowW(name, nullptr)) {
        cls = name;
        return w;
      }
    }
    if (GetTickCount64() >= end) return nullptr;
    Sleep(50);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring verb = argc > 1 ? argv[1] : L"find";
  DWORD ms = argc > 2 ? static_cast<DWORD>(wcstoul(argv[2], nullptr, 10)) : 10000;
  const wchar_t* cls = L"";
  HWND window = findAppWindow(ms, cls);
  if (!window) {
    std::printf("no Selvarine window\n");
    return 1;
  }
  wchar_t title[65] = {};
  GetWindowTextW(window, title, 65);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  std::printf("window %ls \"%ls\" of process %lu\n", cls, title, static_cast<unsigned long>(pid));
  if (verb != L"close") return 0;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (!process || WaitForSingleObject(process, ms) != WAIT_OBJECT_0) {
    std::printf("still running after WM_CLOSE\n");
    return 1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  std::printf("closed, exit code %lu\n", static_cast<unsigned long>(code));
  return code == 0 ? 0 : 1;
}
