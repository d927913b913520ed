/*
 * Runs the learned-words store against real files and a real window timer on Windows. Each test
 * gets its own temporary folder, and a second store opened on the same platform object shows what
 * reached the disk.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "language/win/learned_words_platform_win.h"
#include "tests/support/win/temp_files.h"

namespace sln {
namespace {

struct LearnedWordsWinTest : ::testing::Test {
  std::wstring folder = test::makeTempFolder(L"learned");
  ~LearnedWordsWinTest() override { test::removeTree(folder); }

  // The last hook reports learning as switched off, which is what lets
  // releaseLearnedWordsIfDisabled drop the model.
  LearnedWordsHooks hooks() {
    return LearnedWordsHooks{[](const std::string&) { return true; }, nullptr, nullptr, [] { return false; }};
  }
  std::wstring path() const { return folder + L"\\Selvarine\\learned-words.bin"; }
};

TEST_F(LearnedWordsWinTest, SavesReloadsAndClears) {
  WinLearnedWordsPlatform platform(folder);
  LearnedWordsStore store(platform, hooks());
  learnObservation(store.learnedWordsModel(), "Việt", "", "", 2, true);
  ASSERT_TRUE(store.saveLearnedWords());
  EXPECT_NE(GetFileAttributesW(path().c_str()), INVALID_FILE_ATTRIBUTES);

  LearnedWordsStore again(platform, hooks());
  // Learned as "Việt" with a count of 2 and found as "việt": the lookup key is lower case.
  EXPECT_EQ(learnedUnigramCount(again.learnedWordsModel(), "việt"), 2u);

  again.clearLearnedWords();
  EXPECT_EQ(GetFileAttributesW(path().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LearnedWordsWinTest, FailedSaveKeepsTheOldFileAndTheChanges) {
  WinLearnedWordsPlatform platform(folder);
  LearnedWordsStore store(platform, hooks());
  learnObservation(store.learnedWordsModel(), "một", "", "", 1, false);
  ASSERT_TRUE(store.saveLearnedWords());
  const std::string before = test::readFileUtf8(path());

  // A directory where the temporary file would go makes the save fail, even as root.
  ASSERT_TRUE(CreateDirectoryW((path() + L".tmp").c_str(), nullptr));
  learnObservation(store.learnedWordsModel(), "hai", "", "", 1, false);
  EXPECT_FALSE(store.saveLearnedWords());
  // The successful save had reset the counter, so only "hai" is pending. The failed save must
  // leave it at 1, or the word would not be written later.
  EXPECT_EQ(store.learnedWordsModel().dirty, 1);
  EXPECT_EQ(test::readFileUtf8(path()), before);

  // Learning stays off: the model is kept while its save fails, then released.
  store.releaseLearnedWordsIfDisabled();
  EXPECT_TRUE(store.loaded());
  RemoveDirectoryW((path() + L".tmp").c_str());
  // With the directory gone the save inside this call can succeed, so the model is released. The
  // new store below finds "hai", which proves it was written first.
  store.releaseLearnedWordsIfDisabled();
  EXPECT_FALSE(store.loaded());
  LearnedWordsStore again(platform, hooks());
  EXPECT_EQ(learnedUnigramCount(again.learnedWordsModel(), "hai"), 1u);
}

TEST_F(LearnedWordsWinTest, SaveTimerRunsOnTheAppWindow) {
  // A message-only window is enough to own a timer and shows nothing on screen.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  WinLearnedWordsPlatform platform(folder);
  platform.setAppWindow(window);
  EXPECT_TRUE(platform.saveTimerAvailable());
  platform.startSaveTimer();
  EXPECT_TRUE(KillTimer(window, kLearnedWordsSaveTimer));  // it was running
  DestroyWindow(window);
  // The platform still holds the old handle, so availability has to depend on the window being
  // alive, not on the handle being set.
  EXPECT_FALSE(platform.saveTimerAvailable());
}

}  // namespace
}  // namespace sln
