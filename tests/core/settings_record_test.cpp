// Settings defaults, the switch key table, record moves, engine option bits and the hotkey names.
#include "core/settings_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sln {
namespace {

TEST(SettingsRecordTest, Defaults) {
  const SettingsRecord s;
  struct Switch {
    const char* key;
    uint8_t value;
  };
  // Rows are looked up by name, so their order need not match settingsKeyTable;
  // underlineMisspelled, for one, stands earlier here than there.
  const Switch defaults[] = {
      {"vniMode", 0}, {"simpleTelex", 0}, {"freeMarking", 1}, {"quickTelex", 0},
      {"modernOrthography", 0}, {"bracketVowels", 0}, {"autoRestore", 1}, {"liveSpellCheck", 1},
      {"contextualEnglish", 1}, {"collisionPrefersVietnamese", 1}, {"teencode", 0},
      {"reEditWord", 1}, {"retroactiveEnglish", 0}, {"englishByFrequency", 0},
      {"startEnglish", 0}, {"underlineMisspelled", 0}, {"autoUpdateCheck", 0},
      {"debugLogging", 0}, {"showTrayIcon", 0}, {"textToolsInMenu", 1}, {"mathResults", 1},
      {"numberChips", 1}, {"typoHints", 1}, {"toneHints", 0}, {"dateHints", 1},
      {"filterSensitive", 1}, {"learnWords", 1}, {"autoOffFullscreen", 1}, {"gameMode", 0},
      {"systemTextPrediction", 0},
  };
  // A switch added to the table without a default listed here fails at this point, so a new
  // setting cannot slip in with an unchecked default.
  ASSERT_EQ(std::size(defaults), kSettingsKeyCount);
  for (const Switch& d : defaults) {
    const SettingsKey* row = findSettingsKey(d.key);
    // This has to be an ASSERT, because the next line dereferences the row.
    ASSERT_NE(row, nullptr) << d.key;
    EXPECT_EQ(s.*(row->field), d.value) << d.key;
  }
  EXPECT_EQ(s.switchHotkey, "ctrl-shift");
  EXPECT_EQ(s.menuIcon, "sl");
  EXPECT_EQ(s.uiLanguage, "vi");
  EXPECT_EQ(s.addTonesHotkey, "off");
  EXPECT_EQ(s.gameModeHotkey, "off");
  EXPECT_EQ(s.switchIndicator, "auto");
  EXPECT_EQ(s.trayIconStyle, "letter");
  EXPECT_TRUE(s.shortcuts.empty());
  EXPECT_TRUE(s.appModes.empty());
}

TEST(SettingsRecordTest, KeyTableRowsAreInSnapshotBitOrder) {
  // The index in this list is the switch's bit number in the snapshot: vniMode is bit 0,
  // freeMarking bit 2 and startEnglish bit 29. Moving or inserting a row would make snapshots
  // already written load into the wrong switches, so a new switch belongs at the end.
  const char* order[kSettingsKeyCount] = {
      "vniMode", "simpleTelex", "freeMarking", "quickTelex", "modernOrthography", "bracketVowels",
      "autoRestore", "liveSpellCheck", "contextualEnglish", "collisionPrefersVietnamese",
      "teencode", "reEditWord", "autoUpdateCheck", "debugLogging", "showTrayIcon",
      "textToolsInMenu", "mathResults", "numberChips", "typoHints", "toneHints", "dateHints",
      "underlineMisspelled", "autoOffFullscreen", "gameMode", "systemTextPrediction",
      "filterSensitive", "learnWords", "retroactiveEnglish", "englishByFrequency", "startEnglish"};
  for (size_t i = 0; i < kSettingsKeyCount; ++i) EXPECT_STREQ(settingsKeyTable[i].key, order[i]) << i;
}

TEST(SettingsRecordTest, KeyTableNamesEverySwitchOnce) {
  // Each row must reach its own byte: flipping one switch changes exactly that row.
  std::set<std::string> keys;
  for (size_t i = 0; i < kSettingsKeyCount; ++i) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // shows up.
    EXPECT_TRUE(keys.insert(settingsKeyTable[i].key).second) << settingsKeyTable[i].key;
    SettingsRecord s;
    s.*(settingsKeyTable[i].field) ^= 1;
    const SettingsRecord base;
    for (size_t j = 0; j < kSettingsKeyCount; ++j) {
      // The two sides agree only if row j differs from the defaults exactly when it is the flipped
      // row. Two rows pointing at the same member would both differ and fail for i != j.
      EXPECT_EQ(s.*(settingsKeyTable[j].field) != base.*(settingsKeyTable[j].field), i == j)
          << settingsKeyTable[i].key << " / " << settingsKeyTable[j].key;
    }
  }
  EXPECT_EQ(findSettingsKey("switchHotkey"), nullptr) << "strings are not switch rows";
  // The lookup is case-sensitive.
  EXPECT_EQ(findSettingsKey("AutoRestore"), nullptr);
}

TEST(SettingsRecordTest, AssignMovesEveryFieldAndEmptiesSourceStrings) {
  SettingsRecord from;
  // Every switch is moved off its default, so a member that assignSettingsRecord forgot would
  // still show the default in the target.
  for (const SettingsKey& row : settingsKeyTable) from.*(row.field) ^= 1;
  from.switchHotkey = "alt-z";
  from.trayIconStyle = "classic";
  from.shortcuts[u"vn"] = u"Vi\u1EC7t Nam";
  from.appModes["a.exe"] = AppMode::Off;
  SettingsRecord to;
  assignSettingsRecord(to, from);
  const SettingsRecord base;
  for (const SettingsKey& row : settingsKeyTable) EXPECT_NE(to.*(row.field), base.*(row.field)) << row.key;
  EXPECT_EQ(to.switchHotkey, "alt-z");
  EXPECT_EQ(to.trayIconStyle, "classic");
  // This string was never changed in the source, so its default has to arrive by the same route as
  // the edited ones.
  EXPECT_EQ(to.menuIcon, "sl");
  EXPECT_EQ(to.shortcuts.at(u"vn"), u"Vi\u1EC7t Nam");
  EXPECT_EQ(to.appModes.at("a.exe"), AppMode::Off);
  // The standard leaves a moved-from std::string in an unspecified state, so emptiness is a
  // promise of assignSettingsRecord itself and not a by-product of moving.
  for (const std::string* text : {&from.switchHotkey, &from.menuIcon, &from.uiLanguage, &from.addTonesHotkey,
                                  &from.gameModeHotkey, &from.switchIndicator, &from.trayIconStyle}) {
    EXPECT_TRUE(text->empty()) << *text;
  }
  EXPECT_TRUE(from.shortcuts.empty());
  EXPECT_TRUE(from.appModes.empty());
}

TEST(SettingsRecordTest, EngineOptionBits) {
  namespace b = option_bits;
  const SettingsRecord defaults;
  // Of the switches that are on by default, freeMarking gives bit 0, liveSpellCheck bit 2,
  // contextualEnglish bits 8 and 12, collisionPrefersVietnamese bit 10 and autoRestore bit 11. Bit
  // 9 is present whatever the switches say.
  EXPECT_EQ(engineOptionBits(defaults), b::kFreeMarking | b::kLiveSpellCheck | b::kContextualEnglish |
                                            b::kEnglishLists | b::kCollisionPrefersVietnamese |
                                            b::kAutoRestore | b::kWordHistory);

  // Some switches default to on, so they are all cleared first; each case below then shows the
  // bits of one switch alone.
  SettingsRecord none;
  for (const SettingsKey& row : settingsKeyTable) none.*(row.field) = 0;
  EXPECT_EQ(engineOptionBits(none), b::kEnglishLists) << "bit 9 is always set";

  struct Case {
    uint8_t SettingsRecord::*field;
    uint32_t bits;
  };
  // The bits are written as plain shifts instead of option_bits names, so renumbering a constant
  // is noticed. A row with 0 says that the switch alone adds nothing to the engine's options.
  const Case cases[] = {
      {&SettingsRecord::freeMarking, 1u << 0},
      {&SettingsRecord::modernOrthography, 1u << 1},
      {&SettingsRecord::liveSpellCheck, 1u << 2},
      {&SettingsRecord::simpleTelex, 1u << 3},
      {&SettingsRecord::teencode, 1u << 4},
      {&SettingsRecord::quickTelex, 1u << 5},
      {&SettingsRecord::bracketVowels, 1u << 6},
      {&SettingsRecord::vniMode, 1u << 7},
      {&SettingsRecord::contextualEnglish, (1u << 8) | (1u << 12)},
      {&SettingsRecord::collisionPrefersVietnamese, 1u << 10},
      {&SettingsRecord::autoRestore, 1u << 11},
      {&SettingsRecord::englishByFrequency, 0},  // only together with contextualEnglish
      {&SettingsRecord::retroactiveEnglish, 0},
      {&SettingsRecord::startEnglish, 0},
      {&SettingsRecord::underlineMisspelled, 0},
  };
  for (const Case& c : cases) {
    SettingsRecord s = none;
    s.*(c.field) = 1;
    EXPECT_EQ(engineOptionBits(s), b::kEnglishLists | c.bits);
  }
  SettingsRecord both = none;
  both.contextualEnglish = 1;
  both.englishByFrequency = 1;
  // Bit 13 appears only when both switches are on; together with bits 8, 9 and 12 the value is
  // 0x3300.
  EXPECT_EQ(engineOptionBits(both), (1u << 8) | (1u << 9) | (1u << 12) | (1u << 13));
  SettingsRecord all;
  for (const SettingsKey& row : settingsKeyTable) all.*(row.field) = 1;
  // kAll must equal what the switches can produce together, so a bit added to one side has to be
  // added to the other.
  EXPECT_EQ(engineOptionBits(all), b::kAll);
}

TEST(SettingsRecordTest, SwitchHotkeyNames) {
  EXPECT_EQ(parseSwitchHotkey("ctrl-shift"), SwitchHotkey::CtrlShift);
  EXPECT_EQ(parseSwitchHotkey("win-space"), SwitchHotkey::WinSpace);
  EXPECT_EQ(parseSwitchHotkey("alt-z"), SwitchHotkey::AltZ);
  EXPECT_EQ(parseSwitchHotkey("off"), SwitchHotkey::Off);
  // Names must match exactly, including case and trailing spaces. Anything else falls back to
  // Ctrl+Shift, so "OFF" selects that hotkey and does not turn switching off.
  for (const char* other : {"Alt-Z", "OFF", "", "alt-z ", "ctrl-alt"}) {
    EXPECT_EQ(parseSwitchHotkey(other), SwitchHotkey::CtrlShift) << other;
  }
}

}  // namespace
}  // namespace sln
