// Lifecycle of the app's learned-words model over a small platform interface.
#include "language/learned_words_store.h"

#include "language/learned_words_file.h"

namespace sln {

LearnedWordsStore::LearnedWordsStore(LearnedWordsPlatform& platform, LearnedWordsHooks hooks)
    : platform_(platform), hooks_(std::move(hooks)) {}

LearnedWordsModel& LearnedWordsStore::learnedWordsModel() {
  if (model_) return *model_;
  const std::u16string path = platform_.learnedWordsPath();
  if (!path.empty()) {
    std::vector<uint8_t> bytes;
    if (platform_.readFile(path, kLearnedWordsMaxFileSize, bytes) == LearnedWordsPlatform::ReadStatus::Ok) {
      auto parsed = parseLearnedWords(bytes.data(), bytes.size(), hooks_.isSyllable);
      if (parsed) {
        model_ = std::make_unique<LearnedWordsModel>(std::move(*parsed));
      } else {
        platform_.log("learned words: file unreadable -> starting empty");
      }
    }
  }
  if (!model_)
    model_ = std::make_unique<LearnedWordsModel>(makeLearnedWordsModel(platform_.nowMs(), hooks_.isSyllable));
  applyWeeklyDecay(*model_, platform_.nowMs());
  if (model_->dirty > 0 && platform_.saveTimerAvailable()) platform_.startSaveTimer();
  return *model_;
}

bool LearnedWordsStore::saveLearnedWords() {
  platform_.stopSaveTimer();
  if (!model_ || model_->dirty == 0) return true;
  const std::u16string path = platform_.learnedWordsPath();
  if (path.empty()) return true;  // no folder: the model lives in memory only
  const int32_t dirtyBefore = model_->dirty;
  if (!platform_.replaceFile(path, serializeLearnedWords(*model_))) {
    // The changes stay marked, so the next batch or the save at exit tries again.
    platform_.log("learned words: save failed");
    return false;
  }
  model_->dirty -= dirtyBefore;
  return true;
}

void LearnedWordsStore::clearLearnedWords() {
  if (hooks_.discardQueuedBatches) hooks_.discardQueuedBatches();
  platform_.stopSaveTimer();
  if (model_) {
    resetLearnedWordsModel(*model_, platform_.nowMs());
    model_->dirty = 0;
  }
  const std::u16string path = platform_.learnedWordsPath();
  if (!path.empty()) platform_.deleteFile(path);
  platform_.log("learned words cleared");
}

void LearnedWordsStore::releaseLearnedWordsIfDisabled() {
  if (hooks_.detachFromSuggestions) hooks_.detachFromSuggestions();
  if (!model_ || (hooks_.learningEnabled && hooks_.learningEnabled())) return;
  // A model whose save failed is kept, and the next call tries again.
  if (saveLearnedWords()) model_.reset();
}

}  // namespace sln
