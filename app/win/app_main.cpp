// The app's start-up, from the command line to the end of the message loop.
#include "app/win/app_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <ctime>

#include "app/app_paths.h"
#include "app/app_version.h"
#include "app/ui_text.h"
#include "app/updater.h"
#include "app/win/app_window.h"
#include "app/win/settings_store_win.h"
#include "core/debug_log.h"
#include "sln_version.h"

namespace sln::app {
namespace {

// Carries the app from its arguments to the end of the message loop. runApp picks the settings
// store, lets early cases leave, takes the single instance, loads and repairs settings, and
// settles setup and welcome state before it creates the window; hook, tray and game mode follow.
// The parts object reaches all of this through the shared AppRuntime. The order matters, because
// several stored flags are read before later steps overwrite them.
bool fileExists(const std::u16string& path) { return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES; }

bool folderWritable(const std::u16string& folder) {
  if (folder.empty()) return false;
  // Creating a file tests the real access rights; delete-on-close removes it again at CloseHandle.
  HANDLE h = CreateFileW(wide(joinPath(folder, u".selvarine-write-test")), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::u16string environmentValue(const wchar_t* name) {
  wchar_t buffer[300];
  DWORD n = GetEnvironmentVariableW(name, buffer, 300);
  // 0 means missing or empty. When the buffer is too small the call returns the needed size, so
  // 300 or more means the buffer holds no usable value.
  if (n == 0 || n >= 300) return {};
  return u16(std::wstring_view(buffer, n));
}

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function; the one in Windows does not.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

DWORD windowsBuild() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion reports the real version, whereas GetVersionEx depends on the program's
  // manifest.
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!fn || fn(&info) != 0) return 0;
  // 0 stands for both "unknown" and "too old": 10.0.17134 gives 0, 10.0.19045 gives 19045.
  return info.dwMajorVersion > 10 || (info.dwMajorVersion == 10 && info.dwBuildNumber >= 17763) ? info.dwBuildNumber : 0;
}

class Logger {
 public:
  explicit Logger(AppParts& parts) : parts_(parts) {}
  void operator()(const std::string& text) const {
    // Asked for each line, so the same logger follows the setting once the settings are loaded.
    if (parts_.logEnabled()) parts_.log("app", text);
  }

 private:
  AppParts& parts_;
};

void keyboardAtStart(AppParts& parts, bool welcomeNeeded, const Logger& log) {
  SettingsBackend& store = *parts.runtime->store;
  if (parts.runtime->portable) {
    // The request is dropped, so it does not linger in the portable store.
    if (readSettingFlag(store, u"reselectOnStart")) writeSettingFlag(store, u"reselectOnStart", false);
    log("keyboard at start: portable, untouched");
    return;
  }
  ProfileState profile = parts.queryProfile();
  bool reselect = readSettingFlag(store, u"reselectOnStart");
  std::string notes;
  bool acted = false;
  if (parts.runningAsLocalSystem() || !profile.registered) {
    // nothing is changed
  } else if (!welcomeNeeded && profile.enabled) {
    // A keyboard already in the list is selected only on request; otherwise the user's current
    // choice stays.
    if (reselect) {
      parts.rememberPreviousKeyboard();
      notes += parts.selectKeyboard() ? ", selected" : ", select failed";
      acted = true;
    }
  } else {
    // Must come before the calls below, which change the keyboard to be remembered.
    parts.rememberPreviousKeyboard();
    notes += parts.addKeyboard() ? ", added" : ", add failed";
    notes += parts.makeKeyboardDefault() ? ", default" : ", default failed";
    notes += parts.selectKeyboard() ? ", selected" : ", select failed";
    acted = true;
  }
  // Cleared whatever happened above, even after a failed selection, so one request acts on one
  // start only.
  if (reselect) writeSettingFlag(store, u"reselectOnStart", false);
  // Uses the state queried before any change: a first successful add logs "missing, added,
  // default, selected".
  const char* status = (profile.registered || acted) ? (profile.enabled ? "in list" : "missing") : "TIP not registered";
  log(std::string("keyboard at start: ") + status + notes);
}

void runMessageLoop(AppParts& parts) {
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 an error; going on after -1 would handle a message that was never filled
    // in.
    if (got == 0 || got == -1) break;
    if (parts.preTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

std::vector<std::u16string> splitCommandLine(const wchar_t* commandLine) {
  std::vector<std::u16string> args;
  if (!commandLine) return args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return args;
  // Starts at 1 because the first entry is the program itself.
  for (int i = 1; i < count; ++i) args.push_back(u16(argv[i]));
  LocalFree(argv);
  return args;
}

std::u16string ownExePath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
  // A path too long for the buffer comes back cut with n at the buffer size, 261, so this test
  // rejects it as well.
  if (n == 0 || n > 259) return {};
  return u16(std::wstring_view(buffer, n));
}

void allowDarkMenus() {
  HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!uxtheme) return;
  // The ordinals are other functions elsewhere (Wine, older builds): calling them crashes.
  if (underWine() || windowsBuild() == 0) return;
  auto allow = reinterpret_cast<int(WINAPI*)(int)>(reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(135))));
  auto refresh = reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(104))));
  // Both functions are looked up before either is called, so a missing one leaves the menus as
  // they were.
  if (!allow || !refresh) return;
  allow(1);
  refresh();
}

bool snapshotFileDiffers(const std::u16string& folder, const std::optional<std::string>& stored) {
  if (folder.empty()) return false;
  WinIniFiles files;
  auto onDisk = files.read(joinPath(folder, u"settings.bin"), 64u << 20);
  // A file that cannot be read counts as different, which makes runApp save and so write it again.
  if (!onDisk) return true;
  return !stored || *stored != *onDisk;
}

int runApp(HINSTANCE instance, const std::vector<std::u16string>& args, AppParts& parts, const StartupEnvironment& env) {
  StartupOptions options = parseStartupOptions(args);
  AppRuntime runtime;
  runtime.instance = instance;
  // Points to a local, so it is good only while runApp runs.
  parts.runtime = &runtime;
  Logger log(parts);

  std::u16string exePath = env.exePath.empty() ? ownExePath() : env.exePath;
  std::u16string exeFolder = dirName(exePath);
  runtime.portable = hasPortableMarker(exeFolder, fileExists);
  runtime.iniFiles = std::make_unique<WinIniFiles>();
  if (runtime.portable) {
    bool writable = folderWritable(exeFolder);
    std::u16string appData = boundedFolderValue(environmentValue(L"APPDATA"));
    runtime.store = std::make_unique<IniBackend>(*runtime.iniFiles, settingsIniPath(exeFolder, writable, appData));
  } else {
    runtime.localDataFolder = localDataFolder();
    runtime.store = std::make_unique<RegistryBackend>(runtime.localDataFolder);
  }
  SettingsBackend& store = *runtime.store;
  AppController controller(parts, runtime.portable);
  runtime.controller = &controller;
  std::string version = SLN_VERSION_TEXT;
  std::string display = displayVersion(version);

  // Early decisions.
  if (runtime.portable && options.mode != StartupMode::None) return 0;
  if (runtime.portable && FindWindowW(kAppWindowClass, nullptr)) {
    // Loaded this early only so the log switch and the message's language follow the user's
    // settings.
    parts.loadSettings();
    setDebugLogEnabled(parts.debugLogging());
    runtime.uiEnglish = parts.settings().uiLanguage == "en";
    applyUiLanguage(parts.settings().uiLanguage);
    log("portable " + version + ": installed Selvarine is running -> quit");
    parts.showMessage(262, false);
    return 0;
  }
  // Comes before the single-instance step, so a one-shot mode also works while the app is running.
  if (options.mode != StartupMode::None) return parts.runOneShotMode(options);
  if (!runtime.portable && isInsideArchiveFolder(exePath)) {
    parts.showMessage(268, true);
    return 0;
  }

  HANDLE mutex = nullptr;
  InstanceRequest request{runtime.portable, options.command, options.background, display, log};
  if (takeSingleInstance(request, mutex, env.timing) == InstanceOutcome::HandedOver) return 0;

  // Normal start-up.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xC009};
  InitCommonControlsEx(&controls);
  allowDarkMenus();

  // Must be read before anything is stored: the steps below write userSetupDone and welcomeShown
  // themselves, and a new user would then look known.
  bool knownUser = hasStoredSettings(store) || readSettingFlag(store, u"userSetupDone") ||
                   readSettingFlag(store, u"welcomeShown");
  parts.loadSettings();
  if (!knownUser) parts.setShowTrayIcon();
  setDebugLogEnabled(parts.debugLogging());
  runtime.uiEnglish = parts.settings().uiLanguage == "en";
  applyUiLanguage(parts.settings().uiLanguage);
  parts.setDefaultAppLanguage(!parts.settings().startEnglish);
  // Kept before clearing, because game mode does not carry over a restart and the cleared state
  // must then be saved.
  bool gameModeWasOn = parts.gameModeOn();
  parts.clearGameMode();
  parts.onSettingsApplied();

  bool published = readSettingFlag(store, u"systemTextPredictionPublished");
  bool save = !knownUser || parts.systemTextPrediction() != published || gameModeWasOn;
  // The file comparison runs only when nothing else already calls for a save. A portable run skips
  // it, as it sets no local data folder.
  if (!runtime.portable && !save) {
    // Also when the text service's copy went stale (a publish that failed earlier).
    SettingsStore reader(store, false);
    save = snapshotFileDiffers(runtime.localDataFolder, reader.readBinary(u"snapshot"));
  }
  if (save) parts.saveSettings();

  // Read before the setup below can set it; otherwise a first start would pass for an existing
  // setup.
  bool setupDone = readSettingFlag(store, u"userSetupDone");
  if (runtime.portable) writeSettingFlag(store, u"userSetupDone", true);
  else parts.runPerUserSetup(2);

  bool pending = readSettingFlag(store, u"welcomePending");
  bool shown = readSettingFlag(store, u"welcomeShown");
  // After a fresh install setup may be done while the welcome is still pending, so this is false
  // and the welcome appears. Done with nothing pending means an earlier user, who is spared it.
  bool existingSetup = setupDone && !pending;
  if (existingSetup && !shown) writeSettingFlag(store, u"welcomeShown", true);
  uint8_t onboarding = readSettingTriState(store, u"onboardingDone");
  if (onboarding != 1) {
    if (shown || existingSetup) {
      writeSettingFlag(store, u"onboardingDone", true);
      // Only people who already used the app get this card, and only for the value 255; new users
      // get the welcome instead.
      if (onboarding == 255) writeSettingFlag(store, u"mixedCardPending", true);
    } else {
      writeSettingFlag(store, u"onboardingDone", true);
    }
  }
  bool welcomeNeeded = !(shown || existingSetup);

  keyboardAtStart(parts, welcomeNeeded, log);

  HWND window = createAppWindow(runtime, parts);
  if (!window) return 1;
  // Explorer broadcasts this message when it creates the taskbar anew, which is when tray icons
  // have to be added again.
  runtime.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  runtime.instanceMessage = instanceCommandMessage();
  allowAppMessages(window, runtime.taskbarCreated);

  parts.rememberForeground();
  parts.updateTrayIcon();
  parts.startHookControl();
  parts.publishSettingsToHook();
  controller.applyAddTonesHotkey();
  parts.watchTextPrediction();
  // Needs the window and the controller, without which gameMode() gives no watch.
  parts.applyGameModeSettings();
  parts.exportAppLanguageFileAtStart();
  log("started " + version);

  if (welcomeNeeded) {
    parts.showWelcome();
    // Commands from 2 up still run after the welcome; command 1 gives way to it.
    if (options.command >= 2) controller.runAppCommand(options.command, 0);
  } else if (options.command != 0) {
    controller.runAppCommand(options.command, 0);
  } else if (!options.background) {
    // The autostart command carries --background, so signing in does not open the settings.
    parts.openSettingsWindow(0);
  }

  if (parts.autoUpdateCheck()) {
    // With nothing stored the last check is 0, which makes the first one due at once.
    uint64_t last = readSettingQword(store, u"lastAutoUpdateCheckAt", 0);
    uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    if (updateCheckDue(now, last)) parts.startAutoUpdateCheck();
  }

  controller.idleRetries = 0;
  SetTimer(window, kIdleTrimTimer, kIdleTrimDelayMs, nullptr);

  runMessageLoop(parts);
  // Still set when the loop ended without the window having been destroyed.
  if (runtime.window) DestroyWindow(runtime.window);
  runtime.prediction.unwatch();
  // Held for the whole run, so that a second start can find this one.
  if (mutex) CloseHandle(mutex);
  parts.runtime = nullptr;
  return 0;
}

}  // namespace sln::app
