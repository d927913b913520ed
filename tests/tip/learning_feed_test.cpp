/*
 * Drives a LearningFeed with scripted keys and a fake port, then checks which words leave it and
 * with what context and weight. A finished word is first held as pending, joins the batch once a
 * later word or key settles it, and reaches the port on a flush or a deactivation. Batches are
 * parsed back into plain records for comparison, so most tests do not depend on the wire format.
 * The last test checks that format and the filter for learnable words directly.
 */
#include "tip/learning_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf.h"
#include "language/learned_words.h"
#include "tip/hint_text.h"

namespace sln::tip {
namespace {

// The timer here only records that it was started or killed; it never fires, so a test that wants
// its effect calls flushLearningFeed itself.
struct FakeFeedPort : LearningFeedPort {
  bool messageWindow = true;
  bool appWindow = true;
  int timerStarts = 0;
  bool timerRunning = false;
  std::vector<std::u16string> sent;
  bool messageWindowExists() override { return messageWindow; }
  bool appWindowExists() override { return appWindow; }
  void startLearningFeedTimer(uint32_t ms) override {
    EXPECT_EQ(ms, kLearningFeedDelayMs);
    ++timerStarts;
    timerRunning = true;
  }
  void killLearningFeedTimer() override { timerRunning = false; }
  void sendLearnBatch(std::u16string_view batch) override {
    // Checked in the port so that each batch sent by any test is held to the limit, not just those
    // of the size test.
    EXPECT_LE(batch.size(), kLearnBatchMaxUnits);
    sent.emplace_back(batch);
  }
};

// Types text as the key road would report it: letters make a word in progress, any
// other character ends it with the word as the session committed it.
struct Typist {
  LearningFeed& feed;
  bool english = false;
  bool password = false;
  void type(const char* utf8) {
    // The word lives for one call only. Letters left at the end of the text without a separator
    // are never reported as finished, and the next call starts a new word.
    std::u32string word;
    for (char32_t c : utf8ToUtf32(utf8)) {
      LearnKey key{KeyClass::Character, c, false, {}, english, password};
      if (isLetterCodePoint(c) || isAsciiDigit(c)) {
        word.push_back(c);
        key.wordInProgress = true;
      } else {
        // A separator right after another one reports an empty word: in "bon, nam" the comma
        // finishes "bon" and the space finishes nothing.
        key.finishedWord = word;
        word.clear();
      }
      feed.onKey(key);
    }
  }
  void press(KeyClass kind) { feed.onKey(LearnKey{kind, 0, false, {}, english, password}); }
};

struct Observed {
  std::string word, prev1, prev2;
  int weight;
  bool operator==(const Observed&) const = default;
};

std::vector<Observed> roundTrip(const std::u16string& batch) {
  std::vector<Observed> out;
  for (const LearnObservation& o : parseLearnBatch(batch)) {
    out.push_back({utf16ToUtf8(o.word), utf16ToUtf8(o.prev1), utf16ToUtf8(o.prev2), o.weight});
  }
  return out;
}

class LearningFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed.setEnabled(true);
    feed.resetKeyFlags();
  }
  // Declaration order matters: the feed is built on the port and the typist on the feed, and
  // members are initialised from top to bottom.
  FakeFeedPort port;
  LearningFeed feed{port};
  Typist typist{feed};
};

TEST_F(LearningFeedTest, EachWordWaitsForTheNextAndCarriesItsContext) {
  typist.type("xin chào ");
  EXPECT_EQ(roundTrip(feed.batch()), (std::vector<Observed>{{"xin", "", "", 1}}));
  EXPECT_EQ(port.timerStarts, 1);
  typist.type("bạn.");
  EXPECT_EQ(roundTrip(feed.batch()), (std::vector<Observed>{{"xin", "", "", 1}, {"chào", "xin", "", 1}}));
  // Queuing the second word starts the timer again, even though it is already running.
  EXPECT_EQ(port.timerStarts, 2);
  EXPECT_TRUE(feed.capture().pending());  // bạn waits for the next word
  feed.flushLearningFeed();
  ASSERT_EQ(port.sent.size(), 1u);
  EXPECT_TRUE(feed.batch().empty());
  // The flush sent the batch but left the pending word and its context alone, so "bạn" goes out in
  // a second batch and still names "chào" and "xin".
  feed.onDeactivate();
  ASSERT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(roundTrip(port.sent[1]), (std::vector<Observed>{{"bạn", "chào", "xin", 1}}));
  EXPECT_FALSE(port.timerRunning);
}

TEST_F(LearningFeedTest, UnlearnableWordsAndCommasBreakTheChain) {
  // The 13-letter word, "a1b" and "baaa" are not learned, and the word after each one has no
  // context. The comma after "bon" also cuts the chain, so "nam" starts afresh and "sau" follows
  // it.
  typist.type("mot abcdefghijklm hai a1b ba baaa bon, nam sau ");
  feed.onDeactivate();
  ASSERT_EQ(port.sent.size(), 1u);
  EXPECT_EQ(roundTrip(port.sent[0]), (std::vector<Observed>{{"mot", "", "", 1},
                                                            {"hai", "", "", 1},
                                                            {"ba", "", "", 1},
                                                            {"bon", "", "", 1},
                                                            {"nam", "", "", 1},
                                                            {"sau", "nam", "", 1}}));
}

TEST_F(LearningFeedTest, FirstWordOfAFieldIsLearnedAfterAFocusChange) {
  typist.type("xin ");
  // "xin" is still pending when the chord arrives. It appears neither in the batch nor as context
  // for "chào".
  typist.press(KeyClass::Chord);
  feed.resetKeyFlags();
  typist.type("chào ban ");
  feed.onDeactivate();
  EXPECT_EQ(roundTrip(port.sent.at(0)), (std::vector<Observed>{{"chào", "", "", 1}, {"ban", "chào", "", 1}}));
}

TEST_F(LearningFeedTest, FirstWordAfterADeactivationIsLearned) {
  typist.type("xin.");
  feed.onDeactivate();
  typist.type("chào ban ");
  feed.onDeactivate();
  // The first deactivation sent "xin" as batch 0. Batch 1 shows that its context did not carry
  // over to "chào".
  EXPECT_EQ(roundTrip(port.sent.at(1)), (std::vector<Observed>{{"chào", "", "", 1}, {"ban", "chào", "", 1}}));
}

TEST_F(LearningFeedTest, AcceptedHintsChangeThePendingWord) {
  typist.type("toi hcoj ");
  CaretHint typo{CaretHintType::Typo, u"học", u"hcoj ", u"học ", true};
  // The typo fix replaces the pending "hcoj" in place, keeping weight 1 and the context "toi". The
  // completion then queues "học" and makes "bài" pending with weight 2.
  feed.onHintApplied(typo);
  CaretHint completion{CaretHintType::WordCompletion, u"bài", u"", u"bài ", true};
  feed.onHintApplied(completion);
  typist.type("mới ");
  feed.onDeactivate();
  EXPECT_EQ(roundTrip(port.sent.at(0)), (std::vector<Observed>{{"toi", "", "", 1},
                                                               {"học", "toi", "", 1},
                                                               {"bài", "học", "toi", 2},
                                                               {"mới", "bài", "học", 1}}));
  // With nothing pending a fix changes nothing.
  LearnCapture capture;
  capture.captureHintApplied(U"học");
  EXPECT_FALSE(capture.pending());
}

TEST_F(LearningFeedTest, EnterQueuesThePendingWordAndNavigationToo) {
  typist.type("xin chao");
  typist.press(KeyClass::TabEnterEscape);  // word in progress ends with the key: not reported here
  EXPECT_EQ(roundTrip(feed.batch()), (std::vector<Observed>{{"xin", "", "", 1}}));
  typist.type("ban ");
  typist.press(KeyClass::Navigation);
  // The navigation key queues "ban" without waiting for another word. Its context is empty because
  // Enter had already ended the chain after "xin".
  EXPECT_EQ(roundTrip(feed.batch()).back(), (Observed{"ban", "", "", 1}));
}

TEST_F(LearningFeedTest, EnglishPasswordOffAndMissingWindowsSendNothing) {
  typist.english = true;
  typist.type("hello there friend ");
  typist.english = false;
  typist.password = true;
  typist.type("bi mat nhe ");
  typist.password = false;
  feed.onDeactivate();
  EXPECT_TRUE(port.sent.empty());

  feed.setEnabled(false);
  typist.type("xin chao ban ");
  feed.onDeactivate();
  EXPECT_TRUE(port.sent.empty());

  feed.setEnabled(true);
  typist.type("xin chao ban ");
  // The app window goes away while words are queued, so deactivation has nobody to send to and
  // must empty the batch.
  port.appWindow = false;
  feed.onDeactivate();
  EXPECT_TRUE(port.sent.empty());
  EXPECT_TRUE(feed.batch().empty());  // discarded
}

TEST_F(LearningFeedTest, BatchesStayWithin400Units) {
  // The words alone take 120 * 7 = 840 units, so one batch cannot hold them. The record total then
  // shows that splitting neither loses nor repeats a word.
  for (int i = 0; i < 120; ++i) typist.type("nghieng ");
  feed.onDeactivate();
  ASSERT_GT(port.sent.size(), 1u);
  size_t records = 0;
  for (const std::u16string& batch : port.sent) {
    EXPECT_LE(batch.size(), kLearnBatchMaxUnits);
    records += roundTrip(batch).size();
  }
  EXPECT_EQ(records, 120u);
}

TEST(LearnRecordTextTest, SeparatorsInsideWordsAreDropped) {
  // The literals are split because a hex escape takes in every hex digit after it: "\x1Eb" would
  // be read as one character. The expected text ends in a separator because the second context
  // word is empty.
  LearnRecord record{U"a\x1E" U"b", U"c\x1F", U"", 2, U""};
  EXPECT_EQ(learnRecordText(record), std::u16string(u"2\x1F" u"ab\x1F" u"c\x1F"));
  EXPECT_TRUE(isCapturableWord(U"nghiêng"));
  EXPECT_FALSE(isCapturableWord(U"aaab"));
  EXPECT_TRUE(isCapturableWord(U"aab"));
  EXPECT_FALSE(isCapturableWord(U""));
}

}  // namespace
}  // namespace sln::tip
