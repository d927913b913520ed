// Game mode and the fullscreen suspension: the hotkey table, what counts as a fullscreen window,
// and the UI thread's suspend state over a port that does the window work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings_record.h"
#include "core/window_marks.h"

namespace sln::direct {

inline constexpr int kGameModeHotkeyId = 0x534D;
inline constexpr uintptr_t kFullscreenRecheckTimer = 0x5501;
using sln::kTipSuspendMessage;
// SHQueryUserNotificationState's answers that may suspend typing.
inline constexpr uint32_t kNotificationD3dFullScreen = 3;
inline constexpr uint32_t kNotificationPresentation = 4;
inline constexpr uint32_t kRecheckDelaysMs[3] = {300, 1200, 2500};
inline constexpr uint32_t kUiTextGameOn = 150;
inline constexpr uint32_t kUiTextGameOff = 151;

struct GameModeHotkeyRow {
  const char* value;
  uint32_t modifiers;  // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4; MOD_NOREPEAT is added on use
  uint32_t key;        // 0: not registered
  const char* label;
};

// Row 0 ("off") for every value not in the table.
size_t gameModeHotkeyIndex(std::string_view value);
const GameModeHotkeyRow& gameModeHotkeyRow(size_t index);

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The window reaches or passes a non-empty monitor rectangle on all four sides.
bool coversMonitor(const ScreenRect& window, const ScreenRect& monitor);
// The desktop and taskbar classes of the shell, which never suspend typing.
bool isShellWindowClass(std::u16string_view windowClass);

// What the UI thread learns of the foreground's top-level window.
struct FullscreenFacts {
  bool shell = false;        // the shell window, the desktop, or a shell class
  bool own = false;          // a window of the app itself
  bool covers = false;       // covers its monitor
  bool fullCaption = false;  // WS_CAPTION: both the border and the dialog frame
};

// Whether this root suspends typing for the notification state (a failed query counts as 0).
bool suspendsTyping(const FullscreenFacts& facts, uint32_t notificationState, bool autoOffFullscreen);
// A covering window that has not suspended yet may be on its way to exclusive mode: looked at again.
bool mayBecomeFullscreen(const FullscreenFacts& facts, bool autoOffFullscreen, bool isSuspendedWindow);

// Window handles as numbers; 0 is no window.
using GameWindow = uintptr_t;

// The window work of game mode, on the UI thread.
class GameModePort {
 public:
  virtual ~GameModePort() = default;
  virtual SettingsRecord& settings() = 0;
  virtual bool hasAppWindow() = 0;
  virtual bool registerHotkey(uint32_t modifiers, uint32_t key) = 0;
  virtual void unregisterHotkey() = 0;
  virtual bool foregroundWatched() = 0;
  virtual void watchForeground(bool on) = 0;
  virtual GameWindow foregroundWindow() = 0;
  virtual GameWindow rootOf(GameWindow window) = 0;
  virtual bool isWindow(GameWindow window) = 0;
  virtual FullscreenFacts factsOf(GameWindow root) = 0;
  virtual bool notificationState(uint32_t& state) = 0;
  virtual void setSuspendMark(GameWindow window, bool on) = 0;
  virtual void notifyTextServiceWindows(GameWindow window, uint32_t wParam) = 0;
  // Only when the hook thread runs.
  virtual void postHookSuspend(bool suspended) = 0;
  virtual void startRecheckTimer(uint32_t delayMs) = 0;
  virtual void killRecheckTimer() = 0;
  virtual void saveAndApplySettings() = 0;
  virtual void refreshSettingsWindow() = 0;
  virtual void showToast(uint32_t uiTextId) = 0;
  virtual bool logEnabled() = 0;
  virtual void log(std::string_view text) = 0;
};

// The UI thread's game-mode state: at most one suspended window, the hotkey, the re-checks.
class GameMode {
 public:
  explicit GameMode(GameModePort& port) : port_(port) {}

  // Game mode is on, or the suspended window is the foreground's top-level window.
  bool isTypingSuspended();
  void applyGameModeSettings();
  void toggleGameMode();
  // The foreground changed (newForeground) or a re-check runs.
  void checkFullscreenForeground(GameWindow window, bool newForeground);
  // True when the hotkey id is game mode's.
  bool onHotkey(int id);
  void onRecheckTimer();
  void shutdownGameMode();

  GameWindow suspendedWindow() const { return suspendedWindow_; }
  bool lastPostedSuspended() const { return lastPostedSuspended_; }
  bool hotkeyRegistered() const { return hotkeyRegistered_; }
  uint8_t recheckPosition() const { return recheckPosition_; }

 private:
  void setSuspendedWindow(GameWindow old, GameWindow now);
  void postSuspendState();
  uint32_t gameBit() const { return port_.settings().gameMode ? 2u : 0u; }

  GameModePort& port_;
  GameWindow suspendedWindow_ = 0;
  bool hotkeyRegistered_ = false;
  GameWindow recheckRoot_ = 0;
  uint8_t recheckPosition_ = 0;
  bool lastAppliedGameMode_ = false;
  bool lastPostedSuspended_ = false;
};

}  // namespace sln::direct
