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

  static std::u16string job(const std::u16string& context, const std::u16string& word, const std::u16string& keys) {
    return context + kSep + word + kSep + keys;
  }
};

TEST_F(HintAcceptTest, AWordCompletionComesFromTheAppAndTabAppliesIt) {
  HostContext* context = start();
  answerWith(u"ch\u00E0o", kSuggestCompletion);
  type(context, u"xin ch");
  wait(150);
  EXPECT_TRUE(completionTexts().empty());  // not before the 300 ms
  ASSERT_TRUE(waitForHint());
  std::vector<std::u16string> texts = completionTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], job(u"xin ch", u"ch", u"ch"));
  EXPECT_EQ(pipeline().shownHint().type, CaretHintType::WordCompletion);
  EXPECT_EQ(pipeline().shownHint().text, u"ch\u00E0o");
  EXPECT_TRUE(press(context, u'\t'));
  EXPECT_EQ(text(context), u"xin ch\u00E0o ");
  EXPECT_NE(log().find("caret hint predict: applied"), std::string::npos);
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
    answerWith(u"ch\u00E0o", kSuggestCompletion);
    type(context, u"xin ch");
    ASSERT_TRUE(waitForHint());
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

}  // namespace
}  // namespace sln::tip
