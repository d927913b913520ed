// Abbreviation and per-application list edits and the stored-value positions of the settings page.
#include "settingsui/settings_lists.h"

#include "core/utf.h"

namespace sln::settingsui {

namespace {

// Gives the index of a value in a fixed name table, with the array's length deduced from the
// reference. An unknown value gives 0, so the first entry doubles as the default: "ctrl-shift" for
// the switch hotkey, "off" for the other two hotkeys.
template <size_t N>
uint32_t positionOf(std::string_view value, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (value == names[i]) return static_cast<uint32_t>(i);
  return 0;
}

bool isTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// What a text becomes once stored: through UTF-8 and back.
std::u16string storedForm(std::u16string_view text) { return utf8ToUtf16(utf16ToUtf8(text)); }

}  // namespace

uint32_t appModeChoiceIndex(AppMode mode) {
  for (uint32_t i = 0; i < kAppModeCount; ++i)
    if (kAppModeChoices[i].mode == mode) return i;
  return 0;
}

uint32_t menuIconPosition(std::string_view menuIcon) { return positionOf(menuIcon, kMenuIconValues); }
uint32_t switchHotkeyIndex(std::string_view value) { return positionOf(value, kSwitchHotkeyValues); }
uint32_t addTonesHotkeyIndex(std::string_view value) { return positionOf(value, kAddTonesHotkeyValues); }
uint32_t gameModeHotkeyIndex(std::string_view value) { return positionOf(value, kGameModeHotkeyValues); }
uint32_t switchIndicatorMode(std::string_view value) { return value == "on" ? 1 : value == "off" ? 2 : 0; }

// The result is a view into the caller's buffer; a text of blanks alone comes back empty.
std::u16string_view trimListText(std::u16string_view text) {
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

bool addShortcutEntry(ShortcutTable& table, std::u16string_view abbreviation, std::u16string_view expansion) {
  abbreviation = trimListText(abbreviation);
  expansion = trimListText(expansion);
  if (abbreviation.empty() || abbreviation.size() > 64 || expansion.empty()) return false;
  // Trimming cleared the ends, so this finds inner blanks: "b t w" is refused.
  for (char16_t c : abbreviation)
    if (isTrimmed(c)) return false;
  // Both sides take the UTF-8 round trip, so a typed key matches the form mergeShortcuts stores;
  // an existing abbreviation gets the new expansion.
  table[storedForm(abbreviation)] = storedForm(expansion);
  return true;
}

bool addAppModeEntry(AppModeMap& modes, std::u16string_view name, int32_t selection) {
  // The UTF-8 temporary lives until the end of this statement, long enough for the result to be
  // held in exe.
  std::string exe = exeNameOf(std::string_view(utf16ToUtf8(trimListText(name))));
  // The range check must come before the selection indexes kAppModeChoices below.
  if (exe.empty() || exe.find('.') == std::string::npos || selection < 0 || selection >= kAppModeCount) return false;
  modes[exe] = kAppModeChoices[selection].mode;
  return true;
}

}  // namespace sln::settingsui
