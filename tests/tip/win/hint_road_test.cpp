// Caret hints from typing on the test host: the key sink, the pipeline's timers and
// sessions, the hint window and the fake app answering the jobs it is sent.
#include "tests/tip/win/hint_road_fixture.h"

namespace sln::tip {
namespace {

TEST_F(HintRoadTest, AMathsResultShowsAfterTheDelayAndTabInsertsIt) {
  HostContext* context = start();
  type(context, u"12*3=");
  EXPECT_FALSE(pipeline().hintShown());  // not before the 40 ms
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(pipeline().shownHint().text, u"=36");
  EXPECT_TRUE(IsWindowVisible(hints_->port().hintWindow().window()));
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"12*3=36");
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_FALSE(IsWindowVisible(hints_->port().hintWindow().window()));
  finish();
  EXPECT_NE(log().find("caret hint math: applied"), std::string::npos);
}

TEST_F(HintRoadTest, AKeyWithinTheDelayVoidsTheJob) {
  SettingsRecord record = hintSettings();
  record.systemTextPrediction = 0;  // no next-word job after the space either
  HostContext* context = start(record);
  type(context, u"12*3=");
  type(context, u" ");
  wait(150);
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_EQ(pipeline().state(), HintState::Idle);
  EXPECT_FALSE(press(context, u'\t'));  // nothing to accept: the application gets the Tab
  EXPECT_EQ(text(context), u"12*3= \t");
}

TEST_F(HintRoadTest, EnterAppliesOnlyAMathsHintAndEscRemembersWhatItDismissed) {
  HostContext* context = start();
  type(context, u"2+2=");
  ASSERT_TRUE(waitForHint());
  EXPECT_TRUE(press(context, u'\r'));
  EXPECT_EQ(text(context), u"2+2=4");

  answerWith(u"h\u1ECDc");
  type(context, u" toi hcoj ");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::Typo);
  EXPECT_FALSE(press(context, u'\r'));  // Enter hides a typo hint and is typed
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_EQ(text(context), u"2+2=4 toi hcoj \n");

  type(context, u"hcoj ");
  ASSERT_TRUE(waitForHint());
  EXPECT_TRUE(press(context, u'\x1b'));
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_TRUE(pipeline().dismissedWords().isDismissedWord(U"hcoj"));
  app_.clear();
  type(context, u"hcoj ");
  wait(150);
  EXPECT_TRUE(jobsOfKind(kSuggestTypo).empty());  // not asked again
  EXPECT_FALSE(pipeline().hintShown());
}

TEST_F(HintRoadTest, TheAppsAnswerCountsOnlyInTimeForTheAwaitedJobFromTheApp) {
  HostContext* context = start();
  // The app takes the job but answers only when told.
  app_.setAnswers({});
  type(context, u"toi hcoj ");
  wait(100);
  std::vector<SuggestionRequest> jobs = jobsOfKind(kSuggestTypo);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(pipeline().state(), HintState::TypoReplyAwaited);
  HWND tip = service_->messageWindow();

  EXPECT_EQ(app_.sendReply(tip, {jobs[0].jobId + 1, kSuggestTypo, 0, u"h\u1ECDc"}), 0) << "another job";
  // A window of this process that is not the app.
  std::vector<uint8_t> bytes = buildSuggestionReply({jobs[0].jobId, kSuggestTypo, 0, u"h\u1ECDc"});
  COPYDATASTRUCT data{kTagSlh2, static_cast<DWORD>(bytes.size()), bytes.data()};
  HWND stranger = host_->window(document_);
  EXPECT_EQ(SendMessageW(tip, WM_COPYDATA, reinterpret_cast<WPARAM>(stranger), reinterpret_cast<LPARAM>(&data)), 0);
  wait(60);
  EXPECT_FALSE(pipeline().hintShown());

  // In time: shown, and Tab replaces the word with the app's fix.
  EXPECT_EQ(app_.sendReply(tip, {jobs[0].jobId, kSuggestTypo, 0, u"h\u1ECDc"}), 1);
  EXPECT_EQ(app_.sendReply(tip, {jobs[0].jobId, kSuggestTypo, 0, u"h\u1ECDc"}), 0) << "a second answer";
  ASSERT_TRUE(waitForHint());
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"toi h\u1ECDc ");

  // Late: a key was typed after the job was sent.
  app_.clear();
  type(context, u"hcoj ");
  wait(100);
  jobs = jobsOfKind(kSuggestTypo);
  ASSERT_EQ(jobs.size(), 1u);
  type(context, u"a");
  app_.sendReply(tip, {jobs[0].jobId, kSuggestTypo, 0, u"h\u1ECDc"});
  wait(100);
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_EQ(text(context), u"toi h\u1ECDc hcoj a");
}

TEST_F(HintRoadTest, AToneHintComesFromTheAppAfterTheThirdUntonedWord) {
  HostContext* context = start();
  answerWith(u"xin ch\u00E0o b\u1EA1n ", kSuggestTones);
  type(context, u"xin chao ban ");
  wait(1100);

  std::vector<SuggestionRequest> jobs = jobsOfKind(kSuggestTones);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].text, u"xin chao ban ");
  ASSERT_TRUE(waitForHint());
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::Tones);
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o b\u1EA1n ");
}

TEST_F(HintRoadTest, AnEditBetweenShowingAndTabWritesNothing) {
  HostContext* context = start();
  type(context, u"5*5=");
  ASSERT_TRUE(waitForHint());
  // The application changes the text before the caret: the hint goes.
  host_->applicationEdit(context, 3, 4, u"+");
  EXPECT_FALSE(pipeline().hintShown());
  EXPECT_FALSE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"5*5+\t");
}

TEST_F(HintRoadTest, NoHintWhereTheFieldMustNotBeRead) {
  struct Case {
    const char* name;
    HostProfile profile;
  };
  HostProfile password;
  password.inputScopes = {IS_PASSWORD};
  HostProfile pin;
  pin.inputScopes = {static_cast<InputScope>(66)};
  HostProfile noComposition;  // typed as typed: the session does not track it
  noComposition.readOnly = true;
  std::vector<Case> cases = {{"password scope", password}, {"PIN scope", pin}, {"read-only", noComposition}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostContext* context = start(hintSettings(), c.profile);
    type(context, u"12*3=");
    wait(150);
    EXPECT_FALSE(pipeline().hintShown());
    finish();
  }
}

TEST_F(HintRoadTest, DeactivateWithAJobInFlightLeavesNothingHeld) {
  // Each state of the job: armed, waiting for the app, shown.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    HostContext* context = start();
    app_.setAnswers({});
    type(context, step == 2 ? u"7*7=" : u"toi hcoj ");
    if (step >= 1) wait(100);
    if (step == 2) {
      ASSERT_TRUE(waitForHint());
    }
    finish();  // the host reports every reference left behind
  }
}

}  // namespace
}  // namespace sln::tip
