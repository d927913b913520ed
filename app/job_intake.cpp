// Hint jobs answered newest-first from one slot; learn batches queued and learned from a posted message.
#include "app/job_intake.h"

#include "core/tip_payloads.h"
#include "core/utf.h"
#include "language/word_lists.h"

namespace sln::app {

// Parks incoming payloads and does the work later, on messages it posts to itself. onHintPayload
// puts a hint job in the single slot or a learn batch in queue_, and returns without computing an
// answer; onSuggestionJobMessage empties the slot and sends the reply, and onLearnBatchMessage
// feeds the queue to the model. learningAllowed is asked both when a batch is queued and when it
// is taken out, since the settings may change in between.
bool JobIntake::learningAllowed() {
  const AppSettings& s = host_.settings();
  return s.learnWords != 0 && s.systemTextPrediction != 0;
}

int64_t JobIntake::onHintPayload(WindowId sender, std::u16string_view senderTitle, const void* bytes, size_t size) {
  std::u16string_view prefix(kTipWindowTitlePrefix);
  if (sender == 0 || senderTitle.substr(0, prefix.size()) != prefix) return 0;
  SuggestionRequest request;
  if (parseSuggestionPayload(bytes, size, request) != PayloadStatus::Ok) return 0;
  if (request.kind != static_cast<uint32_t>(SuggestionKind::LearningBatch)) {
    pending_ = true;
    sender_ = sender;
    request_ = std::move(request);
    host_.postToSelf(kSuggestionJobMessage);
    return 1;
  }
  // A batch may take the queue past the limit; one that finds it full is dropped, still answered.
  if (learningAllowed() && queue_.size() < kLearnQueueLimit) {
    std::vector<LearnObservation> batch = parseLearnBatch(request.text);
    for (auto& o : batch) queue_.push_back(std::move(o));
    host_.postToSelf(kLearnBatchMessage);
  }
  return 1;
}

void JobIntake::onSuggestionJobMessage() {
  // Each accepted job posts a message. If two jobs arrive before the first message, that message
  // answers the newer job and the second finds nothing pending.
  if (!pending_) return;
  pending_ = false;
  SuggestionRequest request = std::move(request_);
  request_ = {};
  const AppSettings& s = host_.settings();
  bool withModel = request.kind == static_cast<uint32_t>(SuggestionKind::WordCompletion) && learningAllowed();
  std::u16string answer = host_.answerSuggestion(request, s.filterSensitive != 0, withModel);
  host_.sendReply(sender_, buildSuggestionReply(SuggestionReply{request.jobId, request.kind, 0, std::move(answer)}));
}

void JobIntake::onLearnBatchMessage() {
  std::vector<LearnObservation> taken;
  // Takes all queued batches at once and empties the queue even when learning is off; messages
  // left over from the other batches then find it empty.
  taken.swap(queue_);
  if (taken.empty() || !learningAllowed()) return;
  LearnedWordsModel& model = host_.learnedWordsModel();
  for (const LearnObservation& o : taken) {
    std::u32string word = utf16ToUtf32(o.word);
    std::u32string prev1 = utf16ToUtf32(o.prev1);
    std::u32string prev2 = utf16ToUtf32(o.prev2);
    bool casing = isCasingInformative(word, prev1);
    learnObservation(model, utf32ToUtf8(word), utf32ToUtf8(prev1), utf32ToUtf8(prev2), o.weight, casing);
  }
  host_.startLearnedWordsSaveTimer();
}

void JobIntake::onTextPredictionChanged(bool windowsPredictionOn) {
  AppSettings& s = host_.settings();
  uint8_t value = windowsPredictionOn ? 1 : 0;
  // A repeated notice with the same value stops here, without a save or a log line.
  if (s.systemTextPrediction == value) return;
  s.systemTextPrediction = value;
  // Otherwise these observations could still be learned if the setting came back on before their
  // message ran.
  if (!value) queue_.clear();
  host_.releaseLearnedWordsIfDisabled();
  host_.saveSettings();
  if (host_.logEnabled()) {
    host_.log("predict", std::string("Windows text suggestions (physical keyboard): ") + (value ? "on" : "off"));
  }
}

}  // namespace sln::app
