// The app's parts with the settings window plugged in: what Selvarine.exe runs.
#pragma once

#include <string>
#include <vector>

#include "app/win/app_parts.h"
#include "direct/win/other_input_methods_win.h"
#include "settingsui/win/settings_window.h"
#include "settingsui/win/shortcut_files_win.h"
#include "settingsui/win/welcome_window.h"

namespace sln::settingsui {

// Windows' default input method as the settings page counts it.
DefaultInputMethodState pageInputMethodState(direct::DefaultInputMethodState state);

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
  void openSettingsLink(const std::u16string& address) override { openWindowsPage(address); }

  // The welcome window (welcome_app_parts.cpp); the keyboard steps are the exe's.
  void showWelcome() override;
  app::SettingsBackend* welcomeStore() override { return settingsBackend(); }
  bool welcomePortable() override { return runtime && runtime->portable; }
  std::vector<direct::OtherInputMethodEntry> findOtherInputMethods() override { return {}; }
  void resolveOtherInputMethods(HWND, const std::vector<direct::OtherInputMethodEntry>&) override {}
  bool removeWindowsKeyboards(const std::vector<direct::OtherInputMethodEntry>&) override { return false; }
  void openSettingsFromWelcome() override { openSettingsWindow(0); }
  void welcomeClosed() override { settingsWindowClosed(); }

  void uninstallFromSettings();
  void enablePerWindowInputMethod();
  void makeDefaultKeyboardFromSettings();

  // The app's keyboard control; none leaves the keyboard actions and their page facts out.
  virtual direct::KeyboardControl* keyboardControl() { return nullptr; }

  // What these actions show, start or read in Windows; tests replace them so nothing blocks.
  virtual ShortcutFileHost& shortcutFiles() { return shortcutFiles_; }
  virtual direct::DialogShell& dialogShell() { return dialogShell_; }
  // Yes / No owned by the frame, warning icon, No the default.
  virtual bool confirmWarning(uint32_t textId);
  // ShellExecuteExW "open" owned by the frame, waiting until it has started; false when it did not.
  virtual bool startProgram(const std::u16string& file, const std::u16string& arguments);
  virtual void openWindowsPage(const std::u16string& uri);
  // The installed product code, empty when Windows Installer knows none.
  virtual std::u16string installedProduct();
  virtual PerWindowInputMethod readPerWindowInputMethod();
  virtual void turnOnPerWindowInputMethod();
  virtual DefaultInputMethodState readDefaultInputMethod();
  // SPI_GETDEFAULTINPUTLANG's language, 0 when unreadable.
  virtual uint16_t defaultInputLanguageId();

  // The other input methods found when page 0 was last built.
  const std::vector<direct::OtherInputMethodEntry>& otherInputMethods() const { return otherInputMethods_; }

 private:
  void postRetheme();

  WinShortcutFileHost shortcutFiles_{*this};
  direct::WinDialogShell dialogShell_;
  std::vector<direct::OtherInputMethodEntry> otherInputMethods_;
};

}  // namespace sln::settingsui
