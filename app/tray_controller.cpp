// The notification-area icon's behaviour over the tray host.
#include "app/tray_controller.h"

#include "app/shell_windows.h"
#include "app/ui_text.h"
#include "core/app_mode.h"

namespace sln::app {

namespace {

// Keeps the notification-area icon in step with the foreground window and carries out its clicks
// and menu commands. Events work out a tray state, store it through the references in TrayStatus,
// and updateTrayIcon then pushes icon and tooltip to the shell. The remembered foreground window
// links the events: clicks and the quit command act on it, and shell windows never replace it. A
// refused add goes to the retry timer, which calls updateTrayIcon again until it succeeds or the
// attempts run out.
std::u16string cutTo(std::u16string text, size_t max) {
  if (text.size() > max) {
    size_t cut = max;
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.resize(cut);
  }
  return text;
}

}  // namespace

TrayIconChoice TrayController::currentTrayIcon() {
  const SettingsRecord& st = host_.settings();
  return trayIconChoice(st.trayIconStyle, st.menuIcon, static_cast<TrayState>(s_.trayState),
                        s_.vietnameseShown, host_.lightTheme());
}

std::u16string TrayController::currentTooltip() {
  return trayTooltip(portable_, static_cast<TrayState>(s_.trayState), s_.vietnameseShown);
}

void TrayController::updateTrayIcon() {
  if (!host_.hasAppWindow()) return;
  if (host_.settings().showTrayIcon == 0) {
    if (s_.iconAdded) {
      host_.shellDelete(kTrayIconId);
      s_.iconAdded = false;
    }
    // A hidden icon needs neither foreground tracking nor retries, so both end even when no icon
    // had been added.
    host_.removeForegroundHook();
    stopRetry();
    return;
  }
  if (!host_.foregroundHookInstalled()) host_.installForegroundHook();
  TrayNotifyData data;
  data.uid = kTrayIconId;
  data.icon = currentTrayIcon();
  data.tip = currentTooltip();
  // The callback message and the version go only with an add; an icon already in place just gets
  // the new picture and tip.
  if (s_.iconAdded) {
    host_.shellModify(data);
    return;
  }
  data.withCallback = true;
  // A busy shell at logon refuses the add; an icon left from before refuses it too, and then
  // a modify takes it over.
  bool added = host_.shellAdd(data) || host_.shellModify(data);
  s_.iconAdded = added;
  if (!added) {
    armRetry();
    return;
  }
  // The shell keeps the version per icon, so it is set again after each successful add.
  s_.iconVersion4 = host_.shellSetVersion4();
  stopRetry();
}

void TrayController::removeTrayIcon() {
  if (s_.iconAdded) {
    host_.shellDelete(kTrayIconId);
    s_.iconAdded = false;
  }
  // Calling the timer handler early removes the temporary balloon icon and its timer at once.
  if (balloonIconShown) onBalloonTimer();
  stopRetry();
}

void TrayController::onTaskbarCreated() {
  // A restarted taskbar has lost its icons. Without clearing the flag, updateTrayIcon would modify
  // an icon that no longer exists instead of adding it.
  s_.iconAdded = false;
  updateTrayIcon();
}

void TrayController::armRetry() {
  // updateTrayIcon comes back here after each refused retry; returning early keeps the attempt
  // count, which would otherwise restart at 0 and never reach its limit.
  if (retryArmed) return;
  retryArmed = true;
  retryAttempts = 0;
  host_.setTimer(kTrayRetryTimerId, kTrayRetryDelayMs);
}

void TrayController::stopRetry() {
  if (!retryArmed) return;
  retryArmed = false;
  host_.killTimer(kTrayRetryTimerId);
}

void TrayController::onRetryTimer() {
  // A tick already queued when the timer was killed can still arrive, so it is dropped here.
  if (!retryArmed) {
    host_.killTimer(kTrayRetryTimerId);
    return;
  }
  ++retryAttempts;
  updateTrayIcon();
  // Tested after the attempt, because a successful add has already disarmed the retry. 60 attempts
  // at 2000 ms make two minutes.
  if (retryArmed && retryAttempts >= kTrayRetryMaxAttempts) stopRetry();
}

bool TrayController::isShellWindow(TrayWindow window) {
  return isShellWindowClass(host_.windowInfo(window).className);
}

TrayState TrayController::windowLanguageState(TrayWindow window) {
  TrayWindowInfo info = host_.windowInfo(window);
  bool modeOff = appModeFor(info.appKey, host_.settings()) == AppMode::Off;
  // Without a thread the layout language counts as unknown (0), which trayStateFor does not take
  // as a foreign keyboard.
  uint16_t langId = info.threadId == 0 ? 0 : info.langId;
  bool remembered = host_.rememberedLanguage(info.appKey);
  return trayStateFor(portable_, info.mark, info.console, langId, remembered, modeOff);
}

void TrayController::setState(uint32_t state, bool vietnamese) {
  if (s_.trayState == state && s_.vietnameseShown == vietnamese) return;
  s_.trayState = state;
  s_.vietnameseShown = vietnamese;
  updateTrayIcon();
}

void TrayController::onForegroundChanged(TrayWindow window) {
  if (window == 0) return;
  // Runs before the shell test, so this call sees shell windows too.
  host_.trackTextToolTarget(window);
  // Focus moving to the shell changes neither the state nor the remembered window, so a click on
  // the icon still acts on the application used before it.
  if (isShellWindow(window)) return;
  rememberedForeground = window;
  TrayState state = windowLanguageState(window);
  if (host_.logEnabled() && static_cast<int>(state) != lastLoggedState) {
    host_.log(std::string("tray state: ") + trayStateWord(state));
    lastLoggedState = static_cast<int>(state);
  }
  if (state != s_.trayState) {
    s_.trayState = state;
    s_.vietnameseShown = state == kTrayVietnamese;
    updateTrayIcon();
  }
}

void TrayController::rememberForeground(TrayWindow window) {
  if (window == 0 || isShellWindow(window)) return;
  rememberedForeground = window;
  // Sets the state without a shell call; the next updateTrayIcon draws it.
  s_.trayState = windowLanguageState(window);
  s_.vietnameseShown = s_.trayState == kTrayVietnamese;
}

void TrayController::onTrayClick() {
  TrayWindow target = 0;
  uint32_t state = s_.trayState;
  std::string appKey;
  // The window may have closed since it was remembered. If it lives, its state is worked out
  // afresh, as its keyboard may have changed without a foreground change; if not, the last shown
  // state decides and target stays 0.
  if (rememberedForeground != 0 && host_.isWindow(rememberedForeground)) {
    target = rememberedForeground;
    appKey = host_.windowInfo(target).appKey;
    state = windowLanguageState(target);
  }
  bool log = host_.logEnabled();
  if (state == kTrayInactive && portable_) {
    // In portable mode inactive means a marked window or a Vietnamese layout, so the way back is
    // to move the window to another layout.
    uint64_t layout = host_.pickFallbackLayout(false);
    if (layout != 0) {
      bool requested = target != 0 && host_.requestInputLanguage(target, layout);
      if (log) host_.log(std::string("portable tray click: English layout ") + (requested ? "requested" : "unavailable"));
      // The icon changes only when the request went through; it then shows the language remembered
      // for that application.
      if (requested) {
        bool vi = host_.rememberedLanguage(appKey);
        setState(vi ? kTrayVietnamese : kTrayEnglish, vi);
      }
    } else {
      if (log) host_.log("portable tray click: only Vietnamese keyboards in the list");
      host_.messageBox(uiText(269), uiText(0));
    }
  } else if (state == kTrayInactive) {
    // The order matters: the profile must be in the list before it is selected, and the previous
    // keyboard is noted before the selection replaces it.
    host_.addProfileWhenMissing();
    host_.rememberPreviousKeyboard();
    ProfileSelect session = host_.selectAppProfile();
    bool asked = false;
    if (target != 0) {
      host_.storeAppLanguage(appKey, true);
      host_.exportAppLanguageFile();
      uint64_t layout = host_.firstVietnameseLayout();
      asked = layout != 0 && host_.requestInputLanguage(target, layout);
    }
    if (log) {
      host_.log(std::string("select Selvarine: session ") + (session == ProfileSelect::Ok ? "ok" : "failed") +
                ", window " + (asked ? "asked" : "not asked"));
    }
    setState(kTrayVietnamese, true);
  } else if (target == 0) {
    host_.openSettingsWindow(0);
    return;
  } else {
    // Only Vietnamese and English are left here, so this flips the language: English gives true,
    // Vietnamese gives false.
    bool vi = state == kTrayEnglish;
    host_.storeAppLanguage(appKey, vi);
    host_.exportAppLanguageFile();
    setState(vi ? kTrayVietnamese : kTrayEnglish, vi);
    if (log) host_.log(std::string("tray click: ") + (vi ? "vi" : "en"));
  }
  if (target != 0) host_.bringToForeground(target);
  // Reads the state after the click's changes, so a portable click that could not switch the
  // layout stays inactive and shows no toast.
  if (s_.trayState != kTrayInactive && host_.toastAllowed()) {
    host_.showToast(s_.vietnameseShown ? u"V" : u"E");
  }
}

std::vector<TrayMenuItem> TrayController::trayMenu() {
  const SettingsRecord& st = host_.settings();
  TrayMenuInputs in;
  in.portable = portable_;
  in.textToolsInMenu = st.textToolsInMenu != 0;
  in.gameMode = st.gameMode != 0;
  in.autostartOn = portable_ && host_.autostartOn();
  if (in.textToolsInMenu) in.addTonesLabel = host_.addTonesLabel();
  return buildTrayMenu(in);
}

void TrayController::showTrayMenu() {
  runMenuCommand(host_.trackMenu(trayMenu()));
}

void TrayController::runMenuCommand(uint32_t id) {
  switch (id) {
    case kMenuSettings: host_.openSettingsWindow(0); return;
    case kMenuAbout: host_.openSettingsWindow(4); return;
    case kMenuCheckUpdates: host_.startManualUpdateCheck(); return;
    case kMenuHideIcon:
      // Writes straight into the host's record, so it must be saved and applied before the
      // settings window refreshes. updateTrayIcon removes the icon when it next reads this 0.
      host_.settings().showTrayIcon = 0;
      host_.saveAndApplySettings();
      host_.refreshSettingsWindow();
      return;
    case kMenuGameMode: host_.toggleGameMode(); return;
    case kMenuQuit: {
      if (!portable_) {
        const char* outcome = "none";
        uint64_t layout = host_.pickFallbackLayout(true);
        if (layout != 0) {
          // The window is asked to change only after the app's own switch to that layout worked.
          if (host_.activateKeyboardLayout(layout)) {
            outcome = "selected";
            if (rememberedForeground != 0 && host_.isWindow(rememberedForeground)) {
              host_.requestInputLanguage(rememberedForeground, layout);
            }
          } else {
            outcome = "failed";
          }
        }
        // The next start selects the app's keyboard again, whatever happened here.
        host_.setReselectOnStart();
        if (host_.logEnabled()) host_.log(std::string("quit from tray: previous keyboard ") + outcome);
      }
      host_.closeAppWindow();
      return;
    }
    case kMenuAutostart: {
      if (!portable_) return;
      bool on = host_.autostartOn();
      host_.setAutostart(!on);
      // `on` holds the value from before the switch, hence the reversed words.
      if (host_.logEnabled()) host_.log(std::string("portable autostart ") + (on ? "off" : "on"));
      return;
    }
    default:
      // A dismissed menu returns 0, which lands here and falls outside the range. Id 102 starts
      // tool 2.
      if (id >= kMenuTextToolFirst && id <= kMenuTextToolLast) host_.startTextTool(id - kMenuTextToolFirst);
      return;
  }
}

void TrayController::showAdminAppBalloon(std::u16string_view applicationName) {
  TrayNotifyData data;
  data.icon = currentTrayIcon();
  data.tip = uiText(1);
  data.balloon = true;
  data.balloonTitle = uiText(0);
  std::u16string text = uiText(103);
  text += u" (";
  text += applicationName;
  text += u")";
  // The shell's balloon text field holds 256 units including the terminator. cutTo gives up one
  // more unit rather than split a surrogate pair.
  data.balloonText = cutTo(std::move(text), 255);
  // The permanent icon can carry the balloon itself; only without it is a temporary icon added,
  // which the timer later removes.
  if (s_.iconAdded) {
    data.uid = kTrayIconId;
    host_.shellModify(data);
    return;
  }
  data.uid = kBalloonIconId;
  // A second warning while the temporary icon still stands modifies it and restarts its time.
  bool shown = balloonIconShown ? (host_.shellModify(data) || host_.shellAdd(data))
                                : (host_.shellAdd(data) || host_.shellModify(data));
  balloonIconShown = shown;
  host_.setTimer(kBalloonTimerId, kBalloonTimeoutMs);
}

void TrayController::onBalloonTimer() {
  // A window timer repeats until killed.
  host_.killTimer(kBalloonTimerId);
  host_.shellDelete(kBalloonIconId);
  balloonIconShown = false;
}

}  // namespace sln::app
