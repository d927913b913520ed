// The settings pages as data: which rows each page shows, and what each row becomes on the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_record.h"

namespace sln::settingsui {

inline constexpr uint32_t kNoUiText = 270;  // "no description"
inline constexpr size_t kPageCount = 5;
inline constexpr size_t kAdvancedCardCount = 6;

// Windows' per-window input method setting as last read.
enum class PerWindowInputMethod : uint8_t { On = 0, Off = 1, Unreadable = 2 };

// What a page build knows besides the settings. The first three are filled for page 0 only.
struct SettingsPageContext {
  uint8_t otherInputMethodFound = 0;
  uint8_t mixedCardPending = 0;
  uint8_t defaultInputMethodCard = 0;
  uint8_t portable = 0;
  std::array<uint8_t, kAdvancedCardCount> expanded{};  // kept in memory while the app runs
  // Facts the rows' texts depend on.
  std::u16string otherInputMethodText;               // the explanation of the found input methods
  std::vector<std::u16string> otherInputMethodNames;  // their names, in the order found
  PerWindowInputMethod perWindowInputMethod = PerWindowInputMethod::Unreadable;
  uint8_t windowsSuggestionsOn = 0;  // Windows' physical-keyboard text suggestions
  std::string onboardingProfile;     // the stored "onboardingProfile", UTF-8 (breaks preset ties)
};

// Windows' default input method, as the keyboard list reports it.
enum class DefaultInputMethodState : uint8_t { Unset = 0, Ours = 1, Other = 2 };

// Whether page 0 offers to make us Windows' default input method. defaultLangId is the
// default input language (0 when it could not be read).
bool showDefaultInputMethodCard(std::string_view switchHotkey, DefaultInputMethodState state,
                                uint16_t defaultLangId);

enum class PageRowKind : uint32_t { Heading = 0, Card = 1, Switch = 2, Special = 3 };

struct SettingsPageRow {
  PageRowKind kind = PageRowKind::Heading;
  uint32_t index = 0;  // heading, card or special-item number; 0 for switches
  int64_t key = -1;    // for a switch, its row in settingsKeyTable
  int32_t indent = 0;  // 1 inside an Advanced card
  bool operator==(const SettingsPageRow&) const = default;
};

using SettingsPageModel = std::vector<SettingsPageRow>;

// One row per switch the settings window shows; control id 1000 + row.
struct SettingsSwitch {
  const char* key;  // as in settingsKeyTable
  uint32_t label;
  uint32_t description;
};
inline constexpr size_t kSettingsSwitchCount = 28;
extern const SettingsSwitch settingsSwitchTable[kSettingsSwitchCount];

// The switch-table row of a settings key, or -1.
int32_t settingsSwitchRow(std::string_view key);

// The ordered rows of page 0 (Typing) to 4 (General); an unknown page has none.
SettingsPageModel settingsPageRows(uint32_t page, const SettingsRecord& settings, const SettingsPageContext& context);

enum class PageElementKind : uint32_t {
  Heading = 0,
  SettingRow = 1,
  ListBlock = 2,
  AboutBlock = 3,
  LinksRow = 4,
  KeyboardIconPicker = 5,
  AdvancedCard = 6,
};
enum class PageControlKind : uint32_t { None = 0, Switch = 1, ComboBox = 2, Button = 3 };
enum class ButtonLook : uint32_t { Plain = 0, Accent = 1, Danger = 2, Link = 3, Card = 4 };

// One combo-box entry: a UiText id, or literal text when textId is kNoUiText.
struct ComboChoice {
  uint32_t textId = kNoUiText;
  std::u16string literal;
  bool operator==(const ComboChoice&) const = default;
};

struct PageRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One laid-out element of a page; the builder fills rect and controlWindow.
struct SettingsPageItem {
  PageElementKind kind = PageElementKind::SettingRow;
  uint32_t label = kNoUiText;
  uint32_t description = kNoUiText;
  std::u16string overrideDescription;  // shown instead of description when not empty
  PageControlKind control = PageControlKind::None;
  int32_t switchRow = -1;
  uint32_t controlId = 0;
  int32_t listHeight = 0;  // 96-dpi pixels, list blocks only
  int32_t indent = 0;
  uint8_t compact = 0;  // 48 px high, no card of its own
  PageRect rect;
  void* controlWindow = nullptr;
  // The control's own text (buttons), look, state and entries (combo boxes).
  uint32_t controlText = kNoUiText;
  ButtonLook look = ButtonLook::Plain;
  bool disabled = false;
  std::vector<ComboChoice> choices;
};

struct SettingsPageItems {
  std::vector<SettingsPageItem> items;
  int32_t presetShown = -2;  // the matched preset at build time, -1 none matched, -2 no presets on the page
};

// The elements for a page's rows, in order.
SettingsPageItems settingsPageItems(const SettingsPageModel& rows, const SettingsRecord& settings,
                                    const SettingsPageContext& context);

// The description of the word-suggestions row, in the current UI language.
std::u16string windowsSuggestionNote(bool on);

// Control ids of the page's own elements.
inline constexpr uint32_t kSwitchControlBase = 1000;
inline constexpr uint32_t kCardControlBase = 7000;
inline constexpr uint32_t kPresetControlBase = 5100;

}  // namespace sln::settingsui
