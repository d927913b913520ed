// The Windows side of the abbreviation files: the open and save dialogs, the message box and
// whole-file reads and writes, with the saving done through the settings window's host.
#pragma once

#include <windows.h>

#include "settingsui/shortcut_files.h"
#include "settingsui/win/settings_window.h"

namespace sln::settingsui {

class WinShortcutFileHost : public ShortcutFileHost {
 public:
  explicit WinShortcutFileHost(SettingsWindowHost& host) : host_(host) {}

  std::optional<std::u16string> chooseImportFile() override;
  std::optional<std::u16string> chooseExportFile() override;
  std::string readFileBytes(const std::u16string& path, uint64_t maxSize) override;
  void writeFileBytes(const std::u16string& path, std::string_view bytes) override;
  void showMessage(const ShortcutMessage& message) override;
  void saveAndApplySettings() override { host_.saveAndApplySettings(); }
  void refreshSettingsControls() override { settingsui::refreshSettingsControls(); }
  void refreshProfileState() override { settingsui::refreshProfileState(); }

 private:
  SettingsWindowHost& host_;
};

}  // namespace sln::settingsui
