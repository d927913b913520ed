// Accepting caret hints on the test host: word completions through the app, the key after
// an accepted completion, clicks, fields where nothing is tracked, and the learning feed's
// batches as the app reads them.
#include <string>
#include <vector>

#include "language/learned_words.h"
#include "tests/tip/win/hint_road_fixture.h"

namespace sln::tip {
namespace {

constexpr uint32_t kLearnBatchKind = 4;
constexpr char16_t kSep = 0x1F;

class HintAcceptTest : public HintRoadTest {
 protected:
  // Like waitForHint, running the sessions a queueing host holds back.
  bool waitForHintRunningSessions() {
    for (int i = 0; i < 50 && !pipeline().hintShown(); ++i) {
      host_->runQueuedSessions();
      wait(20);
    }
    return pipeline().hintShown();
  }

  // A click on the caret hint window; what it posts is handled in the wait.
  void clickHint() {
    SendMessageW(hints_->port().hintWindow().window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(hints_->port().hintWindow().window(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    wait(20);
  }

  size_t logCount(const std::string& line) {
    const std::string text = log();
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  }

  // The completion jobs' texts: context, word and raw keys.
  std::vector<std::u16string> completionTexts() {
    std::vector<std::u16string> texts;
    for (const auto& job : jobsOfKind(kSuggestCompletion)) texts.push_back(job.text);
    return texts;
  }

  // Every learning batch the app got, read as the app reads it.
  std::vector<LearnObservation> learned() {
    std::vector<LearnObservation> all;
    for (const auto& job : jobsOfKind(kLearnBatchKind)) {
      EXPECT_EQ(job.jobId, 0u);
      EXPECT_LE(job.text.size(), kLearnBatchMaxUnits);
      for (auto& observation : parseLearnBatch(job.text)) all.push_back(observation);
    }
    return all;
  }

  // The keys typed with the app completing the word to "chào"; true once the hint shows.
  bool showCompletion(HostContext* context, const std::u16string& keys = u"xin ch") {
    answerWith(u"ch\u00E0o", kSuggestCompletion);
    type(context, keys);
    return waitForHint();
  }

  static std::u16string job(const std::u16string& context, const std::u16string& word, const std::u16string& keys) {
    return context + kSep + word + kSep + keys;
  }
};

TEST_F(HintAcceptTest, AWordCompletionComesFromTheAppAndTabAppliesIt) {
  HostContext* context = start();
  answerWith(u"ch\u00E0o", kSuggestCompletion);
  type(context, u"xin ch");
  wait(100);
  EXPECT_TRUE(completionTexts().empty());  // not before the 300 ms
  ASSERT_TRUE(waitForHint());
  std::vector<std::u16string> texts = completionTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], job(u"xin ch", u"ch", u"ch"));
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::WordCompletion);
  EXPECT_EQ(pipeline().shownHint().text, u"ch\u00E0o");
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o ");
  EXPECT_EQ(logCount("caret hint predict: applied"), 1u);
}

// After an "@" the domain is offered without asking the app; letters keep it going, Tab
// writes the rest, and Esc keeps the address's offer away.
TEST_F(HintAcceptTest, AnEmailDomainIsOfferedAfterTheAt) {
  HostContext* context = start();
  type(context, u"an@");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::EmailDomain);
  EXPECT_EQ(pipeline().shownHint().text, u"gmail.com");
  type(context, u"ya");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(pipeline().shownHint().text, u"yahoo.com");
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"an@yahoo.com");
  EXPECT_TRUE(jobsOfKind(kSuggestCompletion).empty());

  type(context, u" em@");
  ASSERT_TRUE(waitForHint());
  EXPECT_TRUE(press(context, u'\x1b'));
  type(context, u"o");
  wait(400);
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_EQ(text(context), u"an@yahoo.com em@o");
}

// A transitory field whose parent takes the edits: the hint is read from, applied to and
// followed by the AcceptSpace rule in the parent.
TEST_F(HintAcceptTest, ACompletionInAFieldWhoseParentTakesTheEdits) {
  HostProfile transitory;
  transitory.transitory = true;
  const HostProfile ordinary;
  start(hintSettings(), transitory, {}, 0, &ordinary);
  HostContext* parent = host_->context(parent_);
  answerWith(u"ch\u00E0o", kSuggestCompletion);
  type(parent, u"xin ch");
  ASSERT_EQ(service_->fieldKind(), FieldKind::ParentEdits);
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(completionTexts().back(), job(u"xin ch", u"ch", u"ch"));
  EXPECT_TRUE(press(parent, u'\t'));
  type(parent, u", ");
  EXPECT_EQ(text(parent), u"xin ch\u00E0o, ");
  EXPECT_EQ(text(host_->context(document_)), u"");
}

// The completion's answer counts only for the awaited job, from the app, before another key,
// and while the field still shows the text the job was sent with.
TEST_F(HintAcceptTest, TheCompletionAnswerIsRefusedUnlessItFitsTheJob) {
  enum Case { kInTime, kWrongJob, kForeignWindow, kLate, kFieldChanged };
  for (Case c : {kInTime, kWrongJob, kForeignWindow, kLate, kFieldChanged}) {
    SCOPED_TRACE(static_cast<int>(c));
    HostContext* context = start();
    app_.setAnswers({});  // taken, answered only here
    type(context, u"xin ch");
    wait(400);
    std::vector<SuggestionRequest> jobs = jobsOfKind(kSuggestCompletion);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(pipeline().state(), HintState::CompletionReplyAwaited);
    HWND tip = service_->messageWindow();
    SuggestionReply reply{jobs[0].jobId, kSuggestCompletion, 0, u"ch\u00E0o"};
    if (c == kWrongJob) ++reply.jobId;
    if (c == kLate) press(context, u'a');
    if (c == kFieldChanged) host_->applicationEdit(context, 0, 1, u"X");
    LRESULT taken = 0;
    if (c == kForeignWindow) {
      std::vector<uint8_t> bytes = buildSuggestionReply(reply);
      COPYDATASTRUCT data{kTagSlh2, static_cast<DWORD>(bytes.size()), bytes.data()};
      taken = SendMessageW(tip, WM_COPYDATA, reinterpret_cast<WPARAM>(host_->window(document_)),
                           reinterpret_cast<LPARAM>(&data));
    } else {
      taken = app_.sendReply(tip, reply);
    }
    EXPECT_EQ(taken != 0, c == kInTime || c == kFieldChanged);
    wait(100);
    EXPECT_EQ(pipeline().hintShown(), c == kInTime);
    // A refused answer leaves the job waiting for the right one; the late one's key armed a new job.
    const HintState after = c == kWrongJob || c == kForeignWindow ? HintState::CompletionReplyAwaited
                            : c == kLate                          ? HintState::CompletionPending
                                                                  : HintState::Idle;
    EXPECT_EQ(pipeline().state(), after);
    finish();
  }
}

// Esc on a completion keeps words with that start from being completed until the next word.
TEST_F(HintAcceptTest, EscOnACompletionKeepsItsWordFromComingBack) {
  HostContext* context = start();
  ASSERT_TRUE(showCompletion(context));
  EXPECT_TRUE(press(context, u'\x1b'));
  EXPECT_EQ(pipeline().dismissedCompletionPrefix(), U"ch");
  app_.clear();
  type(context, u"a");
  wait(400);
  EXPECT_TRUE(completionTexts().empty());
  type(context, u" ");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(completionTexts().back(), job(u"xin cha ", u"", u""));
  EXPECT_EQ(text(context), u"xin cha ");
}

// Backspace inside a word asks again for what is left of it.
TEST_F(HintAcceptTest, BackspaceInAWordAsksForTheShorterWord) {
  HostContext* context = start();
  ASSERT_TRUE(showCompletion(context, u"xin chi\b"));
  EXPECT_EQ(completionTexts().back(), job(u"xin ch", u"ch", u"ch"));
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o ");
}

// Held modifiers: Shift alone leaves the hint, Shift+Tab hides it and reaches the application.
TEST_F(HintAcceptTest, ShiftTabIsNotAHintKey) {
  HostContext* context = start();
  ASSERT_TRUE(showCompletion(context));
  host_->keyDown(VK_SHIFT);
  EXPECT_TRUE(pipeline().hintShown());
  EXPECT_FALSE(host_->keyDown(VK_TAB));
  host_->keyUp(VK_TAB);
  host_->keyUp(VK_SHIFT);
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_EQ(text(context), u"xin ch");
}

// The key after an accepted completion: punctuation goes before the completion's space,
// a space right after it is swallowed, anything else is typed as usual.
TEST_F(HintAcceptTest, TheKeyAfterAnAcceptedCompletion) {
  struct Case {
    const char* name;
    std::u16string keys;
    std::u16string shown;
    const char* logLine;  // null: neither accept-space line
  };
  const std::vector<Case> cases = {
      {"comma, then a space", u", ", u"xin ch\u00E0o, ", "accept-space: space swallowed"},
      {"full stop", u".", u"xin ch\u00E0o. ", "accept-space: punctuation attached"},
      {"slash", u"/", u"xin ch\u00E0o/", "accept-space: punctuation attached"},
      {"comma, space, letter", u", b", u"xin ch\u00E0o, b", "accept-space: space swallowed"},
      {"letter", u"b", u"xin ch\u00E0o b", nullptr},
      {"space", u" ", u"xin ch\u00E0o  ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logged = log().size();
    HostContext* context = start();
    ASSERT_TRUE(showCompletion(context));
    ASSERT_TRUE(press(context, u'\t'));
    type(context, c.keys);
    EXPECT_EQ(text(context), c.shown);
    finish();
    const std::string written = log().substr(logged);
    if (c.logLine != nullptr) {
      EXPECT_NE(written.find(c.logLine), std::string::npos);
    } else {
      EXPECT_EQ(written.find("accept-space:"), std::string::npos);
    }
  }
}

// The field dropped the completion's space before the comma came: the comma is typed as it is.
TEST_F(HintAcceptTest, PunctuationAfterACompletionTheFieldChangedIsTypedAsItIs) {
  HostContext* context = start();
  ASSERT_TRUE(showCompletion(context));
  ASSERT_TRUE(press(context, u'\t'));
  host_->applicationEdit(context, 8, 9, u"");
  type(context, u",");
  EXPECT_EQ(text(context), u"xin ch\u00E0o,");
  EXPECT_EQ(logCount("accept-space: screen changed -> plain key"), 1u);
  EXPECT_EQ(logCount("accept-space: punctuation attached"), 0u);
}

// A click applies through an asynchronous session, which the host runs later; a key or a
// focus change before it runs leaves the field alone, though the hint would still fit.
TEST_F(HintAcceptTest, AClickAppliesTheCompletionLaterUnlessTheUserMovedOn) {
  enum Move { kNothing, kKey, kFocus };
  for (Move move : {kNothing, kKey, kFocus}) {
    SCOPED_TRACE(static_cast<int>(move));
    HostProfile queueing;
    queueing.queueSessions = true;
    HostContext* context = start(hintSettings(), queueing);
    answerWith(u"ch\u00E0o", kSuggestCompletion);
    type(context, u"xin ch");
    ASSERT_TRUE(waitForHintRunningSessions());
    clickHint();
    EXPECT_FALSE(pipeline().hintShown());
    EXPECT_EQ(text(context), u"xin ch");  // not yet: the session waits for the host
    ASSERT_EQ(host_->queuedSessions(), 1u);
    if (move == kKey) {
      // The caret is at the end already: the field does not change.
      host_->keyDown(VK_RIGHT);
      host_->keyUp(VK_RIGHT);
    } else if (move == kFocus) {
      host_->focus(host_->addDocument({}, u""));
      host_->focus(document_);
    }
    host_->runQueuedSessions();
    if (move == kNothing) {
      EXPECT_EQ(text(context), u"xin ch\u00E0o ");
      EXPECT_EQ(logCount("caret hint predict: applied"), 1u);
      EXPECT_EQ(pipeline().state(), HintState::CompletionPending);  // the next word at once
    } else {
      EXPECT_EQ(text(context), u"xin ch");
      EXPECT_EQ(logCount("caret hint predict: applied"), 1u);  // the first round's only
    }
    finish();
  }
}

TEST_F(HintAcceptTest, AClickOnAHintThatIsNotACompletionDoesNothing) {
  HostContext* context = start();
  type(context, u"6*7=");
  ASSERT_TRUE(waitForHint());
  // The window lets clicks through, and says nothing when it gets one.
  EXPECT_NE(GetWindowLongPtrW(hints_->port().hintWindow().window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  clickHint();
  PostMessageW(service_->messageWindow(), kTipHintClickedMessage, 0, 0);
  wait(20);
  EXPECT_TRUE(pipeline().hintShown());
  EXPECT_EQ(text(context), u"6*7=");
}

// After a space the app is asked for the next word (an empty word); behind another job the
// completion waits and takes its turn when that job ends without a hint.
TEST_F(HintAcceptTest, TheNextWordIsOfferedAfterASpaceAndAfterAJobThatShowedNothing) {
  HostContext* context = start();
  answerWith(u"b\u1EA1n", kSuggestCompletion);
  type(context, u"xin chaof ");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(completionTexts().back(), job(u"xin ch\u00E0o ", u"", u""));
  EXPECT_EQ(pipeline().shownHint().expected, u"");
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o b\u1EA1n ");

  // "hcoj" is no word: a typo job goes first, answered with nothing.
  app_.clear();
  type(context, u"hcoj ");
  EXPECT_TRUE(pipeline().completionDeferred());
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(jobsOfKind(kSuggestTypo).size(), 1u);
  std::vector<std::u16string> texts = completionTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], job(u"xin ch\u00E0o b\u1EA1n hcoj ", u"", u""));
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::WordCompletion);
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o b\u1EA1n hcoj b\u1EA1n ");
}

// Deactivation in each state of a completion: pending, waiting for the app, shown (the click
// context held), deferred behind a typo job, and a clicked apply the host has not run.
TEST_F(HintAcceptTest, DeactivateWithACompletionInAnyStateLeavesNothingHeld) {
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    HostProfile profile;
    profile.queueSessions = step == 4;
    HostContext* context = start(hintSettings(), profile);
    if (step == 1 || step == 3) app_.setAnswers({});  // taken, never answered
    if (step != 1 && step != 3) answerWith(u"ch\u00E0o", kSuggestCompletion);
    type(context, step == 3 ? u"toi hcoj " : u"xin ch");
    if (step == 0) {
      ASSERT_EQ(pipeline().state(), HintState::CompletionPending);
    }
    if (step == 1) {
      wait(400);
      ASSERT_EQ(pipeline().state(), HintState::CompletionReplyAwaited);
    }
    if (step == 2) {
      ASSERT_TRUE(waitForHint());
    }
    if (step == 3) {
      wait(100);
      ASSERT_TRUE(pipeline().completionDeferred());
    }
    if (step == 4) {
      ASSERT_TRUE(waitForHintRunningSessions());
      clickHint();
      ASSERT_EQ(host_->queuedSessions(), 1u);
    }
    finish();  // the host reports every reference left behind
  }
}

// Where the field must not be tracked, typing words, maths and a sentence neither shows a
// hint nor sends the app anything, and the key tracker stays empty; an ordinary field
// typed the same way shows that the keys would have done both.
TEST_F(HintAcceptTest, NothingIsTrackedWhereTheFieldIsBlocked) {
  struct Case {
    const char* name;
    HostProfile profile;
    bool hasParent;
    HostProfile parent;
    DWORD flags;
    bool direct;    // the app's hook types in this field
    bool hintsOff;
    bool blocked;
  };
  HostProfile transitory;
  transitory.transitory = true;
  HostProfile refusing;
  refusing.refuseSessions = true;
  const std::vector<Case> cases = {
      {"ordinary field", {}, false, {}, 0, false, false, false},
      {"transitory, its parent refuses edits", transitory, true, refusing, 0, false, false, true},
      {"transitory, its parent transitory too", transitory, true, transitory, 0, false, false, true},
      {"console", {}, false, {}, TF_TMAE_CONSOLE, false, false, true},
      {"handed over to the hook", {}, false, {}, 0, true, false, true},
      {"hints and prediction off", {}, false, {}, 0, false, true, true},
      {"secure desktop", {}, false, {}, TF_TMAE_SECUREMODE, false, false, true},
  };
  const std::u16string keys = u"xin chaof hcoj banj. 12*3=";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holder_ = std::make_unique<SettingsHolder>(platform_);  // the secure flag stays with a holder
    SettingsRecord record = hintSettings();
    if (c.direct) record.appModes["notepad.exe"] = AppMode::Direct;
    if (c.hintsOff) {
      record.mathResults = record.numberChips = record.typoHints = record.toneHints = record.dateHints = 0;
      record.systemTextPrediction = 0;
    }
    HostContext* context = start(record, c.profile, {}, c.flags, c.hasParent ? &c.parent : nullptr);
    HWND window = host_->window(document_);
    if (c.direct) SetPropW(window, kDirectOnProperty, reinterpret_cast<HANDLE>(1));
    type(context, keys);
    wait(400);
    if (c.hasParent) {
      EXPECT_EQ(service_->fieldKind(), FieldKind::CompositionOnly);
    }
    if (c.direct) {
      EXPECT_EQ(text(context), keys);  // as typed: the hook's to change
    }
    EXPECT_EQ(pipeline().hintShown(), !c.blocked);
    EXPECT_EQ(pipeline().tracker().current.empty(), c.blocked);
    if (c.blocked) {
      EXPECT_EQ(pipeline().state(), HintState::Idle);
      EXPECT_TRUE(pipeline().tracker().previous.empty());
      EXPECT_FALSE(pipeline().learningFeed().capture().pending());
    }
    if (c.direct) RemovePropW(window, kDirectOnProperty);
    finish();
    // No job and no learning batch, also not at deactivation.
    EXPECT_EQ(app_.jobs().empty(), c.blocked);
  }
}

// A selection in the field: the job runs but reads nothing, so nothing is shown or sent.
TEST_F(HintAcceptTest, NoHintWhileTheFieldHasASelection) {
  HostContext* context = start();
  answerWith(u"ch\u00E0o", kSuggestCompletion);
  for (const std::u16string& keys : {std::u16string(u"12*3="), std::u16string(u" xin ch")}) {
    SCOPED_TRACE(std::string(keys.begin(), keys.end()));
    type(context, keys);
    const LONG end = static_cast<LONG>(text(context).size());
    host_->applicationSelect(context, end - 2, end);
    wait(400);
    EXPECT_FALSE(pipeline().hintShown());
    EXPECT_TRUE(jobsOfKind(kSuggestCompletion).empty());
    host_->applicationSelect(context, end, end);
  }
}

// "xin chào bạn." sends xin, then chào after xin; bạn waits for whatever ends it.
TEST_F(HintAcceptTest, LearnedWordsReachTheAppWithTheWordsBeforeThem) {
  enum End { kNextWord, kEnter, kNavigation, kFocus, kDeactivate };
  for (End end : {kNextWord, kEnter, kNavigation, kFocus, kDeactivate}) {
    SCOPED_TRACE(static_cast<int>(end));
    HostContext* context = start();
    type(context, u"xin chaof banj.");
    EXPECT_TRUE(jobsOfKind(kLearnBatchKind).empty());  // the batch waits 50 ms
    wait(120);
    std::vector<LearnObservation> words = learned();
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, u"xin");
    EXPECT_EQ(words[0].prev1, u"");
    EXPECT_EQ(words[1].word, u"ch\u00E0o");
    EXPECT_EQ(words[1].prev1, u"xin");
    EXPECT_EQ(words[1].prev2, u"");
    EXPECT_EQ(words[1].weight, 1);
    EXPECT_TRUE(pipeline().learningFeed().capture().pending());

    app_.clear();
    if (end == kNextWord) type(context, u" toi ");
    if (end == kEnter) press(context, u'\r');
    if (end == kNavigation) {
      host_->keyDown(VK_LEFT);
      host_->keyUp(VK_LEFT);
    }
    if (end == kFocus) host_->focus(host_->addDocument({}, u""));
    if (end == kDeactivate) {
      finish();
    } else {
      wait(120);
    }
    words = learned();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, u"b\u1EA1n");
    EXPECT_EQ(words[0].prev1, u"ch\u00E0o");
    EXPECT_EQ(words[0].prev2, u"xin");
    if (end != kDeactivate) finish();
  }
}

// A word that ended on punctuation before a deactivation does not keep the first word of
// the next activation from being learned; hints show again.
TEST_F(HintAcceptTest, AnotherActivationLearnsItsFirstWordAndShowsHints) {
  HostContext* context = start();
  type(context, u"xin.");
  ASSERT_EQ(host_->deactivate(), S_OK);
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  app_.clear();
  type(context, u"toi chaof ");
  wait(120);
  std::vector<LearnObservation> words = learned();
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].word, u"toi");
  EXPECT_EQ(words[0].prev1, u"");
  type(context, u"2+2=");
  ASSERT_TRUE(waitForHint());
  EXPECT_TRUE(IsWindowVisible(hints_->port().hintWindow().window()));
}

// An accepted hint changes what is learned: a completion is learned with double weight,
// a typo fix in place of the word as typed.
TEST_F(HintAcceptTest, AnAcceptedHintIsLearnedInPlaceOfTheTypedWord) {
  struct Case {
    const char* name;
    std::u16string keys;
    uint32_t kind;
    std::u16string reply;
    std::u16string first, second;
    int32_t weight;
  };
  const std::vector<Case> cases = {
      {"completion", u"xin ch", kSuggestCompletion, u"ch\u00E0o", u"xin", u"ch\u00E0o", 2},
      {"typo fix", u"toi hcoj ", kSuggestTypo, u"h\u1ECDc", u"toi", u"h\u1ECDc", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostContext* context = start();
    answerWith(c.reply, c.kind);
    type(context, c.keys);
    ASSERT_TRUE(waitForHint());
    ASSERT_TRUE(press(context, u'\t'));
    type(context, u"banj ");
    wait(120);
    std::vector<LearnObservation> words = learned();
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, c.first);
    EXPECT_EQ(words[1].word, c.second);
    EXPECT_EQ(words[1].prev1, c.first);
    EXPECT_EQ(words[1].weight, c.weight);
    finish();
  }
}

// A code editor also gets no word completions.
TEST_F(HintAcceptTest, NothingIsLearnedInAPasswordEditACodeEditorInEnglishOrWithLearningOff) {
  struct Case {
    const char* name;
    bool edit, password, codeEditor, english, learningOff;
  };
  const std::vector<Case> cases = {
      {"Edit", true, false, false, false, false},  // learned: the cases below differ in one thing each
      {"password Edit", true, true, false, false, false},
      {"code editor", false, false, true, false, false},
      {"English mode", false, false, false, true, false},
      {"learning off", false, false, false, false, true},
  };
  const std::wstring ownImage = platform_.ownImage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.ownImage = c.codeEditor ? L"C:\\Tools\\Code.exe" : ownImage;
    holder_ = std::make_unique<SettingsHolder>(platform_);  // it reads the host's name once
    SettingsRecord record = hintSettings();
    if (c.learningOff) record.learnWords = 0;
    HostProfile profile;
    if (c.edit) profile.windowClass = L"Edit";
    HostContext* context = start(record, profile);
    if (c.password) {
      HWND edit = host_->window(document_);
      SetWindowLongW(edit, GWL_STYLE, GetWindowLongW(edit, GWL_STYLE) | ES_PASSWORD);
    }
    if (c.english) service_->toggleVietnameseEnglish();
    type(context, u"xin chaof banj toi ");
    wait(400);
    if (c.english) service_->toggleVietnameseEnglish();  // the mode is remembered for the process
    finish();
    const bool learns = !c.password && !c.codeEditor && !c.english && !c.learningOff;
    EXPECT_EQ(jobsOfKind(kLearnBatchKind).empty(), !learns);
    if (c.codeEditor) {
      EXPECT_TRUE(jobsOfKind(kSuggestCompletion).empty());
    }
  }
  platform_.ownImage = ownImage;
}

}  // namespace
}  // namespace sln::tip
