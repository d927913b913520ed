// A settings record with every value changed from the defaults, and a field-by-field comparison.
#pragma once

#include <gtest/gtest.h>

#include "core/settings_record.h"

namespace sln::app {

inline SettingsRecord everythingChanged() {
  SettingsRecord r;
  // Flips each switch in the table, nonzero to 0 and 0 to 1, so new table rows are covered without
  // a change here. String and map fields are set by hand below.
  for (const SettingsKey& row : settingsKeyTable) r.*row.field = r.*row.field ? 0 : 1;
  r.switchHotkey = "alt-z";
  r.menuIcon = "flag";
  r.uiLanguage = "en";
  r.addTonesHotkey = "ctrl-alt-t";
  r.gameModeHotkey = "ctrl-alt-g";
  r.switchIndicator = "on";
  r.trayIconStyle = "ti\xe1\xba\xbfng";
  // Quotes and backslashes in both key and value exercise the JSON escaping.
  r.shortcuts[u"\"q\""] = u"C:\\path\\\"x\"";
  r.shortcuts[u"vn"] = u"Vi\u1ec7t Nam";
  r.shortcuts[u"\u0111c"] = u"\u0111\u01b0\u1ee3c";
  // Names are bare and lower case because loading reduces them to that form; others would not
  // compare equal after a round trip.
  r.appModes["notepad.exe"] = AppMode::Direct;
  r.appModes["code.exe"] = AppMode::Composition;
  r.appModes["cmd.exe"] = AppMode::Off;
  return r;
}

// Uses EXPECT rather than ASSERT so that one run reports every differing field. A field outside
// the table needs its own line here.
inline void expectSame(const SettingsRecord& a, const SettingsRecord& b) {
  for (const SettingsKey& row : settingsKeyTable) EXPECT_EQ(a.*row.field, b.*row.field) << row.key;
  EXPECT_EQ(a.switchHotkey, b.switchHotkey);
  EXPECT_EQ(a.menuIcon, b.menuIcon);
  EXPECT_EQ(a.uiLanguage, b.uiLanguage);
  EXPECT_EQ(a.addTonesHotkey, b.addTonesHotkey);
  EXPECT_EQ(a.gameModeHotkey, b.gameModeHotkey);
  EXPECT_EQ(a.switchIndicator, b.switchIndicator);
  EXPECT_EQ(a.trayIconStyle, b.trayIconStyle);
  EXPECT_EQ(a.shortcuts, b.shortcuts);
  EXPECT_EQ(a.appModes, b.appModes);
}

}  // namespace sln::app
