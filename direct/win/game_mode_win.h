// Game mode on the app's UI thread: the hotkey, the fullscreen watch, the "Selvarine.Suspend"
// mark, and the suspend messages to the text service's windows and the hook thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/settings_record.h"
#include "direct/game_mode.h"

namespace sln::direct {

// What game mode reaches outside itself; empty ones do nothing.
struct GameModeEnv {
  HWND appWindow = nullptr;  // owns the hotkey and the re-check timer
  std::function<SettingsRecord&()> settings;
  std::function<void()> saveAndApplySettings;
  std::function<void()> refreshSettingsWindow;
  std::function<void(uint32_t uiTextId)> showToast;
  std::function<DWORD()> hookThreadId;  // 0 while the hook thread does not run
  // Empty: SHQueryUserNotificationState (Wine never reports a fullscreen state).
  std::function<bool(uint32_t& state)> notificationState;
  // Tests: windows of this process stand in for another application's.
  bool ownWindowsCount = false;
};

class GameModeWatch final : public GameModePort {
 public:
  explicit GameModeWatch(GameModeEnv env);
  ~GameModeWatch() override;
  GameModeWatch(const GameModeWatch&) = delete;
  GameModeWatch& operator=(const GameModeWatch&) = delete;

  bool isTypingSuspended() { return game_.isTypingSuspended(); }
  void applyGameModeSettings() { game_.applyGameModeSettings(); }
  void toggleGameMode() { game_.toggleGameMode(); }
  void shutdownGameMode() { game_.shutdownGameMode(); }
  // The hotkey and the re-check timer of the app window; true when the message was taken.
  bool handleGameModeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // What the foreground event does; Wine never sends that event, so tests call this.
  void onForegroundEvent(HWND window);
  const GameMode& state() const { return game_; }

  // The port.
  SettingsRecord& settings() override;
  bool hasAppWindow() override { return env_.appWindow != nullptr; }
  bool registerHotkey(uint32_t modifiers, uint32_t key) override;
  void unregisterHotkey() override;
  bool foregroundWatched() override { return eventHook_ != nullptr; }
  void watchForeground(bool on) override;
  GameWindow foregroundWindow() override;
  GameWindow rootOf(GameWindow window) override;
  bool isWindow(GameWindow window) override;
  FullscreenFacts factsOf(GameWindow root) override;
  bool notificationState(uint32_t& state) override;
  void setSuspendMark(GameWindow window, bool on) override;
  void notifyTextServiceWindows(GameWindow window, uint32_t wParam) override;
  void postHookSuspend(bool suspended) override;
  void startRecheckTimer(uint32_t delayMs) override;
  void killRecheckTimer() override;
  void saveAndApplySettings() override;
  void refreshSettingsWindow() override;
  void showToast(uint32_t uiTextId) override;
  bool logEnabled() override;
  void log(std::string_view text) override;

 private:
  GameModeEnv env_;
  SettingsRecord ownSettings_;  // when no settings are given
  HWINEVENTHOOK eventHook_ = nullptr;
  GameMode game_{*this};
};

void CALLBACK fullscreenEventProc(HWINEVENTHOOK hook, DWORD event, HWND window, LONG idObject, LONG idChild,
                                  DWORD eventThread, DWORD eventTime);

}  // namespace sln::direct
