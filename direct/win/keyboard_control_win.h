// The text service's place in the user's Windows keyboard list, Windows' default input method,
// the switch to Vietnamese from another keyboard and Windows' input-language hotkeys.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/keyboard_list.h"
#include "core/settings_record.h"
#include "direct/keyboard_profile.h"

namespace sln::direct {

inline constexpr DWORD kInstallUninstall = 0x00000001;  // ILOT_UNINSTALL
inline constexpr DWORD kProfileTypeInputProcessor = 0x0001;
inline constexpr DWORD kProfileTypeKeyboardLayout = 0x0002;
inline constexpr DWORD kActivateEnableProfile = 0x00000002;            // TF_IPPMF_ENABLEPROFILE
inline constexpr DWORD kActivateDontCareCurrentLanguage = 0x00000004;  // TF_IPPMF_DONTCARECURRENTINPUTLANGUAGE
inline constexpr uint32_t kPowerShellWaitMs = 10000;

// The Windows calls that change the user's keyboards; Wine has none of them (no input.dll,
// a profile manager that answers E_NOTIMPL, a stub PowerShell), so tests record them.
class KeyboardPlatform {
 public:
  virtual ~KeyboardPlatform() = default;
  // input.dll's InstallLayoutOrTip and SetDefaultLayoutOrTip; false when the export is missing.
  virtual bool installLayoutOrTip(const std::wstring& inputString, DWORD flags) = 0;
  virtual bool setDefaultLayoutOrTip(const std::wstring& inputString, DWORD flags) = 0;
  // ITfInputProcessorProfileMgr::ActivateProfile; empty GUID texts stand for none.
  virtual bool activateProfile(DWORD profileType, LANGID langId, const std::wstring& clsid,
                               const std::wstring& profile, HKL layout, DWORD flags) = 0;
  // Runs a program without a window; true when it ended within timeoutMs with exit code 0.
  virtual bool runHidden(const std::wstring& commandLine, uint32_t timeoutMs) = 0;
  // The system folder; empty when it cannot be read.
  virtual std::wstring systemDirectory() = 0;
};

class WinKeyboardPlatform : public KeyboardPlatform {
 public:
  bool installLayoutOrTip(const std::wstring& inputString, DWORD flags) override;
  bool setDefaultLayoutOrTip(const std::wstring& inputString, DWORD flags) override;
  bool activateProfile(DWORD profileType, LANGID langId, const std::wstring& clsid, const std::wstring& profile,
                       HKL layout, DWORD flags) override;
  bool runHidden(const std::wstring& commandLine, uint32_t timeoutMs) override;
  std::wstring systemDirectory() override;
};

// Where the app's lines go; a line is not even built when on() is false.
struct KeyboardLog {
  std::function<bool()> enabled;
  std::function<void(const std::string&)> write;
  bool on() const { return enabled && write && enabled(); }
  void operator()(const std::string& text) const {
    if (on()) write(text);
  }
};

// Asks the focus window of the window's GUI thread (or the window) to switch its input language.
bool requestInputLanguage(HWND window, HKL layout);
// One value under HKCU "Keyboard Layout\Toggle", ASCII-lowered; none when missing.
std::optional<std::string> readToggleHotkeyValue(const wchar_t* name);
uint16_t readWindowsInputHotkeys();
// HKCU "Control Panel\International\User Profile" InputMethodOverride against our input string.
DefaultInputMethodState defaultInputMethodState();

// What writing a hotkey change did.
struct HotkeyWrite {
  bool opened = false;  // the Toggle key could be opened for writing
  bool writeFailed = false;
};
// Writes the changed digits to HKCU "Keyboard Layout\Toggle" and tells Windows.
HotkeyWrite writeWindowsLanguageHotkeys(const HotkeyChange& change);

class KeyboardControl {
 public:
  KeyboardControl(KeyboardPlatform& platform, app::KeyboardList& keyboards, KeyboardLog log)
      : platform_(platform), keyboards_(keyboards), log_(std::move(log)) {}

  bool installLayoutOrTip(const std::string& inputString, DWORD flags);
  bool installTipProfile() { return installLayoutOrTip(tipInputString(), 0); }
  bool uninstallTipProfile() { return installLayoutOrTip(tipInputString(), kInstallUninstall); }
  bool enableTipProfile();
  // Whether our profile is enabled; registered tells whether it exists at all.
  bool queryTipProfile(bool& registered);
  bool activateKeyboardLayout(HKL layout);
  bool setDefaultInputMethod();
  // The layouts come from the keyboard list (GetKeyboardLayoutList, 64 entries); the
  // application is remembered as Vietnamese in the per-application language memory.
  bool switchToVietnameseFromOtherKeyboard(SwitchHotkey switchKey, bool suspended);

  app::KeyboardList& keyboards() { return keyboards_; }
  const KeyboardLog& log() const { return log_; }

 private:
  KeyboardPlatform& platform_;
  app::KeyboardList& keyboards_;
  KeyboardLog log_;
};

}  // namespace sln::direct
