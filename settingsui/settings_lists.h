// The rules behind the settings page's lists and choices: adding and removing abbreviations
// and per-application modes, and the positions of stored values among a control's entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_mode.h"
#include "core/settings_record.h"

namespace sln::settingsui {

// The Apps page's mode combo box, in order: label UiText id and mode.
struct AppModeChoice {
  uint32_t label;
  AppMode mode;
};
inline constexpr AppModeChoice kAppModeChoices[kAppModeCount] = {
    {85, AppMode::InPlace}, {88, AppMode::Direct}, {84, AppMode::Composition}, {86, AppMode::HookFallback}, {87, AppMode::Off}};
// The position of a mode in that list; an unlisted value gives 0.
uint32_t appModeChoiceIndex(AppMode mode);

// The keyboard-icon tiles' values, in tile order.
inline constexpr const char* kMenuIconValues[5] = {"sl", "star", "flag", "logo", "vi"};
uint32_t menuIconPosition(std::string_view menuIcon);

inline constexpr const char* kSwitchHotkeyValues[4] = {"ctrl-shift", "win-space", "alt-z", "off"};
inline constexpr const char* kAddTonesHotkeyValues[4] = {"off", "ctrl-alt-t", "ctrl-shift-t", "win-alt-t"};
inline constexpr const char* kGameModeHotkeyValues[3] = {"off", "ctrl-alt-g", "ctrl-shift-alt-g"};
uint32_t switchHotkeyIndex(std::string_view value);
uint32_t addTonesHotkeyIndex(std::string_view value);
uint32_t gameModeHotkeyIndex(std::string_view value);
// "on" 1, "off" 2, anything else 0.
uint32_t switchIndicatorMode(std::string_view value);

// Space, TAB, CR and LF trimmed from both ends.
std::u16string_view trimListText(std::u16string_view text);

// Sets the abbreviation (trimmed) to the expansion (trimmed); false, changing nothing, when the
// abbreviation is not 1 to 64 units without TAB, LF, CR or space, or the expansion is empty.
bool addShortcutEntry(ShortcutTable& table, std::u16string_view abbreviation, std::u16string_view expansion);
// Sets the mode of the application named (a path or file name); false when the name has no dot
// or the selection is not 0 to 4.
bool addAppModeEntry(AppModeMap& modes, std::u16string_view name, int32_t selection);

}  // namespace sln::settingsui
