// What the text service asks of the typing session of its thread, and the do-nothing
// pieces that stand where the caret hints and the learning feed plug in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_record.h"
#include "core/typing_session.h"

namespace sln::tip {

class HintPipeline;

// The settings the session takes from the text service at every apply.
struct SessionSettings {
  uint32_t optionBits = 0;
  bool autoRestore = false;
  bool reEditWord = false;
  bool underlineMisspelled = false;
  bool retroAsHint = false;
  bool verbose = false;
  const ShortcutTable* shortcuts = nullptr;  // null: no abbreviations
  void (*log)(std::string_view message) = nullptr;
};

class TypingSessionPort {
 public:
  virtual ~TypingSessionPort() = default;
  virtual bool hasEngine() const = 0;
  // An engine and either raw-word mode or at least one key of a word.
  virtual bool wordInProgress() const = 0;
  virtual size_t wordKeyCount() const = 0;
  virtual void applySettings(const SessionSettings& settings) = 0;
  virtual bool inPlaceAllowed() const = 0;
  virtual void setInPlaceMode(bool allowed) = 0;
  virtual void dropWord() = 0;
  // Drops the word and every per-field state.
  virtual void resetTypingSession() = 0;
  // Commits the word in progress as at a navigation key; the text service ends the
  // composition that shows it right after.
  virtual void commitWordAtBoundary() = 0;
  // The session itself for the key road; null: the text service types nothing.
  virtual TypingSession* typingSession() { return nullptr; }
};

// Stands in until the typing session is plugged in: it has an engine and never a word.
class IdleTypingSession final : public TypingSessionPort {
 public:
  bool hasEngine() const override { return true; }
  bool wordInProgress() const override { return false; }
  size_t wordKeyCount() const override { return 0; }
  void applySettings(const SessionSettings&) override {}
  bool inPlaceAllowed() const override { return inPlace_; }
  void setInPlaceMode(bool allowed) override { inPlace_ = allowed; }
  void dropWord() override {}
  void resetTypingSession() override {}
  void commitWordAtBoundary() override {}

 private:
  bool inPlace_ = true;
};

// The hint switches the settings give.
struct HintSwitches {
  bool mathResults = false, numberChips = false, typoHints = false, toneHints = false, dateHints = false;
  bool hintsEnabled = false;
  bool prediction = false;
  bool learning = false;
  bool retroOffers = false;
  std::string hostExe;  // the host's executable name as the app-mode table spells it
};

// The caret hints, their window and the learning feed, as the text service drives them.
class CaretHintPort {
 public:
  virtual ~CaretHintPort() = default;
  virtual void applySwitches(const HintSwitches& switches) = 0;
  // Hide the shown hint, reset the hint job and per-field tracking (focus change).
  virtual void onFocusChange() = 0;
  // Hide the hint and destroy its window; send the queued learning batch (deactivation).
  virtual void onDeactivate() = 0;
  // What the message window hands on; nothing until the hint pipeline plugs in.
  // Hide the shown hint and reset the hint job (typing suspended).
  virtual void hideAndResetJob() {}
  // The text before the caret was read for this job.
  virtual void onHintCompute(uint32_t /*jobId*/) {}
  // An SLH2 from the checked app: true when the answer was taken for the awaited job; a
  // second answer is refused until the posted reply was handled.
  virtual bool takeSuggestionReply(uint32_t /*jobId*/, std::u16string_view /*text*/) { return false; }
  // The posted reply of this job.
  virtual void onHintReply(uint32_t /*jobId*/) {}
  virtual void onHintClicked() {}
  // HintDelayTimer 22088, HintHideTimer 22089, LearningFeedTimer 22090.
  virtual void onTimer(uint32_t /*id*/) {}
  // The text service's key counter moved on (a non-modifier key, a focus change): a job
  // armed before is void.
  virtual void countKey() {}
  // The pipeline the key sink reports its keys to; null: no hints.
  virtual HintPipeline* pipeline() { return nullptr; }
};

class NoCaretHints final : public CaretHintPort {
 public:
  void applySwitches(const HintSwitches&) override {}
  void onFocusChange() override {}
  void onDeactivate() override {}
};

}  // namespace sln::tip
