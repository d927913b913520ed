// The one-shot modes' Windows side: the Run value, per-user setup and clean-up, the keyboard
// entry's icon and the update watcher.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_store.h"

namespace sln::app {

// The Run value "Selvarine" for the executable, or its removal; errors are silent.
void setAutostart(bool on, const std::u16string& exePath);
// The Run value; empty when absent or longer than 2048 bytes.
std::u16string readAutostartCommand();

// What setup and clean-up reach outside this file; the keyboard-list calls come from the
// keyboard control.
struct UserSetupHooks {
  SettingsBackend* store = nullptr;
  std::u16string exePath;
  std::function<bool()> localSystem;
  std::function<bool()> addKeyboard;
  std::function<bool()> removeKeyboard;
  std::function<bool()> logEnabled;
  std::function<void(std::string_view text)> log;
};

void runPerUserSetup(const UserSetupHooks& hooks, uint32_t source);

// "--cleanup-user": closes the running app, removes the keyboard, the Run value, the settings
// and the Active Setup state. Exit code 0.
int cleanupUser(const UserSetupHooks& hooks);

// "SOFTWARE\Microsoft\CTF\TIP\<clsid>\LanguageProfile\0x0000042a\<profile>".
std::u16string tipLanguageProfileIconKey();

// "--set-profile-icon": 1 when neither registry view could be written, else 0.
int setProfileIcon(const std::string& style);

// The products the Windows Installer knows under an upgrade code (for installedProductCode).
std::vector<std::u16string> windowsInstallerRelatedProducts(std::u16string_view upgradeCode);

struct WatcherOptions {
  uint32_t pid = 0;
  uint32_t settleMs = 3000;             // after the installer ended
  uint32_t waitMs = 7200000;            // for the installer
  std::u16string localAppData;          // empty: the environment's
};

// "--wait-install": waits for msiexec, logs the outcome and brings the app back when the
// install failed and none runs. Exit code 0.
int runUpdateWatcher(const WatcherOptions& options);

}  // namespace sln::app
