// The settings store for real: the registry under a private user, settings.ini and settings.bin on disk.
#include <gtest/gtest.h>

#include <thread>

#include "app/win/app_main.h"
#include "app/settings_record_store.h"
#include "app/win/settings_store_win.h"
#include "tests/app/settings_samples.h"
#include "tests/support/win/wine_driver.h"

namespace sln::app {
namespace {

using test::PrivateUser;
using test::TempFolder;

// Creates the key when it is absent, so a fresh user can be given raw values. A failed call leaves
// key null, which the caller asserts on, and the caller closes the handle.
HKEY openSettingsKey() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Selvarine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

// A file that cannot be read comes back as "<missing>", so a comparison with real bytes fails with
// a readable text. The limit passed to read is 1 GiB.
std::string fileBytes(const std::wstring& path) {
  WinIniFiles files;
  return files.read(u16(path), 1u << 30).value_or("<missing>");
}

TEST(RegistryBackendTest, FreshUserAndStrictReading) {
  PrivateUser user;
  RegistryBackend store(u"");
  EXPECT_FALSE(SettingsStore(store, false).usable());
  EXPECT_FALSE(hasStoredSettings(store));
  HKEY key = openSettingsKey();
  ASSERT_TRUE(key);
  const wchar_t text[] = L"1";
  DWORD seven = 7;
  // These four values test the type check on reading. A string does not pass for a DWORD,
  // REG_EXPAND_SZ does not pass for a string, and REG_SZ does not pass for binary. The DWORD 7
  // comes back as 7, not reduced to a flag.
  RegSetValueExW(key, L"vniMode", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  RegSetValueExW(key, L"autoRestore", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4);
  RegSetValueExW(key, L"uiLanguage", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  RegSetValueExW(key, L"shortcuts", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  RegCloseKey(key);
  {
    SettingsStore s(store, false);
    ASSERT_TRUE(s.usable());
    EXPECT_FALSE(s.readDword(u"vniMode"));
    EXPECT_EQ(s.readDword(u"autoRestore"), 7u);
    EXPECT_FALSE(s.readString(u"uiLanguage"));
    EXPECT_FALSE(s.readBinary(u"shortcuts"));
  }
  {
    SettingsStore s(store, true);
    s.writeString(u"switchHotkey", u"ti\u1ebfng \"a\\b\"");
    // The length 4 is given because the text holds a zero byte; without it the string would end
    // after "{}".
    s.writeBinary(u"appModes", std::string("{}\0x", 4));
    s.writeQword(u"previousKeyboard", 0x042A042Aull);
  }
  SettingsStore s(store, false);
  EXPECT_EQ(s.readString(u"switchHotkey"), u"ti\u1ebfng \"a\\b\"");
  EXPECT_EQ(s.readBinary(u"appModes"), std::string("{}\0x", 4));
  EXPECT_EQ(s.readQword(u"previousKeyboard"), 0x042A042Aull);
  s.close();
  store.deleteAll();
  EXPECT_FALSE(SettingsStore(store, false).usable());
}

TEST(SettingsRecordOnDisk, RoundTripInTheRegistryAndInSettingsIni) {
  PrivateUser user;
  TempFolder temp;
  SettingsRecord saved = everythingChanged();
  std::u16string folder = u16(temp.file(L"Selvarine"));
  RegistryBackend reg(folder);
  ASSERT_TRUE(saveSettings(reg, saved, [&](std::string_view b) { return publishSettingsSnapshot(folder, b); }));
  expectSame(loadSettings(reg, saved.systemTextPrediction != 0), saved);
  EXPECT_EQ(fileBytes(temp.file(L"Selvarine\\settings.bin")), settingsSnapshotBytes(saved));
  // The backend was built with the folder, so deleteAll takes the folder and its settings.bin away
  // with the registry values.
  reg.deleteAll();
  EXPECT_EQ(GetFileAttributesW(temp.file(L"Selvarine").c_str()), INVALID_FILE_ATTRIBUTES);

  WinIniFiles files;
  std::u16string ini = u16(temp.file(L"portable\\settings.ini"));
  {
    // The block ends the first backend's life before another one loads, so the record has to come
    // from the disk. With no publisher the save still succeeds.
    IniBackend store(files, ini);
    EXPECT_TRUE(saveSettings(store, saved, nullptr));
  }
  IniBackend again(files, ini);
  expectSame(loadSettings(again, saved.systemTextPrediction != 0), saved);
}

TEST(SnapshotFile, PublishCreatesTheFolderAndKeepsTheOldFileOnFailure) {
  TempFolder temp;
  std::u16string folder = u16(temp.file(L"Selvarine"));
  // Eight bytes with zeros among them: without the length the string would stop after five.
  std::string bytes("SLNS\x01\0\x1e\0", 8);
  ASSERT_TRUE(publishSettingsSnapshot(folder, bytes));
  std::wstring bin = temp.file(L"Selvarine\\settings.bin");
  EXPECT_EQ(fileBytes(bin), bytes);
  EXPECT_EQ(GetFileAttributesW((bin + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

  // A directory where the temporary file would go makes the save fail.
  ASSERT_TRUE(CreateDirectoryW((bin + L".tmp").c_str(), nullptr));
  EXPECT_FALSE(publishSettingsSnapshot(folder, "newer"));
  EXPECT_EQ(fileBytes(bin), bytes);
  EXPECT_FALSE(publishSettingsSnapshot(u"", bytes));
}

TEST(SnapshotFile, AReaderHoldingTheFileBrieflyDoesNotLoseThePublish) {
  TempFolder temp;
  std::u16string folder = u16(temp.path());
  ASSERT_TRUE(publishSettingsSnapshot(folder, "old"));
  std::wstring bin = temp.file(L"settings.bin");
  // Share mode 0 shuts out other opens of the file until the handle is closed. The thread closes
  // it after 60 ms, so the publish below has to outlast that time instead of failing at the first
  // refusal.
  HANDLE held = CreateFileW(bin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(60);
    CloseHandle(held);
  });
  EXPECT_TRUE(publishSettingsSnapshot(folder, "new"));
  release.join();
  EXPECT_EQ(fileBytes(bin), "new");
}

TEST(SnapshotFile, DifferenceFromTheStoredCopy) {
  TempFolder temp;
  std::u16string folder = u16(temp.path());
  EXPECT_TRUE(snapshotFileDiffers(folder, std::string("a")));
  ASSERT_TRUE(publishSettingsSnapshot(folder, "abc"));
  EXPECT_FALSE(snapshotFileDiffers(folder, std::string("abc")));
  EXPECT_TRUE(snapshotFileDiffers(folder, std::string("abd")));
  // No bytes to compare counts as a difference, just like no file above, though settings.bin
  // exists here.
  EXPECT_TRUE(snapshotFileDiffers(folder, std::nullopt));
}

TEST(IniFile, SizeLimitAndFailedWrite) {
  TempFolder temp;
  WinIniFiles files;
  std::u16string path = u16(temp.file(L"settings.ini"));
  {
    IniBackend ini(files, path);
    writeSettingFlag(ini, u"welcomeShown", true);
  }
  std::string written = fileBytes(temp.file(L"settings.ini"));
  EXPECT_NE(written.find("welcomeShown=dword:1\r\n"), std::string::npos);
  EXPECT_TRUE(readSettingFlag(*std::make_unique<IniBackend>(files, path), u"welcomeShown"));

  // A failed write leaves the old file whole.
  ASSERT_TRUE(CreateDirectoryW(temp.file(L"settings.ini.tmp").c_str(), nullptr));
  {
    // The directory blocks the temporary file, so this write does not reach the disk, yet the
    // backend still answers with the new flag from what it holds.
    IniBackend ini(files, path);
    writeSettingFlag(ini, u"other", true);
    EXPECT_TRUE(readSettingFlag(ini, u"other"));
  }
  EXPECT_EQ(fileBytes(temp.file(L"settings.ini")), written);
  RemoveDirectoryW(temp.file(L"settings.ini.tmp").c_str());

  // 16 MiB or more is not read at all.
  std::string big = written + std::string(kMaxIniFileSize + 1 - written.size(), '#');
  // The '#' padding brings the file to one byte over kMaxIniFileSize, which is refused. Cut to
  // exactly kMaxIniFileSize it is read again, so the limit itself is allowed.
  ASSERT_TRUE(files.writeReplacing(path, big));
  EXPECT_FALSE(readSettingFlag(*std::make_unique<IniBackend>(files, path), u"welcomeShown"));
  big.resize(kMaxIniFileSize);
  ASSERT_TRUE(files.writeReplacing(path, big));
  EXPECT_TRUE(readSettingFlag(*std::make_unique<IniBackend>(files, path), u"welcomeShown"));
}

}  // namespace
}  // namespace sln::app
