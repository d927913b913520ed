// Game mode and the fullscreen suspension: the decisions and the UI thread's suspend state.
#include "direct/game_mode.h"

#include <iterator>
#include <string>

namespace sln::direct {
namespace {

constexpr uint32_t kModAlt = 1;
constexpr uint32_t kModControl = 2;
constexpr uint32_t kModShift = 4;
// With this flag Windows sends one hotkey message per press; without it, holding the keys would
// flip game mode again and again.
constexpr uint32_t kModNoRepeat = 0x4000;

// "off" has to stay in row 0, because both lookup functions below fall back to index 0 for an
// unknown value or an index past the end.
const GameModeHotkeyRow kGameModeHotkeys[] = {
    {"off", 0, 0, nullptr},
    {"ctrl-alt-g", kModControl | kModAlt, 'G', "Ctrl+Alt+G"},
    {"ctrl-shift-alt-g", kModControl | kModShift | kModAlt, 'G', "Ctrl+Shift+Alt+G"},
};

}  // namespace

size_t gameModeHotkeyIndex(std::string_view value) {
  for (size_t i = 0; i < std::size(kGameModeHotkeys); ++i) {
    if (value == kGameModeHotkeys[i].value) return i;
  }
  return 0;
}

const GameModeHotkeyRow& gameModeHotkeyRow(size_t index) {
  return kGameModeHotkeys[index < std::size(kGameModeHotkeys) ? index : 0];
}

bool coversMonitor(const ScreenRect& window, const ScreenRect& monitor) {
  // Without this test an all-zero monitor rectangle would count as covered by a window at
  // 0,0,800,600.
  if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) return false;
  // Reaching past the edges counts as well: a window from -8 to 1928 covers a monitor from 0 to
  // 1920. A maximised window can therefore cover, which is why the caption is a separate fact.
  return window.left <= monitor.left && window.top <= monitor.top && window.right >= monitor.right &&
         window.bottom >= monitor.bottom;
}

bool isShellWindowClass(std::u16string_view windowClass) {
  return windowClass == u"Progman" || windowClass == u"WorkerW" || windowClass == u"Shell_TrayWnd" ||
         windowClass == u"Shell_SecondaryTrayWnd";
}

bool suspendsTyping(const FullscreenFacts& facts, uint32_t notificationState, bool autoOffFullscreen) {
  if (!autoOffFullscreen || facts.shell || facts.own) return false;
  if (notificationState == kNotificationD3dFullScreen) return true;
  // A slideshow fills its screen without a caption; an ordinary window in presentation mode keeps one.
  return notificationState == kNotificationPresentation && facts.covers && !facts.fullCaption;
}

bool mayBecomeFullscreen(const FullscreenFacts& facts, bool autoOffFullscreen, bool isSuspendedWindow) {
  // A window that is already suspended needs no further look, so this turns false as soon as the
  // suspension has taken hold.
  return autoOffFullscreen && !isSuspendedWindow && !facts.shell && !facts.own && facts.covers;
}

bool GameMode::isTypingSuspended() {
  if (port_.settings().gameMode) return true;
  // The test for 0 comes first: with no suspended window and no foreground root, comparing 0 with
  // 0 would otherwise report a suspension.
  return suspendedWindow_ != 0 && suspendedWindow_ == port_.rootOf(port_.foregroundWindow());
}

void GameMode::applyGameModeSettings() {
  SettingsRecord& s = port_.settings();
  if (port_.hasAppWindow()) {
    // The old registration is released before the setting is read, so a changed choice replaces it
    // and "off", whose key is 0, leaves none behind.
    if (hotkeyRegistered_) port_.unregisterHotkey();
    hotkeyRegistered_ = false;
    const GameModeHotkeyRow& row = gameModeHotkeyRow(gameModeHotkeyIndex(s.gameModeHotkey));
    if (row.key != 0) {
      hotkeyRegistered_ = port_.registerHotkey(row.modifiers | kModNoRepeat, row.key);
      if (!hotkeyRegistered_ && port_.logEnabled()) {
        port_.log("game-mode hotkey " + s.gameModeHotkey + ": taken by another app");
      }
    }
  }
  if (!s.autoOffFullscreen) {
    port_.watchForeground(false);
    port_.killRecheckTimer();
    GameWindow old = suspendedWindow_;
    // The member is cleared before the call because setSuspendedWindow ends in postSuspendState,
    // which reads the member and not the arguments.
    suspendedWindow_ = 0;
    setSuspendedWindow(old, 0);
  } else if (!port_.foregroundWatched()) {
    port_.watchForeground(true);
    // Turning the watch on is not itself a change of foreground, so the window already in front is
    // checked here. Later calls skip this while the watch stays on.
    checkFullscreenForeground(port_.foregroundWindow(), true);
  }
  bool gameMode = s.gameMode != 0;
  if (gameMode != lastAppliedGameMode_) {
    lastAppliedGameMode_ = gameMode;
    GameWindow root = port_.rootOf(port_.foregroundWindow());
    // The value is a sum: 2 for game mode and 1 for a suspended root. Switching game mode on over
    // a suspended window sends 3, and switching it off again sends 1.
    port_.notifyTextServiceWindows(root, gameBit() + (root != 0 && root == suspendedWindow_ ? 1 : 0));
    postSuspendState();
    if (port_.logEnabled()) port_.log(gameMode ? "game mode on" : "game mode off");
  }
}

void GameMode::toggleGameMode() {
  SettingsRecord& s = port_.settings();
  s.gameMode = s.gameMode ? 0 : 1;
  port_.saveAndApplySettings();
  port_.refreshSettingsWindow();
  uint32_t state = 0;
  // A failed query may have touched the variable, so it is set back to 0, and the toast is then
  // shown.
  if (!port_.notificationState(state)) state = 0;
  // A Direct3D game in exclusive mode would lose its screen to the toast.
  if (state != kNotificationD3dFullScreen) port_.showToast(s.gameMode ? kUiTextGameOn : kUiTextGameOff);
}

void GameMode::checkFullscreenForeground(GameWindow window, bool newForeground) {
  GameWindow root = window ? port_.rootOf(window) : 0;
  uint32_t state = 0;
  if (!port_.notificationState(state)) state = 0;
  const bool autoOff = port_.settings().autoOffFullscreen != 0;
  FullscreenFacts facts;
  // With no root the facts keep their defaults and wanted becomes 0, which ends an earlier
  // suspension.
  if (root) facts = port_.factsOf(root);
  GameWindow wanted = root && suspendsTyping(facts, state, autoOff) ? root : 0;
  if (wanted != suspendedWindow_) {
    GameWindow old = suspendedWindow_;
    suspendedWindow_ = wanted;
    setSuspendedWindow(old, wanted);
  } else {
    // Two zeros skip both halves of setSuspendedWindow and reach just postSuspendState, which
    // still posts if game mode changed the combined state.
    setSuspendedWindow(0, 0);
  }
  // A real change of foreground restarts the series of delays. A re-check passes false, so the
  // position moves on and the series comes to an end.
  if (newForeground) {
    port_.killRecheckTimer();
    recheckRoot_ = root;
    recheckPosition_ = 0;
  }
  // Each delay runs from the check before it, so a covering window is looked at again roughly 300,
  // 1500 and 4000 ms after it came to the front, then left alone.
  if (root && root == recheckRoot_ && recheckPosition_ < std::size(kRecheckDelaysMs) &&
      mayBecomeFullscreen(facts, autoOff, root == suspendedWindow_)) {
    port_.startRecheckTimer(kRecheckDelaysMs[recheckPosition_]);
    ++recheckPosition_;
  }
}

bool GameMode::onHotkey(int id) {
  if (id != kGameModeHotkeyId) return false;
  toggleGameMode();
  return true;
}

void GameMode::onRecheckTimer() {
  // The timer is stopped before the check, which may start it with the next delay; the opposite
  // order would kill the new one.
  port_.killRecheckTimer();
  GameWindow foreground = port_.foregroundWindow();
  if (foreground && port_.rootOf(foreground) == recheckRoot_) checkFullscreenForeground(foreground, false);
}

void GameMode::setSuspendedWindow(GameWindow old, GameWindow now) {
  if (old) {
    // The old window may have been closed by now, and then it has no mark to take off and nobody
    // to notify. The log line and the post to the hook still follow.
    if (port_.isWindow(old)) {
      port_.setSuspendMark(old, false);
      port_.notifyTextServiceWindows(old, gameBit());
    }
    if (port_.logEnabled()) port_.log("fullscreen app left the foreground / exclusive mode: typing back on");
  }
  if (now) {
    port_.setSuspendMark(now, true);
    port_.notifyTextServiceWindows(now, gameBit() + 1);
    if (port_.logEnabled()) port_.log("exclusive fullscreen / slideshow in front: keys pass through");
  }
  postSuspendState();
}

void GameMode::postSuspendState() {
  // The hook gets one combined state: switching game mode off while a window is still suspended
  // leaves it true, so nothing is posted.
  bool suspended = suspendedWindow_ != 0 || port_.settings().gameMode != 0;
  if (suspended == lastPostedSuspended_) return;
  lastPostedSuspended_ = suspended;
  port_.postHookSuspend(suspended);
}

void GameMode::shutdownGameMode() {
  port_.watchForeground(false);
  port_.killRecheckTimer();
  if (hotkeyRegistered_) port_.unregisterHotkey();
  hotkeyRegistered_ = false;
  GameWindow window = suspendedWindow_;
  suspendedWindow_ = 0;
  if (window && port_.isWindow(window)) {
    port_.setSuspendMark(window, false);
    // The message carries 0 and not gameBit(), so the window is told that both reasons are gone
    // even when the settings still have game mode on.
    port_.notifyTextServiceWindows(window, 0);
  }
}

}  // namespace sln::direct
