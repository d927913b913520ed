// The notification-area icon's behaviour: add / refresh / remove with recovery, the foreground
// tracking, the click, the menu commands and the administrator balloon, over a host that does
// the Windows calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/tray_logic.h"
#include "core/settings_record.h"

namespace sln::app {

inline constexpr uint32_t kTrayIconId = 1;
inline constexpr uint32_t kBalloonIconId = 2;
inline constexpr uint32_t kTrayCallbackMsg = 0x8057;
inline constexpr uintptr_t kBalloonTimerId = 77;
inline constexpr uint32_t kBalloonTimeoutMs = 15000;
// A refused add is retried on this timer for two minutes.
inline constexpr uintptr_t kTrayRetryTimerId = 78;
inline constexpr uint32_t kTrayRetryDelayMs = 2000;
inline constexpr uint32_t kTrayRetryMaxAttempts = 60;

// One notification-icon call as data; the host builds the icon from `icon`, makes the call and
// destroys the icon afterwards.
struct TrayNotifyData {
  uint32_t uid = kTrayIconId;
  bool withCallback = false;   // NIF_MESSAGE with kTrayCallbackMsg
  TrayIconChoice icon;
  std::u16string tip;
  bool balloon = false;        // NIF_INFO with a warning icon
  std::u16string balloonTitle;
  std::u16string balloonText;
};

// A window of another application, as the host sees it.
using TrayWindow = uintptr_t;

struct TrayWindowInfo {
  std::string className;   // ANSI, at most 64 characters
  std::string appKey;      // lower-case executable name, "conhost.exe" for consoles
  uint32_t threadId = 0;
  bool console = false;
  uint32_t mark = 0;       // "Selvarine.Lang" on the root window
  uint16_t langId = 0;     // the thread's keyboard-layout language, 0 when no thread
};

enum class ProfileSelect : uint8_t { Ok, Failed };

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual bool hasAppWindow() = 0;
  virtual SettingsRecord& settings() = 0;
  virtual bool lightTheme() = 0;

  virtual bool shellAdd(const TrayNotifyData& data) = 0;
  virtual bool shellModify(const TrayNotifyData& data) = 0;
  virtual bool shellDelete(uint32_t uid) = 0;
  virtual bool shellSetVersion4() = 0;
  virtual bool foregroundHookInstalled() = 0;
  virtual void installForegroundHook() = 0;
  virtual void removeForegroundHook() = 0;
  virtual void setTimer(uintptr_t id, uint32_t ms) = 0;
  virtual void killTimer(uintptr_t id) = 0;

  virtual bool isWindow(TrayWindow window) = 0;
  virtual TrayWindowInfo windowInfo(TrayWindow window) = 0;
  virtual void bringToForeground(TrayWindow window) = 0;
  virtual bool rememberedLanguage(const std::string& appKey) = 0;   // true Vietnamese
  virtual void storeAppLanguage(const std::string& appKey, bool vietnamese) = 0;
  virtual void exportAppLanguageFile() = 0;
  virtual void trackTextToolTarget(TrayWindow window) = 0;
  virtual void startTextTool(uint32_t tool) = 0;

  // Keyboard list (layouts as opaque numbers, 0 none).
  virtual uint64_t pickFallbackLayout(bool preferPrevious) = 0;
  virtual uint64_t firstVietnameseLayout() = 0;
  virtual bool requestInputLanguage(TrayWindow window, uint64_t layout) = 0;
  virtual bool activateKeyboardLayout(uint64_t layout) = 0;
  virtual void addProfileWhenMissing() = 0;
  virtual void rememberPreviousKeyboard() = 0;
  virtual ProfileSelect selectAppProfile() = 0;
  virtual void setReselectOnStart() = 0;

  virtual bool toastAllowed() = 0;   // the toast rule
  virtual void showToast(std::u16string_view text) = 0;
  virtual void messageBox(std::u16string_view text, std::u16string_view caption) = 0;
  virtual void openSettingsWindow(int page) = 0;
  virtual void refreshSettingsWindow() = 0;
  virtual void startManualUpdateCheck() = 0;
  virtual void toggleGameMode() = 0;
  virtual void saveAndApplySettings() = 0;
  virtual bool autostartOn() = 0;
  virtual void setAutostart(bool on) = 0;
  virtual void closeAppWindow() = 0;
  virtual std::u16string addTonesLabel() = 0;
  // Shows the menu at the cursor and returns the chosen id (0 dismissed).
  virtual uint32_t trackMenu(const std::vector<TrayMenuItem>& menu) = 0;

  virtual bool logEnabled() = 0;
  virtual void log(std::string_view text) = 0;   // component "app"
};

// Where the state shared with the app window lives.
struct TrayStatus {
  uint32_t& trayState;
  bool& vietnameseShown;
  bool& iconAdded;
  bool& iconVersion4;
};

class TrayController {
 public:
  TrayController(TrayHost& host, bool portable, TrayStatus status)
      : host_(host), portable_(portable), s_(status) {}

  void updateTrayIcon();
  void removeTrayIcon();
  void onTaskbarCreated();
  void onRetryTimer();
  TrayIconChoice currentTrayIcon();
  std::u16string currentTooltip();

  void onForegroundChanged(TrayWindow window);
  // At start-up: the foreground window (unless a shell window) and its state, before the icon.
  void rememberForeground(TrayWindow window);
  TrayState windowLanguageState(TrayWindow window);
  bool isShellWindow(TrayWindow window);
  void onTrayClick();
  void showTrayMenu();
  std::vector<TrayMenuItem> trayMenu();
  void runMenuCommand(uint32_t id);

  void showAdminAppBalloon(std::u16string_view applicationName);
  void onBalloonTimer();

  TrayWindow rememberedForeground = 0;
  int lastLoggedState = -1;
  uint32_t retryAttempts = 0;
  bool retryArmed = false;
  bool balloonIconShown = false;

 private:
  void setState(uint32_t state, bool vietnamese);
  void armRetry();
  void stopRetry();

  TrayHost& host_;
  bool portable_;
  TrayStatus s_;
};

}  // namespace sln::app
