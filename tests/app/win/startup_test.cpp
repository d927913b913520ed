// Start-up under Wine with real processes: hand-over, simultaneous starts, replacing an older
// build, the portable copy, first run, the archive refusal and the app window's commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_controller.h"
#include "app/win/app_main.h"
#include "app/win/settings_store_win.h"
#include "app/win/single_instance.h"
#include "tests/support/win/temp_files.h"
#include "tests/app/win/real_app.h"
#include "tests/support/win/wine_driver.h"

namespace sln::test {
namespace {

using Env = std::vector<std::pair<std::wstring, std::wstring>>;

// Runs the test program again in child roles and judges them by their trace files. The children
// get the private user's name and the temporary folder through their environment, so they share
// one registry and one set of folders.
class StartupTest : public testing::Test {
 protected:
  PrivateUser user;
  TempFolder folder;

  Env env(const std::wstring& trace, const std::wstring& exePath = {}) {
    Env e{{L"SLN_TEST_USER", user.name()},
          {L"SLN_TEST_TRACE", folder.file(trace)},
          {L"LOCALAPPDATA", folder.path()},
          {L"APPDATA", folder.file(L"roaming")}};
    // With this variable a child takes exePath for its own path. PortableCopy and the archive test
    // rely on it: they name a Selvarine.exe that is never put there.
    if (!exePath.empty()) e.emplace_back(L"SLN_TEST_EXE_PATH", exePath);
    return e;
  }
  std::unique_ptr<ChildProcess> app(const std::wstring& args, const std::wstring& trace,
                                    const std::wstring& exePath = {}) {
    return startChildRole(L"app", args, env(trace, exePath));
  }
  std::vector<std::string> trace(const std::wstring& name) { return readLines(folder.file(name)); }
  // Compares whole lines and reads the file just once. A line that another process has still to
  // write needs waitForLine, or that process's exit, first.
  bool traced(const std::wstring& name, const std::string& line) {
    auto lines = trace(name);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The lines from the first that begins with `from`.
  std::vector<std::string> traceFrom(const std::wstring& name, const std::string& from) {
    auto lines = trace(name);
    auto it = std::find(lines.begin(), lines.end(), from);
    // When no line matches, the iterator is the end and the result is empty, which the callers'
    // checks then report.
    return std::vector<std::string>(it, lines.end());
  }
};

TEST_F(StartupTest, SecondStartHandsOverAndTheWindowRunsCommands) {
  auto first = app(L"--background", L"a.txt");
  ASSERT_TRUE(first);
  HWND window = waitForWindow(app::kAppWindowClass, first->pid(), 15000);
  ASSERT_TRUE(window);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Selvarine 1.3.20");
  EXPECT_TRUE(waitForLine(folder.file(L"a.txt"), "log app: started 1.3.20.0", 5000));
  EXPECT_TRUE(traced(L"a.txt", "showWelcome"));  // first run
  EXPECT_TRUE(traced(L"a.txt", "saveSettings"));
  EXPECT_FALSE(traced(L"a.txt", "openSettings 0"));  // the welcome window stands in
  // A new user whose keyboard list lacks ours: remembered what was active, added ours.
  EXPECT_TRUE(traced(L"a.txt", "log app: keyboard at start: missing, added, default, selected"));
  app::RegistryBackend store(u"");  // the children's user is ours too
  EXPECT_NE(app::readSettingQword(store, u"previousKeyboard", 0), 0u);
  EXPECT_TRUE(app::readSettingFlag(store, u"onboardingDone"));
  EXPECT_FALSE(app::readSettingFlag(store, u"mixedCardPending"));

  auto second = app(L"--command 4", L"b.txt");
  ASSERT_TRUE(second);
  // The second process passes its command on and ends with 0 without saving. Command 4 shows up as
  // refreshSettings in the first copy's trace.
  EXPECT_EQ(second->waitExit(15000), 0u);
  EXPECT_FALSE(traced(L"b.txt", "saveSettings"));
  EXPECT_TRUE(waitForLine(folder.file(L"a.txt"), "refreshSettings", 5000));

  // The text service's message: 3 is not among its commands, 10 and 8 are.
  PostMessageW(window, app::kAppCommandMessage, 3, 0);
  PostMessageW(window, app::kAppCommandMessage, 77, 0);
  PostMessageW(window, app::kAppCommandMessage, 10, 0);
  // The high 32 bits carry a process id, the low ones the value 2. For process 1234 that is
  // 0x4D200000002. The cast comes before the shift because a 32-bit DWORD cannot be shifted by 32.
  // The trace then names this process, tests_app.exe, and en.
  PostMessageW(window, app::kAppCommandMessage, 8, static_cast<LPARAM>((uint64_t(GetCurrentProcessId()) << 32) | 2));
  // Messages posted by one thread to one window arrive in order, so once the last one has left its
  // line the three before it have been handled.
  ASSERT_TRUE(waitForLine(folder.file(L"a.txt"), "storeAppLanguage", 5000));
  auto after = traceFrom(L"a.txt", "toast E");
  ASSERT_FALSE(after.empty());
  auto lines = trace(L"a.txt");
  // The one refreshSettings stems from the second start's command 4; the four posted messages must
  // not add another.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("refreshSettings")), 1);
  EXPECT_TRUE(traced(L"a.txt", "storeAppLanguage tests_app.exe en"));
  EXPECT_TRUE(traced(L"a.txt", "log app: applang stored for tests_app.exe (TIP could not): en"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first->waitExit(10000), 0u);
  // Compares the whole tail of the trace, so an extra line or another order on the way out fails
  // too. A new shutdown step that leaves a line has to be added here.
  EXPECT_EQ(traceFrom(L"a.txt", "endGameMode"),
            (std::vector<std::string>{"endGameMode", "destroyToast", "removeTrayIcon", "saveLearnedWords",
                                      "unwatchPrediction", "stopHook", "exit 0"}));

  // A known user now: no welcome, and without --background the settings window opens.
  auto third = app(L"", L"c.txt");
  ASSERT_TRUE(waitForWindow(app::kAppWindowClass, third->pid(), 15000));
  EXPECT_TRUE(waitForLine(folder.file(L"c.txt"), "openSettings 0", 5000));
  EXPECT_FALSE(traced(L"c.txt", "showWelcome"));
  EXPECT_FALSE(traced(L"c.txt", "saveSettings"));  // nothing changed and settings.bin is current
  // The end of the Windows session has to close the program as WM_CLOSE does, with the hook
  // stopped and exit code 0.
  PostMessageW(waitForWindow(app::kAppWindowClass, third->pid(), 100), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(third->waitExit(10000), 0u);
  EXPECT_TRUE(traced(L"c.txt", "stopHook"));
}

TEST_F(StartupTest, TwoSimultaneousStartsLeaveOneCopy) {
  auto a = app(L"--background", L"a.txt");
  auto b = app(L"--background", L"b.txt");
  ASSERT_TRUE(a && b);
  HANDLE both[2] = {a->handle(), b->handle()};
  // Either process may lose the race. FALSE returns as soon as one has ended, and its index tells
  // which: WAIT_OBJECT_0 is a, the next value is b. A timeout fails the check below.
  DWORD r = WaitForMultipleObjects(2, both, FALSE, 20000);
  ASSERT_TRUE(r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1);
  ChildProcess& gone = r == WAIT_OBJECT_0 ? *a : *b;
  ChildProcess& kept = r == WAIT_OBJECT_0 ? *b : *a;
  EXPECT_EQ(gone.waitExit(0), 0u);
  HWND window = waitForWindow(app::kAppWindowClass, kept.pid(), 15000);
  ASSERT_TRUE(window);
  EXPECT_EQ(windowsOfClass(app::kAppWindowClass).size(), 1u);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(kept.waitExit(10000), 0u);
}

TEST_F(StartupTest, ANewerBuildClosesAnOlderCopyButOnlyItsOwnExecutable) {
  // A process of another image that borrowed the class: asked to close, never terminated.
  auto stranger = startChildRole(L"old", L"Selvarine 1.3.19", {});
  ASSERT_TRUE(waitForWindow(app::kAppWindowClass, stranger->pid(), 15000));
  EXPECT_EQ(app::closeOtherInstances(GetCurrentProcessId(), 300), 1u);
  EXPECT_FALSE(stranger->waitExit(200));
  // The stranger has to go first, or the fresh copy below would meet it as one more running copy.
  stranger.reset();

  std::wstring oldExe = folder.file(L"Selvarine.exe");
  // The old role now runs from a file named Selvarine.exe, and that makes the difference to the
  // stranger, which was started without a path of its own.
  ASSERT_TRUE(CopyFileW(testExePath().c_str(), oldExe.c_str(), FALSE));
  auto old = startChildRole(L"old", L"Selvarine 1.3.19", {}, oldExe);
  ASSERT_TRUE(waitForWindow(app::kAppWindowClass, old->pid(), 15000));
  auto fresh = app(L"--background", L"a.txt");
  EXPECT_EQ(old->waitExit(15000), 0u);  // terminated after ignoring WM_CLOSE for 3 s
  HWND window = waitForWindow(app::kAppWindowClass, fresh->pid(), 15000);
  ASSERT_TRUE(window);
  EXPECT_TRUE(traced(L"a.txt", "log app: replacing an older running copy"));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(fresh->waitExit(10000), 0u);
}

TEST_F(StartupTest, PortableCopy) {
  std::wstring exe = folder.file(L"Selvarine.exe");
  // An empty portable.ini beside the exe path is enough to make the copy portable: it takes the
  // other window class, keeps settings.ini in that folder and leaves the keyboard alone.
  CloseHandle(CreateFileW(folder.file(L"portable.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  auto portable = app(L"--background", L"p.txt", exe);
  HWND window = waitForWindow(app::kPortableWindowClass, portable->pid(), 15000);
  ASSERT_TRUE(window);
  EXPECT_TRUE(waitForLine(folder.file(L"p.txt"), "log app: keyboard at start: portable, untouched", 5000));
  auto ini = readLines(folder.file(L"settings.ini"));
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(ini[0], "; Selvarine portable settings (UTF-8). Delete this file to start over.");
  EXPECT_NE(std::find(ini.begin(), ini.end(), "userSetupDone=dword:1"), ini.end());
  EXPECT_FALSE(traced(L"p.txt", "perUserSetup 2"));

  // A one-shot mode is for the installed copy only.
  auto oneShot = app(L"--setup-user", L"q.txt", exe);
  // The portable copy is still running at this point; the new process ends with 0 and its trace
  // lacks the one-shot line.
  EXPECT_EQ(oneShot->waitExit(15000), 0u);
  EXPECT_FALSE(traced(L"q.txt", "oneShot 1"));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(portable->waitExit(10000), 0u);

  // The installed copy runs: the portable copy steps aside.
  auto installed = app(L"--background", L"i.txt");
  ASSERT_TRUE(waitForWindow(app::kAppWindowClass, installed->pid(), 15000));
  auto aside = app(L"", L"r.txt", exe);
  EXPECT_EQ(aside->waitExit(15000), 0u);
  EXPECT_TRUE(traced(L"r.txt", "showMessage 262 information"));
  EXPECT_TRUE(traced(L"r.txt", "log app: portable 1.3.20.0: installed Selvarine is running -> quit"));
  PostMessageW(waitForWindow(app::kAppWindowClass, installed->pid(), 100), WM_CLOSE, 0, 0);
  EXPECT_EQ(installed->waitExit(10000), 0u);
}

TEST_F(StartupTest, ArchiveFolderAndOneShotModes) {
  // No x.zip exists on the disk: the .zip folder in the path alone brings the warning, and the
  // program ends without saving its settings.
  auto zipped = app(L"", L"z.txt", folder.file(L"x.zip\\Selvarine.exe"));
  EXPECT_EQ(zipped->waitExit(15000), 0u);
  EXPECT_TRUE(traced(L"z.txt", "showMessage 268 warning"));
  EXPECT_FALSE(traced(L"z.txt", "saveSettings"));
  auto mode = app(L"--cleanup-user", L"m.txt");
  EXPECT_EQ(mode->waitExit(15000), 0u);
  EXPECT_TRUE(traced(L"m.txt", "oneShot 2"));
}

TEST(RealProgram, StartsLogsHandsOverAndCloses) {
  TempFolder folder;
  // The program runs as the test prefix's own user: log on for this run, cleaned below.
  HKEY key = nullptr;
  // No PrivateUser here, so the key written is that of the account running the tests, and the
  // cleanup at the end has to remove it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Selvarine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr), ERROR_SUCCESS);
  DWORD on = 1;
  RegSetValueExW(key, L"debugLogging", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4);
  RegCloseKey(key);
  auto program = startRealApp(folder);
  ASSERT_TRUE(program);
  HWND window = waitForWindow(app::kAppWindowClass, program->pid(), 15000);
  ASSERT_TRUE(window);
  std::wstring log = folder.file(L"AppData\\Local\\Selvarine\\debug.log");
  // This wait covers the start itself; the next three lines get 100 ms because they belong to the
  // same start-up.
  EXPECT_TRUE(waitForLine(log, "[app] started 1.3.20.0", 5000));
  EXPECT_TRUE(waitForLine(log, "[app] keyboard at start: ", 100));
  // Logging was on from the start: the report heads the log.
  EXPECT_TRUE(waitForLine(log, "[app] # Selvarine debug log: ", 100));
  EXPECT_TRUE(waitForLine(log, "[app] # updates: ", 100));
  // The switch key defaults to Ctrl+Shift: the hook thread runs for its watcher.
  EXPECT_TRUE(waitForLine(log, "[hook] Ctrl+Shift watcher on (switches to Selvarine from another keyboard)", 2000));
  // The first run published the snapshot for the text service.
  EXPECT_EQ(readFileUtf8(folder.file(L"Selvarine\\settings.bin")).substr(0, 4), "SLNS");

  auto second = startRealApp(folder);
  EXPECT_EQ(second->waitExit(15000), 0u);
  EXPECT_EQ(windowsOfClass(app::kAppWindowClass).size(), 1u);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program->waitExit(10000), 0u);
  // Takes away the debug switch and what the program stored, so that later runs begin as a fresh
  // user.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Selvarine");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Selvarine");
}

}  // namespace
}  // namespace sln::test
