// Connects the settings window to the app window's controller and timers.
#include "settingsui/win/settings_app_parts.h"

#include <shellapi.h>

#include <string>

#include "app/ui_text.h"
#include "app/win/settings_store_win.h"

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
  context.windowsSuggestionsOn = app::isWindowsTextPredictionOn() ? 1 : 0;
}

void SettingsAppParts::settingsWindowClosed() {
  if (!runtime || !runtime->window) return;
  if (runtime->controller) runtime->controller->idleRetries = 0;
  SetTimer(runtime->window, app::kIdleTrimTimer, app::kIdleTrimDelayMs, nullptr);
}

void SettingsAppParts::settingsAction(uint32_t controlId) {
  if (controlId == 5000) {
    startManualUpdateCheck();
  } else if (controlId == 5005) {
    int answer = MessageBoxW(settingsFrameWindow(), reinterpret_cast<const wchar_t*>(app::uiText(188)),
                             reinterpret_cast<const wchar_t*>(app::uiText(0)), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDYES) learnedWords().clearLearnedWords();
  }
}

void SettingsAppParts::setProfileIcon(const char* value) {
  wchar_t exe[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return;
  std::wstring arguments = L"--set-profile-icon ";
  for (const char* c = value; *c; ++c) arguments += static_cast<wchar_t>(*c);  // the values are ASCII
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = settingsFrameWindow();
  info.lpVerb = L"runas";
  info.lpFile = exe;
  info.lpParameters = arguments.c_str();
  info.nShow = SW_HIDE;
  ShellExecuteExW(&info);  // a refused elevation leaves the stored choice and the Windows icon as they are
}

}  // namespace sln::settingsui
