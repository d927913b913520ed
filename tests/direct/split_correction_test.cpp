// Split correction over a recording port: chunk boundaries, queueing behind waiting text, flushes, drops and refusals.
#include "direct/split_correction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direct/input_event_sink.h"

namespace sln::direct {
namespace {

// Drives split correction and the queue of waiting chunks against a port that records sends
// instead of typing. A test builds an edit, hands it to splitCorrection and then plays the timer
// itself by calling onChunkTimer, so a tick comes exactly when the test wants it. The port's
// counters show the side effects, while its accept, foreground and modifier fields are changed in
// the middle of a test to steer the next call. Queue and port are local to a test or loop pass, so
// nothing carries over.
class RecordingPort final : public ChunkPort {
 public:
  size_t sendInputs(const KeyInputs& events) override {
    sends.push_back(events);
    // Takes at most accept events: with accept 3 and six events the answer is 3. The whole batch
    // is recorded in sends even when it is cut short.
    return accept < events.size() ? accept : events.size();
  }
  void setChunkTimer(bool on) override { timer = on; }
  void resetHookSession() override { ++resets; }
  void stopDirectAfterRefusal() override { ++stops; }
  void requestEchoVerifyForWord() override { ++echoes; }
  bool targetIsForeground() override { return foreground; }
  bool modifierHeld() override { return modifier; }

  std::vector<KeyInputs> sends;
  size_t accept = SIZE_MAX;
  bool timer = false;
  int resets = 0, stops = 0, echoes = 0;
  bool foreground = true, modifier = false;
};

// An edit of backspaces over the old tail, new text, then the typed key as a virtual key.
KeyInputs edit(std::u16string_view oldText, std::u16string_view newText, uint16_t keyVk = 0) {
  // A backspace or character is a press and a release, so it counts as two events: abc to xy with
  // a key gives 6 backspace, 4 text and 2 key events. The sizes expected below rest on this.
  InputEventSink sink;
  sink.replaceBeforeCaret(oldText, newText);
  if (keyVk) sink.pushPressedKey({keyVk, 0x1C, false});
  return sink.takeEvents();
}

size_t total(const std::deque<KeyInputs>& chunks) {
  size_t n = 0;
  for (const KeyInputs& c : chunks) n += c.size();
  return n;
}

TEST(SplitCorrectionTest, BackspacesGoNowTextAndKeyOnTheNextTick) {
  PendingChunks pending;
  RecordingPort port;
  const KeyInputs events = edit(u"abc", u"xy", 0x0D);
  EXPECT_EQ(splitCorrection(pending, port, events), SendResult::Sent);
  ASSERT_EQ(port.sends.size(), 1u);
  // The cut falls after the last backspace: events 0 to 5 go out now, 6 to 11 wait.
  EXPECT_EQ(port.sends[0], KeyInputs(events.begin(), events.begin() + 6));
  ASSERT_EQ(pending.chunks.size(), 1u);
  EXPECT_EQ(pending.chunks[0], KeyInputs(events.begin() + 6, events.end()));
  EXPECT_TRUE(port.timer);
  EXPECT_EQ(port.echoes, 0);

  onChunkTimer(pending, port);
  ASSERT_EQ(port.sends.size(), 2u);
  // The chunk must be off the queue by now; if it were still there, the comparison would be with
  // an empty batch and fail.
  EXPECT_EQ(port.sends[1], pending.chunks.empty() ? KeyInputs(events.begin() + 6, events.end()) : KeyInputs{});
  EXPECT_FALSE(port.timer);
  EXPECT_EQ(port.echoes, 1);  // the last chunk reached the field
  // A late tick on an empty queue sends nothing.
  onChunkTimer(pending, port);
  EXPECT_EQ(port.sends.size(), 2u);
}

TEST(SplitCorrectionTest, EditWithoutBackspacesIsSentWhole) {
  PendingChunks pending;
  RecordingPort port;
  // Without backspaces the text has nothing to wait behind, so neither queue nor timer is used.
  EXPECT_EQ(splitCorrection(pending, port, edit(u"", u"ab")), SendResult::Sent);
  EXPECT_EQ(port.sends.size(), 1u);
  EXPECT_FALSE(pending.waiting());
  EXPECT_FALSE(port.timer);
}

TEST(SplitCorrectionTest, LaterEditsQueueBehindWaitingText) {
  PendingChunks pending;
  RecordingPort port;
  splitCorrection(pending, port, edit(u"ab", u"cd"));
  ASSERT_EQ(pending.chunks.size(), 1u);
  // Text continuing Unicode text joins the waiting chunk.
  splitCorrection(pending, port, edit(u"", u"e"));
  ASSERT_EQ(pending.chunks.size(), 1u);
  // The 4 events of cd plus the 2 of e.
  EXPECT_EQ(pending.chunks[0].size(), 6u);
  // Backspaces after text join it too; the new text waits one tick more.
  splitCorrection(pending, port, edit(u"e", u"f", 0x0D));
  EXPECT_EQ(port.sends.size(), 1u);  // nothing of the later edits went ahead
  ASSERT_EQ(pending.chunks.size(), 2u);
  // Six events plus the backspace pair; f and the Enter key make up the 4 of the next chunk.
  EXPECT_EQ(pending.chunks[0].size(), 8u);
  EXPECT_EQ(pending.chunks[1].size(), 4u);
  // Text after a waiting non-Unicode key opens its own chunk.
  splitCorrection(pending, port, edit(u"", u"g"));
  EXPECT_EQ(pending.chunks.size(), 3u);
  EXPECT_EQ(total(pending.chunks), 14u);

  onChunkTimer(pending, port);
  onChunkTimer(pending, port);
  // Two of three chunks are out, so the field does not show the final text yet and an echo check
  // would be too early.
  EXPECT_EQ(port.echoes, 0);
  onChunkTimer(pending, port);
  EXPECT_EQ(port.sends.size(), 4u);
  EXPECT_EQ(port.echoes, 1);
  EXPECT_FALSE(port.timer);
}

TEST(SplitCorrectionTest, TickDropsWhenForegroundChangedOrModifierHeld) {
  // Pass 0 loses the foreground, pass 1 holds a modifier; either one alone must drop the queue.
  for (int which = 0; which < 2; ++which) {
    PendingChunks pending;
    RecordingPort port;
    splitCorrection(pending, port, edit(u"a", u"b"));
    (which == 0 ? port.foreground : port.modifier) = which == 0 ? false : true;
    onChunkTimer(pending, port);
    EXPECT_FALSE(pending.waiting());
    // The one send is the backspaces of the split; the text b was never sent, which is why the
    // session is reset.
    EXPECT_EQ(port.sends.size(), 1u);
    EXPECT_EQ(port.resets, 1);
    EXPECT_FALSE(port.timer);
  }
}

TEST(SplitCorrectionTest, FlushSendsEverythingInOneCall) {
  PendingChunks pending;
  RecordingPort port;
  splitCorrection(pending, port, edit(u"a", u"bc"));
  splitCorrection(pending, port, edit(u"c", u"d"));
  // This sink stays empty: the click adds no events, so the flush carries just the waiting chunks.
  InputEventSink click;
  EXPECT_EQ(flushPendingChunks(pending, port, click.events(), "click"), SendResult::Sent);
  ASSERT_EQ(port.sends.size(), 2u);
  // bc gives 4 events, the backspace over c 2 and d 2.
  EXPECT_EQ(port.sends[1].size(), 4u + 2u + 2u);
  EXPECT_FALSE(pending.waiting());
  EXPECT_FALSE(port.timer);
  EXPECT_EQ(port.echoes, 1);
  // Nothing waiting and nothing to add: no call at all.
  EXPECT_EQ(flushPendingChunks(pending, port, {}, "click"), SendResult::Sent);
  EXPECT_EQ(port.sends.size(), 2u);
}

TEST(SplitCorrectionTest, RefusedSendStopsDirectTypingAndClearsTheQueue) {
  struct Case {
    size_t accept;
    SendResult want;
  };
  // The flush offers six events, b and cd: accepting 0 is a full refusal, accepting 3 a partial
  // one. Apart from the result, both must end alike.
  for (const Case c : {Case{0, SendResult::NoneSent}, Case{3, SendResult::PartSent}}) {
    PendingChunks pending;
    RecordingPort port;
    splitCorrection(pending, port, edit(u"a", u"b"));
    // Lowered after the split, so that the backspaces go through and the refusal hits the flush.
    port.accept = c.accept;
    EXPECT_EQ(flushPendingChunks(pending, port, edit(u"", u"cd"), "shortcut"), c.want);
    EXPECT_FALSE(pending.waiting());
    EXPECT_FALSE(port.timer);
    EXPECT_EQ(port.resets, 1);
    EXPECT_EQ(port.stops, 1);
    EXPECT_EQ(port.echoes, 0);
  }
}

TEST(SplitCorrectionTest, KeysDoNotOvertakeWaitingText) {
  PendingChunks pending;
  RecordingPort port;
  const PressedKey enter{0x0D, 0x1C, false};
  // Nothing waiting: the key passes as typed.
  EXPECT_EQ(passKeyBehindChunks(pending, port, enter, KeyEvent{KeyClass::TabEnterEscape, 0, 0}), HookAction::Pass);

  splitCorrection(pending, port, edit(u"a", u"b"));
  // The character is queued as Unicode text rather than as its virtual key, so it can join the
  // chunk of b.
  EXPECT_EQ(passKeyBehindChunks(pending, port, {0x58, 0x2D, false}, KeyEvent{KeyClass::Character, U'x', 0}),
            HookAction::Swallow);
  ASSERT_EQ(pending.chunks.size(), 1u);
  EXPECT_EQ(pending.chunks[0].back(), (KeyInput{0, u'x', key_flags::kUnicode | key_flags::kKeyUp}));
  // Enter keeps its virtual key and scan code, and still fits at the end of the text chunk.
  EXPECT_EQ(passKeyBehindChunks(pending, port, enter, KeyEvent{KeyClass::TabEnterEscape, 0, 0}), HookAction::Swallow);
  EXPECT_EQ(pending.chunks[0].back(), (KeyInput{0x0D, 0x1C, key_flags::kKeyUp}));
  EXPECT_EQ(port.sends.size(), 1u);

  // A shortcut acts on the corrected text: chunks and key at once.
  const PressedKey c{0x43, 0x2E, false};
  EXPECT_EQ(passKeyBehindChunks(pending, port, c, KeyEvent{KeyClass::Chord, 0, 0}), HookAction::Swallow);
  ASSERT_EQ(port.sends.size(), 2u);
  // One pair each for b, x, Enter and C, in typing order.
  EXPECT_EQ(port.sends[1].size(), 2u + 2u + 2u + 2u);
  EXPECT_EQ(port.sends[1].back(), (KeyInput{0x43, 0x2E, key_flags::kKeyUp}));
  EXPECT_FALSE(pending.waiting());

  // When nothing of a shortcut's flush was accepted, the typed key still reaches the field.
  splitCorrection(pending, port, edit(u"a", u"b"));
  port.accept = 0;
  // Swallowing the key here would lose the shortcut, since nothing was sent in its place.
  EXPECT_EQ(passKeyBehindChunks(pending, port, c, KeyEvent{KeyClass::Chord, 0, 0}), HookAction::Pass);
}

TEST(SplitCorrectionTest, DropForgetsWaitingTextOnce) {
  PendingChunks pending;
  RecordingPort port;
  // With nothing waiting, a drop must not reset the session.
  dropPendingChunks(pending, port, "suspended");
  EXPECT_EQ(port.resets, 0);
  splitCorrection(pending, port, edit(u"a", u"b"));
  dropPendingChunks(pending, port, "suspended");
  EXPECT_FALSE(pending.waiting());
  EXPECT_FALSE(port.timer);
  EXPECT_EQ(port.resets, 1);
}

}  // namespace
}  // namespace sln::direct
