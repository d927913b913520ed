// Drives Windows programs from a test: child processes (other programs or this test binary
// running one child role), private folders and a private current-user registry, windows looked
// for by class and process, and lines awaited in a log or trace file.
#include "tests/support/win/wine_driver.h"

#include "tests/support/win/temp_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace sln::test {
namespace {

// Lets a test start processes, give them a registry and folders of their own, and wait for what
// they do. A child learns its role, arguments and user from environment variables, which
// startChild sets in this process just long enough for the child to inherit them. The objects undo
// their work when destroyed: folders are deleted, the registry redirection is lifted and a running
// child is terminated. The waiting functions poll, checking at least once before they look at the
// deadline.
std::atomic<unsigned> counter{0};

// The process id keeps concurrent test processes apart, and the counter separates names made
// within one clock tick.
std::wstring uniqueName(const wchar_t* prefix) {
  wchar_t name[96];
  swprintf(name, 96, L"%ls%lu-%lu-%u", prefix, GetCurrentProcessId(), GetTickCount(), counter.fetch_add(1));
  return name;
}

constexpr wchar_t kUsersKey[] = L"Software\\SelvarineTestUsers";

HKEY realCurrentUser() {
  HKEY user = nullptr;
  // The user's own hive, whatever HKEY_CURRENT_USER is redirected to.
  if (RegOpenCurrentUser(KEY_ALL_ACCESS, &user) != ERROR_SUCCESS) return nullptr;
  return user;
}

}  // namespace

std::wstring testExePath() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  return path;
}

std::wstring environmentValue(const wchar_t* name) {
  wchar_t buffer[1024];
  // On success n excludes the terminator; for a buffer too small it is the size needed, so a value
  // of 1023 characters still fits. An unset variable also comes back empty.
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  if (n == 0 || n >= 1024) return {};
  return std::wstring(buffer, n);
}

TempFolder::TempFolder() : path_(makeTempFolder(L"app")) {}

TempFolder::~TempFolder() { removeTree(path_); }

PrivateUser::PrivateUser() : PrivateUser(uniqueName(L"user-")) { owner_ = true; }

PrivateUser::PrivateUser(std::wstring name) : name_(std::move(name)) {
  // A user opened by name belongs to the process that created it; the default constructor sets
  // owner_ back to true after delegating here.
  owner_ = false;
  HKEY user = realCurrentUser();
  std::wstring path = std::wstring(kUsersKey) + L"\\" + name_;
  RegCreateKeyExW(user ? user : HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  if (user) RegCloseKey(user);
  // The redirection holds for this process only, so a child has to call adoptPrivateUser() itself.
  if (key_) RegOverridePredefKey(HKEY_CURRENT_USER, key_);
}

PrivateUser::~PrivateUser() {
  // The redirection goes first, so that the HKEY_CURRENT_USER fallback below means the real user
  // again, and key_ is closed before its key is deleted.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (key_) RegCloseKey(key_);
  if (!owner_) return;
  HKEY user = realCurrentUser();
  std::wstring path = std::wstring(kUsersKey) + L"\\" + name_;
  RegDeleteTreeW(user ? user : HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyW(user ? user : HKEY_CURRENT_USER, path.c_str());
  if (user) RegCloseKey(user);
}

void adoptPrivateUser() {
  std::wstring name = environmentValue(L"SLN_TEST_USER");
  if (name.empty()) return;
  // Never deleted, so the redirection is not lifted while the child runs; being static, it is also
  // set up once however often this is called.
  static PrivateUser* user = new PrivateUser(name);  // for the life of the child
  (void)user;
}

ChildProcess::~ChildProcess() {
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess returns before the process is gone; waiting up to 5 s lets it release its
    // files before, say, a TempFolder declared earlier is removed.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

std::optional<DWORD> ChildProcess::waitExit(DWORD timeoutMs) {
  // A timeout leaves the child running, so the caller may wait again.
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::unique_ptr<ChildProcess> startChild(const ChildOptions& options) {
  // The child's environment: ours with the additions.
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  for (const auto& [name, value] : options.env) {
    // CreateProcessW gets no environment block below and passes on this process's own, hence the
    // changes here. They are visible to the whole process until restored.
    saved.emplace_back(name, environmentValue(name.c_str()));
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  // The quotes keep a path with spaces together as the program name. The string must be writable,
  // because CreateProcessW may modify the command line.
  std::wstring commandLine = L"\"" + options.exe + L"\" " + options.args;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  BOOL ok = CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &si, &pi);
  for (const auto& [name, value] : saved) {
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  if (!ok) return nullptr;
  // Only the process handle is kept; ChildProcess owns it and closes it.
  CloseHandle(pi.hThread);
  return std::make_unique<ChildProcess>(pi.hProcess, pi.dwProcessId);
}

std::unique_ptr<ChildProcess> startChildRole(const std::wstring& role, const std::wstring& args,
                                             std::vector<std::pair<std::wstring, std::wstring>> env,
                                             const std::wstring& exe) {
  // Added after the caller's entries, so these values win over the same names in env. The test
  // filter is the same for every role; the variable selects which one runs.
  env.emplace_back(L"SLN_TEST_ROLE", role);
  env.emplace_back(L"SLN_TEST_ARGS", args);
  ChildOptions options;
  options.exe = exe.empty() ? testExePath() : exe;
  options.args = L"--gtest_filter=ChildRoles.Run --gtest_brief=1";
  options.env = std::move(env);
  return startChild(options);
}

std::wstring childRole() { return environmentValue(L"SLN_TEST_ROLE"); }

namespace {

struct FindState {
  const wchar_t* cls;
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  wchar_t cls[128] = {};
  GetClassNameW(window, cls, 128);
  // Returning TRUE keeps the enumeration going, here and after a match, so found collects every
  // matching window.
  if (wcscmp(cls, state->cls) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (state->pid == 0 || pid == state->pid) state->found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> windowsOfClass(const wchar_t* cls) {
  FindState state{cls, 0, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND waitForWindow(const wchar_t* cls, DWORD pid, DWORD timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    FindState state{cls, pid, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&state));
    if (!state.found.empty()) return state.found.front();
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(20);
  }
}

std::vector<std::string> readLines(const std::wstring& path) {
  std::vector<std::string> lines;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(h);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed is returned too, while a final line feed adds no empty line:
    // "a\r\n\nb\n" gives "a", "" and "b".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    // Wakes on new input, or after 5 ms so that a condition no message announces is still checked
    // again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

bool waitForLine(const std::wstring& path, const std::string& text, DWORD timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    // The whole file is read again on each round, so a line written before the call counts, and a
    // file not yet created is simply waited for.
    for (const auto& line : readLines(path)) {
      if (line.find(text) != std::string::npos) return true;
    }
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
}

void appendLine(const std::wstring& path, const std::string& line) {
  // Another process may hold the file without sharing it for writing; after 50 tries, about 250 ms
  // of sleeping, the line is given up without notice.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Sleep(5);
      continue;
    }
    // Line and line feed go out in one write, and append access puts it at the current end of the
    // file, so writers in several processes do not overwrite each other.
    std::string text = line + "\n";
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(h);
    return;
  }
}

}  // namespace sln::test
