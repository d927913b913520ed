// Capturing finished words for learning and batching them for the app.
#include "tip/learning_feed.h"

#include "tip/hint_text.h"

namespace sln::tip {
namespace {

constexpr char16_t kRecordSeparator = 0x1E;
constexpr char16_t kFieldSeparator = 0x1F;

void appendField(std::u16string& out, std::u32string_view word) {
  for (char16_t unit : u32ToWide(word)) {
    if (unit != kRecordSeparator && unit != kFieldSeparator) out.push_back(unit);
  }
}

}  // namespace

bool isCapturableWord(std::u32string_view word) {
  if (word.empty() || word.size() > 12) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (!isLetterCodePoint(word[i])) return false;
    if (i >= 2 && word[i] == word[i - 1] && word[i] == word[i - 2]) return false;
  }
  return true;
}

std::u16string learnRecordText(const LearnRecord& record) {
  std::u16string out;
  out.push_back(record.weight == 2 ? u'2' : u'1');
  out.push_back(kFieldSeparator);
  appendField(out, record.typed.empty() ? record.word : record.typed);
  out.push_back(kFieldSeparator);
  appendField(out, record.previous);
  out.push_back(kFieldSeparator);
  appendField(out, record.before);
  return out;
}

std::optional<LearnRecord> LearnCapture::captureWordChar(std::u32string_view word, char32_t following,
                                                         bool usable, int32_t weight) {
  std::optional<LearnRecord> out;
  if (pending_) out = record_;
  pending_ = false;
  std::u32string lower = lowerU32(word);
  if (usable && isCapturableWord(lower)) {
    record_ = LearnRecord{lower, previous_, before_, weight, std::u32string(word)};
    pending_ = true;
    if (following == U' ') {
      before_ = previous_;
      previous_ = lower;
    } else {
      previous_.clear();
      before_.clear();
    }
  } else {
    previous_.clear();
    before_.clear();
  }
  return out;
}

void LearnCapture::captureHintApplied(std::u32string_view word) {
  if (!pending_) return;
  std::u32string lower = lowerU32(word);
  if (!isCapturableWord(lower)) {
    clear();
    return;
  }
  if (previous_ == record_.word) previous_ = lower;
  record_.word = lower;
  record_.typed = std::u32string(word);
}

std::optional<LearnRecord> LearnCapture::takePendingCapture() {
  std::optional<LearnRecord> out;
  if (pending_) out = record_;
  pending_ = false;
  previous_.clear();
  before_.clear();
  return out;
}

void LearnCapture::clear() {
  pending_ = false;
  previous_.clear();
  before_.clear();
}

void LearningFeed::setEnabled(bool on) {
  if (!on) capture_.clear();
  enabled_ = on;
}

void LearningFeed::resetKeyFlags() {
  inWord_ = false;
  lastSeparatorWhitespace_ = true;
  contextUsable_ = true;
}

void LearningFeed::onFocusChange() {
  queue(capture_.takePendingCapture());
  resetKeyFlags();
}

void LearningFeed::endWord(const LearnKey& key, char32_t c, bool captureEmpty) {
  bool usable = contextUsable_;
  inWord_ = false;
  lastSeparatorWhitespace_ = isSpaceCodePoint(c);
  contextUsable_ = true;
  if (key.englishMode || key.passwordEdit) {
    capture_.clear();
    return;
  }
  if (captureEmpty || !key.finishedWord.empty()) queue(capture_.captureWordChar(key.finishedWord, c, usable, 1));
}

void LearningFeed::onKey(const LearnKey& key) {
  switch (key.kind) {
    case KeyClass::Character:
      if (key.wordInProgress) {
        if (!inWord_) contextUsable_ = lastSeparatorWhitespace_;
        inWord_ = true;
        lastSeparatorWhitespace_ = false;
      } else {
        endWord(key, key.character, true);
      }
      break;
    case KeyClass::Backspace:
      if (!inWord_) capture_.clear();
      inWord_ = key.wordInProgress;
      break;
    case KeyClass::TabEnterEscape:
      endWord(key, U'\n', false);
      if (!key.englishMode && !key.passwordEdit) queue(capture_.takePendingCapture());
      break;
    case KeyClass::Navigation:
    case KeyClass::Chord:
      inWord_ = false;
      lastSeparatorWhitespace_ = true;
      contextUsable_ = true;
      if (key.kind == KeyClass::Navigation) {
        queue(capture_.takePendingCapture());
      } else {
        capture_.clear();
      }
      break;
    default:
      break;
  }
}

void LearningFeed::onHintApplied(const CaretHint& hint) {
  if (hint.type == CaretHintType::Typo) {
    capture_.captureHintApplied(wideToU32(hint.text));
  } else if (hint.type == CaretHintType::WordCompletion) {
    queue(capture_.captureWordChar(wideToU32(hint.text), U' ', true, 2));
    inWord_ = false;
    lastSeparatorWhitespace_ = true;
  } else {
    capture_.clear();
  }
}

void LearningFeed::queue(const std::optional<LearnRecord>& record) {
  if (record) queueLearnRecord(*record);
}

void LearningFeed::queueLearnRecord(const LearnRecord& record) {
  if (!enabled_ || !port_.messageWindowExists()) return;
  std::u16string text = learnRecordText(record);
  size_t needed = batch_.size() + (batch_.empty() ? 0 : 1) + text.size();
  if (needed > kLearnBatchMaxUnits) {
    flushLearningFeed();
    if (text.size() > kLearnBatchMaxUnits) return;
  }
  if (!batch_.empty()) batch_.push_back(kRecordSeparator);
  batch_ += text;
  port_.startLearningFeedTimer(kLearningFeedDelayMs);
}

void LearningFeed::flushLearningFeed() {
  std::u16string batch;
  batch.swap(batch_);
  if (batch.empty()) return;
  if (port_.appWindowExists() && port_.messageWindowExists()) port_.sendLearnBatch(batch);
}

void LearningFeed::onDeactivate() {
  queue(capture_.takePendingCapture());
  port_.killLearningFeedTimer();
  flushLearningFeed();
  // The next activation starts as a fresh field does, or its first word is never learned.
  resetKeyFlags();
}

}  // namespace sln::tip
