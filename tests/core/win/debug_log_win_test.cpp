// The debug log over the real Win32 platform, in a temporary profile folder: location,
// rotation to ".1.log", and two processes rotating at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/utf.h"
#include "tests/support/win/temp_files.h"

namespace sln {
namespace {

using test::readFileUtf8;
using test::removeTree;

// wchar_t is 16 bits wide on Windows, so copying unit by unit keeps surrogate pairs intact.
std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Creates the file if needed, but not its folder. A failed ASSERT returns from this helper only,
// and the calling test runs on.
void appendFile(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  ASSERT_EQ(written, content.size());
  CloseHandle(file);
}

void setLastWriteDaysAgo(const std::wstring& path, int days) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER value;
  value.LowPart = now.dwLowDateTime;
  value.HighPart = now.dwHighDateTime;
  // FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, so eight days are 8 *
  // 86400 * 10000000 = 6,912,000,000,000 steps. The subtraction is done on the joined 64-bit value
  // so that a borrow carries from the low half into the high one.
  value.QuadPart -= static_cast<ULONGLONG>(days) * 86400ULL * 10000000ULL;
  FILETIME then{value.LowPart, value.HighPart};
  // The null arguments leave the creation and last access times alone.
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
  CloseHandle(file);
}

std::wstring environmentValue(const wchar_t* name, bool& set) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  // When the buffer is too small, the call returns the size it needs instead of the length copied,
  // so such a length must not be used to read the buffer.
  set = length != 0 && length < 32768;
  return set ? std::wstring(buffer, length) : std::wstring();
}

// A fresh folder standing in for the user's profile; the variables the log reads point
// into it for the test and are restored afterwards.
class DebugLogWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old values are saved before anything can fail, so TearDown can restore them even when an
    // ASSERT below ends SetUp early.
    for (const wchar_t* name : kVariables) {
      Saved saved{name, {}, false};
      saved.value = environmentValue(name, saved.set);
      saved_.push_back(saved);
    }
    root_ = test::makeTempFolder(L"debug-log");
    ASSERT_FALSE(root_.empty());
    profile_ = root_ + L"\\Profile";
    // Parents come before children, because CreateDirectoryW makes only the last folder of a path.
    for (const std::wstring& folder : {profile_, profile_ + L"\\AppData", profile_ + L"\\AppData\\Local",
                                       root_ + L"\\Temp"}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    SetEnvironmentVariableW(L"USERPROFILE", profile_.c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", (profile_ + L"\\AppData\\Local").c_str());
    // Both variables are set because Windows looks at TMP before TEMP when it picks the temporary
    // folder.
    SetEnvironmentVariableW(L"TMP", (root_ + L"\\Temp").c_str());
    SetEnvironmentVariableW(L"TEMP", (root_ + L"\\Temp").c_str());
    // This folder isn't created here: some tests leave that to the log, and those that fill the
    // log beforehand create it themselves.
    folder_ = profile_ + L"\\AppData\\Local\\Selvarine";
    logPath_ = folder_ + L"\\debug.log";
    oldPath_ = folder_ + L"\\debug.1.log";
  }

  void TearDown() override {
    for (const Saved& saved : saved_) {
      // A null value removes the variable, which puts back one that was not set before.
      SetEnvironmentVariableW(saved.name, saved.set ? saved.value.c_str() : nullptr);
    }
    removeTree(root_);
  }

  // Builds whole numbered lines up to at least 1,048,000 bytes, which the rotation tests rely on
  // as full enough for the next line to rotate the log. The loop stops less than one line past
  // that size. The numbering makes lost or reordered lines show up when contents are compared.
  static std::string oldLog() {
    std::string old;
    for (int i = 0; old.size() < 1048000; ++i) old += "old line " + std::to_string(i) + "\r\n";
    return old;
  }

  static constexpr const wchar_t* kVariables[] = {L"USERPROFILE", L"LOCALAPPDATA", L"TMP", L"TEMP"};
  struct Saved {
    const wchar_t* name;
    std::wstring value;
    bool set = false;
  };
  std::vector<Saved> saved_;
  std::wstring root_, profile_, folder_, logPath_, oldPath_;
};

TEST_F(DebugLogWinTest, WritesUnderTheProfileAndRotatesToDotOneLog) {
  DebugLog log(systemDebugLogPlatform());
  log.logLine("app", "first line");
  EXPECT_EQ(log.filePath(), u16(logPath_));
  const std::string first = readFileUtf8(logPath_);
  // Searching backwards from position 0 can match only at the start, so this checks that the new
  // file opens with its header.
  EXPECT_EQ(first.rfind("=== ", 0), 0u) << first;
  EXPECT_NE(first.find(" tests_core.exe [app] # context: Selvarine 1.3.20.0 tests_core.exe, x64, Windows "),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("tests_core.exe [app] first line\r\n"), std::string::npos) << first;

  // Grown to the limit: the next line moves it aside and starts a new file.
  appendFile(logPath_, oldLog());
  // Read after the append, so it holds the first lines as well as the filler, and the rotated file
  // must match all of it.
  const std::string full = readFileUtf8(logPath_);
  log.logLine("app", "after size rotation");
  EXPECT_EQ(readFileUtf8(oldPath_), full);
  std::string fresh = readFileUtf8(logPath_);
  EXPECT_EQ(fresh.rfind("=== ", 0), 0u) << fresh;
  EXPECT_NE(fresh.find("# context: Selvarine"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("[app] after size rotation\r\n"), std::string::npos) << fresh;

  // Untouched for eight days: rotates on the next line, replacing the older ".1.log".
  setLastWriteDaysAgo(logPath_, 8);
  log.logLine("app", "after age rotation");
  // The file set aside now is the one started by the size rotation, so fresh must be compared
  // before it is read again.
  EXPECT_EQ(readFileUtf8(oldPath_), fresh);
  fresh = readFileUtf8(logPath_);
  EXPECT_EQ(fresh.rfind("=== ", 0), 0u) << fresh;
  EXPECT_NE(fresh.find("[app] after age rotation\r\n"), std::string::npos) << fresh;
}

TEST_F(DebugLogWinTest, FallsBackToLocalAppDataThenToTheTemporaryFolder) {
  // LOCALAPPDATA still points into the same profile, so the expected path stays logPath_. Each
  // environment gets a new DebugLog, so the second case doesn't depend on what the first object
  // resolved.
  SetEnvironmentVariableW(L"USERPROFILE", nullptr);
  {
    DebugLog log(systemDebugLogPlatform());
    log.logLine("app", "no profile");
    EXPECT_NE(readFileUtf8(logPath_).find("[app] no profile\r\n"), std::string::npos);
  }
  // A folder where the log file should be makes the first location unwritable.
  const std::wstring blocked = root_ + L"\\Blocked";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((blocked + L"\\Selvarine").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((blocked + L"\\Selvarine\\debug.log").c_str(), nullptr));
  SetEnvironmentVariableW(L"LOCALAPPDATA", blocked.c_str());
  const std::wstring tempLog = root_ + L"\\Temp\\Selvarine-debug.log";
  // Filling the fallback log in advance makes the same line test rotation there too, under that
  // file's own ".1.log" name.
  appendFile(tempLog, oldLog());
  const std::string full = readFileUtf8(tempLog);
  DebugLog log(systemDebugLogPlatform());
  log.logLine("app", "blocked");
  EXPECT_EQ(log.filePath(), u16(tempLog));
  EXPECT_NE(readFileUtf8(tempLog).find("[app] blocked\r\n"), std::string::npos);
  EXPECT_EQ(readFileUtf8(root_ + L"\\Temp\\Selvarine-debug.1.log"), full);
}

// Two processes measure the full log, then both rotate: the second only after the first has
// moved the file and written a fresh one. The second's rename must not move that fresh file
// over the old log.
TEST_F(DebugLogWinTest, TwoProcessesRotatingAtOnceKeepTheWholeOldLog) {
  // The log would be too late to create the folder, since appendFile needs it first.
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::string old = oldLog();
  appendFile(logPath_, old);

  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring helper(self, length);
  // The helper program must sit in the same folder as the test program. The + 1 keeps the
  // separator at the end of the folder part.
  helper = helper.substr(0, helper.find_last_of(L"\\/") + 1) + L"sln_debug_log_rotate_helper.exe";
  // The process id keeps the event names of test runs going on at the same time apart.
  const std::wstring prefix = L"sln-log-race-" + std::to_wstring(GetCurrentProcessId());
  std::vector<HANDLE> events;
  for (const wchar_t* suffix : {L"-measured-first", L"-measured-second", L"-first-wrote"}) {
    // The events exist before either helper starts, and the helpers reach them by name. Manual
    // reset keeps an event signalled once set, so a writer that gets to its gate late still
    // passes. These handles also keep the events alive until both helpers are done.
    events.push_back(CreateEventW(nullptr, TRUE, FALSE, (prefix + suffix).c_str()));
    ASSERT_NE(events.back(), nullptr);
  }

  std::vector<PROCESS_INFORMATION> processes;
  // The start order doesn't decide who rotates first; the gates in the helper do.
  for (const wchar_t* role : {L"second", L"first"}) {
    std::wstring command = L"\"" + helper + L"\" " + role + L" " + prefix;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    ASSERT_TRUE(CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    processes.push_back(process);
  }
  for (PROCESS_INFORMATION& process : processes) {
    // A helper waits up to 15000 ms at a gate, and the second writer passes two of them.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    // Starting from 1 keeps a failed exit code query from passing as success.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u) << "2: did not rotate, 3: a gate timed out";
    CloseHandle(process.hProcess);
  }
  for (HANDLE event : events) CloseHandle(event);

  // Compared inside EXPECT_TRUE so that a mismatch prints 400 characters instead of two texts of
  // about a megabyte each.
  EXPECT_TRUE(readFileUtf8(oldPath_) == old) << readFileUtf8(oldPath_).substr(0, 400);
  const std::string fresh = readFileUtf8(logPath_);
  EXPECT_NE(fresh.find("[app] rotating writer first\r\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("[app] rotating writer second\r\n"), std::string::npos) << fresh;
  // Filler lines here would mean that old content had stayed in or come back to the current log.
  EXPECT_EQ(fresh.find("old line"), std::string::npos);
}

// A viewer that holds the log open without delete sharing blocks the rotation, not the line.
TEST_F(DebugLogWinTest, ViewerWithoutDeleteSharing_LinesStillArrive) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  appendFile(logPath_, oldLog());
  // Renaming a file needs delete access, which Windows refuses while this handle is open without
  // FILE_SHARE_DELETE. Write sharing is granted, so appending still works.
  HANDLE viewer = CreateFileW(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  DebugLog log(systemDebugLogPlatform());
  log.logLine("app", "while viewed");
  CloseHandle(viewer);
  EXPECT_NE(readFileUtf8(logPath_).find("[app] while viewed\r\n"), std::string::npos);
  EXPECT_EQ(GetFileAttributesW(oldPath_.c_str()), INVALID_FILE_ATTRIBUTES);
  log.logLine("app", "viewer closed");  // the rotation happens now
  // The line written while the rename was blocked went into the full log, so it moves aside with
  // it.
  EXPECT_NE(readFileUtf8(oldPath_).find("[app] while viewed\r\n"), std::string::npos);
  EXPECT_NE(readFileUtf8(logPath_).find("[app] viewer closed\r\n"), std::string::npos);
}

TEST_F(DebugLogWinTest, LinesOfAllThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  DebugLog log(systemDebugLogPlatform());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The log is shared by reference and outlives the threads, which are joined below; t is copied
    // because the loop goes on changing it.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.logLine("hook", "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string text = readFileUtf8(logPath_);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      const std::string line = "[hook] thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n";
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
}

TEST_F(DebugLogWinTest, MaskUserProfileShortensThisProfile) {
  DebugLog log(systemDebugLogPlatform());
  // The path starts with the folder that SetUp put in USERPROFILE, and just that part is expected
  // to become "~".
  EXPECT_EQ(log.maskUserProfile(utf16ToUtf8(u16(profile_ + L"\\Apps\\x.exe"))), "~\\Apps\\x.exe");
}

}  // namespace
}  // namespace sln
