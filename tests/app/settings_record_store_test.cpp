// The whole settings record through both backends: round trips, strict reading and the snapshot.
#include <gtest/gtest.h>

#include "app/flat_json.h"
#include "app/settings_record_store.h"
#include "core/settings_snapshot.h"
#include "tests/app/settings_samples.h"

namespace sln::app {
namespace {

// Keeps files in a map so that the ini backend can run without a disk. A missing, an empty and an
// oversized file all read as nullopt, so a caller cannot tell them apart. Writes replace the whole
// content and always succeed.
class MemoryFiles : public IniFiles {
 public:
  std::map<std::u16string, std::string> files;
  std::optional<std::string> read(const std::u16string& path, uint64_t maxSize) override {
    auto it = files.find(path);
    if (it == files.end() || it->second.empty() || it->second.size() > maxSize) return std::nullopt;
    return it->second;
  }
  bool writeReplacing(const std::u16string& path, std::string_view bytes) override {
    files[path] = std::string(bytes);
    return true;
  }
  void createFolder(const std::u16string&) override {}
  void remove(const std::u16string& path) override { files.erase(path); }
};

TEST(SettingsRecordStore, RoundTripInBothBackends) {
  SettingsRecord saved = everythingChanged();
  MemoryRegistry reg;
  std::string published;
  ASSERT_TRUE(saveSettings(reg, saved, [&](std::string_view b) { published = std::string(b); return true; }));
  // The prediction state is passed in because saving does not store it under its own name; only
  // the "Published" copy checked below is written.
  SettingsRecord loaded = loadSettings(reg, saved.systemTextPrediction != 0);
  expectSame(loaded, saved);
  EXPECT_EQ(published, settingsSnapshotBytes(saved));
  EXPECT_EQ(reg.values[u"snapshot"].data, published);
  EXPECT_EQ(reg.values.count(u"systemTextPrediction"), 0u);
  // The explicit length 4 is needed because the literals contain NUL bytes, which would otherwise
  // end the string early.
  EXPECT_EQ(reg.values[u"systemTextPredictionPublished"].data, std::string(saved.systemTextPrediction ? "\1\0\0\0" : "\0\0\0\0", 4));

  MemoryFiles files;
  const std::u16string path = u"C:\\P\\settings.ini";
  {
    // The inner scope ends this backend before the next one is created, so the second load has to
    // get its values from the file map.
    IniBackend ini(files, path);
    bool called = false;
    // The callback would report failure, yet the save succeeds, because this backend never calls
    // it.
    EXPECT_TRUE(saveSettings(ini, saved, [&](std::string_view) { called = true; return false; }));
    EXPECT_FALSE(called);  // the portable copy publishes no snapshot
  }
  IniBackend again(files, path);
  expectSame(loadSettings(again, saved.systemTextPrediction != 0), saved);
  EXPECT_EQ(files.files[path].find("snapshot="), std::string::npos);
}

// Gives one bad value per rule and checks that each is handled alone, without failing the whole
// load.
TEST(SettingsRecordStore, StrictReading) {
  MemoryRegistry reg;
  reg.exists = true;
  auto dword = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  reg.values[u"freeMarking"] = {kRegSz, std::string("0\0\0\0", 4)};  // a string, not a switch
  reg.values[u"vniMode"] = {kRegDword, dword(7)};
  // Holds "en" as UTF-16 with its terminator, so only the value type is wrong, and the language
  // still falls back to "vi".
  reg.values[u"uiLanguage"] = {kRegExpandSz, std::string("e\0n\0\0\0", 6)};
  // The trailing comma makes the JSON invalid, which discards the whole map, including the
  // well-formed pair.
  reg.values[u"shortcuts"] = {kRegBinary, "{\"a\":\"b\",}"};
  // Valid JSON is filtered by entry instead: the path is reduced to a lower-case file name, and
  // the unknown mode "fast" is dropped.
  reg.values[u"appModes"] = {kRegBinary, "{\"C:\\\\Tools\\\\Notepad.EXE\":\"direct\",\"x.exe\":\"fast\"}"};
  // Ignored on load: the `false` argument decides, so the record ends up with 0.
  reg.values[u"systemTextPrediction"] = {kRegDword, dword(1)};
  SettingsRecord r = loadSettings(reg, false);
  EXPECT_EQ(r.freeMarking, 1);
  EXPECT_EQ(r.vniMode, 1);
  EXPECT_EQ(r.uiLanguage, "vi");
  EXPECT_TRUE(r.shortcuts.empty());
  EXPECT_EQ(r.appModes, (AppModeMap{{"notepad.exe", AppMode::Direct}}));
  EXPECT_EQ(r.systemTextPrediction, 0);

  // Saving replaces the bad values with the ones that were loaded, and corrects the stored type as
  // well.
  ASSERT_TRUE(saveSettings(reg, r, [](std::string_view) { return true; }));
  EXPECT_EQ(reg.values[u"vniMode"].data, dword(1));
  EXPECT_EQ(reg.values[u"freeMarking"].type, kRegDword);
  EXPECT_EQ(reg.values[u"shortcuts"].data, "{}");
}

TEST(SettingsRecordStore, FreshUserAndFailedPublish) {
  MemoryRegistry reg;
  SettingsRecord r = loadSettings(reg, true);
  EXPECT_EQ(r.systemTextPrediction, 1);
  EXPECT_EQ(r.switchHotkey, "ctrl-shift");
  // Loading defaults must not write them; otherwise a new user would look like one with saved
  // settings.
  EXPECT_FALSE(hasStoredSettings(reg));
  EXPECT_FALSE(saveSettings(reg, r, [](std::string_view) { return false; }));
  EXPECT_TRUE(hasStoredSettings(reg));  // the values were written all the same
}

}  // namespace
}  // namespace sln::app
