// The default pieces of the app: Windows calls of start-up and the window; later pieces do nothing yet.
#include "app/win/app_parts.h"
#include "app/win/app_tray.h"

#include <shellapi.h>

#include "app/app_paths.h"
#include "app/settings_record_store.h"
#include "app/ui_text.h"
#include "core/app_language_list.h"
#include "core/debug_log.h"
#include "app/win/diagnostics_win.h"
#include "app/win/keyboard_list_win.h"
#include "app/win/settings_store_win.h"
#include "core/utf.h"
#include "language/language_data.h"
#include "language/suggestion_service.h"

namespace sln::app {
// Implements the app's parts with Windows calls, working on the shared runtime and on settings_,
// the copy that is loaded from and saved to the runtime's store. The larger helpers (hook control,
// text tools, learned words, keyboard list) are built when first needed and then kept. Their
// lambdas capture this object and call back into it, so it has to outlive them. Text tools and
// learned words reach each other through such lambdas, which look the partner up when called.
// Applied settings reach the diagnostics log through onSettingsApplied, called either directly or
// through the callback handed to the hook control.
void DefaultAppParts::loadSettings() {
  settings_ = app::loadSettings(*runtime->store, isWindowsTextPredictionOn());
}

// The lambda refers to the runtime's own folder string instead of copying it, so the runtime must
// live as long as the lambda can be called.
bool DefaultAppParts::saveSettings() {
  const std::u16string& folder = runtime->localDataFolder;
  return app::saveSettings(*runtime->store, settings_,
                           [&folder](std::string_view bytes) { return publishSettingsSnapshot(folder, bytes); });
}

// On failure `state` keeps its old value, so the caller has to look at the result first.
bool DefaultAppParts::notificationState(uint32_t& state) {
  QUERY_USER_NOTIFICATION_STATE q = QUNS_ACCEPTS_NOTIFICATIONS;
  if (FAILED(SHQueryUserNotificationState(&q))) return false;
  state = static_cast<uint32_t>(q);
  return true;
}

// Process id 0 means the process behind the foreground window. The key comes from the file name
// alone: in "C:\Apps\Edit.exe" the last separator is at index 7, so "Edit.exe" is what gets
// converted. Every failure gives an empty key.
std::string DefaultAppParts::appKeyOfProcess(uint32_t processId) {
  if (processId == 0) {
    HWND foreground = GetForegroundWindow();
    DWORD pid = 0;
    if (!foreground || !GetWindowThreadProcessId(foreground, &pid) || pid == 0) return {};
    processId = pid;
  }
  // The limited query right is enough for the image name, and Windows grants it for many processes
  // that refuse the full query right.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  // 32768 units hold the longest path Windows allows. `size` goes in as the capacity and comes
  // back as the length without the terminator.
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  bool ok = QueryFullProcessImageNameW(process, 0, image.data(), &size) != 0;
  CloseHandle(process);
  if (!ok) return {};
  std::u16string path = u16(std::wstring_view(image.data(), size));
  size_t cut = path.find_last_of(u"\\/");
  // The key the text service and the hook use: units above 127 as "_".
  return lowerAsciiNarrow(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

// Writes in portable mode only; otherwise the choice is dropped here without an error.
void DefaultAppParts::storeAppLanguage(const std::string& appKey, bool vietnamese) {
  if (runtime->portable) writePortableAppLanguage(*runtime->store, utf8ToUtf16(appKey), vietnamese);
}

bool DefaultAppParts::storedAppLanguage(const std::string& appKey, bool defaultVietnamese) {
  auto v = readPortableAppLanguage(*runtime->store, utf8ToUtf16(appKey));
  return v.value_or(defaultVietnamese);
}

ForegroundApp DefaultAppParts::foregroundApp() {
  ForegroundApp app;
  HWND window = GetForegroundWindow();
  if (!window) return app;
  app.present = true;
  app.appKey = appKeyOfProcess(0);
  // A window without this property answers null, which becomes mark 0.
  app.mark = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetPropW(window, L"Selvarine.Lang")));
  DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // The low word of a layout handle is its language: 0x04090409 gives 0x0409. Thread 0 must not be
  // passed on, because GetKeyboardLayout(0) would answer for the calling thread instead of the
  // window's.
  app.langId = thread ? LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(thread))) : 0;
  return app;
}

// WM_HOTKEY arrives at the runtime's window, so this has to run on the thread that created that
// window. It fails when the key combination is already registered elsewhere.
bool DefaultAppParts::registerHotkey(int id, uint32_t modifiers, uint32_t key) {
  return RegisterHotKey(runtime->window, id, modifiers, key) != 0;
}

void DefaultAppParts::unregisterHotkey(int id) { UnregisterHotKey(runtime->window, id); }

void DefaultAppParts::log(std::string_view component, std::string_view text) { logLine(component, text); }

bool DefaultAppParts::logEnabled() { return debugLogEnabled(); }

// The sln:: prefix is needed: the bare name would find this member and call it without end.
void DefaultAppParts::flushLogRepeats() { sln::flushLogRepeats(); }

void DefaultAppParts::rememberForeground() {
  HWND foreground = GetForegroundWindow();
  DWORD pid = 0;
  // The desktop and the shell window are not places the user was typing in, so an earlier
  // remembered window is kept. The same goes for this process's own windows below.
  if (foreground == GetDesktopWindow() || foreground == GetShellWindow()) return;
  if (foreground && GetWindowThreadProcessId(foreground, &pid) && pid != GetCurrentProcessId()) {
    runtime->rememberedForeground = foreground;
    if (AppTray* t = tray()) t->rememberAtStart(foreground);
  }
}

// Builds the hook control once; later calls change nothing. The lambdas read gameMode_ and the
// tray at the time of the call, so either may appear later, and a missing one means "not
// suspended" or "no balloon".
void DefaultAppParts::startHookControl() {
  if (hookControl_) return;
  direct::HookControlEnv env;
  env.portable = runtime->portable;
  env.appWindow = runtime->window;
  // A thread started later learns the suspend state game mode last posted.
  env.typingSuspended = [this] { return gameMode_ && gameMode_->state().lastPostedSuspended(); };
  env.onSettingsApplied = [this] { onSettingsApplied(); };
  env.warnRefusedApp = [this](const std::u16string& appKey) {
    if (AppTray* t = tray()) t->controller.showAdminAppBalloon(appKey);
  };
  hookControl_ = std::make_unique<direct::HookControl>(std::move(env));
}

void DefaultAppParts::publishSettingsToHook() {
  if (hookControl_) {
    hookControl_->publishSettings(settings_);
  } else {
    // Without a hook control there is no one to run its onSettingsApplied callback, so the step is
    // done here.
    onSettingsApplied();
  }
}

void DefaultAppParts::hookHandover(bool request, bool wordPassed) {
  if (hookControl_) hookControl_->setTipHandover(request, wordPassed);
}

// Only the thread is stopped. The object stays, so a later startHookControl returns at once.
void DefaultAppParts::stopHookThread() {
  if (hookControl_) hookControl_->stopHookThread();
}

// Prefers the layout of the window saved by rememberForeground, which therefore has to run
// earlier; without a live window the system default is used.
void DefaultAppParts::rememberPreviousKeyboard() {
  HKL layout = nullptr;
  DWORD thread = runtime->rememberedForeground ? GetWindowThreadProcessId(runtime->rememberedForeground, nullptr) : 0;
  if (thread) {
    layout = GetKeyboardLayout(thread);
  } else {
    SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &layout, 0);
  }
  // Wine answers the default-language query with 0: this thread's layout is the same choice.
  if (!layout) layout = GetKeyboardLayout(0);
  auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(layout));
  // 0x042A is Vietnamese, so a Vietnamese layout is not stored as the previous one and the value
  // already in the store stays. A layout of 0x04090409 has the low word 0x0409 and is written.
  if (value != 0 && LOWORD(value) != 0x042A) writeSettingQword(*runtime->store, u"previousKeyboard", value);
}

bool DefaultAppParts::runningAsLocalSystem() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // The token data is a TOKEN_USER followed by the SID it points to, both in this buffer. A SID
  // takes at most 68 bytes, so 256 is enough, and the alignment makes the cast below valid.
  alignas(TOKEN_USER) unsigned char buffer[256];
  DWORD size = 0;
  bool system = false;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) {
    system = IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, WinLocalSystemSid) != 0;
  }
  CloseHandle(token);
  return system;
}

void DefaultAppParts::watchTextPrediction() {
  runtime->prediction.watch(runtime->window, [this](const std::string& text) {
    if (logEnabled()) log("predict", text);
  });
}

// Refreshes the value in memory only, as 1 or 0, and arms the watch again; nothing is saved to the
// store here.
void DefaultAppParts::onTextPredictionChanged() {
  settings_.systemTextPrediction = isWindowsTextPredictionOn() ? 1 : 0;
  runtime->prediction.arm();
}

}  // namespace sln::app

namespace sln::app {

// uiText(0) supplies the caption. The casts work because wchar_t is 16 bits wide on Windows. The
// call returns only after the user closes the box, and with a null owner no window is disabled
// meanwhile.
void DefaultAppParts::showMessage(uint32_t textId, bool warning) {
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(uiText(textId)), reinterpret_cast<const wchar_t*>(uiText(0)),
              MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace sln::app

namespace sln::app {

WinTextTools& DefaultAppParts::textTools() {
  if (!textTools_) {
    TextToolsEnvironment env;
    // Hands out a reference, so a change made by the tools lands in settings_ itself and the
    // saveSettings callback below writes that same object.
    env.settings = [this]() -> AppSettings& { return settings_; };
    env.saveSettings = [this] { return saveSettings(); };
    env.learnedWords = [this] { return &learnedWords(); };
    env.answer = [this](const SuggestionRequest& request, bool filter, bool withModel) {
      SuggestionService* service = ensureSuggestionService();
      if (!service) return std::u16string();
      // The filter and the model are set before every answer because the service keeps them from
      // the request before. A null model leaves the learned words out.
      service->offensiveFilter = filter;
      service->learnedModel = withModel ? &learnedWords().learnedWordsModel() : nullptr;
      return service->answer(request);
    };
    env.languageData = &sln::languageData;
    env.windowsTextPredictionOn = [] { return isWindowsTextPredictionOn(); };
    env.rearmPredictionWatch = [this] { runtime->prediction.arm(); };
    env.logEnabled = [this] { return logEnabled(); };
    env.log = [this](std::string_view component, std::string_view text) { log(component, text); };
    env.appKeyOfProcess = [this](uint32_t pid) { return appKeyOfProcess(pid); };
    textTools_ = std::make_unique<WinTextTools>(std::move(env));
  }
  // Set on every call, not just at creation, because the tools may be built before the window
  // exists.
  textTools_->setAppWindow(runtime ? runtime->window : nullptr);
  return *textTools_;
}

LearnedWordsStore& DefaultAppParts::learnedWords() {
  if (!learnedWords_) {
    // The platform has to exist before the store, which is constructed with a reference to it.
    learnedPlatform_ = std::make_unique<WinLearnedWordsPlatform>();
    LearnedWordsHooks hooks;
    hooks.isSyllable = [](const std::string& word) {
      SuggestionService* service = ensureSuggestionService();
      return service && service->isKnownSyllable(word);
    };
    hooks.discardQueuedBatches = [this] { textTools().intake.discardQueue(); };
    hooks.detachFromSuggestions = [] {
      // The answer callback in textTools leaves a raw pointer to the learned model in the service;
      // it has to be cleared before that model goes away.
      if (SuggestionService* service = ensureSuggestionService()) service->learnedModel = nullptr;
    };
    // Learning needs both the app's own switch and the Windows text prediction setting.
    hooks.learningEnabled = [this] { return settings_.learnWords != 0 && settings_.systemTextPrediction != 0; };
    learnedWords_ = std::make_unique<LearnedWordsStore>(*learnedPlatform_, std::move(hooks));
  }
  learnedPlatform_->setAppWindow(runtime ? runtime->window : nullptr);
  return *learnedWords_;
}

// Checks the pointer first, since learnedWords() would otherwise build the store just to release
// it. saveLearnedWords and endTextToolJob follow the same pattern.
void DefaultAppParts::releaseLearnedModelIfOff() {
  if (learnedWords_) learnedWords().releaseLearnedWordsIfDisabled();
}

void DefaultAppParts::saveLearnedWords() {
  if (learnedWords_) learnedWords().saveLearnedWords();
}

void DefaultAppParts::endTextToolJob() {
  if (textTools_) textTools_->shutdown();
}

// Game mode goes first, and a message it takes never reaches the text tools. Any other message
// builds the tools if they do not exist yet.
bool DefaultAppParts::filterMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (gameMode_ && gameMode_->handleGameModeMessage(message, wParam, lParam, result)) return true;
  return textTools().handleTipJobMessage(message, wParam, lParam, result);
}

}  // namespace sln::app

namespace sln::app {

KeyboardList& DefaultAppParts::keyboardList() {
  if (!keyboards_) keyboards_ = std::make_unique<WinKeyboardList>();
  return *keyboards_;
}

// Works without a runtime or a controller: the store is then null and the log flag falls back to a
// member of this object. The port is built anew for each call and lives only until the call ends.
void DefaultAppParts::onSettingsApplied() {
  DiagnosticsSources sources;
  sources.portable = runtime && runtime->portable;
  sources.store = runtime ? runtime->store.get() : nullptr;
  sources.keyboards = &keyboardList();
  WinDiagnosticsPort port(std::move(sources));
  // The controller's flag also decides whether the repeat line is written at exit.
  bool& logActive = runtime && runtime->controller ? runtime->controller->logActive : logActiveWithoutController_;
  diagnosticsLog_.onSettingsApplied(settings_, logActive, port);
}

}  // namespace sln::app
