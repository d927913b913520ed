// Hint jobs and learn batches from the text service, and the text-prediction switch.
#include "app/job_intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tip_payloads.h"
#include "core/utf.h"

namespace sln::app {
namespace {

// Builds a payload as three little-endian 32-bit words followed by UTF-16LE text, so its size is
// 12 bytes plus 2 per unit. In these tests kinds 1 to 3 ask for a suggestion, 4 carries a learn
// batch, and 0 and 5 are refused.
std::vector<uint8_t> hint(uint32_t id, uint32_t kind, std::u16string_view text) {
  std::vector<uint8_t> out;
  for (uint32_t v : {id, kind, 7u}) for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// Stands in for the application around JobIntake. It writes most host calls as strings into one
// list, so tests can check both presence and order. Posted messages are only counted, never
// dispatched; a test delivers them by calling the intake's message handlers itself.
class FakeIntakeHost : public JobIntakeHost {
 public:
  AppSettings values;
  std::vector<std::string> calls;
  std::vector<std::pair<WindowId, std::vector<uint8_t>>> replies;
  std::u16string answer = u"answer";
  LearnedWordsModel model = makeLearnedWordsModel(1000, nullptr);
  // Index 1 counts learn batch messages and index 0 counts every other message.
  int posted[2] = {0, 0};

  FakeIntakeHost() {
    values.learnWords = 1;
    values.systemTextPrediction = 1;
  }
  // Matches the whole string, so "answer 4 x" also proves that no filter or model suffix was
  // added.
  bool has(const std::string& s) const {
    for (const auto& c : calls) if (c == s) return true;
    return false;
  }
  AppSettings& settings() override { return values; }
  void postToSelf(uint32_t m) override { ++posted[m == kLearnBatchMessage ? 1 : 0]; }
  std::u16string answerSuggestion(const SuggestionRequest& r, bool filter, bool withModel) override {
    calls.push_back("answer " + std::to_string(r.jobId) + " " + utf16ToUtf8(r.text) + (filter ? " filter" : "") +
                    (withModel ? " model" : ""));
    return answer;
  }
  void sendReply(WindowId to, const std::vector<uint8_t>& payload) override { replies.push_back({to, payload}); }
  LearnedWordsModel& learnedWordsModel() override { return model; }
  void startLearnedWordsSaveTimer() override { calls.push_back("saveTimer"); }
  void releaseLearnedWordsIfDisabled() override { calls.push_back("release"); }
  bool saveSettings() override {
    calls.push_back("saveSettings");
    return true;
  }
  bool logEnabled() override { return true; }
  void log(std::string_view c, std::string_view t) override { calls.push_back(std::string(c) + ": " + std::string(t)); }
};

// The host is declared before the intake because members are built in that order and the intake is
// constructed from it.
class JobIntakeTest : public ::testing::Test {
 protected:
  FakeIntakeHost host;
  JobIntake intake{host};

  // Returns the intake's answer, 1 for an accepted payload and 0 for a refused one. The defaults
  // form a valid sender, and `from` is the window that a reply goes to.
  int64_t send(const std::vector<uint8_t>& bytes, std::u16string_view title = u"SelvarineTip:42", WindowId from = 9) {
    return intake.onHintPayload(from, title, bytes.data(), bytes.size());
  }
  // A batch of n observations of one word (at most 50 fit in one payload).
  static std::u16string batch(size_t n) {
    std::u16string text;
    for (size_t i = 0; i < n; ++i) {
      if (i) text += u'\x1e';
      text += u"1\x1fh\u1ecdc\x1f\x1f";
    }
    return text;
  }
};

TEST_F(JobIntakeTest, OnlyTheNewestOfSeveralJobsIsAnsweredOnce) {
  EXPECT_EQ(send(hint(1, 2, u"toi")), 1);
  EXPECT_EQ(send(hint(2, 1, u"di")), 1);
  EXPECT_EQ(send(hint(3, 3, u"hoc"), u"SelvarineTip:43", 11), 1);
  EXPECT_EQ(host.posted[0], 3);
  // Every job posted its own message, but a newer job replaces the waiting one. The three
  // deliveries together therefore give one reply, sent to window 11 of the last sender, and the
  // surplus messages find nothing to do.
  for (int i = 0; i < 3; ++i) intake.onSuggestionJobMessage();
  ASSERT_EQ(host.replies.size(), 1u);
  EXPECT_EQ(host.replies[0].first, 11u);
  EXPECT_TRUE(host.has("answer 3 hoc filter model"));
  SuggestionReply reply;
  ASSERT_EQ(parseSuggestionReply(host.replies[0].second.data(), host.replies[0].second.size(), reply), PayloadStatus::Ok);
  EXPECT_EQ(reply.jobId, 3u);
  EXPECT_EQ(reply.kind, 3u);
  EXPECT_EQ(reply.value, 0u);
  EXPECT_EQ(reply.text, u"answer");
}

// Learning stays on in this test; switching off system text prediction is enough to keep the model
// out of the answer.
TEST_F(JobIntakeTest, AnswerIsCutTo400UnitsAndModelOnlyWhenLearning) {
  host.answer = std::u16string(500, u'a');
  host.values.filterSensitive = 0;
  host.values.systemTextPrediction = 0;
  send(hint(4, 3, u"x"));
  intake.onSuggestionJobMessage();
  ASSERT_EQ(host.replies.size(), 1u);
  // 12 header bytes plus 400 units of 2 bytes each; the other 100 units of the answer are cut.
  EXPECT_EQ(host.replies[0].second.size(), 812u);
  EXPECT_TRUE(host.has("answer 4 x")) << "no filter, no model";
}

TEST_F(JobIntakeTest, SendersAndPayloadsThatAreRefused) {
  EXPECT_EQ(send(hint(1, 2, u"a"), u"SelvarineTip42"), 0) << "prefix without colon";
  EXPECT_EQ(send(hint(1, 2, u"a"), u"selvarinetip:42"), 0);
  EXPECT_EQ(send(hint(1, 2, u"a"), u""), 0);
  EXPECT_EQ(send(hint(1, 0, u"a")), 0);
  EXPECT_EQ(send(hint(1, 5, u"a")), 0);
  EXPECT_EQ(send(hint(1, 2, std::u16string(401, u'a'))), 0);
  auto odd = hint(1, 2, u"a");
  // Leaves 13 bytes, which is half a UTF-16 unit after the header.
  odd.pop_back();
  EXPECT_EQ(send(odd), 0);
  EXPECT_EQ(intake.onHintPayload(9, u"SelvarineTip:1", nullptr, 12), 0);
  EXPECT_EQ(send(hint(1, 2, std::u16string(400, u'a'))), 1);
  // Only the 400-unit payload posted a message, so refused input causes no later work either.
  EXPECT_EQ(host.posted[0], 1);
}

// Follows the queue through its limit and both times at which the learning switch is read. The
// limit is tested against the size before a batch is added: at 511 a batch of 50 still goes in
// whole, giving 561, and from there even a single observation is dropped.
TEST_F(JobIntakeTest, LearnQueueBoundAndLearningSwitches) {
  ASSERT_EQ(send(hint(0, 4, batch(50))), 1);
  ASSERT_EQ(intake.queuedObservations(), 50u);
  intake.onLearnBatchMessage();
  EXPECT_EQ(intake.queuedObservations(), 0u);
  EXPECT_TRUE(host.has("saveTimer"));
  EXPECT_EQ(learnedUnigramCount(host.model, "học"), 50u);

  for (int i = 0; i < 10; ++i) ASSERT_EQ(send(hint(0, 4, batch(50))), 1);
  send(hint(0, 4, batch(11)));
  ASSERT_EQ(intake.queuedObservations(), 511u);
  EXPECT_EQ(send(hint(0, 4, batch(50))), 1);
  EXPECT_EQ(intake.queuedObservations(), 561u) << "a batch may take the queue past the limit";
  EXPECT_EQ(send(hint(0, 4, batch(1))), 1);
  EXPECT_EQ(intake.queuedObservations(), 561u) << "dropped above the limit, still answered";
  intake.onLearnBatchMessage();

  host.values.learnWords = 0;
  // Clears the "saveTimer" entries left by the earlier batches, which would make the check below
  // fail.
  host.calls.clear();
  EXPECT_EQ(send(hint(0, 4, batch(3))), 1);
  EXPECT_EQ(intake.queuedObservations(), 0u);
  host.values.learnWords = 1;
  send(hint(0, 4, batch(3)));
  // The switch is read again on delivery, so these 3 queued observations are neither learned nor
  // saved.
  host.values.learnWords = 0;
  intake.onLearnBatchMessage();
  EXPECT_FALSE(host.has("saveTimer")) << "turned off between queueing and learning";
  // 50 from the first batch plus 561 from the filled queue; the two batches of 3 add nothing.
  EXPECT_EQ(learnedUnigramCount(host.model, "học"), 611u);
}

TEST_F(JobIntakeTest, TextPredictionChangeIsStoredOnce) {
  // The setting is already on, so this reports no change and must not touch the host.
  intake.onTextPredictionChanged(true);
  EXPECT_TRUE(host.calls.empty());
  send(hint(0, 4, batch(2)));
  intake.onTextPredictionChanged(false);
  EXPECT_EQ(host.values.systemTextPrediction, 0);
  EXPECT_EQ(intake.queuedObservations(), 0u);
  // Comparing the whole list fixes the order, with the model released before the settings are
  // saved, and shows that nothing is done twice.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"release", "saveSettings",
                                                  "predict: Windows text suggestions (physical keyboard): off"}));
}

}  // namespace
}  // namespace sln::app
