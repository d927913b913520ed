/*
 * Runs the whole life of a caret hint against a fake text service, without a window or a real
 * clock. A key arms the delay timer; when it fires, the pipeline reads the text before the caret,
 * then computes a hint itself or sends a job to the app and waits for the reply. A shown hint ends
 * by being accepted, dismissed, timed out or overtaken by another key. FakePort only queues
 * timers, reads and posted messages, and the fixture's pump and advance deliver them, so a test
 * can stop between any two steps. Most tests end with expectQuiet, which checks that timers and
 * context references were given back.
 */
#include "tip/hint_pipeline.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/support/string_text_sink.h"
#include "tests/tip/fake_word_checks.h"
#include "tip/hint_text.h"

namespace sln::tip {
namespace {

// Just a number to compare and count; nothing dereferences it.
HintContextHandle const kContext = reinterpret_cast<HintContextHandle>(0x1000);

// Owns its text, because the port receives a view that need not outlive the call.
struct SentJob {
  uint32_t jobId, kind, value;
  std::u16string text;
};

// The text service around the pipeline: a fake clock with the message window's timers,
// posted messages, read and apply sessions over a string field, and a counted context.
class FakePort : public HintPipelinePort {
 public:
  uint64_t now = 0;
  // Maps a timer id to the time it is due. Starting a timer again under the same id overwrites
  // that time, so there is one due time per id.
  std::map<uint32_t, uint64_t> timers;
  std::vector<std::pair<int, uint32_t>> posted;  // 0 compute, 1 reply
  struct Read {
    uint32_t jobId, count;
  };
  std::vector<Read> reads;
  std::vector<HintApplyTicket> asyncApplies;
  // Retains less releases for each context; a balanced pipeline brings every count back to zero.
  std::map<HintContextHandle, int> refs;
  sln::test::StringTextSink field;
  bool appWindow = true, messageWindow = true, password = false, composition = false, appTakes = true;
  bool caretFromView = true, win32Caret = false;
  std::vector<SentJob> jobs;
  std::vector<std::u16string> batches;
  bool windowShown = false, windowClickable = false;
  std::u16string windowText;
  std::vector<std::string> logs;
  int dropped = 0;

  void retainContext(HintContextHandle c) override { ++refs[c]; }
  void releaseContext(HintContextHandle c) override {
    // Checked before the decrement, so a release without a retain fails at once and cannot cancel
    // out a leak elsewhere.
    EXPECT_GT(refs[c], 0);
    --refs[c];
  }
  int held() const {
    int n = 0;
    for (auto& [c, count] : refs) n += count;
    return n;
  }
  void startHintTimer(uint32_t id, uint32_t ms) override { timers[id] = now + ms; }
  void killHintTimer(uint32_t id) override { timers.erase(id); }
  void startLearningFeedTimer(uint32_t ms) override { timers[kLearningFeedTimerId] = now + ms; }
  void killLearningFeedTimer() override { timers.erase(kLearningFeedTimerId); }
  bool messageWindowExists() override { return messageWindow; }
  bool appWindowExists() override { return appWindow; }
  void sendLearnBatch(std::u16string_view batch) override { batches.emplace_back(batch); }
  bool sendSuggestionRequest(uint32_t jobId, uint32_t kind, uint32_t value, std::u16string_view text) override {
    // Recorded before the answer is given, so a job the app refuses is counted in jobs as well.
    jobs.push_back({jobId, kind, value, std::u16string(text)});
    return appTakes;
  }
  bool requestContextRead(HintContextHandle c, uint32_t jobId, uint32_t count) override {
    EXPECT_EQ(c, kContext);
    // The read is only queued here. pump delivers the text later, and a test that skips pump can
    // look at the pipeline while it waits.
    reads.push_back({jobId, count});
    return true;
  }
  bool postHintCompute(uint32_t jobId) override {
    posted.push_back({0, jobId});
    return true;
  }
  bool postHintReply(uint32_t jobId) override {
    posted.push_back({1, jobId});
    return true;
  }
  HintApplyResult applyHintSync(HintContextHandle, const CaretHint& hint) override {
    return applyHintInSession(field, hint, composition) ? HintApplyResult::Applied : HintApplyResult::NotApplied;
  }
  bool requestHintApplyAsync(HintContextHandle c, const HintApplyTicket& ticket) override {
    // The ticket holds its own reference until the apply has run. A test that completes a ticket
    // has to release it afterwards, as the edit session would.
    retainContext(c);
    asyncApplies.push_back(ticket);
    return true;
  }
  bool showHintWindow(std::u16string_view text, const HintRect&, bool clickable) override {
    windowShown = true;
    windowText = std::u16string(text);
    windowClickable = clickable;
    return true;
  }
  void hideHintWindow() override { windowShown = false; }
  bool isFocusedPasswordEdit() override { return password; }
  bool win32CaretRect(HintRect& out) override {
    // The rectangle is filled in either way; the return value says whether it may be used.
    out = {10, 10, 11, 30};
    return win32Caret;
  }
  LocalTime localTime() override { return {2026, 12, 19, 12, 0}; }
  bool compositionHeld() override { return composition; }
  void dropSessionWord() override { ++dropped; }
  void log(std::string_view line) override { logs.emplace_back(line); }
  bool logged(std::string_view line) const {
    for (const std::string& l : logs) {
      // Compares whole lines, so the log wording is part of what these tests fix.
      if (l == line) return true;
    }
    return false;
  }
};

class HintPipelineTest : public ::testing::Test {
 public:
  void SetUp() override {
    settings.switches = HintTriggerSwitches{true, true, true, true, true};
    settings.hintsOn = true;
    settings.verbose = true;
    settings.checks = testing::fakeChecks();
    // This value has to come back in the value field of a typo job, as the typo test below checks.
    settings.engineOptionBits = 0x21;
    pipeline.applySettings(settings);
  }
  void withPrediction() {
    settings.predictionOn = true;
    settings.hintsAllowedHere = true;
    pipeline.applySettings(settings);
  }

  // Runs posted messages and pending read sessions until nothing is left.
  void pump() {
    // Loops until both queues are empty, since handling one entry can add another. Waiting reads
    // go before posted messages.
    while (!port.reads.empty() || !port.posted.empty()) {
      if (!port.reads.empty()) {
        FakePort::Read read = port.reads.front();
        // Taken out of the queue before the callback runs, because the callback may add entries to
        // the same vector.
        port.reads.erase(port.reads.begin());
        ContextReadResult result;
        result.text = port.field.textBeforeCaret(read.count);
        // An empty text counts as a failed read.
        result.ok = !result.text.empty();
        result.caret = {100, 100, 101, 120};
        result.caretFromView = port.caretFromView;
        pipeline.onContextRead(read.jobId, result);
        continue;
      }
      auto [what, jobId] = port.posted.front();
      port.posted.erase(port.posted.begin());
      if (what == 0) {
        pipeline.onHintCompute(jobId);
      } else {
        pipeline.onHintReply(jobId);
      }
    }
  }
  // Moves the clock from one due timer to the next, not in a single jump, so a timer started by a
  // callback counts from the moment that callback ran and can still fire within the same call.
  void advance(uint64_t ms) {
    uint64_t until = port.now + ms;
    for (;;) {
      auto next = port.timers.end();
      for (auto it = port.timers.begin(); it != port.timers.end(); ++it) {
        // The strict comparison lets the lower id go first when two timers are due at the same
        // time.
        if (it->second <= until && (next == port.timers.end() || it->second < next->second)) next = it;
      }
      if (next == port.timers.end()) break;
      port.now = next->second;
      uint32_t id = next->first;
      if (id == kHintDelayTimerId) {
        // The entry is not erased here: onHintTimer has to kill or restart its timer through the
        // port. If it did neither, the timer would stay due and this loop would not end.
        pipeline.onHintTimer();
      } else if (id == kHintHideTimerId) {
        port.timers.erase(id);
        pipeline.onHideTimer();
      } else {
        pipeline.onLearningFeedTimer();
      }
      pump();
    }
    port.now = until;
  }
  // A key through the typing session: letters and digits build the word in progress,
  // anything else commits it.
  void key(const HintKeyInput& input) {
    // Counting comes first because the key count serves as the job id: a job armed by this key
    // must carry the new number.
    pipeline.countKey();
    pipeline.afterKeyHints(input);
    pump();
  }
  void type(const char* utf8) {
    for (char32_t c : utf8ToUtf32(utf8)) {
      // As in a real key press, a shown hint is asked first. 0x41 stands in for whatever character
      // is typed, so it counts as an ordinary key, which hides the hint.
      if (pipeline.hintShown() && pipeline.handleHintKey(0x41, false)) pipeline.onHintKeyDown(kContext, 0x41, false);
      // The character is in the field before the pipeline hears of the key, so a read that follows
      // finds it.
      port.field.typeByApp(u32ToWide(std::u32string(1, c)));
      HintKeyInput in;
      in.key = KeyEvent{KeyClass::Character, static_cast<uint32_t>(c), 0};
      in.context = kContext;
      in.sessionSawKey = true;
      in.fieldBlocked = blocked;
      if (isLetterCodePoint(c) || isAsciiDigit(c)) {
        word_.push_back(c);
      } else {
        // Screen text and raw keys are the same here, as this fake typing changes no letters.
        // After two separators in a row the committed word is empty.
        in.committedWord = PreviousWord{word_, word_};
        word_.clear();
      }
      in.wordInProgress = !word_.empty();
      in.wordInPlace = true;
      in.wordShown = word_;
      in.rawKeys = u32ToWide(word_);
      key(in);
    }
  }
  void press(KeyClass kind) {
    // A key other than a character ends the word being built but leaves the text of the field
    // alone.
    word_.clear();
    HintKeyInput in;
    in.key = KeyEvent{kind, 0, 0};
    in.context = kContext;
    key(in);
  }
  // Tab, Enter or Esc while a hint is shown: true when the pipeline took the key.
  bool hintKey(uint32_t vk) {
    pipeline.countKey();
    // Two steps, as for a real key: the first decides whether the hint wants the key, the second
    // carries it out.
    if (!pipeline.handleHintKey(vk, false)) return false;
    return pipeline.onHintKeyDown(kContext, vk, false);
  }
  // The app answers the last job it took.
  bool answer(const char* utf8) { return pipeline.takeSuggestionReply(port.jobs.back().jobId, utf8ToUtf16(utf8)); }

  // The learning feed timer is left out on purpose of this check, and so is the window; a test
  // that cares about those looks at them itself.
  void expectQuiet() {
    EXPECT_EQ(port.held(), 0);
    EXPECT_EQ(port.timers.count(kHintDelayTimerId), 0u);
    EXPECT_EQ(port.timers.count(kHintHideTimerId), 0u);
  }

  HintPipelineSettings settings;
  FakePort port;
  // Declared after port: the pipeline is built on it, and members are destroyed in reverse order,
  // so the port outlives it.
  HintPipeline pipeline{port};
  bool blocked = false;
  std::u32string word_;
};

TEST_F(HintPipelineTest, MathsResultShowsAfter40msAndTabInsertsIt) {
  type("12*3=");
  EXPECT_EQ(pipeline.state(), HintState::LocalPending);
  advance(39);
  EXPECT_FALSE(port.windowShown);
  advance(1);
  ASSERT_TRUE(port.windowShown);
  EXPECT_EQ(port.windowText, u"=36");
  EXPECT_FALSE(port.windowClickable);
  // The length is that of the inserted "36", not of the "=36" on show.
  EXPECT_TRUE(port.logged("caret hint math: shown, len=2 (view)"));
  // The state describes the job, not the window: it is back to Idle while the hint is still on
  // screen.
  EXPECT_EQ(pipeline.state(), HintState::Idle);
  EXPECT_TRUE(hintKey(0x09));
  EXPECT_EQ(port.field.text(), u"12*3=36");
  EXPECT_FALSE(port.windowShown);
  EXPECT_TRUE(port.logged("caret hint math: applied"));
  expectQuiet();
}

TEST_F(HintPipelineTest, AKeyWithin40msVoidsTheJob) {
  type("12*3=");
  advance(20);
  // The arrow key changes no text, yet it makes the job armed 20 ms earlier out of date.
  press(KeyClass::Navigation);
  advance(100);
  EXPECT_FALSE(port.windowShown);
  EXPECT_EQ(pipeline.state(), HintState::Idle);
  expectQuiet();
}

TEST_F(HintPipelineTest, HintHidesAfter8SecondsAndOnAnotherKey) {
  type("2+2=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  advance(7999);
  EXPECT_TRUE(port.windowShown);
  advance(1);
  EXPECT_FALSE(port.windowShown);
  // The space keeps the new sum apart from the "2+2=" already in the field.
  type(" 3+1=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  EXPECT_FALSE(pipeline.handleHintKey(0x41, false));  // a letter hides it and goes on
  EXPECT_FALSE(port.windowShown);
  expectQuiet();
}

TEST_F(HintPipelineTest, AHintKeyDecisionServesOnlyTheKeyItWasMadeFor) {
  type("7*6=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  pipeline.countKey();
  ASSERT_TRUE(pipeline.handleHintKey(0x09, false));  // Tab tested, its key-down never comes
  pipeline.countKey();
  // The Tab decision belonged to the previous key count. If it were still in force here, the
  // letter would be eaten and the result inserted.
  EXPECT_FALSE(pipeline.onHintKeyDown(kContext, 0x41, false));  // a letter arrives untested
  EXPECT_FALSE(port.windowShown);
  EXPECT_EQ(port.field.text(), u"7*6=");

  type(" 2*4=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  pipeline.countKey();
  EXPECT_TRUE(pipeline.onHintKeyDown(kContext, 0x09, false));  // untested Tab decides at key-down
  EXPECT_EQ(port.field.text(), u"7*6= 2*4=8");
}

TEST_F(HintPipelineTest, EnterAcceptsOnlyAMathsHint) {
  type("toi hcoj ");
  advance(40);
  ASSERT_TRUE(answer("học"));
  pump();
  ASSERT_TRUE(port.windowShown);
  // Enter hides a typo hint and goes on to the application, so the word stays as typed.
  EXPECT_FALSE(pipeline.handleHintKey(0x0D, false));
  EXPECT_FALSE(port.windowShown);
  EXPECT_EQ(port.field.text(), u"toi hcoj ");

  type("7*6=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  EXPECT_FALSE(pipeline.handleHintKey(0x10, false));  // Shift alone changes nothing
  EXPECT_TRUE(port.windowShown);
  EXPECT_FALSE(pipeline.handleHintKey(0x09, true));  // Shift+Tab is not an accept
  EXPECT_FALSE(port.windowShown);
}

TEST_F(HintPipelineTest, TypoRoadThroughTheApp) {
  type("toi hcoj ");
  EXPECT_EQ(pipeline.state(), HintState::TypoPending);
  advance(40);
  ASSERT_EQ(port.jobs.size(), 1u);
  EXPECT_EQ(port.jobs[0].kind, kSuggestTypo);
  EXPECT_EQ(port.jobs[0].value, 0x21u);
  EXPECT_EQ(port.jobs[0].text, u"hcoj");
  // The job id is the key count at the time of sending, which is how an answer that comes after a
  // further key is recognised.
  EXPECT_EQ(port.jobs[0].jobId, pipeline.keyCounter());
  EXPECT_EQ(pipeline.state(), HintState::TypoReplyAwaited);
  EXPECT_FALSE(pipeline.takeSuggestionReply(port.jobs[0].jobId + 1, u"học"));  // wrong job id
  ASSERT_TRUE(answer("học"));
  EXPECT_FALSE(answer("hóc"));  // one answer per job
  pump();
  ASSERT_TRUE(port.windowShown);
  EXPECT_EQ(port.windowText, u"học");
  EXPECT_TRUE(hintKey(0x09));
  // "hcoj " with its space was replaced by "học ", so typing can go on directly.
  EXPECT_EQ(port.field.text(), u"toi học ");
  expectQuiet();
}

TEST_F(HintPipelineTest, LateAnswerNeverShows) {
  type("toi hcoj ");
  advance(40);
  // One more key while the answer is on its way. The result of answer is not checked, because what
  // matters is that nothing appears.
  type("x");
  answer("học");
  pump();
  EXPECT_FALSE(port.windowShown);
  EXPECT_EQ(pipeline.state(), HintState::Idle);
  expectQuiet();
}

TEST_F(HintPipelineTest, JobNotTakenIsLoggedAndReset) {
  port.appTakes = false;
  type("toi hcoj ");
  advance(40);
  EXPECT_TRUE(port.logged("caret hint: Selvarine.exe did not take the job"));
  EXPECT_EQ(pipeline.state(), HintState::Idle);
  port.appWindow = false;
  type("hcoj ");
  advance(40);
  // The one job is the refused one from above. Without the app window sendSuggestionRequest is not
  // even called.
  EXPECT_EQ(port.jobs.size(), 1u);  // no app window: nothing sent
  expectQuiet();
}

TEST_F(HintPipelineTest, EscapeRemembersWhatWasDismissed) {
  type("toi hcoj ");
  advance(40);
  answer("học");
  pump();
  EXPECT_TRUE(hintKey(0x1B));
  EXPECT_FALSE(port.windowShown);
  EXPECT_TRUE(pipeline.dismissedWords().isDismissedWord(U"hcoj"));
  // The same word a second time: it was dismissed with Esc, so no job may be armed.
  type("hcoj ");
  EXPECT_EQ(pipeline.state(), HintState::Idle);  // the typo request is dropped
  advance(40);
  EXPECT_EQ(port.jobs.size(), 1u);

  type("xin chao cac ban ");
  advance(900);
  ASSERT_EQ(port.jobs.size(), 2u);
  EXPECT_EQ(port.jobs[1].kind, kSuggestTones);
  // The words typed earlier stay out of the request, since "hcoj" is not a valid syllable and ends
  // the run.
  EXPECT_EQ(port.jobs[1].text, u"xin chao cac ban ");
  ASSERT_TRUE(answer("xin chào các bạn "));
  pump();
  ASSERT_TRUE(port.windowShown);
  EXPECT_EQ(port.windowText, u"xin chào các bạn");
  EXPECT_TRUE(hintKey(0x1B));
  EXPECT_EQ(pipeline.dismissedToneSpan(), U"xin chao cac ban ");
  expectQuiet();
}

TEST_F(HintPipelineTest, AnEditBetweenShowingAndTabWritesNothing) {
  type("12*3=");
  advance(40);
  // Written straight into the field, so the pipeline does not know that the text has changed. The
  // accept has to find out by reading again.
  port.field.typeByApp(u" ");
  EXPECT_TRUE(hintKey(0x09));  // stays eaten
  EXPECT_EQ(port.field.text(), u"12*3= ");
  EXPECT_TRUE(port.logged("caret hint math: screen changed -> not applied"));

  type(" 5*5=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  // The edit notice comes with the last shownTailLength() units before the caret. If they still
  // fit, the hint stays, so an edit elsewhere in the field does not hide it.
  pipeline.onFieldEdited(false, port.field.textBeforeCaret(pipeline.shownTailLength()));
  EXPECT_TRUE(port.windowShown);  // nothing changed
  port.field.typeByApp(u"4");
  pipeline.onFieldEdited(false, port.field.textBeforeCaret(pipeline.shownTailLength()));
  EXPECT_FALSE(port.windowShown);
  expectQuiet();
}

TEST_F(HintPipelineTest, NoHintInAPasswordFieldABlockedFieldOrWithoutCaret) {
  port.password = true;
  type("1+1=");
  advance(40);
  EXPECT_FALSE(port.windowShown);
  port.password = false;

  blocked = true;
  type("1+1=");
  EXPECT_EQ(pipeline.state(), HintState::Idle);
  // A blocked field does more than skip the hint: it also empties the text gathered so far.
  EXPECT_TRUE(pipeline.tracker().current.empty());
  blocked = false;

  port.caretFromView = false;
  type("1+1=");
  advance(40);
  EXPECT_FALSE(port.windowShown);
  EXPECT_TRUE(port.logged("caret hint math: no caret position -> not shown"));
  // The view still gives no caret, so the position now comes from the Win32 caret, and the log
  // names that source.
  port.win32Caret = true;
  type("1+1=");
  advance(40);
  EXPECT_TRUE(port.windowShown);
  EXPECT_TRUE(port.logged("caret hint math: shown, len=1 (win32 caret)"));
}

TEST_F(HintPipelineTest, CompletionClickAppliesAsynchronouslyAndOffersTheNextWord) {
  withPrediction();
  type("xin ch");
  EXPECT_EQ(pipeline.state(), HintState::CompletionPending);
  advance(299);
  EXPECT_TRUE(port.jobs.empty());
  advance(1);
  ASSERT_EQ(port.jobs.size(), 1u);
  EXPECT_EQ(port.jobs[0].kind, kSuggestCompletion);
  // Context, word and raw keys, separated by 0x1F. The literal is split because "c" is a hex digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(port.jobs[0].text, u"xin ch\x1F" u"ch\x1F" u"ch");
  ASSERT_TRUE(answer("chào"));
  pump();
  ASSERT_TRUE(port.windowShown);
  EXPECT_TRUE(port.windowClickable);
  // A click comes without a context, so the pipeline keeps one for as long as the hint can be
  // clicked.
  EXPECT_EQ(port.held(), 1);  // the click context

  pipeline.onHintClicked();
  ASSERT_EQ(port.asyncApplies.size(), 1u);
  EXPECT_TRUE(pipeline.completeAsyncApply(port.asyncApplies[0], kContext, port.field, false));
  // Gives back the reference that requestHintApplyAsync took for the ticket.
  port.releaseContext(kContext);
  EXPECT_EQ(port.field.text(), utf8ToUtf16("xin chào "));
  EXPECT_EQ(pipeline.state(), HintState::CompletionPending);  // the next word at once
  advance(300);
  ASSERT_EQ(port.jobs.size(), 2u);
  // After a space there is no word yet, so word and keys are empty and the two separators stand
  // side by side.
  EXPECT_EQ(port.jobs[1].text, utf8ToUtf16("xin chào \x1F\x1F"));
  ASSERT_TRUE(answer("bạn"));
  pump();
  ASSERT_TRUE(port.windowShown);
  EXPECT_TRUE(hintKey(0x09));
  EXPECT_EQ(port.field.text(), utf8ToUtf16("xin chào bạn "));

  // The key after an accepted completion: punctuation goes before the space, and a
  // space typed next is swallowed.
  AcceptSpaceResult attach = pipeline.acceptSpaceOnKey(U',');
  // The accept wrote "bạn " with a space. A comma now belongs before that space, so the result
  // offers ", " as the text to put in its place.
  EXPECT_EQ(attach.outcome, AcceptSpaceOutcome::Attach);
  EXPECT_EQ(attach.replacement, U"bạn ");
  EXPECT_EQ(attach.text, U", ");
  pipeline.setAcceptAttached(attach.text);
  // The space after the comma is already there, so the one typed next is swallowed. This works
  // once; the following space is an ordinary one.
  EXPECT_EQ(pipeline.acceptSpaceOnKey(U' ').outcome, AcceptSpaceOutcome::SwallowSpace);
  EXPECT_EQ(pipeline.acceptSpaceOnKey(U' ').outcome, AcceptSpaceOutcome::Nothing);
  // Accepting a word arms an offer for the next one, so the pipeline is shut down before the check
  // for leftovers.
  pipeline.onDeactivate();
  expectQuiet();
}

TEST_F(HintPipelineTest, TurningPredictionOffHidesACompletionAndStopsLearning) {
  withPrediction();
  settings.learnCapture = true;
  pipeline.applySettings(settings);
  EXPECT_TRUE(pipeline.learningFeed().enabled());
  type("xin ch");
  advance(300);
  ASSERT_TRUE(answer("chào"));
  pump();
  ASSERT_TRUE(port.windowShown);

  settings.predictionOn = false;
  // The change takes effect at once on a hint already shown, not just on the next key.
  pipeline.applySettings(settings);
  EXPECT_FALSE(port.windowShown);
  EXPECT_FALSE(pipeline.learningFeed().enabled());
  // A maths hint is not a prediction: it stays through the same change.
  type(" 6*7=");
  advance(40);
  ASSERT_TRUE(port.windowShown);
  pipeline.applySettings(settings);
  EXPECT_TRUE(port.windowShown);
  // Learning needs an application where hints are allowed.
  settings.predictionOn = true;
  // Prediction and capture are both on here, so this switch alone turns learning off.
  settings.hintsAllowedHere = false;
  pipeline.applySettings(settings);
  EXPECT_FALSE(pipeline.learningFeed().enabled());
  pipeline.onDeactivate();
  expectQuiet();
}

TEST_F(HintPipelineTest, EscapeOnACompletionKeepsItsPrefixQuiet) {
  withPrediction();
  type("xin ch");
  advance(300);
  answer("chào");
  pump();
  ASSERT_TRUE(port.windowShown);
  EXPECT_TRUE(hintKey(0x1B));
  EXPECT_EQ(pipeline.dismissedCompletionPrefix(), U"ch");
  type("a");
  EXPECT_EQ(pipeline.state(), HintState::Idle);  // "cha" starts with the refused prefix
  type(" ");
  EXPECT_TRUE(pipeline.dismissedCompletionPrefix().empty());  // a new word may be offered
  EXPECT_TRUE(pipeline.completionDeferred());                  // behind the typo job for "cha"
  pipeline.onDeactivate();
  expectQuiet();
}

TEST_F(HintPipelineTest, ADelayedClickApplyAfterANewKeyDoesNothing) {
  withPrediction();
  type("xin ch");
  advance(300);
  answer("chào");
  pump();
  pipeline.onHintClicked();
  ASSERT_EQ(port.asyncApplies.size(), 1u);
  // A key between the click and the apply. The ticket was made for the earlier text, and writing
  // it now would overwrite the "a".
  type("a");
  EXPECT_FALSE(pipeline.completeAsyncApply(port.asyncApplies[0], kContext, port.field, false));
  port.releaseContext(kContext);
  EXPECT_EQ(port.field.text(), u"xin cha");
  // Nothing was written, so the word in progress must survive too.
  EXPECT_EQ(port.dropped, 0);
  pipeline.onDeactivate();
  expectQuiet();
}

TEST_F(HintPipelineTest, ACompletionWaitsBehindAJobThisKeyArmed) {
  withPrediction();
  type("toi hcoj ");
  EXPECT_EQ(pipeline.state(), HintState::TypoPending);
  EXPECT_TRUE(pipeline.completionDeferred());
  advance(40);
  answer("");  // no fix: the next-word offer takes its turn
  pump();
  EXPECT_EQ(pipeline.state(), HintState::CompletionPending);
  advance(300);
  EXPECT_EQ(port.jobs.back().kind, kSuggestCompletion);

  // A dismissed typo word arms nothing, so the offer is not held back.
  pipeline.onFocusChange();
  type("hcoj ");
  advance(40);
  answer("học");
  pump();
  ASSERT_TRUE(port.windowShown);
  hintKey(0x1B);
  type("hcoj ");
  EXPECT_FALSE(pipeline.completionDeferred());
  EXPECT_EQ(pipeline.state(), HintState::CompletionPending);
  pipeline.onDeactivate();
  expectQuiet();
}

TEST_F(HintPipelineTest, EmailDomainAfterAnAt) {
  withPrediction();
  type("an@");
  EXPECT_TRUE(pipeline.emailMode());
  advance(300);
  ASSERT_TRUE(port.windowShown);
  EXPECT_EQ(port.windowText, u"gmail.com");
  EXPECT_TRUE(port.jobs.empty());  // built here, no app needed
  type("y");
  advance(300);
  ASSERT_TRUE(port.windowShown);
  EXPECT_EQ(port.windowText, u"yahoo.com");
  EXPECT_TRUE(hintKey(0x09));
  // Only "ahoo.com" was inserted, behind the "y" already typed.
  EXPECT_EQ(port.field.text(), u"an@yahoo.com");
  EXPECT_FALSE(pipeline.emailMode());

  type(" b@");
  advance(300);
  ASSERT_TRUE(port.windowShown);
  EXPECT_TRUE(hintKey(0x1B));
  // The refusal covers the rest of this address: "g" would fit gmail.com but brings nothing up.
  // The space below ends the address and with it the e-mail mode.
  EXPECT_TRUE(pipeline.emailDismissed());
  type("g");
  advance(300);
  EXPECT_FALSE(port.windowShown);
  type(" ");
  EXPECT_FALSE(pipeline.emailMode());
  pipeline.onDeactivate();
  expectQuiet();
}

// Deactivation with a job in flight in each state leaves no timer and no context held.
TEST_F(HintPipelineTest, DeactivateInEveryStateLeavesNothingHeld) {
  withPrediction();
  struct Step {
    const char* name;
    // A plain function pointer, so each step receives the fixture as an argument and captures
    // nothing.
    void (*reach)(HintPipelineTest&);
  };
  const Step steps[] = {
      {"local", [](HintPipelineTest& t) { t.type("1+2="); }},
      {"typo pending", [](HintPipelineTest& t) { t.type("toi hcoj "); }},
      {"typo reply", [](HintPipelineTest& t) { t.type("toi hcoj "); t.advance(40); }},
      {"typo reply posted", [](HintPipelineTest& t) { t.type("toi hcoj "); t.advance(40); t.answer("học"); }},
      {"completion pending", [](HintPipelineTest& t) { t.type("xin ch"); }},
      {"completion read", [](HintPipelineTest& t) {
         t.type("xin ch");
         // Called directly instead of through advance, so no pump follows and the read stays open.
         t.pipeline.onHintTimer();
       }},
      {"completion reply", [](HintPipelineTest& t) { t.type("xin ch"); t.advance(300); }},
      {"shown", [](HintPipelineTest& t) { t.type("xin ch"); t.advance(300); t.answer("chào"); t.pump(); }},
      {"deferred", [](HintPipelineTest& t) { t.type("hcoj "); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // All steps share one pipeline and one field, so each begins with an empty field and no word
    // in progress.
    port.field.setText(u"");
    word_.clear();
    step.reach(*this);
    pipeline.onDeactivate();
    // Drops what the fake still has queued for the step just ended; otherwise the next step's pump
    // would deliver it.
    port.reads.clear();
    port.posted.clear();
    expectQuiet();
    EXPECT_FALSE(port.windowShown);
    EXPECT_EQ(pipeline.state(), HintState::Idle);
  }
}

TEST_F(HintPipelineTest, LearningRunsFirstOnEveryKey) {
  settings.learnCapture = true;
  withPrediction();
  type("xin chao ban ");
  pipeline.onDeactivate();
  // Deactivation sends what has been gathered, all three words in one batch.
  ASSERT_EQ(port.batches.size(), 1u);
  // Each record holds a 1, the word, the word before it and the one before that, separated by
  // 0x1F; 0x1E stands between records. Thus "ban" comes with "chao" and "xin", while "xin", the
  // first word, has two empty places.
  EXPECT_EQ(port.batches[0], std::u16string(u"1\x1Fxin\x1F\x1F\x1E" u"1\x1F" u"chao\x1Fxin\x1F\x1E" u"1\x1F" u"ban\x1F" u"chao\x1Fxin"));
}

}  // namespace
}  // namespace sln::tip
