// All settings of one user in one record, its defaults, the switch key table and the derived engine options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/app_mode.h"
#include "core/option_bits.h"

namespace sln {

// Abbreviation -> expansion, both UTF-16, in key order.
using ShortcutTable = std::map<std::u16string, std::u16string>;

// Switches are bytes holding 0 or 1; strings are ASCII/UTF-8. Field order is the order
// assignSettingsRecord moves them in.
struct SettingsRecord {
  uint8_t vniMode = 0;
  uint8_t simpleTelex = 0;
  uint8_t freeMarking = 1;
  uint8_t quickTelex = 0;
  uint8_t modernOrthography = 0;
  uint8_t bracketVowels = 0;
  uint8_t autoRestore = 1;
  uint8_t liveSpellCheck = 1;
  uint8_t contextualEnglish = 1;
  uint8_t collisionPrefersVietnamese = 1;
  uint8_t teencode = 0;
  uint8_t reEditWord = 1;
  uint8_t retroactiveEnglish = 0;
  uint8_t englishByFrequency = 0;
  uint8_t startEnglish = 0;
  uint8_t underlineMisspelled = 0;
  std::string switchHotkey = "ctrl-shift";
  std::string menuIcon = "sl";
  std::string uiLanguage = "vi";
  uint8_t autoUpdateCheck = 0;
  uint8_t debugLogging = 0;
  uint8_t showTrayIcon = 0;
  uint8_t textToolsInMenu = 1;
  std::string addTonesHotkey = "off";
  uint8_t mathResults = 1;
  uint8_t numberChips = 1;
  uint8_t typoHints = 1;
  uint8_t toneHints = 0;
  uint8_t dateHints = 1;
  uint8_t filterSensitive = 1;
  uint8_t learnWords = 1;
  uint8_t autoOffFullscreen = 1;
  uint8_t gameMode = 0;
  // The store replaces this with Windows' own text-prediction switch.
  uint8_t systemTextPrediction = 0;
  std::string gameModeHotkey = "off";
  std::string switchIndicator = "auto";
  std::string trayIconStyle = "letter";
  ShortcutTable shortcuts;
  AppModeMap appModes;
};

// Moves every field of from into to; from's strings and maps are left empty.
void assignSettingsRecord(SettingsRecord& to, SettingsRecord& from);

struct SettingsKey {
  const char* key;  // the name as stored, e.g. "autoRestore"
  uint8_t SettingsRecord::*field;
};

// The row number is the switch's bit number in the snapshot; the stores read and
// write the switches through the same rows.
inline constexpr size_t kSettingsKeyCount = 30;
extern const SettingsKey settingsKeyTable[kSettingsKeyCount];

// The row for a stored key name (exact spelling), or null.
const SettingsKey* findSettingsKey(std::string_view key);

// The engine's option mask (core/option_bits.h) for these settings.
uint32_t engineOptionBits(const SettingsRecord& settings);

enum class SwitchHotkey : uint8_t { CtrlShift = 0, WinSpace = 1, AltZ = 2, Off = 3 };

// "ctrl-shift", "win-space", "alt-z", "off" (exact spelling); anything else CtrlShift.
SwitchHotkey parseSwitchHotkey(std::string_view value);

}  // namespace sln
