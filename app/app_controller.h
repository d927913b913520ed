// The app window's decisions: AppCommands, the switch key, the toast rule, tray clicks, the
// add-tones hotkey, the idle trim and the shutdown order, over a host that does the Windows work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_record.h"

namespace sln::app {

// Numbers on the app window; the text service, the hook thread and the shell send them.
inline constexpr uint32_t kAppCommandMessage = 0x8056;
inline constexpr uint32_t kTrayCallbackMessage = 0x8057;
inline constexpr uint32_t kUpdateCheckResultMessage = 0x8061;
inline constexpr uint32_t kUpdateDownloadResultMessage = 0x8062;
inline constexpr uint32_t kSwitchKeyMessage = 0x8074;
inline constexpr uint32_t kSystemTextPredictionChangedMessage = 0x8075;
inline constexpr uintptr_t kBalloonIconTimer = 77;
inline constexpr uintptr_t kIdleTrimTimer = 22017;
inline constexpr uint32_t kIdleTrimDelayMs = 5000;
inline constexpr uint32_t kIdleTrimMaxRetries = 60;
inline constexpr int kAddTonesHotkeyId = 0x534C;
// A second copy hands its command over with this registered message, which the message
// filter does not let through, so lower-integrity processes cannot open settings and the like.
inline constexpr char16_t kInstanceCommandMessageName[] = u"Selvarine.InstanceCommand";

enum AppCommand : uint32_t {
  kOpenSettings = 1,
  kCheckUpdates = 2,
  kSwitchTelex = 3,
  kSwitchVni = 4,
  kOpenGeneralPage = 5,
  kTipLanguageState = 6,
  kHookHandover = 7,
  kStoreAppLanguage = 8,
  kTextToolStatus = 9,
  kTipLanguageToggled = 10,
};

enum class CommandSource : uint8_t { TextService, SecondInstance };

// The text service's message carries 6 to 10 only; the second copy's 1 to 5 only.
bool commandAllowedFrom(CommandSource source, uint64_t command);

struct ToastInputs {
  std::string_view switchIndicator;  // "on", "off", anything else auto
  bool typingSuspended = false;
  bool notificationQueryOk = false;
  uint32_t notificationState = 0;  // 3 fullscreen Direct3D, 4 presentation mode
  bool iconAdded = false;
};

// Whether a V/E change shows the toast.
bool toastRule(const ToastInputs& in);

enum class TrayAction : uint8_t { None, Menu, Click, OpenSettings };

// One action per click: with NOTIFYICON_VERSION_4 the shell sends both the classic button-up
// and the new callback, so each click is taken from one of them only.
TrayAction trayCallbackAction(uint16_t event, bool iconVersion4);

struct AddTonesHotkeyRow {
  const char* value;
  uint32_t modifiers;  // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
  uint32_t key;
  const char* label;
};

// Row 0 ("off") for every value not in the table.
const AddTonesHotkeyRow& findAddTonesHotkey(std::string_view value);

enum class IdleTrimStep : uint8_t { Stop, Trim, Rearm };

// The next step of the one-shot idle trim, counting retries up to 60.
IdleTrimStep idleTrimStep(bool uiWindowOpen, bool textToolBusy, bool recentInput, uint32_t& retries);

// The process's settings record, which the window's commands read and change.
using AppSettings = SettingsRecord;

// What the window sees of the foreground window at a portable switch key.
struct ForegroundApp {
  bool present = false;
  std::string appKey;   // lower-case executable name
  uint32_t mark = 0;    // "Selvarine.Lang": 1 Vietnamese, 2 English, 0 none
  uint16_t langId = 0;  // the language of its thread's keyboard layout
};

// Everything the decisions reach outside this file: the Windows calls and later pieces
// (tray, toast, settings window, updater, hook control, language memory, game mode).
class AppHost {
 public:
  virtual ~AppHost() = default;
  virtual AppSettings& settings() = 0;
  virtual bool saveSettings() = 0;
  virtual void setDefaultAppLanguage(bool vietnamese) = 0;
  virtual void setUiEnglish(bool english) = 0;
  virtual void publishSettingsToHook() = 0;
  virtual void applyGameModeSettings() = 0;

  virtual void updateTrayIcon() = 0;
  virtual void showTrayMenu() = 0;
  virtual void trayClick() = 0;
  virtual void deleteBalloonIcon() = 0;
  virtual void showToast(bool vietnamese) = 0;
  virtual bool notificationState(uint32_t& state) = 0;
  virtual bool typingSuspended() = 0;

  virtual void openSettingsWindow(int page) = 0;
  virtual void refreshSettingsWindow() = 0;
  virtual void startManualUpdateCheck() = 0;
  virtual void hookHandover(bool request, bool wordPassed) = 0;
  virtual void textToolStatus(uint64_t lParam) = 0;

  // The application key of a process (0: of the foreground window); empty when unknown.
  virtual std::string appKeyOfProcess(uint32_t processId) = 0;
  virtual void storeAppLanguage(const std::string& appKey, bool vietnamese) = 0;
  virtual bool storedAppLanguage(const std::string& appKey, bool defaultVietnamese) = 0;
  virtual void exportAppLanguageFile() = 0;
  virtual ForegroundApp foregroundApp() = 0;
  // Given the "switchHotkey" value; true when the app's keyboard was brought forward.
  virtual bool switchToVietnameseFromOtherKeyboard(std::string_view switchHotkey, bool suspended) = 0;

  virtual bool hasAppWindow() = 0;
  virtual bool registerHotkey(int id, uint32_t modifiers, uint32_t key) = 0;
  virtual void unregisterHotkey(int id) = 0;
  virtual void releaseLearnedModelIfOff() = 0;
  virtual void saveLearnedWords() = 0;

  // Shutdown steps owned elsewhere.
  virtual void flushLogRepeats() = 0;
  virtual void endGameModeWatches() = 0;
  virtual void destroyToast() = 0;
  virtual void removeTrayIcon() = 0;
  virtual void unwatchTextPrediction() = 0;
  virtual void stopHookThread() = 0;
  virtual void postQuit(int code) = 0;

  virtual bool logEnabled() = 0;
  virtual void log(std::string_view component, std::string_view text) = 0;
};

// The UI thread's state behind the app window; one per process.
class AppController {
 public:
  explicit AppController(AppHost& host, bool portable) : host_(host), portable_(portable) {}

  void runAppCommand(uint64_t command, uint64_t lParam);
  // A command arriving by message: dropped unless the message may carry it.
  void onCommandMessage(CommandSource source, uint64_t command, uint64_t lParam);
  void onSwitchKey();
  void onTrayCallback(uint16_t event);
  void onTaskbarCreated();
  // WM_ENDSESSION: true when the window is to be destroyed (the logon ends).
  bool onEndSession(bool ending);
  void onDestroy();
  // Trim now or re-arm; returns whether IdleTrimTimer is to be armed again.
  IdleTrimStep onIdleTrimTimer(bool uiWindowOpen, bool textToolBusy, bool recentInput);

  bool saveAndApplySettings();
  void applyAddTonesHotkey();
  void shutdownTextTools();

  // Tray state shared with the tray icon: 0 Vietnamese, 1 English, 2 the keyboard not active.
  uint32_t trayState = 0;
  bool vietnameseShown = true;
  bool iconAdded = false;
  bool iconVersion4 = false;
  bool logActive = false;
  bool addTonesRegistered = false;
  uint32_t idleRetries = 0;

 private:
  void setTrayFromFlags(uint64_t flags);
  void maybeToast(bool vietnamese);
  void onPortableSwitchKey();

  AppHost& host_;
  bool portable_;
};

}  // namespace sln::app
