// The learning feed: finished words with the two words before them, held back one word
// (so an accepted typo fix still replaces it) and sent to the app in small batches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/key_event.h"
#include "tip/caret_hint.h"

namespace sln::tip {

inline constexpr size_t kLearnBatchMaxUnits = 400;
inline constexpr uint32_t kLearningFeedDelayMs = 50;

struct LearnRecord {
  std::u32string word;      // lower-cased
  std::u32string previous;  // lower-cased, may be empty
  std::u32string before;    // lower-cased, may be empty
  int32_t weight = 1;       // 1 typed, 2 accepted completion
  std::u32string typed;     // the word in the case typed
};

// 1 to 12 letters, no code point three times in a row.
bool isCapturableWord(std::u32string_view word);
// "weight U+001F word U+001F previous U+001F before", separators dropped from the words.
std::u16string learnRecordText(const LearnRecord& record);

class LearnCapture {
 public:
  // Hands out the pending record, if any, and holds `word` back in its place.
  std::optional<LearnRecord> captureWordChar(std::u32string_view word, char32_t following, bool usable,
                                             int32_t weight);
  // An accepted typo fix replaces the pending word (only when one is pending).
  void captureHintApplied(std::u32string_view word);
  // Hands out the pending record and forgets the context words.
  std::optional<LearnRecord> takePendingCapture();
  void clear();
  bool pending() const { return pending_; }
  const std::u32string& previousWord() const { return previous_; }
  const std::u32string& wordBefore() const { return before_; }

 private:
  std::u32string previous_;
  std::u32string before_;
  bool pending_ = false;
  LearnRecord record_;
};

// What the feed needs of the text service: its timer and the send to the app.
class LearningFeedPort {
 public:
  virtual ~LearningFeedPort() = default;
  virtual bool messageWindowExists() = 0;
  virtual bool appWindowExists() = 0;
  virtual void startLearningFeedTimer(uint32_t ms) = 0;
  virtual void killLearningFeedTimer() = 0;
  // SLH1 kind 4, job id 0, value 0; whether the app took it does not matter.
  virtual void sendLearnBatch(std::u16string_view batch) = 0;
};

// One key as the feed sees it.
struct LearnKey {
  KeyClass kind = KeyClass::NotTyped;
  char32_t character = 0;
  bool wordInProgress = false;   // the typing session still has a word after the key
  std::u32string finishedWord;   // the word the session just committed, as the field shows it
  bool englishMode = false;
  bool passwordEdit = false;
};

class LearningFeed {
 public:
  explicit LearningFeed(LearningFeedPort& port) : port_(port) {}

  // On when hints are allowed here, prediction is on and learning is on.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // Activation and every focus change: not in a word, after whitespace, context usable.
  void resetKeyFlags();
  // The pending word goes out; the next field's first word gets no context from this one.
  void onFocusChange();
  void onKey(const LearnKey& key);
  void onHintApplied(const CaretHint& hint);
  void clearCapture() { capture_.clear(); }
  // The pending word goes out with the context it has.
  void queuePendingCapture() { queue(capture_.takePendingCapture()); }
  void queueLearnRecord(const LearnRecord& record);
  // LearningFeedTimer, or a full batch.
  void flushLearningFeed();
  // Queues the pending word, stops the timer, sends what is queued and resets the key flags.
  void onDeactivate();

  const std::u16string& batch() const { return batch_; }
  const LearnCapture& capture() const { return capture_; }

 private:
  void queue(const std::optional<LearnRecord>& record);
  void endWord(const LearnKey& key, char32_t c, bool captureEmpty);

  LearningFeedPort& port_;
  bool enabled_ = false;
  LearnCapture capture_;
  bool inWord_ = false;
  bool lastSeparatorWhitespace_ = true;
  bool contextUsable_ = true;
  std::u16string batch_;
};

}  // namespace sln::tip
