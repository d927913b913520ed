// Opens the welcome window from the app's start-up.
#include "settingsui/win/settings_app_parts.h"

namespace sln::settingsui {

void SettingsAppParts::showWelcome() {
  showWelcomeWindow(*this, runtime && runtime->instance ? runtime->instance : GetModuleHandleW(nullptr));
}

}  // namespace sln::settingsui
