// Entry point of Selvarine.exe.
#include <windows.h>

#include "app/settings_store.h"
#include "app/win/app_main.h"
#include "direct/keyboard_profile.h"
#include "direct/win/keyboard_control_win.h"
#include "direct/win/other_input_methods_win.h"
#include "settingsui/win/settings_app_parts.h"

namespace {

// The app's parts with the settings window and the user's keyboard list managed for real.
class SelvarineParts : public sln::settingsui::SettingsAppParts {
 public:
  // Answers the app's keyboard requests from the user's real keyboard list and starts the program.
  // Profile changes and the handling of other input methods go through one KeyboardControl, which
  // control() builds on first use and keeps; fallback layouts are chosen from keyboardList().
  // Layouts travel as 64-bit numbers and become HKL values only when handed on to be requested or
  // activated. wWinMain holds the parts on its stack, so they last for the whole run.
  sln::app::ProfileState queryProfile() override {
    sln::app::ProfileState state;
    state.enabled = control().queryTipProfile(state.registered);
    return state;
  }
  bool addKeyboard() override { return control().installTipProfile(); }
  bool removeKeyboard() override { return control().uninstallTipProfile(); }
  bool makeKeyboardDefault() override { return control().setDefaultInputMethod(); }
  bool selectKeyboard() override { return control().enableTipProfile(); }
  uint64_t pickFallbackLayout(bool preferPrevious) override {
    // 0 means no previous keyboard, both when the caller does not prefer it and when none is
    // stored.
    uint64_t previous = preferPrevious ? sln::app::readSettingQword(*runtime->store, u"previousKeyboard", 0) : 0;
    return sln::direct::pickFallbackLayout(keyboardList().layouts(), previous);
  }
  uint64_t firstVietnameseLayout() override { return sln::direct::firstVietnameseLayout(keyboardList().layouts()); }
  bool requestInputLanguage(HWND window, uint64_t layout) override {
    return sln::direct::requestInputLanguage(window, toLayout(layout));
  }
  bool activateKeyboardLayout(uint64_t layout) override { return control().activateKeyboardLayout(toLayout(layout)); }
  bool switchToVietnameseFromOtherKeyboard(std::string_view switchHotkey, bool suspended) override {
    return control().switchToVietnameseFromOtherKeyboard(sln::parseSwitchHotkey(switchHotkey), suspended);
  }
  sln::direct::KeyboardControl* keyboardControl() override { return &control(); }

  std::vector<sln::direct::OtherInputMethodEntry> findOtherInputMethods() override {
    // The hotkey is parsed from the settings on each call, so a change counts from the next search
    // on.
    return sln::direct::detectOtherInputMethods(control(), sln::parseSwitchHotkey(settings().switchHotkey));
  }
  void resolveOtherInputMethods(HWND owner, const std::vector<sln::direct::OtherInputMethodEntry>& list) override {
    sln::direct::WinDialogShell shell;
    sln::direct::showOtherInputMethodsDialog(owner, list, control(), shell);
  }
  bool removeWindowsKeyboards(const std::vector<sln::direct::OtherInputMethodEntry>& list) override {
    return sln::direct::removeWindowsVietnameseKeyboards(list, control());
  }

 private:
  // Passes through uintptr_t to match the size of a pointer; a 32-bit build keeps the low 32 bits.
  static HKL toLayout(uint64_t layout) { return reinterpret_cast<HKL>(static_cast<uintptr_t>(layout)); }
  sln::direct::KeyboardControl& control() {
    // Later calls get the same object. Its log callbacks hold this, which works because control_
    // is a member and goes away with it.
    if (!control_) {
      control_ = std::make_unique<sln::direct::KeyboardControl>(
          platform_, keyboardList(),
          sln::direct::KeyboardLog{[this] { return logEnabled(); },
                                   [this](const std::string& line) { log("app", line); }});
    }
    return *control_;
  }

  // Declared before control_ and therefore destroyed after it, so the platform is still there
  // while the control that was given it is taken down.
  sln::direct::WinKeyboardPlatform platform_;
  std::unique_ptr<sln::direct::KeyboardControl> control_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  SelvarineParts parts;
  // GetCommandLineW includes the program name, which the PWSTR argument leaves out.
  return sln::app::runApp(instance, sln::app::splitCommandLine(GetCommandLineW()), parts);
}
