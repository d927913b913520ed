// The app window's decisions: AppCommands, the switch key, the toast rule, tray clicks, the
// add-tones hotkey, the idle trim and the shutdown order, over a host that does the Windows work.
#include "app/app_controller.h"

namespace sln::app {
namespace {

// Turns messages, hotkeys and timer ticks into decisions and leaves the Windows work to the host
// behind AppHost. The free functions hold the rules and call no host; the AppController methods
// gather the inputs and act on the answer. Commands that arrive by message pass a source check
// before runAppCommand. Tray state and vietnameseShown are set together before the host updates
// the icon, and a toast is decided after that. Settings changes go through saveAndApplySettings,
// which also renews the hotkey.
constexpr uint16_t kWmContextMenu = 0x007B;
constexpr uint16_t kWmLButtonUp = 0x0202;
constexpr uint16_t kWmLButtonDblClk = 0x0203;
constexpr uint16_t kWmRButtonUp = 0x0205;
constexpr uint16_t kNinSelect = 0x0400;
constexpr uint16_t kNinKeySelect = 0x0401;
constexpr uint32_t kModNoRepeat = 0x4000;
constexpr uint16_t kVietnameseLangId = 0x042A;

// The modifiers are sums: 3 is Alt 1 + Ctrl 2, 6 is Ctrl 2 + Shift 4, 9 is Win 8 + Alt 1. The
// "off" row must stay first, because findAddTonesHotkey falls back to row 0, and
// applyAddTonesHotkey takes its key 0 as nothing to register.
const AddTonesHotkeyRow kAddTonesHotkeys[] = {
    {"off", 0, 0, ""},
    {"ctrl-alt-t", 3, 0x54, "Ctrl+Alt+T"},
    {"ctrl-shift-t", 6, 0x54, "Ctrl+Shift+T"},
    {"win-alt-t", 9, 0x54, "Win+Alt+T"},
};

}  // namespace

// The two ranges do not overlap, and 0 or 11 fails for both sources. A new AppCommand stays
// blocked by message until one range is widened.
bool commandAllowedFrom(CommandSource source, uint64_t command) {
  if (source == CommandSource::SecondInstance) return command >= 1 && command <= 5;
  return command >= 6 && command <= 10;
}

bool toastRule(const ToastInputs& in) {
  if (in.typingSuspended) return false;
  // Full screen or a presentation wins even over "on". When the query failed, the state number is
  // not looked at.
  if (in.notificationQueryOk && (in.notificationState == 3 || in.notificationState == 4)) return false;
  if (in.switchIndicator == "on") return true;
  if (in.switchIndicator == "off") return false;
  return !in.iconAdded;  // the toast stands in for a hidden icon
}

TrayAction trayCallbackAction(uint16_t event, bool iconVersion4) {
  switch (event) {
    case kWmContextMenu: return iconVersion4 ? TrayAction::Menu : TrayAction::None;
    case kWmRButtonUp: return iconVersion4 ? TrayAction::None : TrayAction::Menu;
    case kWmLButtonDblClk: return TrayAction::OpenSettings;
    case kWmLButtonUp: return iconVersion4 ? TrayAction::None : TrayAction::Click;
    case kNinSelect:
    case kNinKeySelect: return iconVersion4 ? TrayAction::Click : TrayAction::None;
    default: return TrayAction::None;
  }
}

const AddTonesHotkeyRow& findAddTonesHotkey(std::string_view value) {
  for (const auto& row : kAddTonesHotkeys) {
    if (value == row.value) return row;
  }
  return kAddTonesHotkeys[0];
}

IdleTrimStep idleTrimStep(bool uiWindowOpen, bool textToolBusy, bool recentInput, uint32_t& retries) {
  if (uiWindowOpen) {
    retries = 0;  // those windows arm the timer again when they close
    return IdleTrimStep::Stop;
  }
  if (!textToolBusy && !recentInput) {
    retries = 0;
    return IdleTrimStep::Trim;
  }
  // Busy ticks are counted across calls: the first 60 return Rearm, the 61st clears the count and
  // returns Stop, so a tool that stays busy cannot keep the timer going forever.
  if (retries < kIdleTrimMaxRetries) {
    ++retries;
    return IdleTrimStep::Rearm;
  }
  retries = 0;
  return IdleTrimStep::Stop;
}

void AppController::onCommandMessage(CommandSource source, uint64_t command, uint64_t lParam) {
  if (!commandAllowedFrom(source, command)) return;
  runAppCommand(command, lParam);
}

void AppController::setTrayFromFlags(uint64_t flags) {
  uint32_t newState = flags != 0 ? 0 : 1;
  if (trayState == newState) return;
  trayState = newState;
  vietnameseShown = flags != 0;
  host_.updateTrayIcon();
}

void AppController::maybeToast(bool vietnamese) {
  ToastInputs in;
  in.switchIndicator = host_.settings().switchIndicator;
  in.typingSuspended = host_.typingSuspended();
  in.notificationQueryOk = host_.notificationState(in.notificationState);
  in.iconAdded = iconAdded;
  if (toastRule(in)) host_.showToast(vietnamese);
}

void AppController::runAppCommand(uint64_t command, uint64_t lParam) {
  switch (command) {
    case kOpenSettings: host_.openSettingsWindow(0); break;
    case kCheckUpdates: host_.startManualUpdateCheck(); break;
    case kSwitchTelex:
    case kSwitchVni:
      host_.settings().vniMode = command == kSwitchVni ? 1 : 0;
      saveAndApplySettings();
      host_.refreshSettingsWindow();
      break;
    case kOpenGeneralPage: host_.openSettingsWindow(4); break;
    case kTipLanguageState: setTrayFromFlags(lParam); break;
    case kHookHandover: host_.hookHandover((lParam & 1) != 0, (lParam & 2) != 0); break;
    case kStoreAppLanguage: {
      bool vietnamese = (lParam & 1) != 0;
      // Bit 0 carries the language, bit 1 asks the app to store it, and the high 32 bits are the
      // process id: 0x00001A2C00000003 stores Vietnamese for process 0x1A2C. Without bit 1 the
      // file is still exported and the tray still set.
      if (lParam & 2) {
        // The text service names its own process in the high half; the foreground window
        // may already belong to another application by now.
        std::string key = host_.appKeyOfProcess(static_cast<uint32_t>(lParam >> 32));
        if (!key.empty()) {
          host_.storeAppLanguage(key, vietnamese);
          if (host_.logEnabled()) {
            host_.log("app", "applang stored for " + key + " (TIP could not): " + (vietnamese ? "vi" : "en"));
          }
        }
      }
      host_.exportAppLanguageFile();
      // Only bit 0 may reach setTrayFromFlags, which reads any non-zero value as Vietnamese; an
      // English report with lParam 2 would otherwise show Vietnamese.
      setTrayFromFlags(lParam & 1);
      break;
    }
    case kTextToolStatus: host_.textToolStatus(lParam); break;
    case kTipLanguageToggled:
      setTrayFromFlags(lParam);
      maybeToast(lParam != 0);
      break;
    default: break;  // 0 and unknown numbers
  }
}

void AppController::onSwitchKey() {
  if (portable_) {
    onPortableSwitchKey();
    return;
  }
  if (!host_.switchToVietnameseFromOtherKeyboard(host_.settings().switchHotkey, host_.typingSuspended())) return;
  if (trayState != 0) {
    trayState = 0;
    vietnameseShown = true;
    host_.updateTrayIcon();
  }
  maybeToast(true);
}

void AppController::onPortableSwitchKey() {
  ForegroundApp fg = host_.foregroundApp();
  if (!fg.present || host_.typingSuspended()) return;
  if (fg.mark != 0 || fg.langId == kVietnameseLangId) {
    if (host_.logEnabled()) {
      host_.log("app", std::string("portable Ctrl+Shift ignored: ") +
                           (fg.mark != 0 ? "installed Selvarine keyboard active" : "a Vietnamese keyboard is selected") +
                           " in " + fg.appKey + " (lang " + std::to_string(fg.langId) + ")");
    }
    return;
  }
  // The new language is the opposite of the one stored for this application, with the start
  // language as the default: with startEnglish 0 and nothing stored, the first press gives
  // English.
  bool vietnamese = !host_.storedAppLanguage(fg.appKey, !host_.settings().startEnglish);
  host_.storeAppLanguage(fg.appKey, vietnamese);
  uint32_t newState = vietnamese ? 0 : 1;
  if (trayState != newState) {
    trayState = newState;
    vietnameseShown = vietnamese;
    host_.updateTrayIcon();
  }
  if (host_.logEnabled()) host_.log("app", std::string("portable Ctrl+Shift: ") + (vietnamese ? "vi" : "en"));
  maybeToast(vietnamese);
}

void AppController::onTrayCallback(uint16_t event) {
  switch (trayCallbackAction(event, iconVersion4)) {
    case TrayAction::Menu: host_.showTrayMenu(); break;
    case TrayAction::Click: host_.trayClick(); break;
    case TrayAction::OpenSettings: host_.openSettingsWindow(0); break;
    case TrayAction::None: break;
  }
}

void AppController::onTaskbarCreated() {
  // A new taskbar has none of the old icons, so the flag is cleared before the update; otherwise
  // the shared state would still claim an icon that is gone.
  iconAdded = false;
  host_.updateTrayIcon();
}

bool AppController::onEndSession(bool ending) {
  // The logon ends: no repeat line is written any more.
  if (ending) logActive = false;
  return ending;
}

void AppController::onDestroy() {
  // onEndSession(true) clears logActive, so this flush is skipped when the logon ends.
  if (logActive) host_.flushLogRepeats();
  host_.endGameModeWatches();
  host_.destroyToast();
  host_.removeTrayIcon();
  shutdownTextTools();
  host_.unwatchTextPrediction();
  host_.stopHookThread();
  host_.postQuit(0);
}

IdleTrimStep AppController::onIdleTrimTimer(bool uiWindowOpen, bool textToolBusy, bool recentInput) {
  return idleTrimStep(uiWindowOpen, textToolBusy, recentInput, idleRetries);
}

bool AppController::saveAndApplySettings() {
  // A failed save does not stop the rest: the new settings still take effect in the running app,
  // and the caller learns of the failure from the result.
  bool saved = host_.saveSettings();
  AppSettings& s = host_.settings();
  host_.setDefaultAppLanguage(!s.startEnglish);
  host_.updateTrayIcon();
  host_.setUiEnglish(s.uiLanguage == "en");
  host_.publishSettingsToHook();
  applyAddTonesHotkey();
  host_.applyGameModeSettings();
  return saved;
}

void AppController::applyAddTonesHotkey() {
  host_.releaseLearnedModelIfOff();
  if (!host_.hasAppWindow()) return;
  // The old hotkey is released first, because every choice uses the same id and the new value may
  // be "off".
  if (addTonesRegistered) {
    host_.unregisterHotkey(kAddTonesHotkeyId);
    addTonesRegistered = false;
  }
  const std::string& value = host_.settings().addTonesHotkey;
  const AddTonesHotkeyRow& row = findAddTonesHotkey(value);
  if (row.key == 0) return;
  // MOD_NOREPEAT keeps a held key from firing again: Ctrl+Alt+T registers 3 | 0x4000 = 0x4003. On
  // failure the flag stays false, so no later call tries to unregister it.
  addTonesRegistered = host_.registerHotkey(kAddTonesHotkeyId, row.modifiers | kModNoRepeat, row.key);
  if (!addTonesRegistered && host_.logEnabled()) {
    host_.log("text", "add-tones hotkey " + value + ": taken by another app");
  }
}

void AppController::shutdownTextTools() {
  if (host_.hasAppWindow() && addTonesRegistered) host_.unregisterHotkey(kAddTonesHotkeyId);
  addTonesRegistered = false;
  host_.saveLearnedWords();
}

}  // namespace sln::app
