// The app's parts with the settings window plugged in: what Selvarine.exe runs.
#pragma once

#include "app/win/app_parts.h"
#include "settingsui/win/settings_window.h"

namespace sln::settingsui {

class SettingsAppParts : public app::DefaultAppParts, public SettingsWindowHost {
 public:
  SettingsRecord& settings() override { return settings_; }
  void openSettingsWindow(int page) override;
  void refreshSettingsWindow() override { refreshSettingsControls(); }
  bool settingsOrWelcomeOpen() override { return settingsFrameWindow() != nullptr; }
  bool preTranslateMessage(MSG& msg) override { return preTranslateSettingsMessage(msg); }

  void saveAndApplySettings() override;
  void fillPageContext(uint32_t page, SettingsPageContext& context) override;
  void settingsWindowClosed() override;
  void settingsAction(uint32_t controlId) override;
  void setProfileIcon(const char* value) override;
  app::SettingsBackend* settingsBackend() override { return runtime ? runtime->store.get() : nullptr; }
};

}  // namespace sln::settingsui
