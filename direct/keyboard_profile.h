// The text service's place among the user's Windows keyboards: its input-profile strings and
// registry keys, the default-input-method check, Windows' input-language hotkeys, the fallback
// layout and the switch from another keyboard, as decisions without Windows calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_record.h"

namespace sln::direct {

inline constexpr uint16_t kEnglishUsLangId = 0x0409;

// "042A:{CLSID}{profile}", what InstallLayoutOrTip takes.
std::string tipInputString();
// "0x042A:{CLSID}{profile}", what SetDefaultLayoutOrTip takes.
std::string inputTipWithHexPrefix();
// "042A:{CLSID}{profile}", for the PowerShell cmdlet and InputMethodOverride.
std::string inputTipForPowerShell();
// The cmdlet's arguments, after the quoted path of powershell.exe. The input string is
// put between apostrophes, so one that holds an apostrophe or a quotation mark gives "".
std::string powershellOverrideArguments(std::string_view inputTip);

enum class DefaultInputMethodState : uint8_t { NotSet = 0, Ours = 1, Another = 2 };
// InputMethodOverride as read (read false when missing or unreadable).
DefaultInputMethodState compareInputMethodOverride(bool read, std::string_view value);

// Windows' input-language hotkey digits: 1 Left Alt+Shift, 2 Ctrl+Shift, 3 none, 4 grave accent.
inline constexpr uint8_t kHotkeyAltShift = 1;
inline constexpr uint8_t kHotkeyCtrlShift = 2;
inline constexpr uint8_t kHotkeyNone = 3;
inline uint8_t languageHotkey(uint16_t packed) { return static_cast<uint8_t>(packed & 0xFF); }
inline uint8_t layoutHotkey(uint16_t packed) { return static_cast<uint8_t>(packed >> 8); }

// Packs the "Hotkey", "Language Hotkey" and "Layout Hotkey" values (absent when missing):
// layout in the high byte, language in the low byte, Windows' defaults for what is not a digit.
uint16_t packWindowsLanguageHotkeys(const std::optional<std::string>& hotkey,
                                    const std::optional<std::string>& languageHotkey,
                                    const std::optional<std::string>& layoutHotkey);

struct HotkeyChange {
  bool languageChanged = false;
  uint8_t newLanguage = 0;
  bool layoutChanged = false;
  uint8_t newLayout = 0;
};
// Takes Ctrl+Shift off Windows' hotkeys without leaving both on the same chord.
HotkeyChange normalizeWindowsLanguageHotkeys(uint16_t packed);
// The REG_SZ digit written for a hotkey: '1'-'4', anything else '3' (none).
char hotkeyDigit(uint8_t hotkey);

// Whether Windows' own hotkeys take Ctrl+Shift from our switch key. The layout hotkey
// only matters when another Vietnamese keyboard is there to switch to.
bool hotkeyClash(SwitchHotkey switchKey, uint16_t packed, bool foreignVietnameseKeyboard);

inline uint16_t layoutLangId(uint64_t layout) { return static_cast<uint16_t>(layout & 0xFFFF); }
// The layout the portable copy switches to for English.
uint64_t pickFallbackLayout(const std::vector<uint64_t>& layouts, uint64_t preferred);
// The first layout of the Vietnamese language; 0 when there is none.
uint64_t firstVietnameseLayout(const std::vector<uint64_t>& layouts);

// What the app sees when the switch key was pressed alone.
struct SwitchFromOtherKeyboard {
  SwitchHotkey switchKey = SwitchHotkey::CtrlShift;
  bool suspended = false;
  bool foreground = false;     // there is a foreground window
  bool marked = false;         // its root carries our language mark: the text service is there
  uint16_t layoutLangId = 0;   // the language of its thread's keyboard layout
};
// Ctrl+Shift pressed while another keyboard is active asks for the Vietnamese input language.
bool shouldRequestVietnamese(const SwitchFromOtherKeyboard& in);

}  // namespace sln::direct
