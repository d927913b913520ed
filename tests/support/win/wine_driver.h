// Drives Windows programs from a test: child processes (other programs or this test binary
// running one child role), private folders and a private current-user registry, windows looked
// for by class and process, and lines awaited in a log or trace file.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sln::test {

// This test binary's own path.
std::wstring testExePath();

// A fresh folder under %TEMP%, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// HKEY_CURRENT_USER of this process redirected to a key of its own, deleted at the end.
// Children get the same user through PrivateUser::name() and adoptPrivateUser().
class PrivateUser {
 public:
  PrivateUser();
  explicit PrivateUser(std::wstring name);
  ~PrivateUser();
  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  HKEY key_ = nullptr;
  bool owner_ = true;
};

// In a child: the user named in SLN_TEST_USER, when set; kept for the process's life.
void adoptPrivateUser();

class ChildProcess {
 public:
  ChildProcess(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
  ~ChildProcess();  // terminates it when still running
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_; }
  // The exit code, or nothing when it is still running after timeoutMs.
  std::optional<DWORD> waitExit(DWORD timeoutMs);

 private:
  HANDLE process_;
  DWORD pid_;
};

struct ChildOptions {
  std::wstring exe;
  std::wstring args;  // after the program name
  std::vector<std::pair<std::wstring, std::wstring>> env;  // added to this process's environment
};

std::unique_ptr<ChildProcess> startChild(const ChildOptions& options);

// This test binary running the child case ChildRoles.<role> (skipped unless SLN_TEST_ROLE is set).
std::unique_ptr<ChildProcess> startChildRole(const std::wstring& role, const std::wstring& args,
                                             std::vector<std::pair<std::wstring, std::wstring>> env,
                                             const std::wstring& exe = {});

// The child role this process was started for, or empty.
std::wstring childRole();
std::wstring environmentValue(const wchar_t* name);

// A top-level window of the class (and of the process, when pid is not 0), polled until found.
HWND waitForWindow(const wchar_t* cls, DWORD pid, DWORD timeoutMs);
// Every top-level window of the class.
std::vector<HWND> windowsOfClass(const wchar_t* cls);

// The file's lines (UTF-8, CR LF or LF); empty when missing.
std::vector<std::string> readLines(const std::wstring& path);
// Polls the file until a line contains the text.
bool waitForLine(const std::wstring& path, const std::string& text, DWORD timeoutMs);
// Dispatches this thread's messages until done() holds or the time is up.
bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Appends one line, opened and closed each time so that other processes see it at once.
void appendLine(const std::wstring& path, const std::string& line);

}  // namespace sln::test
