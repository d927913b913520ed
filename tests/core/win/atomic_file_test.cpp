// The atomic replace on a real file system: "settings.bin" written, replaced, read back, and kept on failure.
#include "core/win/atomic_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings_snapshot.h"
#include "tests/support/win/temp_files.h"

namespace sln {
namespace {

// True for a directory as well as a file, since both have attributes.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isDirectory(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The result tells a missing file from an empty one; out is left as it was when the file is
// missing.
bool readFile(const std::wstring& path, std::vector<uint8_t>& out) {
  if (!exists(path)) return false;
  const std::string bytes = test::readFileUtf8(path);
  out.assign(bytes.begin(), bytes.end());
  return true;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::makeTempFolder(L"atomic");
    // A fatal failure here keeps the test body from running with an empty path_.
    ASSERT_FALSE(folder_.empty());
    path_ = folder_ + L"\\settings.bin";
  }
  void TearDown() override { test::removeTree(folder_); }

  // Uses EXPECT because the fatal ASSERT macros can't be used in a function that returns a value.
  static std::vector<uint8_t> snapshotOf(const SettingsRecord& s) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Complete);
    return bytes;
  }

  std::wstring folder_;
  std::wstring path_;
};

TEST_F(AtomicFileTest, WritesReplacesAndReadsBackTheSnapshot) {
  SettingsRecord s;
  s.vniMode = 1;
  s.uiLanguage = "en";
  s.shortcuts[u"vn"] = u"Vi\u1EC7t Nam";
  s.appModes["mstsc.exe"] = AppMode::InPlace;
  // The record mixes a number, a string and two maps, so the read-back below covers different
  // kinds of field.
  const std::vector<uint8_t> first = snapshotOf(s);
  ASSERT_EQ(writeFileAtomically(path_, first.data(), first.size(), true), AtomicWriteStatus::Written);
  // The temporary file takes the target's name plus ".tmp", and a finished write must not leave it
  // behind.
  EXPECT_FALSE(exists(path_ + L".tmp"));

  std::vector<uint8_t> read;
  ASSERT_TRUE(readFile(path_, read));
  EXPECT_EQ(read, first);
  SettingsRecord loaded;
  ASSERT_TRUE(parseSettingsSnapshot(read.data(), read.size(), loaded));
  EXPECT_EQ(loaded.vniMode, 1);
  EXPECT_EQ(loaded.uiLanguage, "en");
  EXPECT_EQ(loaded.shortcuts.at(u"vn"), u"Vi\u1EC7t Nam");
  EXPECT_EQ(appModeFor("mstsc.exe", loaded), AppMode::InPlace);

  // Replacing an existing, shorter or longer file leaves exactly the new bytes.
  s.shortcuts.clear();
  // With the shortcuts gone this snapshot differs from the first, and a leftover tail of the old
  // file would fail the comparison below.
  const std::vector<uint8_t> second = snapshotOf(s);
  ASSERT_EQ(writeFileAtomically(path_, second.data(), second.size(), true), AtomicWriteStatus::Written);
  ASSERT_TRUE(readFile(path_, read));
  EXPECT_EQ(read, second);

  // Without write-through (the per-application list) the replace is the same.
  ASSERT_EQ(writeFileAtomically(path_, first.data(), first.size(), false), AtomicWriteStatus::Written);
  ASSERT_TRUE(readFile(path_, read));
  EXPECT_EQ(read, first);
  EXPECT_FALSE(exists(path_ + L".tmp"));

  // A stale temporary file from an interrupted save is simply overwritten.
  ASSERT_EQ(writeFileAtomically(path_ + L".tmp", second.data(), second.size(), false),
            AtomicWriteStatus::Written);
  // The target still holds the first snapshot here, so reading back the second shows that the
  // replace went through despite the file already at the temporary name.
  ASSERT_EQ(writeFileAtomically(path_, second.data(), second.size(), true), AtomicWriteStatus::Written);
  ASSERT_TRUE(readFile(path_, read));
  EXPECT_EQ(read, second);
}

TEST_F(AtomicFileTest, TemporaryFileThatCannotBeCreatedKeepsTheOldFile) {
  const std::vector<uint8_t> old = snapshotOf(SettingsRecord());
  ASSERT_EQ(writeFileAtomically(path_, old.data(), old.size(), true), AtomicWriteStatus::Written);
  // A directory where the temporary file would go.
  ASSERT_TRUE(CreateDirectoryW((path_ + L".tmp").c_str(), nullptr));
  SettingsRecord changed;
  changed.vniMode = 1;
  const std::vector<uint8_t> next = snapshotOf(changed);
  // A directory can't be opened as a file for writing, so the save stops at its first step, before
  // the target is touched.
  EXPECT_EQ(writeFileAtomically(path_, next.data(), next.size(), true), AtomicWriteStatus::CreateFailed);
  std::vector<uint8_t> read;
  ASSERT_TRUE(readFile(path_, read));
  EXPECT_EQ(read, old);
  EXPECT_TRUE(isDirectory(path_ + L".tmp")) << "what was not ours is left alone";
}

TEST_F(AtomicFileTest, FailedReplaceDeletesTheTemporaryFile) {
  // A directory in place of the target: the move cannot replace it.
  ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  const std::vector<uint8_t> bytes = snapshotOf(SettingsRecord());
  // The temporary file can be created here, so the failure comes one step later than in the test
  // above. By then there is a file to clean up, which the next check looks for.
  EXPECT_EQ(writeFileAtomically(path_, bytes.data(), bytes.size(), true), AtomicWriteStatus::ReplaceFailed);
  EXPECT_FALSE(exists(path_ + L".tmp"));
  EXPECT_TRUE(isDirectory(path_));
}

TEST_F(AtomicFileTest, MissingFolderFailsCleanly) {
  const std::wstring path = folder_ + L"\\missing\\settings.bin";
  const uint8_t byte = 1;
  // The write doesn't create missing parent folders. One byte of content is enough, since the
  // failure comes before anything is written.
  EXPECT_EQ(writeFileAtomically(path, &byte, 1, true), AtomicWriteStatus::CreateFailed);
  EXPECT_FALSE(exists(path));
}

}  // namespace
}  // namespace sln
