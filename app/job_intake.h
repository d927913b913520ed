// The app's intake of the text service's hint jobs and learn batches: one pending hint job (the
// newest wins), a bounded learn queue, and the reaction to Windows' text-prediction setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_controller.h"
#include "app/text_tools.h"
#include "language/learned_words.h"
#include "language/suggestion_service.h"

namespace sln::app {

inline constexpr size_t kLearnQueueLimit = 512;
inline constexpr char16_t kTipWindowTitlePrefix[] = u"SelvarineTip:";

class JobIntakeHost {
 public:
  virtual ~JobIntakeHost() = default;
  virtual AppSettings& settings() = 0;
  virtual void postToSelf(uint32_t message) = 0;
  // The suggestion service's answer, with its filter set and the model handed over or not.
  virtual std::u16string answerSuggestion(const SuggestionRequest& request, bool offensiveFilter, bool withModel) = 0;
  // SLH2 with 250 ms; the outcome is not checked.
  virtual void sendReply(WindowId to, const std::vector<uint8_t>& payload) = 0;
  virtual LearnedWordsModel& learnedWordsModel() = 0;
  virtual void startLearnedWordsSaveTimer() = 0;
  virtual void releaseLearnedWordsIfDisabled() = 0;
  virtual bool saveSettings() = 0;
  virtual bool logEnabled() = 0;
  virtual void log(std::string_view component, std::string_view text) = 0;
};

class JobIntake {
 public:
  explicit JobIntake(JobIntakeHost& host) : host_(host) {}

  // SLH1 from a window titled `senderTitle`; returns the window procedure's result.
  int64_t onHintPayload(WindowId sender, std::u16string_view senderTitle, const void* bytes, size_t size);
  void onSuggestionJobMessage();
  void onLearnBatchMessage();
  void onTextPredictionChanged(bool windowsPredictionOn);

  bool learningAllowed();
  bool jobPending() const { return pending_; }
  size_t queuedObservations() const { return queue_.size(); }
  // Drops the queued batches (learning was turned off).
  void discardQueue() { queue_.clear(); }

 private:
  JobIntakeHost& host_;
  bool pending_ = false;
  WindowId sender_ = 0;
  SuggestionRequest request_;
  std::vector<LearnObservation> queue_;
};

}  // namespace sln::app
