/*
 * Exercises the store that loads, saves, releases and clears the learned words model, against a
 * platform kept in memory. The model is loaded on the first call of learnedWordsModel, and changes
 * reach the platform's files only through a save. Tests steer the store through the public fields
 * of FakePlatform and the fixture's enabled flag, then read back files, logs and counters. Preset
 * files must be in place before the first model access, because that access reads them.
 */
#include "language/learned_words_store.h"

#include <gtest/gtest.h>

#include <map>

#include "language/learned_words_file.h"

namespace sln {
namespace {

class FakePlatform : public LearnedWordsPlatform {
 public:
  uint64_t now = 1'000'000'000'000ull;
  std::u16string path = u"C:\\Users\\u\\AppData\\Local\\Selvarine\\learned-words.bin";
  std::map<std::u16string, std::vector<uint8_t>> files;
  bool failWrites = false;
  bool window = true;
  int timerStarts = 0, timerStops = 0;
  std::vector<std::string> logs;

  uint64_t nowMs() override { return now; }
  std::u16string learnedWordsPath() override { return path; }
  // An empty file is reported as TooLarge, just like one above maxSize, and bytes is written only
  // when the result is Ok.
  ReadStatus readFile(const std::u16string& p, size_t maxSize, std::vector<uint8_t>& bytes) override {
    const auto it = files.find(p);
    if (it == files.end()) return ReadStatus::Missing;
    if (it->second.empty() || it->second.size() > maxSize) return ReadStatus::TooLarge;
    bytes = it->second;
    return ReadStatus::Ok;
  }
  // A failed write leaves the earlier contents in place, as a replace that did not happen.
  bool replaceFile(const std::u16string& p, const std::vector<uint8_t>& bytes) override {
    if (failWrites) return false;
    files[p] = bytes;
    return true;
  }
  void deleteFile(const std::u16string& p) override { files.erase(p); }
  bool saveTimerAvailable() override { return window; }
  void startSaveTimer() override { ++timerStarts; }
  void stopSaveTimer() override { ++timerStops; }
  void log(const char* m) override { logs.emplace_back(m); }
};

// The store keeps using platform and the hooks capture this, so store is declared last: it is
// built after the members it relies on and destroyed before them.
struct StoreTest : ::testing::Test {
  FakePlatform platform;
  bool enabled = true;
  int detached = 0, discarded = 0;
  LearnedWordsStore store{platform, LearnedWordsHooks{[](const std::string&) { return true; },
                                                      [this] { ++discarded; }, [this] { ++detached; },
                                                      [this] { return enabled; }}};
};

TEST_F(StoreTest, NewModelSavesAndReloads) {
  auto& m = store.learnedWordsModel();
  EXPECT_EQ(m.stampMs, platform.now);
  EXPECT_EQ(platform.timerStarts, 0);  // nothing to save yet
  learnObservation(m, "chào", "", "", 1, true);
  EXPECT_TRUE(store.saveLearnedWords());
  EXPECT_EQ(m.dirty, 0);
  ASSERT_EQ(platform.files.size(), 1u);

  // A second store shares only the platform, so the count it finds must have come from the saved
  // file. Its hooks are all empty functions, which loading has to tolerate.
  LearnedWordsStore again(platform, LearnedWordsHooks{});
  EXPECT_EQ(learnedUnigramCount(again.learnedWordsModel(), "chào"), 1u);
}

TEST_F(StoreTest, FailedSaveKeepsChangesForTheNextTry) {
  learnObservation(store.learnedWordsModel(), "chào", "", "", 1, true);
  platform.failWrites = true;
  EXPECT_FALSE(store.saveLearnedWords());
  // The change counter must survive the failure, or the next save would have nothing to write.
  EXPECT_EQ(store.learnedWordsModel().dirty, 1);
  EXPECT_EQ(platform.logs.back(), "learned words: save failed");
  enabled = false;
  store.releaseLearnedWordsIfDisabled();
  EXPECT_TRUE(store.loaded());  // kept until a save succeeds
  platform.failWrites = false;
  store.releaseLearnedWordsIfDisabled();
  EXPECT_FALSE(store.loaded());
  EXPECT_EQ(platform.files.size(), 1u);
  // Matches the two release calls, including the one whose save failed and left the model loaded.
  EXPECT_EQ(detached, 2);
}

TEST_F(StoreTest, DamagedFileStartsEmptyAndStaysUntilSaved) {
  // Six bytes with a correct magic are still far below the smallest valid file of 36 bytes.
  platform.files[platform.path] = {'S', 'L', 'L', '2', 0, 0};
  auto& m = store.learnedWordsModel();
  EXPECT_TRUE(m.words.empty());
  EXPECT_EQ(platform.logs.back(), "learned words: file unreadable -> starting empty");
  // Loading does not touch the damaged file; it keeps its six bytes until a save replaces it.
  EXPECT_EQ(platform.files[platform.path].size(), 6u);
}

TEST_F(StoreTest, OversizedFileIsNotReadAndNotLogged) {
  // One byte over the limit. Had the zeros been read and parsed, the log would hold the
  // unreadable-file message.
  platform.files[platform.path] = std::vector<uint8_t>(kLearnedWordsMaxFileSize + 1, 0);
  EXPECT_TRUE(store.learnedWordsModel().words.empty());
  EXPECT_TRUE(platform.logs.empty());
}

TEST_F(StoreTest, LoadDecaysAndArmsTheSaveTimer) {
  // Ten days is more than the week that decay needs, so the ten counts drop to 7 on loading. The
  // decay is itself a change, which is why the timer starts here but not for a new model.
  auto old = makeLearnedWordsModel(platform.now - 10 * 86400000ull, nullptr);
  for (int i = 0; i < 10; ++i) learnObservation(old, "một", "", "", 1, false);
  platform.files[platform.path] = serializeLearnedWords(old);
  auto& m = store.learnedWordsModel();
  EXPECT_EQ(learnedUnigramCount(m, "một"), 7u);
  EXPECT_EQ(m.stampMs, platform.now);
  EXPECT_EQ(platform.timerStarts, 1);
}

TEST_F(StoreTest, ClearDeletesTheFileEvenWithoutAModel) {
  platform.files[platform.path] = {1, 2, 3};
  // Nothing has been loaded yet, and clearing must not load a model just to delete its file.
  store.clearLearnedWords();
  EXPECT_TRUE(platform.files.empty());
  EXPECT_EQ(discarded, 1);
  EXPECT_FALSE(store.loaded());
  learnObservation(store.learnedWordsModel(), "a", "", "", 1, false);
  store.clearLearnedWords();
  EXPECT_TRUE(store.learnedWordsModel().words.empty());
  // With the file gone, the empty model counts as having nothing to save.
  EXPECT_EQ(store.learnedWordsModel().dirty, 0);
  EXPECT_EQ(platform.logs.back(), "learned words cleared");
}

TEST_F(StoreTest, NoKnownFolderKeepsTheModelInMemory) {
  platform.path.clear();
  learnObservation(store.learnedWordsModel(), "a", "", "", 1, false);
  // With an empty path a save reports success although it writes nothing, so the missing folder
  // does not count as a failed save.
  EXPECT_TRUE(store.saveLearnedWords());
  EXPECT_TRUE(platform.files.empty());
  store.clearLearnedWords();
  EXPECT_TRUE(platform.files.empty());
}

}  // namespace
}  // namespace sln
