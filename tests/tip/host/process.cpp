// Runs child processes with a pipe for their output and a time limit.
#include "tests/tip/host/process.h"

#include <vector>

namespace sln::tip::host {

// Runs a child with stdout and stderr on one pipe, collecting output while polling for its exit or
// the time limit. Both endings share the final drain, exit code and cleanup. If the pipe or the
// process cannot be created, the result comes back with started false.
ProcessResult runProcess(const std::wstring& commandLine, DWORD timeoutMs) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  // The child should inherit only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command line in place, so it needs a writable, terminated copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  result.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &process);
  // While this copy stayed open, the last ReadFile loop would never see the pipe end.
  CloseHandle(writeEnd);
  if (!result.started) {
    CloseHandle(readEnd);
    return result;
  }

  // Drain the pipe while waiting, so a chatty child cannot block on a full pipe.
  DWORD start = GetTickCount();
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would stop the time limit
    // from being checked.
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      result.output.append(buffer, got);
    }
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    if (GetTickCount() - start > timeoutMs) {
      result.timedOut = true;
      TerminateProcess(process.hProcess, 1);
      // Termination is asynchronous, so wait before asking for the exit code, 1 here.
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  // Picks up what was written between the last peek and the exit.
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  return result;
}

std::wstring systemTool(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace sln::tip::host
