// The app's one learned-words model: loaded on first use, decayed weekly, saved
// a few seconds after a change and at exit, cleared on request, dropped when the
// user turns learning off. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "language/learned_words.h"

namespace sln {

// What the store needs from the machine; Windows has the real one, tests a fake.
class LearnedWordsPlatform {
 public:
  enum class ReadStatus : uint8_t { Ok, Missing, TooLarge, Failed };

  virtual ~LearnedWordsPlatform() = default;
  virtual uint64_t nowMs() = 0;
  // Empty when the local application-data folder cannot be found.
  virtual std::u16string learnedWordsPath() = 0;
  // Reads a file of 1 to maxSize bytes whole.
  virtual ReadStatus readFile(const std::u16string& path, size_t maxSize, std::vector<uint8_t>& bytes) = 0;
  // Creates the folder, writes path + ".tmp", flushes, moves it over path with
  // write-through; deletes the temporary file on any failure.
  virtual bool replaceFile(const std::u16string& path, const std::vector<uint8_t>& bytes) = 0;
  virtual void deleteFile(const std::u16string& path) = 0;
  virtual bool saveTimerAvailable() = 0;  // the app window exists
  virtual void startSaveTimer() = 0;
  virtual void stopSaveTimer() = 0;
  virtual void log(const char* message) = 0;  // component "predict"; the callee tests the switch
};

struct LearnedWordsHooks {
  SyllablePredicate isSyllable;
  std::function<void()> discardQueuedBatches;
  std::function<void()> detachFromSuggestions;  // clear the suggestion service's pointer
  std::function<bool()> learningEnabled;        // learnWords and systemTextPrediction both on
};

class LearnedWordsStore {
 public:
  LearnedWordsStore(LearnedWordsPlatform& platform, LearnedWordsHooks hooks);

  // The model, loading or creating it on the first call.
  LearnedWordsModel& learnedWordsModel();
  bool loaded() const { return model_ != nullptr; }
  // Writes the model when it has unsaved changes; false only when a write failed.
  bool saveLearnedWords();
  void clearLearnedWords();
  void releaseLearnedWordsIfDisabled();

 private:
  LearnedWordsPlatform& platform_;
  LearnedWordsHooks hooks_;
  std::unique_ptr<LearnedWordsModel> model_;
};

}  // namespace sln
