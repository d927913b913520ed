// The settings page's list edits and the positions of stored values.
#include "settingsui/settings_lists.h"

#include <gtest/gtest.h>

namespace sln::settingsui {
namespace {

TEST(SettingsLists, AbbreviationsAreTrimmedCheckedAndReplaced) {
  ShortcutTable table;
  EXPECT_TRUE(addShortcutEntry(table, u"ko", u"không"));
  // Both sides are trimmed before they are stored, so this hits the entry made above and the table
  // still has one. An existing abbreviation is replaced, not refused.
  EXPECT_TRUE(addShortcutEntry(table, u"  ko\t", u"không\r\n"));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[u"ko"], u"không");
  EXPECT_TRUE(addShortcutEntry(table, u"ko", u"có"));
  EXPECT_EQ(table[u"ko"], u"có");
  // An abbreviation may have 64 units, and 65 are refused below.
  EXPECT_TRUE(addShortcutEntry(table, std::u16string(64, u'a'), u"x"));
  EXPECT_TRUE(addShortcutEntry(table, u"a\vb", u"x"));  // vertical tab is let through
  for (std::u16string bad : {std::u16string(65, u'b'), std::u16string(u"k o"), std::u16string(u"k\to"),
                             std::u16string(u"   "), std::u16string()})
    EXPECT_FALSE(addShortcutEntry(table, bad, u"x"));
  // An expansion that is blank after trimming is refused as well. What remains is ko, the 64-unit
  // one and the one with the vertical tab.
  EXPECT_FALSE(addShortcutEntry(table, u"vn", u"  "));
  EXPECT_EQ(table.size(), 3u);
}

TEST(SettingsLists, ApplicationsAreReducedToTheirLoweredFileName) {
  AppModeMap modes;
  // The spaces and folder are dropped and the name lowered, so this path and a plain foo.exe share
  // one entry.
  EXPECT_TRUE(addAppModeEntry(modes, u" C:\\Apps\\Foo.EXE ", 1));
  ASSERT_EQ(modes.count("foo.exe"), 1u);
  EXPECT_EQ(modes["foo.exe"], AppMode::Direct);
  EXPECT_TRUE(addAppModeEntry(modes, u"foo.exe", 4));
  EXPECT_EQ(modes["foo.exe"], AppMode::Off);
  // Refused are a name without an extension, an empty one, and any choice outside 0 to 4. None of
  // them leaves an entry behind.
  EXPECT_FALSE(addAppModeEntry(modes, u"notepad", 0));
  EXPECT_FALSE(addAppModeEntry(modes, u"", 0));
  EXPECT_FALSE(addAppModeEntry(modes, u"a.exe", 5));
  EXPECT_FALSE(addAppModeEntry(modes, u"a.exe", -1));
  EXPECT_EQ(modes.size(), 1u);
  EXPECT_EQ(appModeChoiceIndex(AppMode::Composition), 2u);
  // A mode that matches no choice falls back to the first position, so the combo box still has a
  // selection.
  EXPECT_EQ(appModeChoiceIndex(static_cast<AppMode>(9)), 0u);
}

TEST(SettingsLists, StoredValuePositions) {
  // Unknown strings map to position 0. The comparison respects case and trailing spaces.
  EXPECT_EQ(addTonesHotkeyIndex("win-alt-t"), 3u);
  EXPECT_EQ(addTonesHotkeyIndex("Win-Alt-T"), 0u);  // whole, exact strings
  EXPECT_EQ(gameModeHotkeyIndex("ctrl-shift-alt-g"), 2u);
  EXPECT_EQ(gameModeHotkeyIndex("ctrl-alt-g "), 0u);
  EXPECT_EQ(switchHotkeyIndex("off"), 3u);
  EXPECT_EQ(switchIndicatorMode("on"), 1u);
  EXPECT_EQ(switchIndicatorMode("off"), 2u);
  EXPECT_EQ(switchIndicatorMode("auto"), 0u);
  EXPECT_EQ(menuIconPosition("vi"), 4u);
  EXPECT_EQ(menuIconPosition("other"), 0u);
}

}  // namespace
}  // namespace sln::settingsui
