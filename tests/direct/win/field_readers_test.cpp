// The console reader under Wine: another process's console is read at its cursor row.
#include "direct/win/field_readers.h"

#include <gtest/gtest.h>

#include <string>

namespace sln::direct {
namespace {

// cmd.exe in a console of its own, waiting at a prompt of our choosing.
class ConsoleChild {
 public:
  explicit ConsoleChild(const std::wstring& prompt) {
    std::wstring commandLine = L"cmd.exe /k prompt " + prompt;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si,
                       &info_)) {
      WaitForInputIdle(info_.hProcess, 2000);
      Sleep(500);  // until the prompt stands
    }
  }
  ~ConsoleChild() {
    if (info_.hProcess == nullptr) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 2000);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  DWORD pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
};

TEST(ConsoleReaderTest, ReadsTheCursorRowOfAnotherConsole) {
  // AttachConsole needs this process without a console of its own.
  FreeConsole();
  ConsoleChild child(L"sln$Gvi$Q");  // the prompt "sln>vi="
  ASSERT_NE(child.pid(), 0u);
  EchoReading reading = readConsoleEcho(child.pid(), u"vi=");
  EXPECT_EQ(reading.method, "console");
  EXPECT_EQ(reading.verdict, EchoVerdict::Match);
  reading = readConsoleEcho(child.pid(), u"vi\u1EC7t");
  EXPECT_EQ(reading.verdict, EchoVerdict::Mismatch);

  ConsoleChild atLineStart(L"$_");  // the prompt ends with a new line: the cursor in column 0
  EXPECT_EQ(readConsoleEcho(atLineStart.pid(), u"a").verdict, EchoVerdict::Unverifiable);

  reading = readConsoleEcho(GetCurrentProcessId(), u"a");  // not a console process
  EXPECT_EQ(reading.verdict, EchoVerdict::Unverifiable);
  EXPECT_EQ(reading.method, "console (AttachConsole failed)");
}

}  // namespace
}  // namespace sln::direct
