// Connects the settings window to the app window's controller and timers, and carries out the
// page's actions that reach Windows.
#include "settingsui/win/settings_app_parts.h"

#include <shellapi.h>

#include <string>

#include "app/ui_text.h"
#include "app/user_setup.h"
#include "app/win/settings_store_win.h"
#include "app/win/user_setup_win.h"

namespace sln::settingsui {

// Links the settings window to the app and to Windows: it gathers the facts a page is built from,
// turns button ids into actions and lets the controller save when there is one. The keyboard
// actions end in postRetheme, which makes the frame rebuild its page and so ask fillPageContext
// again. The other input methods found while page 0 is filled are kept for the dialog opened from
// that page. The runtime, its controller and its window are tested before use, as the window can
// work without them.
DefaultInputMethodState pageInputMethodState(direct::DefaultInputMethodState state) {
  switch (state) {
    case direct::DefaultInputMethodState::NotSet: return DefaultInputMethodState::Unset;
    case direct::DefaultInputMethodState::Ours: return DefaultInputMethodState::Ours;
    case direct::DefaultInputMethodState::Another: return DefaultInputMethodState::Other;
  }
  return DefaultInputMethodState::Unset;
}

void SettingsAppParts::openSettingsWindow(int page) {
  HINSTANCE instance = runtime && runtime->instance ? runtime->instance : GetModuleHandleW(nullptr);
  // The namespace is spelled out because the plain name would find this member. A negative page
  // opens page 0.
  settingsui::openSettingsWindow(*this, instance, page < 0 ? 0u : static_cast<uint32_t>(page));
}

void SettingsAppParts::saveAndApplySettings() {
  if (runtime && runtime->controller) {
    runtime->controller->saveAndApplySettings();
  } else {
    saveSettings();
  }
}

void SettingsAppParts::fillPageContext(uint32_t page, SettingsPageContext& context) {
  context.portable = runtime && runtime->portable ? 1 : 0;
  context.windowsSuggestionsOn = app::isWindowsTextPredictionOn() ? 1 : 0;
  // Other pages leave the remaining fields as they came, and otherInputMethods_ keeps the result
  // of the last page 0.
  if (page != 0) return;
  context.perWindowInputMethod = readPerWindowInputMethod();
  context.defaultInputMethodCard =
      showDefaultInputMethodCard(settings().switchHotkey, readDefaultInputMethod(), defaultInputLanguageId()) ? 1 : 0;
  direct::KeyboardControl* control = keyboardControl();
  otherInputMethods_ =
      control ? direct::detectOtherInputMethods(*control, parseSwitchHotkey(settings().switchHotkey))
              : std::vector<direct::OtherInputMethodEntry>{};
  context.otherInputMethodFound = otherInputMethods_.empty() ? 0 : 1;
  if (context.otherInputMethodFound) {
    context.otherInputMethodText = direct::describeOtherInputMethods(otherInputMethods_);
    for (const direct::OtherInputMethodEntry& entry : otherInputMethods_) context.otherInputMethodNames.push_back(entry.name);
  }
}

void SettingsAppParts::settingsWindowClosed() {
  if (!runtime || !runtime->window) return;
  if (runtime->controller) runtime->controller->idleRetries = 0;
  // Setting a timer with the same window and id replaces a pending one, so the delay counts from
  // this close.
  SetTimer(runtime->window, app::kIdleTrimTimer, app::kIdleTrimDelayMs, nullptr);
}

void SettingsAppParts::settingsAction(uint32_t controlId) {
  switch (controlId) {
    case 3005: importShortcutsFromFile(shortcutFiles(), settings()); break;
    case 3006: exportShortcutsToFile(shortcutFiles(), settings()); break;
    case 5000: startManualUpdateCheck(); break;
    case 5001: uninstallFromSettings(); break;
    case 5002: enablePerWindowInputMethod(); break;
    case 5003:
      if (direct::KeyboardControl* control = keyboardControl())
        direct::showOtherInputMethodsDialog(settingsFrameWindow(), otherInputMethods_, *control, dialogShell());
      postRetheme();
      break;
    case 5004: makeDefaultKeyboardFromSettings(); break;
    case 5005:
      if (confirmWarning(188)) learnedWords().clearLearnedWords();
      break;
    default: break;
  }
}

void SettingsAppParts::uninstallFromSettings() {
  if (!confirmWarning(73)) return;
  std::u16string product = installedProduct();
  // Without a product code there is nothing to hand to msiexec, so Windows' own apps page opens
  // and the program keeps running.
  if (product.empty()) {
    openWindowsPage(u"ms-settings:appsfeatures");
    return;
  }
  // The system's own msiexec, never one found first on the search path.
  wchar_t system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so a value of MAX_PATH or
  // more means no path was written.
  if (n == 0 || n >= MAX_PATH) return;
  std::u16string msiexec = std::u16string(reinterpret_cast<const char16_t*>(system), n) + u"\\msiexec.exe";
  // The windows close only after the uninstaller has started; a failed start leaves the program as
  // it was.
  if (!startProgram(msiexec, app::uninstallArguments(product))) return;
  closeSettingsWindow();
  // Posted, not sent, so the app window closes after this call has returned.
  if (runtime && runtime->window) PostMessageW(runtime->window, WM_CLOSE, 0, 0);
}

void SettingsAppParts::enablePerWindowInputMethod() {
  // Only a setting that reads as Off is changed here. It is read again afterwards because
  // turnOnPerWindowInputMethod reports no result; unreadable, already on or still off all lead to
  // the Windows page.
  if (readPerWindowInputMethod() == PerWindowInputMethod::Off) {
    turnOnPerWindowInputMethod();
    if (readPerWindowInputMethod() == PerWindowInputMethod::On) {
      postRetheme();
      return;
    }
  }
  openWindowsPage(u"ms-settings:typing");
  postRetheme();
}

void SettingsAppParts::makeDefaultKeyboardFromSettings() {
  direct::KeyboardControl* control = keyboardControl();
  bool made = control && control->setDefaultInputMethod();
  // A successful call is not enough: if the card would still be shown, the default has not taken
  // hold and the user is sent to the Windows page.
  if (!made ||
      showDefaultInputMethodCard(settings().switchHotkey, readDefaultInputMethod(), defaultInputLanguageId())) {
    openWindowsPage(u"ms-settings:typing");
  }
  postRetheme();
}

void SettingsAppParts::postRetheme() {
  if (HWND frame = settingsFrameWindow()) PostMessageW(frame, SettingsRethemeMessage, 0, 0);
}

bool SettingsAppParts::confirmWarning(uint32_t textId) {
  return MessageBoxW(settingsFrameWindow(), reinterpret_cast<const wchar_t*>(app::uiText(textId)),
                     reinterpret_cast<const wchar_t*>(app::uiText(0)), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool SettingsAppParts::startProgram(const std::u16string& file, const std::u16string& arguments) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC;
  info.hwnd = settingsFrameWindow();
  info.lpVerb = L"open";
  info.lpFile = app::wide(file);
  info.lpParameters = app::wide(arguments);
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

void SettingsAppParts::openWindowsPage(const std::u16string& uri) {
  ShellExecuteW(nullptr, L"open", app::wide(uri), nullptr, nullptr, SW_SHOWNORMAL);  // a page that does not open is not reported
}

std::u16string SettingsAppParts::installedProduct() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return app::installedProductCode(app::windowsInstallerRelatedProducts,
                                   info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64);
}

PerWindowInputMethod SettingsAppParts::readPerWindowInputMethod() {
  BOOL on = FALSE;
  // A failed read is kept apart from Off, so enablePerWindowInputMethod does not try to change a
  // setting it cannot see.
  if (!SystemParametersInfoW(SPI_GETTHREADLOCALINPUTSETTINGS, 0, &on, 0)) return PerWindowInputMethod::Unreadable;
  return on ? PerWindowInputMethod::On : PerWindowInputMethod::Off;
}

void SettingsAppParts::turnOnPerWindowInputMethod() {
  // This action takes the value in the pointer argument itself, not in memory it points to. The
  // flags write it to the user's profile and tell running programs.
  SystemParametersInfoW(SPI_SETTHREADLOCALINPUTSETTINGS, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(1)),
                        SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

DefaultInputMethodState SettingsAppParts::readDefaultInputMethod() {
  return pageInputMethodState(direct::defaultInputMethodState());
}

uint16_t SettingsAppParts::defaultInputLanguageId() {
  HKL layout = nullptr;
  if (!SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &layout, 0)) return 0;
  // The low word of a keyboard layout handle is its language identifier; the high word names the
  // layout or device.
  return LOWORD(reinterpret_cast<uintptr_t>(layout));
}

void SettingsAppParts::setProfileIcon(const char* value) {
  wchar_t exe[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return;
  std::wstring arguments = L"--set-profile-icon ";
  for (const char* c = value; *c; ++c) arguments += static_cast<wchar_t>(*c);  // the values are ASCII
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = settingsFrameWindow();
  // The verb asks Windows to start this same program elevated, which can bring up a consent
  // prompt.
  info.lpVerb = L"runas";
  info.lpFile = exe;
  info.lpParameters = arguments.c_str();
  info.nShow = SW_HIDE;
  ShellExecuteExW(&info);  // a refused elevation leaves the stored choice and the Windows icon as they are
}

}  // namespace sln::settingsui
