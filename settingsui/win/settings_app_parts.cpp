// Connects the settings window to the app window's controller and timers.
#include "settingsui/win/settings_app_parts.h"

namespace sln::settingsui {

void SettingsAppParts::openSettingsWindow(int page) {
  HINSTANCE instance = runtime && runtime->instance ? runtime->instance : GetModuleHandleW(nullptr);
  settingsui::openSettingsWindow(*this, instance, page < 0 ? 0u : static_cast<uint32_t>(page));
}

void SettingsAppParts::saveAndApplySettings() {
  if (runtime && runtime->controller) {
    runtime->controller->saveAndApplySettings();
  } else {
    saveSettings();
  }
}

void SettingsAppParts::fillPageContext(uint32_t, SettingsPageContext& context) {
  context.portable = runtime && runtime->portable ? 1 : 0;
  context.windowsSuggestionsOn = settings_.systemTextPrediction;
}

void SettingsAppParts::settingsWindowClosed() {
  if (!runtime || !runtime->window) return;
  if (runtime->controller) runtime->controller->idleRetries = 0;
  SetTimer(runtime->window, app::kIdleTrimTimer, app::kIdleTrimDelayMs, nullptr);
}

}  // namespace sln::settingsui
