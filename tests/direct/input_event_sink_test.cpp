// The hook's sink and key steps: edits become backspace and Unicode pairs, counted; and the rate breaker's limit.
#include "direct/input_event_sink.h"

#include <gtest/gtest.h>

#include "core/typing_session.h"
#include "direct/rate_breaker.h"

namespace sln::direct {
namespace {

constexpr uint32_t kUp = key_flags::kKeyUp;
constexpr uint32_t kUni = key_flags::kUnicode;

TEST(KeyStepsTest, BackspacesThenUnitsEachDownAndUp) {
  const std::vector<KeyStep> steps = buildReplaceKeySteps(2, u"\u1EBFt");
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].code, 0x08u);
  EXPECT_EQ(steps[1].keyUp, 1);
  EXPECT_EQ(steps[3].code, 0x08u);
  EXPECT_EQ(steps[4].code, 0x1EBFu << 16);
  EXPECT_EQ(steps[4].unicode, 1);
  EXPECT_EQ(steps[4].keyUp, 0);
  EXPECT_EQ(steps[7].code, uint32_t(u't') << 16);
  EXPECT_EQ(steps[7].keyUp, 1);
}

TEST(InputEventSinkTest, ReplacesTailWithPairsAndCounts) {
  InputEventSink sink(0x0E);
  EXPECT_TRUE(sink.replaceBeforeCaret(u"abc", u"xyz"));
  const KeyInputs& e = sink.events();
  ASSERT_EQ(e.size(), 12u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(e[i], (KeyInput{0x08, 0x0E, (i % 2) ? kUp : 0u})) << i;
  }
  for (size_t i = 6; i < 12; ++i) {
    EXPECT_EQ(e[i].virtualKey, 0);
    EXPECT_EQ(e[i].scan, u"xyz"[(i - 6) / 2]);
    EXPECT_EQ(e[i].flags, kUni | ((i % 2) ? kUp : 0u));
  }
  EXPECT_EQ(sink.backspaces(), 3u);
  EXPECT_EQ(sink.units(), 3u);
  EXPECT_TRUE(sink.replaceBeforeCaret(u"\U0001F600", u"\U0001F601"));  // a pair costs two of each
  EXPECT_EQ(sink.backspaces(), 5u);
  EXPECT_EQ(sink.units(), 5u);
  EXPECT_EQ(sink.events().size(), 20u);
}

TEST(InputEventSinkTest, IsBlindAndRefusesComposition) {
  InputEventSink sink;
  EXPECT_TRUE(sink.isBlind());
  EXPECT_TRUE(sink.canReadText());
  EXPECT_TRUE(sink.textBeforeCaret(10).empty());
  EXPECT_FALSE(sink.setComposition(u"a", 0, false));
  EXPECT_FALSE(sink.hasComposition());
  EXPECT_EQ(sink.windowShowsText(u"a"), 0);
  std::u16string text;
  EXPECT_FALSE(sink.compositionText(text));
  EXPECT_TRUE(sink.events().empty());
}

TEST(InputEventSinkTest, PressedKeysAndPairs) {
  InputEventSink sink;
  sink.pushPressedKey({0x2E, 0x53, true});
  sink.pushKeyPair(0x41 | 0x1E << 16, 0, 0x41 | 0x1E << 16, kUp);
  sink.pushCharacterKey(U'\U0001F600');
  const KeyInputs& e = sink.events();
  ASSERT_EQ(e.size(), 8u);
  EXPECT_EQ(e[0], (KeyInput{0x2E, 0x53, key_flags::kExtendedKey}));
  EXPECT_EQ(e[1], (KeyInput{0x2E, 0x53, key_flags::kExtendedKey | kUp}));
  EXPECT_EQ(e[2], (KeyInput{0x41, 0x1E, 0}));
  EXPECT_EQ(e[3], (KeyInput{0x41, 0x1E, kUp}));
  EXPECT_EQ(e[4], (KeyInput{0, 0xD83D, kUni}));
  EXPECT_EQ(e[6], (KeyInput{0, 0xDE00, kUni}));
  EXPECT_EQ(sink.backspaces() + sink.units(), 0u);  // re-sent keys are not edits
}

// The session over the sink: Telex "vieet" then the tone key types the word as edits.
TEST(InputEventSinkTest, SessionEditsBecomeKeyEvents) {
  TypingSession session;
  initTypingSession(session);
  uint32_t backspaces = 0, units = 0;
  for (char c : std::string("vieets")) {
    InputEventSink sink;
    const KeyEvent key = classifyKey(uint32_t(c - 'a' + 'A'), KeyModifiers{});
    bool consumed = wantsKey(session, key) && processKey(session, key, sink);
    if (!consumed) passKey(session, key);
    backspaces += sink.backspaces();
    units += sink.units();
  }
  // Each edit replaces only what changed: "e" by "ê", then "êt" by "ết".
  EXPECT_EQ(backspaces, 3u);
  EXPECT_EQ(units, 3u);
  EXPECT_EQ(session.wordInField, u"vi\u1EBFt");
  destroyTypingSession(session);
}

TEST(RateBreakerTest, MoreThanTheLimitInAWindowBlocksForTheCooldown) {
  RateBreaker breaker;
  EXPECT_TRUE(breaker.allow(10000, 100));
  EXPECT_TRUE(breaker.allow(10249, 20));  // exactly 120 within 250 ms
  EXPECT_FALSE(breaker.allow(10249, 1));
  EXPECT_EQ(breaker.trips, 1u);
  EXPECT_FALSE(breaker.allow(13248, 2));  // still blocked
  EXPECT_TRUE(breaker.allow(13249, 2));   // block over, a new window
  EXPECT_TRUE(breaker.allow(13400, 118));
  EXPECT_TRUE(breaker.allow(13499, 120));  // 250 ms after the window opened: a new one
  EXPECT_FALSE(breaker.allow(13500, 1));   // the 121st in that window
  EXPECT_EQ(breaker.trips, 2u);
}

TEST(RateBreakerTest, AClockThatWentBackOpensANewWindow) {
  RateBreaker breaker;
  EXPECT_TRUE(breaker.allow(5000, 120));
  EXPECT_TRUE(breaker.allow(4000, 120));
}

}  // namespace
}  // namespace sln::direct
