// The app's parts with the settings window plugged in: what Selvarine.exe runs.
#pragma once

#include "app/win/app_parts.h"
#include "settingsui/win/settings_window.h"
#include "settingsui/win/welcome_window.h"

namespace sln::settingsui {

class SettingsAppParts : public app::DefaultAppParts, public SettingsWindowHost, public WelcomeHost {
 public:
  SettingsRecord& settings() override { return settings_; }
  void openSettingsWindow(int page) override;
  void refreshSettingsWindow() override { refreshSettingsControls(); }
  bool settingsOrWelcomeOpen() override { return settingsFrameWindow() != nullptr || welcomeWindow() != nullptr; }
  bool preTranslateMessage(MSG& msg) override {
    return preTranslateWelcomeMessage(msg) || preTranslateSettingsMessage(msg);
  }

  void saveAndApplySettings() override;
  void fillPageContext(uint32_t page, SettingsPageContext& context) override;
  void settingsWindowClosed() override;
  void settingsAction(uint32_t controlId) override;
  void setProfileIcon(const char* value) override;
  app::SettingsBackend* settingsBackend() override { return runtime ? runtime->store.get() : nullptr; }

  // The welcome window (welcome_app_parts.cpp); the keyboard steps are the exe's.
  void showWelcome() override;
  app::SettingsBackend* welcomeStore() override { return settingsBackend(); }
  bool welcomePortable() override { return runtime && runtime->portable; }
  std::vector<direct::OtherInputMethodEntry> findOtherInputMethods() override { return {}; }
  void resolveOtherInputMethods(HWND, const std::vector<direct::OtherInputMethodEntry>&) override {}
  bool removeWindowsKeyboards(const std::vector<direct::OtherInputMethodEntry>&) override { return false; }
  void openSettingsFromWelcome() override { openSettingsWindow(0); }
  void welcomeClosed() override { settingsWindowClosed(); }
};

}  // namespace sln::settingsui
