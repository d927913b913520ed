// The caret-hint pipeline: arming, running and showing hint jobs, accepting and dismissing.
#include "tip/hint_pipeline.h"

#include <string>

#include "tip/hint_text.h"
#include "tip/maths_result.h"
#include "tip/number_chip.h"

namespace sln::tip {
namespace {

constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr size_t kShownTailUnits = 32;
constexpr size_t kRawKeysMaxUnits = 64;

// Covers the generic and the left/right Shift, Ctrl and Alt codes, both Windows keys and Caps
// Lock. handleHintKey ignores these, so pressing Shift alone does not take a visible hint down.
bool isModifierKey(uint32_t vk) {
  return (vk >= 0x10 && vk <= 0x12) || vk == 0x5B || vk == 0x5C || (vk >= 0xA0 && vk <= 0xA5) || vk == 0x14;
}

// These two types come from prediction. Besides making the window clickable, this decides which
// visible hints a newer completion may replace.
bool isClickable(CaretHintType type) {
  return type == CaretHintType::WordCompletion || type == CaretHintType::EmailDomain;
}

bool keepsEmailMode(char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == U'-' || c == U'.'; }

// Cuts to at most `limit` units without splitting a surrogate pair.
std::u16string cutUnits(std::u16string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  // When the last unit kept is a high surrogate, its partner lies beyond the cut, so it goes too:
  // with a limit of 400 and 0xD83D at index 399, the result has 399 units.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text.resize(n);
  return text;
}

bool isAttachPunctuation(char32_t c) {
  switch (c) {
    case U')': case U',': case U'.': case U':': case U';': case U'?': case U']': case U'!': case U'}':
    case 0x2019: case 0x201D: case 0x203A: case 0xBB:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The last check before writing, made on text read in the same session that writes. It reads past
// the expected text, so a 5-unit expectation reads 7 units, or 23 for an email domain, and
// hintStillMatches can also look at what stands in front.
bool applyHintInSession(TextSink& sink, const CaretHint& hint, bool compositionHeld) {
  if (compositionHeld || sink.hasSelection() || sink.hasComposition()) return false;
  size_t count = hint.expected.size() + 2 + (hint.type == CaretHintType::EmailDomain ? 16 : 0);
  std::u16string before = sink.textBeforeCaret(count);
  if (!hintStillMatches(hint, wideToU32(before))) return false;
  return sink.replaceBeforeCaret(hint.expected, hint.replacement);
}

void HintPipeline::applySettings(const HintPipelineSettings& settings) {
  settings_ = settings;
  // Learning follows prediction, and only where hints are allowed.
  settings_.learnCapture = settings.learnCapture && settings.predictionOn && settings.hintsAllowedHere;
  learning_.setEnabled(settings_.learnCapture);
  // Text already captured must not outlive the permission to capture it.
  if (!settings_.learnCapture) learning_.clearCapture();
  if (!settings_.predictionOn) {
    completionWord_.clear();
    completionRawKeys_.clear();
    completionEnglish_ = false;
    emailMode_ = false;
    const bool completionShown = shown_.valid && isClickable(shown_.type);
    // With hints and retro offers both off, nothing else can own a job or a hint, so everything
    // goes. Otherwise only a visible completion is taken down, and a typo or tone hint stays up.
    if ((!settings_.hintsOn && !settings_.retroAsHint) || completionShown) {
      hideHint();
      resetHintJob();
    }
  }
  if (!settings_.retroAsHint && shown_.valid && shown_.type == CaretHintType::RetroOffer) {
    hideHint();
    resetHintJob();
  }
  // The tracker is fed only while hints are on, so a token kept here would be joined to unrelated
  // typing once they are switched on again.
  if (!settings_.hintsOn) tracker_ = {};
}

// Retains the new context before releasing the old one, so that storing the handle a slot already
// holds cannot drop its last reference in between. Passing null just empties the slot.
void HintPipeline::hold(HintContextHandle& slot, HintContextHandle context) {
  if (context) port_.retainContext(context);
  if (slot) port_.releaseContext(slot);
  slot = context;
}

void HintPipeline::log(std::string_view type, std::string_view what) {
  if (!settings_.verbose) return;
  std::string line = "caret hint ";
  line += type;
  line += what;
  port_.log(line);
}

// Expects countKey to have run for this key, because the counter becomes the id of a job armed
// here. Learning sees the key first, then the hint trigger, then completion, which has to know
// whether the trigger took the job.
void HintPipeline::afterKeyHints(const HintKeyInput& in) {
  if (!settings_.hintsOn && !settings_.predictionOn && !settings_.retroAsHint) return;
  if (in.fieldBlocked || !in.context || !port_.messageWindowExists()) {
    tracker_ = {};
    emailMode_ = false;
    learning_.clearCapture();
    return;
  }
  if (settings_.learnCapture) {
    LearnKey key{in.key.kind, static_cast<char32_t>(in.key.character), in.wordInProgress, {}, in.englishMode,
                 in.passwordEdit || port_.isFocusedPasswordEdit()};
    // A word counts as finished only when the session handled this key and no word remains in
    // progress; otherwise the field stays empty.
    if (in.sessionSawKey && !in.wordInProgress) key.finishedWord = in.committedWord.text;
    learning_.onKey(key);
  }
  switch (in.key.kind) {
    case KeyClass::ModifierAlone:
    case KeyClass::NotTyped:
      return;
    case KeyClass::Backspace:
      if (settings_.hintsOn) trackerBackspace(tracker_);
      // A backspace arms no trigger job, so a completion has nothing to wait for.
      if (settings_.predictionOn) trackPredictAfterKey(in, false);
      return;
    case KeyClass::TabEnterEscape:
    case KeyClass::Navigation:
    case KeyClass::Chord:
      // The caret may have moved or the text changed in an untracked way, so the typed token no
      // longer describes what stands before the caret.
      tracker_ = {};
      emailMode_ = false;
      return;
    case KeyClass::Character:
      break;
  }
  char32_t c = static_cast<char32_t>(in.key.character);
  bool retroPending = in.sessionSawKey && settings_.retroAsHint && in.retroOffered && !in.retroShown.empty();
  HintRequest request;
  if (settings_.hintsOn) {
    PreviousWord previous;
    // The committed word is passed on only with a character that is neither an ASCII digit nor a
    // letter, one that can end a word; after other characters `previous` stays empty.
    if (in.sessionSawKey && !isAsciiDigit(c) && !isLetterCodePoint(c)) previous = in.committedWord;
    request = classifyHintTrigger(tracker_, c, previous, settings_.switches, settings_.checks);
  }
  // A retro offer replaces whatever the trigger found for the same key, since there is only one
  // job.
  if (retroPending) {
    request = HintRequest{HintKind::RetroOffer, kHintDelayMs, {}, {}, 0};
    retroHint_ = buildRetroHint(in.retroShown, in.retroOld, in.retroNew);
  }
  bool armed = false;
  // A dropped typo request counts as no request: it must not defer a completion.
  if (request.kind != HintKind::None && !(request.kind == HintKind::Typo && dismissed_.isDismissedWord(request.text))) {
    // Must come before the new values are stored, because it sets the state to Idle and releases
    // the held contexts.
    resetHintJob();
    request_ = request;
    // The key counter serves as the job id: after the next countKey the two differ, and the timer,
    // reply and compute handlers drop the job.
    hintJobId_ = keyCounter_;
    hold(hintContext_, in.context);
    state_ = request.kind == HintKind::Typo  ? HintState::TypoPending
             : request.kind == HintKind::Tone ? HintState::TonePending
                                              : HintState::LocalPending;
    port_.startHintTimer(kHintDelayTimerId, request.delayMs);
    armed = true;
  }
  if (settings_.predictionOn) {
    // Scheduling a completion resets the current job, so one offered right now would cancel the
    // job this key has just armed.
    bool defer = armed && hintJobId_ == keyCounter_ && state_ != HintState::Idle;
    trackPredictAfterKey(in, defer);
  }
}

// Email mode is updated before the permission and visibility checks, so it stays right even while
// no completion may be offered. It lasts from "@" until a character that cannot be part of a
// domain.
void HintPipeline::trackPredictAfterKey(const HintKeyInput& in, bool defer) {
  bool isChar = in.key.kind == KeyClass::Character;
  if (!isChar && in.key.kind != KeyClass::Backspace) return;
  char32_t c = isChar ? static_cast<char32_t>(in.key.character) : 0;
  if (isChar) {
    if (c == U'@') {
      emailMode_ = true;
      emailDismissed_ = false;
    } else if (!keepsEmailMode(c)) {
      emailMode_ = false;
    }
  }
  if (!settings_.hintsAllowedHere) return;
  // A hint of another type keeps its place; completions only replace completions.
  if (shown_.valid && !isClickable(shown_.type)) return;
  if (isChar && emailMode_) {
    // Digits, "-" and "." keep email mode but trigger no offer: after "anna@", typing "g" offers a
    // domain and typing "4" does not. A dismissal silences offers until the next "@".
    if ((c != U'@' && !isLetterCodePoint(c)) || emailDismissed_) return;
    if (in.wordInProgress) {
      if (port_.compositionHeld() || !in.wordInPlace) return;
      completionWord_ = in.wordShown;
      completionRawKeys_ = in.rawKeys.substr(0, kRawKeysMaxUnits);
    } else {
      if (c != U'@') return;
      completionWord_.clear();
      completionRawKeys_.clear();
    }
    completionEnglish_ = false;
    offerCompletion(in.context, true, defer);
    return;
  }
  if (emailMode_) return;
  // A backspace passes this test with `c` at 0. It can renew the completion of a word still in
  // progress, but with no word left it fails the space test below.
  if (isChar && c != U' ' && !isLetterCodePoint(c)) return;
  if (in.wordInProgress) {
    if (port_.compositionHeld() || !in.wordInPlace) return;
    if (in.wordShown.size() < 2) return;
    completionWord_ = in.wordShown;
    completionRawKeys_ = in.rawKeys.substr(0, kRawKeysMaxUnits);
  } else {
    if (c != U' ') return;
    completionWord_.clear();
    completionRawKeys_.clear();
  }
  // After "hel" was refused, "help" stays quiet as well. The refusal ends when a space leaves no
  // word in progress, which is also when the next word is predicted.
  if (!completionWord_.empty() && startsWithIgnoreCase(completionWord_, dismissedPrefix_)) return;
  if (completionWord_.empty()) dismissedPrefix_.clear();
  completionEnglish_ = in.englishWord;
  offerCompletion(in.context, false, defer);
}

// Behind a job this key armed the completion waits for it; otherwise it runs now.
void HintPipeline::offerCompletion(HintContextHandle context, bool email, bool defer) {
  if (!defer) {
    scheduleCompletionHint(context, email);
    return;
  }
  // Held until hintFallback finds that the armed job produced no hint; resetHintJob discards it.
  deferred_ = true;
  deferredEmail_ = email;
  hold(deferredContext_, context);
}

void HintPipeline::scheduleCompletionHint(HintContextHandle context, bool email) {
  if (!context || !port_.messageWindowExists()) return;
  // Taken before the reset, which may release the last reference if this context was held only by
  // the old job.
  port_.retainContext(context);
  resetHintJob();
  emailJob_ = email;
  request_ = HintRequest{HintKind::None, kHintDelayMs, {}, {}, 0};
  hintJobId_ = keyCounter_;
  hintContext_ = context;  // takes the reference above
  state_ = HintState::CompletionPending;
  port_.startHintTimer(kHintDelayTimerId, kCompletionDelayMs);
}

// The timer is killed first because a window timer keeps firing until it is stopped. Tone,
// completion and local jobs then read the context, while a typo job asks the app at once with the
// typed keys and reads the context after the answer.
void HintPipeline::onHintTimer() {
  port_.killHintTimer(kHintDelayTimerId);
  if (hintJobId_ != keyCounter_ || state_ == HintState::Idle || !hintContext_ || port_.isFocusedPasswordEdit()) {
    resetHintJob();
    return;
  }
  switch (state_) {
    case HintState::CompletionPending:
      startHintContextRead(HintState::CompletionRead, 64);
      break;
    case HintState::TonePending:
      startHintContextRead(HintState::TonePending, 320);
      break;
    case HintState::TypoPending:
      sendSuggestionJob(kSuggestTypo, u32ToWide(request_.keys));
      break;
    default: {
      // A retro offer reads only its expected text and two more units, so expected text of 10
      // units means a read of 12.
      uint32_t n = request_.kind == HintKind::RetroOffer ? static_cast<uint32_t>(retroHint_.expected.size() + 2) : 66;
      startHintContextRead(HintState::LocalPending, n);
      break;
    }
  }
}

void HintPipeline::sendSuggestionJob(uint32_t kind, std::u16string text) {
  if (!port_.appWindowExists() || !port_.messageWindowExists() || text.empty()) {
    resetHintJob();
    return;
  }
  // The meaning of this number depends on the kind: an English flag for completions, the engine
  // options for typos and tones.
  uint32_t value = kind == kSuggestCompletion ? (completionEnglish_ ? 1u : 0u) : settings_.engineOptionBits;
  text = cutUnits(std::move(text), kSuggestionTextMaxUnits);
  // The flags and the state are set before sending, so that an answer arriving before the call
  // returns is already accepted by takeSuggestionReply.
  waitingForReply_ = true;
  replyPosted_ = false;
  state_ = kind == kSuggestTypo    ? HintState::TypoReplyAwaited
           : kind == kSuggestTones ? HintState::ToneReplyAwaited
                                   : HintState::CompletionReplyAwaited;
  uint32_t jobId = hintJobId_;
  if (!port_.sendSuggestionRequest(jobId, kind, value, text)) {
    if (settings_.verbose) port_.log("caret hint: Selvarine.exe did not take the job");
    // The id is compared because another job may have started during the call, and that one must
    // not be reset.
    if (hintJobId_ == jobId) resetHintJob();
  }
}

void HintPipeline::startHintContextRead(HintState state, uint32_t count) {
  // Set before the request, since the session may run at once and onContextRead refuses results
  // while the state is Idle.
  state_ = state;
  if (!hintContext_) {
    resetHintJob();
    return;
  }
  if (!port_.requestContextRead(hintContext_, hintJobId_, count)) resetHintJob();
}

// Only stores the result and posts a message, so the hint is computed and shown after the read
// session instead of inside it.
void HintPipeline::onContextRead(uint32_t jobId, const ContextReadResult& result) {
  if (jobId != hintJobId_ || state_ == HintState::Idle) return;
  read_ = result;
  if (!port_.postHintCompute(jobId)) resetHintJob();
}

bool HintPipeline::takeSuggestionReply(uint32_t jobId, std::u16string_view reply) {
  // Waiting stays set until the posted reply is handled; a second answer is refused.
  if (!waitingForReply_ || replyPosted_ || jobId != hintJobId_) return false;
  // Copied because the view belongs to the caller, while the answer is used later by posted
  // handlers.
  replyText_ = wideToU32(reply);
  replyPosted_ = true;
  if (!port_.postHintReply(jobId)) {
    resetHintJob();
    return false;
  }
  return true;
}

void HintPipeline::onHintReply(uint32_t jobId) {
  // Both comparisons are needed: the first fails when a key was typed since, the second when
  // another job took over.
  if (jobId != keyCounter_ || jobId != hintJobId_ || !waitingForReply_) {
    resetHintJob();
    return;
  }
  waitingForReply_ = false;
  replyPosted_ = false;
  // An empty answer means no suggestion, which gives a deferred completion its turn.
  if (replyText_.empty()) {
    hintFallback();
    return;
  }
  if (state_ == HintState::CompletionReplyAwaited) {
    completionReply_ = u32ToWide(replyText_);
    // The context is read again after the answer, because the field may have changed while the app
    // was working.
    startHintContextRead(HintState::CompletionReplyAwaited, 64);
  } else if (state_ == HintState::ToneReplyAwaited) {
    startHintContextRead(HintState::ToneReplyAwaited, 320);
  } else {
    startHintContextRead(HintState::TypoReplyAwaited, 66);
  }
}

// Runs the step that belongs to the current state. `stop` tells the caller that the job has moved
// on or was already ended here, so the empty hint returned with it must not be treated as a
// failure.
CaretHint HintPipeline::computeHint(std::u32string_view ctx32, bool& stop) {
  stop = false;
  switch (state_) {
    case HintState::LocalPending:
      switch (request_.kind) {
        case HintKind::Maths: return mathsHint(ctx32);
        case HintKind::NumberChip: return numberChip(ctx32);
        case HintKind::Date: return dateHintFor(ctx32, port_.localTime(), settings_.checks);
        case HintKind::RetroOffer: return retroHintIfStillValid(ctx32, retroHint_);
        default: return {};
      }
    case HintState::TypoReplyAwaited:
      return buildTypoHint(ctx32, request_.text, request_.trigger, request_.keys, replyText_);
    case HintState::TonePending: {
      stop = true;
      std::u32string span = buildToneRequest(ctx32, settings_.checks);
      // A span the user has just refused is not sent again; any other span replaces toneSpan_,
      // which the answer is later matched against.
      if (!span.empty() && span != dismissedToneSpan_) {
        toneSpan_ = span;
        sendSuggestionJob(kSuggestTones, u32ToWide(span));
      } else {
        hintFallback();
      }
      return {};
    }
    case HintState::ToneReplyAwaited:
      return endsWithWord(ctx32, toneSpan_) ? buildToneHint(toneSpan_, replyText_) : CaretHint{};
    case HintState::CompletionRead: {
      // Email domains need no answer from the app, so this hint is built straight from the read.
      if (emailJob_) return buildEmailHint(ctx32, completionWord_, wideToU32(completionRawKeys_));
      stop = true;
      // Saved before the separators are replaced, because the later read is compared with the
      // field's unchanged text.
      completionContext_ = read_.text;
      std::u16string text = read_.text;
      for (char16_t& unit : text) {
        // 0x1F separates context, word and raw keys in the message, so one inside the field's text
        // would shift the parts. A 64-unit context, 64 raw units and two separators take 130 of
        // the 400 units, leaving 270 for the word before the raw keys get cut.
        if (unit == 0x1F) unit = u' ';
      }
      text.push_back(0x1F);
      text += u32ToWide(completionWord_);
      text.push_back(0x1F);
      text += completionRawKeys_;
      sendSuggestionJob(kSuggestCompletion, std::move(text));
      return {};
    }
    case HintState::CompletionReplyAwaited:
      // The prediction was made for exactly this text, so a single changed unit drops it.
      if (read_.text != completionContext_) return {};
      return buildCompletionHint(ctx32, completionWord_, wideToU32(completionReply_));
    default:
      return {};
  }
}

void HintPipeline::onHintCompute(uint32_t jobId) {
  // A stale job or a failed or empty read ends everything, including a deferred completion. Only a
  // job that ran and found no hint goes on to hintFallback.
  if (jobId != keyCounter_ || jobId != hintJobId_ || !read_.ok || read_.text.empty()) {
    resetHintJob();
    return;
  }
  std::u32string ctx32 = wideToU32(read_.text);
  bool stop = false;
  CaretHint hint = computeHint(ctx32, stop);
  if (stop) return;
  if (!hint.valid) {
    hintFallback();
    return;
  }
  const char* name = caretHintLogName(hint.type);
  HintRect rect = read_.caret;
  bool fromView = read_.caretFromView;
  // The rectangle from the context's view is preferred and the Win32 caret is the substitute. With
  // neither, the hint would have no place on screen.
  if (!fromView && !port_.win32CaretRect(rect)) {
    log(name, ": no caret position -> not shown");
    resetHintJob();
    return;
  }
  // Has to precede showHintWindow, since it hides the window, stops the hide timer and releases
  // the previous click context.
  hideHint();
  bool clickable = isClickable(hint.type);
  if (!port_.showHintWindow(hint.text, rect, clickable)) {
    resetHintJob();
    return;
  }
  // The reset at the end releases hintContext_, and a click arrives later without a context, so
  // the shown hint needs its own reference.
  if (clickable) hold(clickContext_, hintContext_);
  shown_ = hint;
  shownRect_ = rect;
  // Keeps the last 32 units at most: of 64 units read, those from index 32 on. onFieldEdited
  // compares them with the field to notice a change.
  shownTail_ = read_.text.size() > kShownTailUnits ? read_.text.substr(read_.text.size() - kShownTailUnits) : read_.text;
  port_.startHintTimer(kHintHideTimerId, kHintHideMs);
  log(name, ": shown, len=" + std::to_string(hint.replacement.size()) + (fromView ? " (view)" : " (win32 caret)"));
  resetHintJob();
}

void HintPipeline::hintFallback() {
  if (deferred_ && deferredContext_ && hintJobId_ == keyCounter_ && settings_.predictionOn) {
    HintContextHandle context = deferredContext_;  // our reference moves here
    bool email = deferredEmail_;
    // Clearing the slot moves its reference into the local variable. Otherwise the reset inside
    // scheduleCompletionHint would release it, and the release below would do so a second time.
    deferredContext_ = nullptr;
    deferred_ = false;
    scheduleCompletionHint(context, email);
    port_.releaseContext(context);
    return;
  }
  resetHintJob();
}

void HintPipeline::hideHint() {
  // Cleared even when nothing is shown, so a pending key decision cannot be carried out on a hint
  // that appears later.
  hintKeyDecision_ = -1;
  if (!shown_.valid) return;
  shown_ = {};
  shownTail_.clear();
  hold(clickContext_, nullptr);
  port_.hideHintWindow();
  port_.killHintTimer(kHintHideTimerId);
}

// Ends the job but leaves the visible hint, the tracked completion word, request_ and the job id
// alone. The Idle state is what makes late reads and timers do nothing.
void HintPipeline::resetHintJob() {
  port_.killHintTimer(kHintDelayTimerId);
  state_ = HintState::Idle;
  waitingForReply_ = false;
  replyPosted_ = false;
  replyText_.clear();
  toneSpan_.clear();
  completionReply_.clear();
  deferred_ = false;
  hold(deferredContext_, nullptr);
  hold(hintContext_, nullptr);
  read_ = {};
}

void HintPipeline::onFieldEdited(bool hasSelection, std::u16string_view textBeforeCaret) {
  // The text must be equal, not merely similar: one more letter before the caret shifts the tail
  // and hides the hint.
  if (shown_.valid && (hasSelection || textBeforeCaret != shownTail_)) hideHint();
}

void HintPipeline::onLearningFeedTimer() {
  port_.killLearningFeedTimer();
  learning_.flushLearningFeed();
}

void HintPipeline::onFocusChange() {
  hideHint();
  resetHintJob();
  tracker_ = {};
  emailMode_ = false;
  // A focus change counts no key, so the key counter alone would let an asynchronous apply
  // requested for the old field go ahead.
  ++focusGeneration_;
  acceptReplacement_.clear();
  acceptAttached_.clear();
  learning_.onFocusChange();
}

void HintPipeline::onDeactivate() {
  hideHint();
  hold(clickContext_, nullptr);
  resetHintJob();
  // hideHint returns early when no hint is shown, so the timer and the click context are cleared
  // here regardless.
  port_.killHintTimer(kHintHideTimerId);
  ++focusGeneration_;
  acceptReplacement_.clear();
  acceptAttached_.clear();
  learning_.onDeactivate();
}

// Only decides: 0 accepts, 1 dismisses, -1 leaves the key alone; onHintKeyDown carries it out. Tab
// accepts each type, but Enter only a maths result, so it keeps its normal effect with the others.
// Any other key, or one of these with a modifier held, hides the hint and passes through.
bool HintPipeline::handleHintKey(uint32_t vk, bool modifierHeld) {
  hintKeyDecision_ = -1;
  if (!shown_.valid || isModifierKey(vk)) return false;
  if (!modifierHeld) {
    int decision = -1;
    if (vk == kVkTab || (vk == kVkReturn && shown_.type == CaretHintType::Maths)) decision = 0;
    if (vk == kVkEscape) decision = 1;
    if (decision >= 0) {
      hintKeyDecision_ = decision;
      hintKeyCounter_ = keyCounter_;
      hintKeyVk_ = vk;
      return true;
    }
  }
  hideHint();
  return false;
}

bool HintPipeline::onHintKeyDown(HintContextHandle context, uint32_t vk, bool modifierHeld) {
  int decision = hintKeyDecision_;
  // A decision left by a test whose key-down never came belongs to another key.
  if (hintKeyCounter_ != keyCounter_ || hintKeyVk_ != vk) decision = -1;
  hintKeyDecision_ = -1;
  if (decision < 0 && shown_.valid && handleHintKey(vk, modifierHeld)) decision = hintKeyDecision_;
  // handleHintKey stores its decision in the member again, and a leftover could be carried out a
  // second time.
  hintKeyDecision_ = -1;
  if (decision == 0) {
    applyCaretHint(context, true);  // eaten even when the field changed meanwhile
  } else if (decision == 1) {
    dismissHint();
  }
  return decision >= 0;
}

void HintPipeline::acceptSpaceApplied() {
  port_.dropSessionWord();
  tracker_ = {};
  request_ = {};
  learning_.queuePendingCapture();
}

void HintPipeline::dismissHint() {
  if (!shown_.valid) return;
  std::u32string expected = wideToU32(shown_.expected);
  switch (shown_.type) {
    case CaretHintType::Typo:
      // The expected text ends with the character that triggered the hint, so it is cut off: "teh
      // " is remembered as "teh", the form afterKeyHints looks up. Converting to code points first
      // makes the cut remove a whole character.
      if (!expected.empty()) dismissed_.dismissWord(std::u32string_view(expected).substr(0, expected.size() - 1));
      break;
    case CaretHintType::Tones:
      dismissedToneSpan_ = expected;
      break;
    case CaretHintType::WordCompletion:
      // Expected text is empty when the next word was predicted; there is then no prefix to
      // silence and the hint is just hidden.
      if (!expected.empty()) dismissedPrefix_ = expected;
      break;
    case CaretHintType::EmailDomain:
      emailDismissed_ = true;
      break;
    default:
      break;
  }
  hideHint();
}

bool HintPipeline::applyCaretHint(HintContextHandle context, bool fromKey) {
  if (!shown_.valid) return false;
  // Copied first, because hideHint clears shown_.
  CaretHint hint = shown_;
  hideHint();
  if (!context || port_.compositionHeld()) return false;
  // A key applies synchronously, so the outcome is known before this returns. A click only
  // requests the session, and the ticket lets it notice keys or focus changes in between.
  if (fromKey) {
    port_.retainContext(context);  // the finish may schedule on it
    bool applied = port_.applyHintSync(context, hint) == HintApplyResult::Applied;
    finishHintApply(applied, context, hint);
    port_.releaseContext(context);
    return applied;
  }
  return port_.requestHintApplyAsync(context, HintApplyTicket{keyCounter_, focusGeneration_, hint});
}

bool HintPipeline::completeAsyncApply(const HintApplyTicket& ticket, HintContextHandle context, TextSink& sink,
                                      bool compositionHeld) {
  // A stale ticket leaves before finishHintApply, so the state built up by newer typing is not
  // cleared.
  if (ticket.keyCounter != keyCounter_ || ticket.focusGeneration != focusGeneration_) return false;
  bool applied = applyHintInSession(sink, ticket.hint, compositionHeld);
  finishHintApply(applied, context, ticket.hint);
  return applied;
}

// The session word and the tracker are dropped even when nothing was written; the following steps
// need a successful apply.
void HintPipeline::finishHintApply(bool applied, HintContextHandle context, const CaretHint& hint) {
  port_.dropSessionWord();
  tracker_ = {};
  if (hint.type == CaretHintType::EmailDomain) emailMode_ = false;
  acceptReplacement_.clear();
  acceptAttached_.clear();
  const char* name = caretHintLogName(hint.type);
  if (!applied) {
    log(name, ": screen changed -> not applied");
    return;
  }
  if (settings_.learnCapture) learning_.onHintApplied(hint);
  // Only a completion that brought its own space can have it taken back, so acceptSpaceOnKey gets
  // the text only in that case.
  if (hint.type == CaretHintType::WordCompletion && !hint.replacement.empty() && hint.replacement.back() == u' ') {
    acceptReplacement_ = wideToU32(hint.replacement);
  }
  log(name, ": applied");
  if (hint.type == CaretHintType::WordCompletion && settings_.predictionOn) {
    completionWord_.clear();
    completionRawKeys_.clear();
    completionEnglish_ = false;
    // With the word empty, this predicts the word after the accepted one, so completions can be
    // accepted in a row.
    scheduleCompletionHint(context, false);
  }
}

void HintPipeline::onHintClicked() {
  if (!shown_.valid || !isClickable(shown_.type) || !clickContext_) return;
  HintContextHandle context = clickContext_;
  // applyCaretHint hides the hint and thereby releases clickContext_, so the handle needs a
  // reference of its own until the end.
  port_.retainContext(context);
  // Counted like a key, and before the ticket is made, so older jobs and tickets become stale
  // while this click's ticket matches.
  ++keyCounter_;
  resetHintJob();
  applyCaretHint(context, false);
  port_.releaseContext(context);
}

// Swapping empties both members, so the chance lasts for one call, whatever the character. After
// accepting "hello ", a comma returns Attach with ", " and the field can become "hello, "; a space
// typed next is swallowed if that attachment was stored. A slash attaches without a space.
AcceptSpaceResult HintPipeline::acceptSpaceOnKey(char32_t c) {
  std::u32string replacement;
  std::u32string attached;
  replacement.swap(acceptReplacement_);
  attached.swap(acceptAttached_);
  AcceptSpaceResult result;
  if (c == 0) return result;
  if (!attached.empty()) {
    if (c == U' ') {
      result.outcome = AcceptSpaceOutcome::SwallowSpace;
      result.text = attached;
    }
    return result;
  }
  if (replacement.empty()) return result;
  if (isAttachPunctuation(c)) {
    result.text = {c, U' '};
  } else if (c == U'/') {
    result.text = U"/";
  } else {
    return result;
  }
  result.outcome = AcceptSpaceOutcome::Attach;
  result.replacement = replacement;
  return result;
}

}  // namespace sln::tip
