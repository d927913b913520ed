// The update flow under Wine with a fake network, a fake signature check and a fake process
// starter; the Run value, per-user setup and clean-up in the registry; the one-shot modes of the
// real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/app_controller.h"
#include "app/ui_text.h"
#include "app/updater.h"
#include "app/user_setup.h"
#include "app/win/settings_store_win.h"
#include "app/win/updater_win.h"
#include "app/win/user_setup_win.h"
#include "core/utf.h"
#include "tests/support/win/temp_files.h"
#include "tests/support/win/wine_driver.h"

namespace sln::test {
namespace {

using app::u16;
using app::wide;

// Serves prepared bodies in place of the network. An unknown address, or a body larger than cap,
// gives false without calling the sink, so the updater sees a failed transfer.
class FakeFetcher : public app::HttpsFetcher {
 public:
  // Host and path are joined without scheme or separator: host "selvarine.app" and path
  // "/stable.json" find the key "selvarine.app/stable.json".
  std::map<std::u16string, std::string> bodies;  // host + path
  // Noted before the lookup, so a request that fails is listed too and an empty list proves that
  // no request was made.
  std::vector<std::u16string> asked;
  bool get(const std::u16string& host, const std::u16string& path, uint64_t cap,
           const std::function<bool(const char*, size_t)>& sink) override {
    asked.push_back(host + path);
    auto it = bodies.find(host + path);
    if (it == bodies.end() || it->second.size() > cap) return false;
    // The whole body goes to the sink in one call, and a sink that gives false makes the transfer
    // fail.
    return sink(it->second.data(), it->second.size());
  }
};

// Gives the prepared answer for whatever file it is asked about, so a test chooses the signature
// result and can then check which file was examined.
class FakeVerifier : public app::SignatureVerifier {
 public:
  app::SignatureCheck answer;
  std::vector<std::u16string> files;
  std::string contentSeen;
  app::SignatureCheck verify(const std::u16string& path) override {
    files.push_back(path);
    // Read during the call, because a refused installer is already deleted when the test gets to
    // look.
    contentSeen = readFileUtf8(std::wstring(wide(path)));
    return answer;
  }
};

struct Started {
  std::u16string exe, line;
  bool detached;
};

// Records the starts instead of running anything. A start succeeds with pid 4242, the number the
// flow test expects again in the watcher's command line.
class FakeStarter : public app::ProcessStarter {
 public:
  std::vector<Started> started;
  bool start(const std::u16string& exe, const std::u16string& line, bool detached, uint32_t& pid) override {
    started.push_back({exe, line, detached});
    pid = 4242;
    return true;
  }
};

// A message-only window that hands the result messages to the updater and notes WM_CLOSE.
struct FlowWindow {
  // Must be set before update messages are pumped, since proc calls through it without a null
  // check.
  app::Updater* updater = nullptr;
  bool closed = false;
  HWND hwnd = nullptr;

  // Static because Windows calls it without an object; the object is found through the window's
  // user data.
  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Null for messages sent during CreateWindowExW, before the constructor has stored the
    // pointer; those go to DefWindowProcW.
    auto* self = reinterpret_cast<FlowWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (self && (m == app::kUpdateCheckResultMessage || m == app::kUpdateDownloadResultMessage)) {
      self->updater->onUpdateResult(w, m, wp, lp);
      return 0;
    }
    // Not passed on, since DefWindowProcW would destroy the window and leave hwnd stale for later
    // messages and for the destructor.
    if (self && m == WM_CLOSE) {
      self->closed = true;
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  FlowWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnUpdaterFlowTest";
    // From the second FlowWindow of the process on, this fails because the class already exists.
    // The result is ignored and CreateWindowExW uses the first registration, which has the same
    // proc.
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // The window keeps the address of this object, so the object must not be copied or moved while
    // the window lives.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~FlowWindow() { DestroyWindow(hwnd); }
  // Pumps until `done` or the time passes.
  template <typename Done>
  void pumpUntil(Done done, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
    // done is tested first, so a condition that already holds returns without dispatching
    // anything. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms. A timeout is not reported, so the caller's expectations have to catch it.
    while (!done() && GetTickCount() - start < timeoutMs) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
  }
};

class UpdaterFlowTest : public testing::Test {
 protected:
  TempFolder folder;
  app::MemoryRegistry store;
  FakeFetcher fetcher;
  FakeVerifier verifier;
  FakeStarter starter;
  std::vector<std::u16string> asked;
  std::vector<std::string> messages, logLines;
  // Declared after the store, the fakes and the lists it refers to, so it is destroyed before
  // them.
  std::unique_ptr<app::Updater> updater;
  FlowWindow window;
  std::u16string temp;

  void SetUp() override {
    temp = u16(folder.path());
    // Plays the installed program. The updater copies this file as the watcher, and the flow test
    // recognizes the copy by its text.
    appendLine(folder.file(L"Selvarine.exe"), "the program");
    app::UpdaterEnvironment env;
    env.fetcher = &fetcher;
    env.verifier = &verifier;
    env.starter = &starter;
    env.store = &store;
    env.tempFolder = temp;
    env.localDataFolder = temp + u"\\Selvarine";
    env.exePath = temp + u"\\Selvarine.exe";
    env.msiexecPath = u"C:\\windows\\system32\\msiexec.exe";
    env.askYesNo = [this](const std::u16string& text) {
      asked.push_back(text);
      return true;
    };
    // The warning flag becomes a suffix: id 101 with a warning is kept as "101 warning", id 98
    // without one as "98".
    env.showMessage = [this](uint32_t id, bool warning) {
      messages.push_back(std::to_string(id) + (warning ? " warning" : ""));
    };
    env.openPage = [this](const std::u16string& url) { messages.push_back("open " + utf16ToUtf8(url)); };
    env.logEnabled = [] { return true; };
    env.log = [this](std::string_view text) { logLines.emplace_back(text); };
    // A fixed clock lets the stored time of an automatic check be compared exactly.
    env.now = [] { return uint64_t(1700000000); };
    updater = std::make_unique<app::Updater>(std::move(env));
    window.updater = updater.get();
    // The language is a global switch, so TearDown sets it back. English is needed because the
    // text of the question is compared.
    app::uiEnglish = true;
  }
  void TearDown() override { app::uiEnglish = false; }
  // The url is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
  void offer(const std::string& url) {
    fetcher.bodies[u"selvarine.app/stable.json"] =
        "{\"channel\":\"stable\",\"windows\":{\"version\":\"1.4.0\",\"x64\":\"" + url + "\",\"notes\":\"n\"}}";
  }
  // Waits in two steps. The first ends on a close, a message, a verified file or a log line with
  // "refused"; the last two can come before the final result, so the second wait goes on until a
  // close or a message. A run that brings neither costs the full timeout of 5 seconds in the
  // second wait.
  void runCheck(bool manual) {
    updater->startUpdateCheck(window.hwnd, manual);
    window.pumpUntil([this] { return window.closed || !messages.empty() || !verifier.files.empty() ||
                                     std::any_of(logLines.begin(), logLines.end(), [](const std::string& l) {
                                       return l.find("refused") != std::string::npos;
                                     }); });
    // Let a started download finish.
    window.pumpUntil([this] { return window.closed || !messages.empty(); });
  }
  // Compares whole log lines, so a changed word or an added detail counts as not logged.
  bool logged(const std::string& text) {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
};

constexpr char kUrl[] = "https://selvarine.app/files/Selvarine-1.4.0-x64.msi";

TEST_F(UpdaterFlowTest, NewerSignedBuildIsInstalledAndTheAppCloses) {
  offer(kUrl);
  fetcher.bodies[u"selvarine.app/files/Selvarine-1.4.0-x64.msi"] = "MSI bytes";
  verifier.answer = {true, true, app::kInstallerSigner};
  runCheck(false);
  ASSERT_TRUE(window.closed);
  EXPECT_EQ(asked, std::vector<std::u16string>{u"Version 1.4.0 is available. Download and install?"});
  EXPECT_EQ(verifier.contentSeen, "MSI bytes");
  std::u16string msi = temp + u"\\Selvarine-update.msi";
  ASSERT_EQ(starter.started.size(), 2u);
  EXPECT_EQ(starter.started[0].exe, u"C:\\windows\\system32\\msiexec.exe");
  // The paths are quoted because a folder name may contain spaces. /i installs the package and
  // /l*v writes a verbose log, here named after the new version.
  EXPECT_EQ(starter.started[0].line, u"\"C:\\windows\\system32\\msiexec.exe\" /i \"" + msi + u"\" /l*v \"" + temp +
                                         u"\\Selvarine\\update-1.4.0.log\"");
  EXPECT_FALSE(starter.started[0].detached);
  // The watcher is a copy under another name. Windows does not let a running executable be
  // overwritten, so waiting from Selvarine.exe itself would block the file being updated.
  std::u16string watcher = temp + u"\\Selvarine-update-watcher.exe";
  EXPECT_EQ(starter.started[1].exe, watcher);
  // The pid is the one the starter gave for msiexec, so the installer has to be started before the
  // watcher.
  EXPECT_EQ(starter.started[1].line, u"\"" + watcher + u"\" --wait-install 4242");
  EXPECT_TRUE(starter.started[1].detached);
  EXPECT_EQ(readFileUtf8(std::wstring(wide(watcher))), "the program\n");
  EXPECT_EQ(app::readSettingQword(store, u"lastAutoUpdateCheckAt", 0), 1700000000u);
  EXPECT_EQ(app::readSettingString(store, u"lastNotifiedUpdateVersion"), u"1.4.0");
  EXPECT_TRUE(logged("update check: 1.4.0 available"));
  EXPECT_TRUE(logged("update installer verified, signed by \"Selvarine\""));

  // The same version again: an automatic check stays silent, a manual one asks again.
  asked.clear();
  starter.started.clear();
  verifier.answer = {};
  window.closed = false;
  updater->startUpdateCheck(window.hwnd, false);
  window.pumpUntil([this] { return logged("update check: 1.4.0 available") && logLines.size() > 3; });
  // A condition that is never true turns the wait into 300 ms of plain pumping.
  window.pumpUntil([] { return false; }, 300);  // nothing else may follow
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(UpdaterFlowTest, UnverifiedInstallersAndRefusedLocationsStartNothing) {
  struct Case {
    const char* name;
    std::string url;
    app::SignatureCheck answer;
    std::string message;
    std::string logLine;
  };
  // The first four cases use the allowed URL and fail after the download, at the signature, with
  // message 101. The last two have a good signature but a bad URL, so the location alone is what
  // refuses them, with message 98. The signer is compared exactly: "selvarine" does not pass for
  // "Selvarine".
  const Case cases[] = {
      {"unsigned", kUrl, {false, false, u""}, "101 warning", "update installer refused: signature not trusted"},
      {"other signer", kUrl, {true, true, u"Selvarine Tools Ltd"}, "101 warning",
       "update installer refused: signed by \"Selvarine Tools Ltd\", expected \"Selvarine\""},
      {"signer in other case", kUrl, {true, true, u"selvarine"}, "101 warning",
       "update installer refused: signed by \"selvarine\", expected \"Selvarine\""},
      {"no signer", kUrl, {true, false, u""}, "101 warning", "update installer refused: signed by \"\", expected \"Selvarine\""},
      {"http", "http://selvarine.app/files/a.msi", {true, true, app::kInstallerSigner}, "98",
       "update check: 1.4.0 refused, download not https on an allowed location"},
      {"other host", "https://selvarine.example/files/a.msi", {true, true, app::kInstallerSigner}, "98",
       "update check: 1.4.0 refused, download not https on an allowed location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture. A message left from the case before would end both waits of
    // runCheck at once.
    messages.clear();
    logLines.clear();
    verifier.files.clear();
    offer(c.url);
    fetcher.bodies[u"selvarine.app/files/Selvarine-1.4.0-x64.msi"] = "MSI bytes";
    verifier.answer = c.answer;
    // A manual check, because an automatic one stays silent about a version already offered, and
    // the cases all offer 1.4.0.
    runCheck(true);
    EXPECT_FALSE(window.closed);
    // The list is not cleared between cases, so this covers the earlier cases as well.
    EXPECT_TRUE(starter.started.empty());
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(logged(c.logLine)) << (logLines.empty() ? "" : logLines.back());
    // In the signature cases the file had been downloaded, so this shows that a refusal deletes
    // it.
    EXPECT_EQ(GetFileAttributesW(folder.file(L"Selvarine-update.msi").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(UpdaterFlowTest, DownloadRefusesUrlsAndCleansUpFailures) {
  std::u16string path;
  const std::pair<std::u16string, std::string> refused[] = {
      {u"http://selvarine.app/a.msi", "update download refused: not https (http://selvarine.app/a.msi)"},
      {u"https://evil.example/a.msi",
       "update download refused: not an allowed download location (https://evil.example/a.msi)"},
  };
  for (const auto& [url, line] : refused) {
    EXPECT_EQ(updater->runUpdateDownload(url, path), app::DownloadResult::Failed);
    EXPECT_TRUE(logged(line)) << line;
  }
  // The address is checked before the network is used, so a refused URL causes no request.
  EXPECT_TRUE(fetcher.asked.empty());
  // A failed transfer leaves no partial file; its message is the check failure.
  EXPECT_EQ(updater->runUpdateDownload(u"https://selvarine.app/missing.msi", path), app::DownloadResult::Failed);
  // No body is stored for missing.msi, so the fetcher fails without delivering a byte.
  EXPECT_EQ(GetFileAttributesW(folder.file(L"Selvarine-update.msi").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(verifier.files.empty());
  updater->onUpdateDownloadResult(window.hwnd, app::DownloadResult::Failed, nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"100 warning"});
}

TEST(UserSetupWin, RunValueSetupAndCleanupInTheRegistry) {
  PrivateUser user;
  const std::u16string exe = u"C:\\Program Files\\Selvarine\\Selvarine.exe";
  app::setAutostart(true, exe);
  EXPECT_EQ(app::readAutostartCommand(), u"\"C:\\Program Files\\Selvarine\\Selvarine.exe\" --background");
  EXPECT_TRUE(app::isOwnRunCommand(app::readAutostartCommand(), exe));
  app::setAutostart(false, exe);
  EXPECT_EQ(app::readAutostartCommand(), u"");

  app::MemoryRegistry store;
  std::vector<std::string> calls;
  app::UserSetupHooks hooks;
  hooks.store = &store;
  hooks.exePath = exe;
  hooks.localSystem = [] { return false; };
  // The keyboard hooks write to the same list as the log, so the expectations also fix the order
  // of steps and log lines.
  hooks.addKeyboard = [&] { calls.push_back("add"); return true; };
  hooks.removeKeyboard = [&] { calls.push_back("remove"); return true; };
  hooks.logEnabled = [] { return true; };
  hooks.log = [&](std::string_view text) { calls.emplace_back(text); };

  // Active Setup for a new user sets up and asks for the welcome window; the second run does nothing.
  app::runPerUserSetup(hooks, 1);
  app::runPerUserSetup(hooks, 1);
  // Two runs give a single "add", and the log line comes before the step it announces.
  EXPECT_EQ(calls, (std::vector<std::string>{"per-user setup (active setup): set up", "add",
                                             "per-user setup (active setup): already set up"}));
  EXPECT_TRUE(app::readSettingFlag(store, u"userSetupDone"));
  EXPECT_TRUE(app::readSettingFlag(store, u"welcomePending"));
  EXPECT_TRUE(app::isOwnRunCommand(app::readAutostartCommand(), exe));

  HKEY key = nullptr;
  // Creates the key that the clean-up has to delete; without it the last expectation would hold
  // even if nothing were deleted.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(app::kActiveSetupComponentKey), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  calls.clear();
  EXPECT_EQ(app::cleanupUser(hooks), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"remove"});
  EXPECT_EQ(app::readAutostartCommand(), u"");
  EXPECT_FALSE(app::hasStoredSettings(store));
  // The open is expected to fail, so there is no handle to close.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, wide(app::kActiveSetupComponentKey), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(UserSetupWin, NoInstalledPackageMeansNoUninstall) {
  EXPECT_TRUE(app::windowsInstallerRelatedProducts(app::kUpgradeCodeX64).empty());
  // No related product gives no product code, and that gives empty arguments.
  EXPECT_EQ(app::uninstallArguments(app::installedProductCode(app::windowsInstallerRelatedProducts, false)), u"");
}

std::unique_ptr<ChildProcess> realApp(const TempFolder& folder, const std::wstring& args) {
  ChildOptions options;
  options.exe = SLN_APP_EXE;
  options.args = args;
  // With both variables pointing into the temporary folder the child writes its logs there, where
  // the test can read them. They do not redirect the registry, which the test reads directly.
  options.env = {{L"LOCALAPPDATA", folder.path()}, {L"USERPROFILE", folder.path()}};
  return startChild(options);
}

TEST(OneShotModes, TheRealProgramExitsWithTheirCodes) {
  TempFolder folder;
  // No text service is registered here: no view of its profile key can be written.
  auto icon = realApp(folder, L"--set-profile-icon star");
  ASSERT_TRUE(icon);
  // 99 stands for a child that did not end in time, so a timeout cannot pass for the expected code
  // 1.
  EXPECT_EQ(icon->waitExit(15000).value_or(99), 1u);

  // The watcher of an installer that was cancelled, with nothing installed: logged, nothing done.
  ChildOptions cancelled;
  cancelled.exe = L"C:\\windows\\system32\\cmd.exe";
  cancelled.args = L"/c exit 1602";
  auto msiexec = startChild(cancelled);
  ASSERT_TRUE(msiexec);
  ASSERT_EQ(msiexec->waitExit(15000).value_or(0), 1602u);
  auto watcher = realApp(folder, L"--wait-install " + std::to_wstring(msiexec->pid()));
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->waitExit(20000).value_or(99), 0u);
  std::string log = readFileUtf8(folder.file(L"Selvarine\\update-watcher.log"));
  // The text stops after "running=", which leaves the value that follows open.
  EXPECT_NE(log.find("watcher 1.3.20.0: msiexec pid " + std::to_string(msiexec->pid()) + " exit 1602, running="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(", installed=(none) -> nothing\r\n"), std::string::npos) << log;

  // The installer's setup writes the Run value of the program itself; the clean-up takes it
  // and the settings away again.
  auto setup = realApp(folder, L"--setup-user");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->waitExit(15000).value_or(99), 0u);
  std::u16string run = app::readAutostartCommand();
  // Only the end is compared, because the folder of the program depends on the build.
  EXPECT_NE(run.find(u"Selvarine.exe\" --background"), std::u16string::npos) << utf16ToUtf8(run);
  app::RegistryBackend store(u"");
  EXPECT_TRUE(app::readSettingFlag(store, u"userSetupDone"));
  EXPECT_TRUE(app::readSettingFlag(store, u"welcomePending"));
  auto cleanup = realApp(folder, L"--cleanup-user");
  ASSERT_TRUE(cleanup);
  EXPECT_EQ(cleanup->waitExit(15000).value_or(99), 0u);
  EXPECT_EQ(app::readAutostartCommand(), u"");
  EXPECT_FALSE(app::hasStoredSettings(store));
  EXPECT_FALSE(app::readSettingFlag(store, u"userSetupDone"));
}

}  // namespace
}  // namespace sln::test
