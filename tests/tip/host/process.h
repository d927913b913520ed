// Child processes of the test host (regsvr32, reg) with their output and exit code.
#pragma once

#include <windows.h>

#include <string>

namespace sln::tip::host {

struct ProcessResult {
  bool started = false;
  bool timedOut = false;
  DWORD exitCode = 0;
  std::string output;  // stdout and stderr together, as the child wrote them
};

// Runs a command line in this prefix and waits up to timeoutMs; a child that overruns
// is killed so a hung tool fails one test instead of the whole run.
ProcessResult runProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

// C:\windows\system32\<name>
std::wstring systemTool(const wchar_t* name);

}  // namespace sln::tip::host
