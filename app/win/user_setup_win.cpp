// The one-shot modes' Windows side: the Run value, per-user setup and clean-up, the keyboard
// entry's icon and the update watcher.
#include "app/win/user_setup_win.h"

#include <msi.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app/app_controller.h"
#include "app/app_paths.h"
#include "app/keyboard_list.h"
#include "app/user_setup.h"
#include "app/win/settings_store_win.h"
#include "app/win/single_instance.h"
#include "core/utf.h"
#include "sln_version.h"

namespace sln::app {
namespace {

// Sets the app up for one user and undoes it, writes the keyboard icon's index and follows a
// running update to its end. runPerUserSetup and cleanupUser reach the store, the keyboard and the
// log through UserSetupHooks, and both change the Run value through setAutostart. runUpdateWatcher
// waits for the installer process, looks at what is installed and running, logs that and may start
// the app again. Registry and file errors bring up no message.
void logLine(const UserSetupHooks& hooks, const std::string& text) {
  if (hooks.log && hooks.logEnabled && hooks.logEnabled()) hooks.log(text);
}

std::u16string environmentText(const wchar_t* name) {
  wchar_t buffer[300];
  DWORD n = GetEnvironmentVariableW(name, buffer, 300);
  // On success n leaves out the terminator, otherwise it is the size needed. So 299 characters
  // fit, and a longer value counts as unset.
  if (n == 0 || n >= 300) return {};
  return u16(std::wstring_view(buffer, n));
}

std::u16string installedAppPath() {
  wchar_t buffer[261] = {};
  // Leaves out the last of the 261 units: 522 - 2 = 520 bytes, which is 259 characters and a
  // terminator. A longer path makes the read fail, and the watcher then takes the app as not
  // installed.
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wide(kInstalledAppKey), L"AppPath", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                   nullptr, buffer, &size) != ERROR_SUCCESS) {
    return {};
  }
  return u16(buffer);
}

void appendWatcherLog(const std::u16string& localAppData, const std::string& line) {
  std::u16string folder = localDataFolderFrom(localAppData);
  if (folder.empty()) return;
  CreateDirectoryW(wide(folder), nullptr);
  // With FILE_APPEND_DATA the line lands at the end of the file, and OPEN_ALWAYS creates the log
  // the first time.
  HANDLE file = CreateFileW(wide(joinPath(folder, u"update-watcher.log")), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::string text = watcherTimeStamp(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond) + line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void setAutostart(bool on, const std::u16string& exePath) {
  if (on && exePath.empty()) return;  // a path too long to read: better no entry than a broken one
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(kRunKeyPath), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  if (on) {
    std::u16string value = runCommandLine(exePath);
    // The size is in bytes and includes the terminator: 20 characters give 20 * 2 + 2 = 42.
    RegSetValueExW(key, wide(kRunValueName), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() * 2 + 2));
  } else {
    RegDeleteValueW(key, wide(kRunValueName));
  }
  RegCloseKey(key);
}

std::u16string readAutostartCommand() {
  wchar_t buffer[1025] = {};
  DWORD size = 2048;
  if (RegGetValueW(HKEY_CURRENT_USER, wide(kRunKeyPath), wide(kRunValueName), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return u16(buffer);
}

void runPerUserSetup(const UserSetupHooks& hooks, uint32_t source) {
  // The store must not be null here, while cleanupUser accepts a missing one.
  SettingsBackend& store = *hooks.store;
  bool system = hooks.localSystem && hooks.localSystem();
  PerUserSetupPlan plan =
      planPerUserSetup(source, system, readSettingFlag(store, u"userSetupDone"), readSettingFlag(store, u"welcomeShown"));
  // Logged before the early return, so a run that sets nothing up still leaves its line.
  logLine(hooks, plan.logLine);
  if (plan.storeWelcomePending) writeSettingFlag(store, u"welcomePending", true);
  if (!plan.setUp) return;
  if (hooks.addKeyboard) hooks.addKeyboard();
  setAutostart(true, hooks.exePath);
  // Written last, so a run cut short does not leave the user marked as set up.
  writeSettingFlag(store, u"userSetupDone", true);
}

int cleanupUser(const UserSetupHooks& hooks) {
  if (HWND app = FindWindowW(kAppWindowClass, nullptr)) PostMessageW(app, WM_CLOSE, 0, 0);
  if (hooks.removeKeyboard) hooks.removeKeyboard();
  setAutostart(false, hooks.exePath);
  if (hooks.store) hooks.store->deleteAll();
  // Active Setup runs a component for users who lack this key, so with it gone a later install can
  // set this user up again.
  RegDeleteTreeW(HKEY_CURRENT_USER, wide(kActiveSetupComponentKey));
  return 0;
}

std::u16string tipLanguageProfileIconKey() { return utf8ToUtf16(tipLanguageProfileKey()); }

int setProfileIcon(const std::string& style) {
  DWORD index = profileIconIndex(style);
  std::u16string path = tipLanguageProfileIconKey();
  int written = 0;
  // 32-bit and 64-bit programs see separate views of this part of the registry, so the value goes
  // into both.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
    if (RegSetValueExW(key, L"IconIndex", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), sizeof(index)) ==
        ERROR_SUCCESS) {
      ++written;
    }
    RegCloseKey(key);
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  DWORD_PTR ignored = 0;
  // Hung windows are skipped and others get at most 2000 ms each, so one stuck program cannot hold
  // this mode up for good.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG, 2000,
                      &ignored);
  return written == 0 ? 1 : 0;
}

std::vector<std::u16string> windowsInstallerRelatedProducts(std::u16string_view upgradeCode) {
  std::vector<std::u16string> products;
  std::u16string code(upgradeCode);
  // A product code has 38 characters with its braces, and one more unit holds the terminator.
  wchar_t product[39];
  for (DWORD i = 0; i < 64; ++i) {
    // The index must rise from 0 by one per call. The end of the list and an error both stop the
    // loop, and 64 bounds it.
    if (MsiEnumRelatedProductsW(wide(code), 0, i, product) != ERROR_SUCCESS) break;
    products.push_back(u16(product));
  }
  return products;
}

int runUpdateWatcher(const WatcherOptions& options) {
  WatcherReport report;
  report.version = SLN_VERSION_TEXT;
  report.pid = options.pid;
  // Null when the process is gone or cannot be opened; the exit code then stays unknown and the
  // watcher carries on.
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, options.pid)) {
    WaitForSingleObject(process, options.waitMs);
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code)) {
      // After a wait that timed out the code is STILL_ACTIVE, which is no outcome, so it is
      // reported as unknown.
      report.exitKnown = code != STILL_ACTIVE;
      report.exitCode = code;
    }
    CloseHandle(process);
  }
  // The pause comes before the lookups below, so they show the state after things have settled.
  Sleep(options.settleMs);
  std::u16string installedPath = installedAppPath();
  bool installed = !installedPath.empty() && GetFileAttributesW(wide(installedPath)) != INVALID_FILE_ATTRIBUTES;
  report.installedPath = installedPath;
  HWND app = FindWindowW(kAppWindowClass, nullptr);
  if (app) {
    wchar_t title[65] = {};
    GetWindowTextW(app, title, 65);
    report.windowTitle = u16(title);
  }
  report.action = decideWatcher(report.exitKnown, report.exitCode, app != nullptr, installed);
  std::u16string localAppData = options.localAppData.empty() ? environmentText(L"LOCALAPPDATA") : options.localAppData;
  appendWatcherLog(localAppData, watcherLogLine(report));
  if (report.action == WatcherAction::RelaunchInstalledApp) {
    ShellExecuteW(nullptr, L"open", wide(installedPath), L"--settings", nullptr, SW_SHOWNORMAL);
  }
  return 0;
}

}  // namespace sln::app
