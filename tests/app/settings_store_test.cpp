// The settings store's backends: strict registry reading, the portable file and its locking.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/settings_store.h"

namespace sln::app {
namespace {

// Widens the decimal text one character at a time, which holds because std::to_string yields only
// ASCII digits and a minus sign.
std::u16string utf16Number(int n) {
  std::u16string out;
  for (char c : std::to_string(n)) out.push_back(char16_t(c));
  return out;
}

// Lays text out as the registry stores strings: UTF-16 with the low byte first. The terminator is
// one zero unit, so two bytes: u"1" with a terminator becomes 31 00 00 00. Without it the data
// ends right after the last character.
std::string bytesOf(std::u16string_view text, bool terminator) {
  std::string out;
  for (char16_t c : text) { out.push_back(char(c & 0xFF)); out.push_back(char(c >> 8)); }
  if (terminator) out.append(2, '\0');
  return out;
}

TEST(RegistryReading, StrictTypesAndSizes) {
  MemoryRegistry reg;
  reg.exists = true;
  reg.values[u"asString"] = {kRegSz, bytesOf(u"1", true)};
  reg.values[u"seven"] = {kRegDword, std::string("\x07\0\0\0", 4)};
  reg.values[u"short"] = {kRegDword, std::string("\x01\0", 2)};
  reg.values[u"qAsDword"] = {kRegDword, std::string("\x01\0\0\0", 4)};
  reg.values[u"expand"] = {kRegExpandSz, bytesOf(u"%TEMP%", true)};
  // The explicit length of 5 keeps the zero in the middle, where a plain literal would end after
  // "ab". The read must stop at that first zero and give u"ab".
  reg.values[u"nul"] = {kRegSz, bytesOf(std::u16string(u"ab\0cd", 5), true)};
  // Five bytes: two whole UTF-16 units, no terminator and one odd byte. The read must return "xy",
  // neither failing nor reading past the end for a half character.
  reg.values[u"noTerminator"] = {kRegSz, bytesOf(u"xy", false) + "z"};
  reg.values[u"binAsSz"] = {kRegSz, bytesOf(u"{}", true)};
  // Low byte first, so 01 02 00 .. 80 reads as 0x8000000000000201. The set top bit shows that the
  // value stays unsigned.
  reg.values[u"q"] = {kRegQword, std::string("\x01\x02\0\0\0\0\0\x80", 8)};

  SettingsStore store(reg, false);
  ASSERT_TRUE(store.usable());
  // Reading converts nothing: a value of another type or size comes back as no value, even where
  // the text "1" could be parsed as a number.
  EXPECT_FALSE(store.readDword(u"asString"));
  EXPECT_EQ(store.readDword(u"seven"), 7u);
  EXPECT_FALSE(store.readDword(u"short"));
  EXPECT_FALSE(store.readQword(u"qAsDword"));
  EXPECT_EQ(store.readQword(u"q"), 0x8000000000000201ull);
  EXPECT_FALSE(store.readString(u"expand"));
  EXPECT_EQ(store.readString(u"nul"), u"ab");
  EXPECT_EQ(store.readString(u"noTerminator"), u"xy");
  EXPECT_FALSE(store.readBinary(u"binAsSz"));
  EXPECT_FALSE(store.readDword(u"missing"));
}

TEST(RegistryWriting, TypesAndTerminators) {
  MemoryRegistry reg;
  EXPECT_FALSE(SettingsStore(reg, false).usable());  // a fresh user has no key
  // The read-only open above must not have created the key, or this would now report stored
  // settings.
  EXPECT_FALSE(hasStoredSettings(reg));
  // 255 is the answer for a value that is absent, which keeps "never asked" apart from a stored
  // false, read as 0 further down.
  EXPECT_EQ(readSettingTriState(reg, u"onboardingDone"), 255);
  {
    SettingsStore store(reg, true);
    store.writeString(u"switchHotkey", u"alt-z");
    store.writeBinary(u"shortcuts", "{}");
    store.writeDword(u"vniMode", 1);
    store.writeQword(u"previousKeyboard", 67699721);
  }
  EXPECT_EQ(reg.values[u"switchHotkey"].type, kRegSz);
  EXPECT_EQ(reg.values[u"switchHotkey"].data, bytesOf(u"alt-z", true));
  EXPECT_EQ(reg.values[u"shortcuts"].data, "{}");
  EXPECT_EQ(reg.values[u"vniMode"].type, kRegDword);
  EXPECT_EQ(reg.values[u"previousKeyboard"].type, kRegQword);
  EXPECT_TRUE(hasStoredSettings(reg));
  EXPECT_EQ(readSettingQword(reg, u"previousKeyboard", 9), 67699721u);
  // This value was never written, so the caller's default of 9 comes back.
  EXPECT_EQ(readSettingQword(reg, u"lastAutoUpdateCheckAt", 9), 9u);
  writeSettingFlag(reg, u"onboardingDone", false);
  EXPECT_EQ(readSettingTriState(reg, u"onboardingDone"), 0);
  writeSettingString(reg, u"onboardingProfile", u"mixed");
  EXPECT_EQ(readSettingString(reg, u"onboardingProfile"), u"mixed");
  // The installed copy keeps per-application choices elsewhere.
  writePortableAppLanguage(reg, u"notepad.exe", true);
  EXPECT_FALSE(readPortableAppLanguage(reg, u"notepad.exe"));
  reg.deleteAll();
  EXPECT_FALSE(hasStoredSettings(reg));
}

// Files in memory; a write can be held back to show who waits for it.
class FakeIniFiles : public IniFiles {
 public:
  std::map<std::u16string, std::string> files;
  std::vector<std::u16string> folders;
  bool failWrites = false;
  std::mutex m;
  // Used in both directions: a writer announces that it has started, and a test announces that the
  // hold is over. Every wait therefore needs its own condition, as either side may be woken by the
  // other's signal.
  std::condition_variable cv;
  bool holdWrites = false;
  int writesStarted = 0;

  // A missing, an empty and an oversized file all give the same answer, no value, so the caller
  // cannot tell them apart. A file of exactly maxSize bytes is still read.
  std::optional<std::string> read(const std::u16string& path, uint64_t maxSize) override {
    std::lock_guard g(m);
    auto it = files.find(path);
    if (it == files.end() || it->second.empty() || it->second.size() > maxSize) return std::nullopt;
    return it->second;
  }
  // The start is counted and announced before the hold, so a test can wait until a write is really
  // under way. The wait releases m, which lets the test look at the counters and clear holdWrites
  // meanwhile. A failing write returns before it touches files, so the old content survives.
  bool writeReplacing(const std::u16string& path, std::string_view bytes) override {
    std::unique_lock g(m);
    ++writesStarted;
    cv.notify_all();
    cv.wait(g, [&] { return !holdWrites; });
    if (failWrites) return false;
    files[path] = std::string(bytes);
    return true;
  }
  void createFolder(const std::u16string& path) override { std::lock_guard g(m); folders.push_back(path); }
  void remove(const std::u16string& path) override { std::lock_guard g(m); files.erase(path); }
};

const std::u16string kIni = u"C:\\P\\settings.ini";

TEST(IniBackendTest, RoundTripAndOneWritePerBatch) {
  FakeIniFiles files;
  {
    // Declared before the store, so the store is destroyed first and its closing batch still has a
    // backend to write through.
    IniBackend ini(files, kIni);
    EXPECT_FALSE(hasStoredSettings(ini));
    SettingsStore store(ini, true);
    store.writeString(u"switchHotkey", u"ctrl-shift");
    store.writeString(u"uiLanguage", u"ti\u1ebfng vi\u1ec7t \"\\x\"");
    store.writeBinary(u"shortcuts", std::string("{\"a\":\"\\\\\"}\0\xff", 11));
    store.writeDword(u"vniMode", 7);
    EXPECT_TRUE(files.files.empty());  // nothing written until the batch closes
  }
  ASSERT_EQ(files.files.count(kIni), 1u);
  EXPECT_EQ(files.folders, std::vector<std::u16string>{u"C:\\P"});
  // A second backend has nothing in memory from the first, so the values below must come from
  // parsing the written text.
  IniBackend again(files, kIni);
  SettingsStore store(again, false);
  EXPECT_EQ(store.readString(u"uiLanguage"), u"ti\u1ebfng vi\u1ec7t \"\\x\"");
  EXPECT_EQ(store.readBinary(u"shortcuts"), std::string("{\"a\":\"\\\\\"}\0\xff", 11));
  EXPECT_EQ(store.readDword(u"vniMode"), 7u);
  // The type is kept in the file next to the value, so the portable store is as strict as the
  // registry: a dword is not widened to a qword, and a string is not handed out as binary.
  EXPECT_FALSE(store.readQword(u"vniMode"));
  EXPECT_FALSE(store.readBinary(u"uiLanguage"));
}

TEST(IniBackendTest, AppLanguageNamesAndReadsWriteNothing) {
  FakeIniFiles files;
  IniBackend ini(files, kIni);
  writePortableAppLanguage(ini, u"ph\u1ea7nm\u1ec1m.exe", false);
  // An application without a name must not get an entry; the read with an empty name below finds
  // nothing.
  writePortableAppLanguage(ini, u"", true);
  EXPECT_EQ(readPortableAppLanguage(ini, u"ph\u1ea7nm\u1ec1m.exe"), false);
  // Characters outside ASCII become underscores in the key, so this name is stored as ph_nm_m.exe.
  // The read above finds it because the same change is made to the name it asks for.
  EXPECT_EQ(files.files[kIni].find("AppLanguage\\ph_nm_m.exe=dword:0") != std::string::npos, true);
  EXPECT_FALSE(readPortableAppLanguage(ini, u""));
  // Taken after the real writes. A read, and a writable store that sets nothing, must leave this
  // count as it is.
  int writes = files.writesStarted;
  EXPECT_FALSE(readSettingFlag(ini, u"welcomeShown"));
  { SettingsStore store(ini, true); }  // nothing set: no write
  EXPECT_EQ(files.writesStarted, writes);
}

TEST(IniBackendTest, EmptyPathKeepsEverythingInMemory) {
  FakeIniFiles files;
  // Without a path there is no file to load or save, yet the table still works for as long as the
  // backend lives.
  IniBackend ini(files, u"");
  writeSettingFlag(ini, u"userSetupDone", true);
  EXPECT_TRUE(readSettingFlag(ini, u"userSetupDone"));
  EXPECT_EQ(files.writesStarted, 0);
}

TEST(IniBackendTest, FailedWriteKeepsTheTableAndTheNextSaveWrites) {
  FakeIniFiles files;
  files.files[kIni] = "[Selvarine]\r\nold=dword:1\r\n";
  IniBackend ini(files, kIni);
  // The write fails after the table has taken the new value. The file must keep its old text,
  // while readers already see a as true.
  files.failWrites = true;
  writeSettingFlag(ini, u"a", true);
  EXPECT_EQ(files.files[kIni], "[Selvarine]\r\nold=dword:1\r\n");
  EXPECT_TRUE(readSettingFlag(ini, u"a"));
  files.failWrites = false;
  writeSettingFlag(ini, u"b", true);
  // Saving b writes the whole table and not just the change, which is how a, lost in the failed
  // write, reaches the file now.
  EXPECT_NE(files.files[kIni].find("a=dword:1"), std::string::npos);
  ini.deleteAll();
  EXPECT_EQ(files.files.count(kIni), 0u);
  EXPECT_FALSE(readSettingFlag(ini, u"a"));
}

TEST(IniBackendTest, ReadersNeverWaitForTheFileWrite) {
  FakeIniFiles files;
  IniBackend ini(files, kIni);
  // This save is write number one and must finish before the hold is set, or it would block the
  // test itself. The big save is then number two.
  writePortableAppLanguage(ini, u"code.exe", true);
  files.holdWrites = true;
  std::thread saver([&] {
    SettingsStore store(ini, true);
    // All 20000 values belong to one batch, so they cause a single write when the store closes.
    for (int i = 0; i < 20000; ++i) store.writeString(u"AppLanguage\\app" + utf16Number(i), u"x");
  });
  {
    std::unique_lock g(files.m);
    // From here on the saver is parked inside writeReplacing. Starting the readers any earlier
    // would prove nothing, as the file write might not have begun.
    files.cv.wait(g, [&] { return files.writesStarted == 2; });  // the big save is on its way to disk
  }
  std::atomic<int> reads{0};
  std::thread reader([&] {
    for (int i = 0; i < 1000; ++i) {
      if (readPortableAppLanguage(ini, u"code.exe") == true) ++reads;
    }
  });
  reader.join();  // would hang here if readers waited for the held write
  EXPECT_EQ(reads.load(), 1000);
  {
    // The flag is changed under the mutex so that the writer cannot check it, miss the change and
    // then go to sleep after the notification.
    std::lock_guard g(files.m);
    files.holdWrites = false;
  }
  files.cv.notify_all();
  saver.join();
  EXPECT_NE(files.files[kIni].find("app19999=sz:x"), std::string::npos);
}

TEST(IniBackendTest, AnOlderTextNeverReplacesANewerOne) {
  FakeIniFiles files;
  IniBackend ini(files, kIni);
  // Each save writes the full table as it stood at that moment. If a text holding only n0 landed
  // after one holding n0 to n3, three values would vanish from the file.
  files.holdWrites = true;
  std::vector<std::thread> savers;
  for (int i = 0; i < 4; ++i) {
    savers.emplace_back([&ini, i] { writeSettingQword(ini, u"n" + utf16Number(i), uint64_t(i)); });
  }
  {
    std::unique_lock g(files.m);
    // Only one start can be counted on: with that write held, the other savers may be queued
    // before theirs or not yet running. Waiting for four could hang.
    files.cv.wait(g, [&] { return files.writesStarted >= 1; });
  }
  {
    std::lock_guard g(files.m);
    files.holdWrites = false;
  }
  files.cv.notify_all();
  for (auto& t : savers) t.join();
  // Whatever the order, the file ends with all four values: the newest text won.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(files.files[kIni].find("n" + std::to_string(i) + "=qword:" + std::to_string(i)), std::string::npos);
  }
}

}  // namespace
}  // namespace sln::app
