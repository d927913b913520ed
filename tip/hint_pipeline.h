// The caret-hint pipeline and the accepting of hints as a state machine on the text
// service's GUI thread: after each key it arms a job, runs it through timers, context
// reads and the app's answer, shows one hint, and applies or dismisses it. Everything
// platform-bound (timers, sessions, windows, the app) sits behind HintPipelinePort.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_event.h"
#include "core/text_sink.h"
#include "tip/caret_hint.h"
#include "tip/date_hint.h"
#include "tip/hint_builders.h"
#include "tip/hint_placement.h"
#include "tip/hint_trigger.h"
#include "tip/hint_word_checks.h"
#include "tip/learning_feed.h"

namespace sln::tip {

inline constexpr uint32_t kHintDelayTimerId = 22088;
inline constexpr uint32_t kHintHideTimerId = 22089;
inline constexpr uint32_t kLearningFeedTimerId = 22090;
inline constexpr uint32_t kCompletionDelayMs = 300;
inline constexpr uint32_t kHintHideMs = 8000;
inline constexpr size_t kSuggestionTextMaxUnits = 400;

// SLH1 kinds.
inline constexpr uint32_t kSuggestTypo = 1;
inline constexpr uint32_t kSuggestTones = 2;
inline constexpr uint32_t kSuggestCompletion = 3;

// An ITfContext in the text service; opaque here and counted through the port.
using HintContextHandle = void*;

enum class HintState : uint8_t {
  Idle = 0,
  LocalPending = 1,
  TypoPending = 2,
  TypoReplyAwaited = 3,
  TonePending = 4,
  ToneReplyAwaited = 5,
  CompletionPending = 6,
  CompletionRead = 7,
  CompletionReplyAwaited = 8,
};

// What a context read session found.
struct ContextReadResult {
  bool ok = false;            // some text was read
  std::u16string text;        // before the caret
  HintRect caret;
  bool caretFromView = false;  // `caret` is a plausible rectangle from the context's view
};

enum class HintApplyResult : uint8_t { NotRun = 0, NotApplied = 1, Applied = 2 };

// Made when an asynchronous apply is requested; the apply does nothing once the key
// counter or the focus moved on.
struct HintApplyTicket {
  uint32_t keyCounter = 0;
  uint32_t focusGeneration = 0;
  CaretHint hint;
};

class HintPipelinePort : public LearningFeedPort {
 public:
  virtual void retainContext(HintContextHandle context) = 0;
  virtual void releaseContext(HintContextHandle context) = 0;
  // HintDelayTimer and HintHideTimer on the message window.
  virtual void startHintTimer(uint32_t id, uint32_t ms) = 0;
  virtual void killHintTimer(uint32_t id) = 0;
  // SLH1 to the app window; true when the app took it.
  virtual bool sendSuggestionRequest(uint32_t jobId, uint32_t kind, uint32_t value, std::u16string_view text) = 0;
  // A read-only session (asynchronous allowed) that reads `count` units before the caret
  // and hands the result to onContextRead; false when it could not be requested or failed.
  virtual bool requestContextRead(HintContextHandle context, uint32_t jobId, uint32_t count) = 0;
  // TipHintComputeMessage and TipHintReplyMessage posted to the message window.
  virtual bool postHintCompute(uint32_t jobId) = 0;
  virtual bool postHintReply(uint32_t jobId) = 0;
  // A synchronous read-write session that runs applyHintInSession.
  virtual HintApplyResult applyHintSync(HintContextHandle context, const CaretHint& hint) = 0;
  // An asynchronous read-write session that runs completeAsyncApply with the ticket.
  virtual bool requestHintApplyAsync(HintContextHandle context, const HintApplyTicket& ticket) = 0;
  // The caret hint window; a clickable one posts TipHintClickedMessage to the message window.
  virtual bool showHintWindow(std::u16string_view text, const HintRect& caret, bool clickable) = 0;
  virtual void hideHintWindow() = 0;
  // The focus window is an "Edit" with ES_PASSWORD.
  virtual bool isFocusedPasswordEdit() = 0;
  // The Win32 caret in screen coordinates when there is one and it is plausible.
  virtual bool win32CaretRect(HintRect& out) = 0;
  virtual LocalTime localTime() = 0;
  // The text service holds a composition.
  virtual bool compositionHeld() = 0;
  // Drops the typing session's word in progress.
  virtual void dropSessionWord() = 0;
  virtual void log(std::string_view line) = 0;
};

struct HintPipelineSettings {
  HintTriggerSwitches switches;     // the five hint switches
  bool hintsOn = false;      // any switch on, not on the secure desktop
  bool predictionOn = false;  // systemTextPrediction, not on the secure desktop
  bool hintsAllowedHere = false;
  bool retroAsHint = false;
  bool learnCapture = false;
  bool verbose = false;
  uint32_t engineOptionBits = 0;
  HintWordChecks checks;
};

// One key as the key sink reports it after the key was handled.
struct HintKeyInput {
  KeyEvent key;
  HintContextHandle context = nullptr;  // the parent context in a transitory field
  bool sessionSawKey = false;
  // Secure desktop, console, handed over to the hook, field kind 2-4, or downgraded to
  // composition: no hints and no tracking here.
  bool fieldBlocked = false;
  bool englishMode = false;
  bool passwordEdit = false;
  // The typing session after the key.
  // The word this key committed (raw keys and the text as the field shows it); empty
  // when the key committed none, so a second space does not repeat the last word.
  PreviousWord committedWord;
  bool retroOffered = false;
  std::u16string retroShown, retroOld, retroNew;
  bool wordInProgress = false;
  bool wordInPlace = false;  // edited in place, not in a composition
  std::u32string wordShown;  // the word in progress as the field shows it
  std::u16string rawKeys;    // the engine's word buffer
  bool englishWord = false;
};

enum class AcceptSpaceOutcome : uint8_t { Nothing = 0, Attach = 1, SwallowSpace = 2 };

struct AcceptSpaceResult {
  AcceptSpaceOutcome outcome = AcceptSpaceOutcome::Nothing;
  std::u32string replacement;  // Attach: the accepted completion to take the space back from
  std::u32string text;         // Attach: what to write; SwallowSpace: the attached text
};

// Inside an apply session: writes the replacement when the field still shows the hint's
// expected text.
bool applyHintInSession(TextSink& sink, const CaretHint& hint, bool compositionHeld);

class HintPipeline {
 public:
  explicit HintPipeline(HintPipelinePort& port) : port_(port), learning_(port) {}
  HintPipeline(const HintPipeline&) = delete;
  HintPipeline& operator=(const HintPipeline&) = delete;

  void applySettings(const HintPipelineSettings& settings);
  // Every non-modifier key that reaches the key sink.
  void countKey() { ++keyCounter_; }
  uint32_t keyCounter() const { return keyCounter_; }

  void afterKeyHints(const HintKeyInput& input);

  // Message and timer handlers.
  void onHintTimer();
  void onHideTimer() { hideHint(); }
  void onLearningFeedTimer();
  void onContextRead(uint32_t jobId, const ContextReadResult& result);
  void onHintCompute(uint32_t jobId);
  // The SLH2 handler, after its sender check: true when the answer was taken.
  bool takeSuggestionReply(uint32_t jobId, std::u16string_view reply);
  void onHintReply(uint32_t jobId);
  void onHintClicked();

  // Key test: true when the key is eaten (accept or dismiss decided). The decision is
  // kept with the key counter and the virtual key it was made for.
  bool handleHintKey(uint32_t virtualKey, bool modifierHeld);
  // Key down: carries out the decision of this key's test, or decides now when the test
  // did not run for it; true when the key is eaten.
  bool onHintKeyDown(HintContextHandle context, uint32_t virtualKey, bool modifierHeld);
  bool applyCaretHint(HintContextHandle context, bool fromKey);
  void dismissHint();
  // The asynchronous apply session: false (and nothing written) when the ticket is stale.
  bool completeAsyncApply(const HintApplyTicket& ticket, HintContextHandle context, TextSink& sink,
                          bool compositionHeld);
  void finishHintApply(bool applied, HintContextHandle context, const CaretHint& hint);
  AcceptSpaceResult acceptSpaceOnKey(char32_t character);
  bool acceptSpacePending() const { return !acceptReplacement_.empty() || !acceptAttached_.empty(); }
  void clearAcceptSpace() {
    acceptReplacement_.clear();
    acceptAttached_.clear();
  }
  // After AcceptSpaceSession wrote an attachment that ends with a space.
  void setAcceptAttached(std::u32string_view text) { acceptAttached_ = std::u32string(text); }
  // AcceptSpaceSession acted: the key ended the word and took the place of a hint request.
  void acceptSpaceApplied();

  // The text-edit sink after an edit: hides the hint when the field no longer shows the
  // text it was built from. Read `shownTailLength()` units before the caret.
  size_t shownTailLength() const { return shownTail_.size(); }
  void onFieldEdited(bool hasSelection, std::u16string_view textBeforeCaret);

  void hideHint();
  void resetHintJob();
  void onFocusChange();
  void onSuspend() { hideHint(); }
  void onDeactivate();

  // Read-only views for the key sink and tests.
  HintState state() const { return state_; }
  uint32_t hintJobId() const { return hintJobId_; }
  bool hintShown() const { return shown_.valid; }
  const CaretHint& shownHint() const { return shown_; }
  bool emailMode() const { return emailMode_; }
  const DismissedHintWords& dismissedWords() const { return dismissed_; }
  const std::u32string& dismissedToneSpan() const { return dismissedToneSpan_; }
  const std::u32string& dismissedCompletionPrefix() const { return dismissedPrefix_; }
  bool emailDismissed() const { return emailDismissed_; }
  bool completionDeferred() const { return deferred_; }
  LearningFeed& learningFeed() { return learning_; }
  const TypedTokenTracker& tracker() const { return tracker_; }

 private:
  void hold(HintContextHandle& slot, HintContextHandle context);
  void trackPredictAfterKey(const HintKeyInput& input, bool defer);
  void offerCompletion(HintContextHandle context, bool email, bool defer);
  void scheduleCompletionHint(HintContextHandle context, bool email);
  void sendSuggestionJob(uint32_t kind, std::u16string text);
  void startHintContextRead(HintState state, uint32_t count);
  void hintFallback();
  CaretHint computeHint(std::u32string_view ctx32, bool& stop);
  void log(std::string_view type, std::string_view what);

  HintPipelinePort& port_;
  HintPipelineSettings settings_;
  LearningFeed learning_;
  uint32_t keyCounter_ = 0;
  uint32_t focusGeneration_ = 0;
  TypedTokenTracker tracker_;

  // The job.
  HintRequest request_;
  uint32_t hintJobId_ = 0;
  HintState state_ = HintState::Idle;
  HintContextHandle hintContext_ = nullptr;
  bool emailJob_ = false;
  ContextReadResult read_;
  bool waitingForReply_ = false;
  bool replyPosted_ = false;
  std::u32string replyText_;
  std::u32string toneSpan_;
  std::u32string dismissedToneSpan_;
  DismissedHintWords dismissed_;
  CaretHint retroHint_;

  // Completion tracking.
  std::u32string completionWord_;
  std::u16string completionRawKeys_;
  bool completionEnglish_ = false;
  std::u16string completionContext_;
  std::u16string completionReply_;
  std::u32string dismissedPrefix_;
  bool deferred_ = false;
  HintContextHandle deferredContext_ = nullptr;
  bool deferredEmail_ = false;
  bool emailMode_ = false;
  bool emailDismissed_ = false;

  // The shown hint.
  CaretHint shown_;
  std::u16string shownTail_;
  HintRect shownRect_;
  HintContextHandle clickContext_ = nullptr;
  int hintKeyDecision_ = -1;
  uint32_t hintKeyCounter_ = 0;
  uint32_t hintKeyVk_ = 0;

  std::u32string acceptReplacement_;
  std::u32string acceptAttached_;
};

}  // namespace sln::tip
