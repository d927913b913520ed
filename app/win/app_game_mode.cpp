// Game mode wired into the app: its watch on the app window, the settings, the toast and the hook.
#include "app/win/app_parts.h"

#include "app/ui_text.h"
#include "app/win/switch_toast.h"

namespace sln::app {

// Creates the game mode watch on first use and passes the app's calls on to it. Until the window
// and the controller exist the result is null, the callers do nothing, and a later call tries
// again.
direct::GameModeWatch* DefaultAppParts::gameMode() {
  if (!gameMode_ && runtime && runtime->window && runtime->controller) {
    direct::GameModeEnv env;
    env.appWindow = runtime->window;
    env.settings = [this]() -> SettingsRecord& { return settings(); };
    env.saveAndApplySettings = [this] { runtime->controller->saveAndApplySettings(); };
    env.refreshSettingsWindow = [this] { refreshSettingsWindow(); };
    env.showToast = [](uint32_t id) { showSwitchToast(reinterpret_cast<const wchar_t*>(uiText(id))); };
    // Looked up at each call, since the hook control may come later than the watch; 0 means none.
    env.hookThreadId = [this] { return hookControl_ ? hookControl_->hookThreadId() : 0; };
    gameMode_ = std::make_unique<direct::GameModeWatch>(std::move(env));
  }
  return gameMode_.get();
}

void DefaultAppParts::applyGameModeSettings() {
  if (direct::GameModeWatch* game = gameMode()) game->applyGameModeSettings();
}

void DefaultAppParts::toggleGameMode() {
  if (direct::GameModeWatch* game = gameMode()) game->toggleGameMode();
}

bool DefaultAppParts::typingSuspended() {
  // Asks without creating the watch; until there is one, the stored setting answers.
  return gameMode_ ? gameMode_->isTypingSuspended() : settings().gameMode != 0;
}

void DefaultAppParts::endGameModeWatches() {
  if (gameMode_) gameMode_->shutdownGameMode();
}

}  // namespace sln::app
