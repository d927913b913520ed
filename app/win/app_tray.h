// The tray wired into the app: the Windows tray host over the app's parts, and the tray
// controller on the app window's shared tray state.
#pragma once

#include "app/tray_controller.h"
#include "app/win/app_parts.h"
#include "app/win/tray_host_win.h"

namespace sln::app {

// Keyboard-list moves, text tools, game mode and autostart are reached through here (the
// parts do nothing for those not built yet).
class AppTrayHost : public WinTrayHostBase {
 public:
  explicit AppTrayHost(AppParts& parts);

  SettingsRecord& settings() override { return parts_.settings(); }
  bool rememberedLanguage(const std::string& appKey) override;
  void storeAppLanguage(const std::string& appKey, bool vietnamese) override { parts_.storeAppLanguage(appKey, vietnamese); }
  void exportAppLanguageFile() override { parts_.exportAppLanguageFile(); }
  void trackTextToolTarget(TrayWindow window) override;
  void startTextTool(uint32_t tool) override;
  uint64_t pickFallbackLayout(bool preferPrevious) override { return parts_.pickFallbackLayout(preferPrevious); }
  uint64_t firstVietnameseLayout() override { return parts_.firstVietnameseLayout(); }
  bool requestInputLanguage(TrayWindow window, uint64_t layout) override {
    return parts_.requestInputLanguage(reinterpret_cast<HWND>(window), layout);
  }
  bool activateKeyboardLayout(uint64_t layout) override { return parts_.activateKeyboardLayout(layout); }
  void addProfileWhenMissing() override;
  void rememberPreviousKeyboard() override;
  ProfileSelect selectAppProfile() override;
  void setReselectOnStart() override;
  bool toastAllowed() override;
  void openSettingsWindow(int page) override { parts_.openSettingsWindow(page); }
  void refreshSettingsWindow() override { parts_.refreshSettingsWindow(); }
  void startManualUpdateCheck() override { parts_.startManualUpdateCheck(); }
  void toggleGameMode() override { parts_.toggleGameMode(); }
  void saveAndApplySettings() override;
  bool autostartOn() override { return false; }
  void setAutostart(bool) override {}
  void closeAppWindow() override;
  std::u16string addTonesLabel() override;
  bool logEnabled() override { return parts_.logEnabled(); }
  void log(std::string_view text) override { parts_.log("app", text); }

  TrayController* controller = nullptr;

 private:
  AppParts& parts_;
};

struct AppTray {
  explicit AppTray(AppParts& parts);
  ~AppTray();
  // The start-up's foreground window (not one of the shell's) and its state.
  void rememberAtStart(HWND window);
  AppTrayHost host;
  TrayController controller;
};

}  // namespace sln::app
