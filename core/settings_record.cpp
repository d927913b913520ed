// The settings key table, record moves, engine option bits and the switch-hotkey names.
#include "core/settings_record.h"

#include <utility>

namespace sln {

// Ties each switch's stored name to its record field, moves whole records, and derives the
// engine's option mask and the hotkey choice from a record. findSettingsKey and the snapshot code
// go through the same rows, so one new row reaches both. A row's index is its bit in a written
// snapshot: new rows belong at the end, because one inserted earlier would shift the meaning of
// bits already stored.
const SettingsKey settingsKeyTable[kSettingsKeyCount] = {
    {"vniMode", &SettingsRecord::vniMode},
    {"simpleTelex", &SettingsRecord::simpleTelex},
    {"freeMarking", &SettingsRecord::freeMarking},
    {"quickTelex", &SettingsRecord::quickTelex},
    {"modernOrthography", &SettingsRecord::modernOrthography},
    {"bracketVowels", &SettingsRecord::bracketVowels},
    {"autoRestore", &SettingsRecord::autoRestore},
    {"liveSpellCheck", &SettingsRecord::liveSpellCheck},
    {"contextualEnglish", &SettingsRecord::contextualEnglish},
    {"collisionPrefersVietnamese", &SettingsRecord::collisionPrefersVietnamese},
    {"teencode", &SettingsRecord::teencode},
    {"reEditWord", &SettingsRecord::reEditWord},
    {"autoUpdateCheck", &SettingsRecord::autoUpdateCheck},
    {"debugLogging", &SettingsRecord::debugLogging},
    {"showTrayIcon", &SettingsRecord::showTrayIcon},
    {"textToolsInMenu", &SettingsRecord::textToolsInMenu},
    {"mathResults", &SettingsRecord::mathResults},
    {"numberChips", &SettingsRecord::numberChips},
    {"typoHints", &SettingsRecord::typoHints},
    {"toneHints", &SettingsRecord::toneHints},
    {"dateHints", &SettingsRecord::dateHints},
    {"underlineMisspelled", &SettingsRecord::underlineMisspelled},
    {"autoOffFullscreen", &SettingsRecord::autoOffFullscreen},
    {"gameMode", &SettingsRecord::gameMode},
    {"systemTextPrediction", &SettingsRecord::systemTextPrediction},
    {"filterSensitive", &SettingsRecord::filterSensitive},
    {"learnWords", &SettingsRecord::learnWords},
    {"retroactiveEnglish", &SettingsRecord::retroactiveEnglish},
    {"englishByFrequency", &SettingsRecord::englishByFrequency},
    {"startEnglish", &SettingsRecord::startEnglish},
};

const SettingsKey* findSettingsKey(std::string_view key) {
  for (const SettingsKey& row : settingsKeyTable) {
    // Compares the whole name and its case: "autorestore" finds nothing. A row left without a name
    // would put a null pointer into this comparison, so the list must fill all kSettingsKeyCount
    // rows.
    if (key == row.key) return &row;
  }
  return nullptr;
}

void assignSettingsRecord(SettingsRecord& to, SettingsRecord& from) {
  // Without this test a record assigned to itself would be emptied by the clears below.
  if (&to == &from) return;
  // The defaulted move assignment moves member by member in declaration order; moved-from
  // strings and maps are not guaranteed empty, so they are cleared.
  to = std::move(from);
  // A new string field must be added to this list, or from may keep old text. The byte switches of
  // from keep their values.
  for (std::string* text : {&from.switchHotkey, &from.menuIcon, &from.uiLanguage, &from.addTonesHotkey,
                            &from.gameModeHotkey, &from.switchIndicator, &from.trayIconStyle}) {
    text->clear();
  }
  from.shortcuts.clear();
  from.appModes.clear();
}

uint32_t engineOptionBits(const SettingsRecord& s) {
  namespace b = option_bits;
  // This bit has no switch in the record. A default record gives 0x1F05: this bit plus free
  // marking, live spell check, contextual English, word history, collision preference and
  // auto-restore.
  uint32_t bits = b::kEnglishLists;
  if (s.freeMarking) bits |= b::kFreeMarking;
  if (s.modernOrthography) bits |= b::kModernOrthography;
  if (s.liveSpellCheck) bits |= b::kLiveSpellCheck;
  if (s.simpleTelex) bits |= b::kSimpleTelex;
  if (s.teencode) bits |= b::kTeencode;
  if (s.quickTelex) bits |= b::kQuickTelex;
  if (s.bracketVowels) bits |= b::kBracketVowels;
  if (s.vniMode) bits |= b::kVni;
  if (s.contextualEnglish) bits |= b::kContextualEnglish | b::kWordHistory;
  if (s.collisionPrefersVietnamese) bits |= b::kCollisionPrefersVietnamese;
  if (s.autoRestore) bits |= b::kAutoRestore;
  // The frequency switch counts only together with contextual English; set alone it leaves the
  // mask unchanged.
  if (s.contextualEnglish && s.englishByFrequency) bits |= b::kEnglishByFrequency;
  return bits;
}

SwitchHotkey parseSwitchHotkey(std::string_view value) {
  if (value == "win-space") return SwitchHotkey::WinSpace;
  if (value == "alt-z") return SwitchHotkey::AltZ;
  if (value == "off") return SwitchHotkey::Off;
  return SwitchHotkey::CtrlShift;
}

}  // namespace sln
