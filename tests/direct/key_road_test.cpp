// The key road over a fake field: what the application ends up showing, which keys pass, and
// when the word is reset instead of injecting.
#include "direct/key_road.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/typed_word.h"
#include "direct/session_word.h"

namespace sln::direct {
namespace {

// The hook's state, the field the application shows, and both ports.
class FakeRoad final : public ChunkPort, public KeyRoadPort {
 public:
  TypingSession session;
  RecentWords recent;
  WordModel model;
  RateBreaker breaker;
  PendingChunks pending;
  // 1 lets the first key compose; 0 stands for a caret inside a word whose start was not seen.
  uint8_t wordStartSeen = 1;
  bool sunAwt = false;

  std::u16string field;
  bool foreground = true;
  bool modifier = false;
  bool vietnamese = true;
  // The answer of typedWord(): letters packed as by packWord(), 0 for no word, or
  // kTypedWordUnknown.
  uint32_t typedWordValue = 0;
  // The number of events one send applies and reports; the default accepts whole batches, a
  // smaller value plays a partial or complete refusal.
  size_t acceptLimit = SIZE_MAX;
  uint64_t tick = 1000;
  std::vector<KeyInputs> sends;
  std::vector<std::string> logs;
  int resets = 0, stops = 0, echoes = 0;

  FakeRoad() {
    initTypingSession(session);
    session.reEditWord = 0;
    setInPlaceMode(session, 1);
  }
  ~FakeRoad() override { destroyTypingSession(session); }

  size_t sendInputs(const KeyInputs& events) override {
    // The whole batch is recorded before the limit cuts it, so sends shows what was attempted
    // while field shows what was accepted.
    sends.push_back(events);
    const size_t n = events.size() < acceptLimit ? events.size() : acceptLimit;
    for (size_t i = 0; i < n; ++i) apply(events[i]);
    return n;
  }
  // No timer fires here, so waiting chunks stay in pending until a later key takes them along.
  void setChunkTimer(bool) override {}
  // Drops the word, the recent words and the model, but leaves wordStartSeen, the pending chunks
  // and the breaker as they were.
  void resetHookSession() override {
    ++resets;
    dropWord(session);
    forgetRecentWords(recent);
    model = WordModel();
  }
  void stopDirectAfterRefusal() override { ++stops; }
  void requestEchoVerifyForWord() override { ++echoes; }
  bool targetIsForeground() override { return foreground; }
  bool modifierHeld() override { return modifier; }
  bool vietnameseOn() override { return vietnamese; }
  uint32_t typedWord() override { return typedWordValue; }
  uint64_t now() override { return tick; }
  bool logging() override { return true; }
  void log(std::string_view line) override { logs.emplace_back(line); }

  // One key as the user presses it; a passed key reaches the field as the application types it.
  HookAction press(char32_t c) {
    RoadKey key;
    if (c == U'\b') {
      key.pressed.virtualKey = uint16_t(vk::kBack);
    } else if (c == U'\n') {
      key.pressed.virtualKey = uint16_t(vk::kReturn);
    } else if (c == U' ') {
      key.pressed.virtualKey = uint16_t(vk::kSpace);
    } else if (c == U',') {
      key.pressed.virtualKey = uint16_t(vk::kOemComma);
    } else if (c >= U'A' && c <= U'Z') {
      key.pressed.virtualKey = uint16_t(c);
      key.modifiers.shift = 1;
    } else {
      key.pressed.virtualKey = uint16_t(c - U'a' + U'A');
    }
    // Tests read wordStartSeen and model.pending on the road after a press, so the state has to
    // refer to these members and not to copies.
    KeyRoadState state{session, recent, model, breaker, pending, wordStartSeen, true, false, sunAwt};
    const HookAction action = directKeyRoad(state, *this, *this, key);
    // The passed key is added after the road returns, so whatever the road sent during the press
    // already stands before it.
    if (action == HookAction::Pass) {
      if (c == U'\b') {
        if (!field.empty()) field.pop_back();
      } else {
        field.push_back(char16_t(c));
      }
    }
    return action;
  }
  void type(std::u32string_view keys) {
    for (char32_t c : keys) press(c);
  }
  bool logged(std::string_view line) const {
    for (const std::string& l : logs) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  void apply(const KeyInput& e) {
    // Down and up come as a pair, so only the down event may change the field; otherwise one
    // backspace would delete two units. Virtual keys other than Backspace and Return leave the
    // text alone.
    if (e.flags & key_flags::kKeyUp) return;
    if (isUnicodeKeyEvent(e)) {
      field.push_back(char16_t(e.scan));
    } else if (e.virtualKey == vk::kBack) {
      if (!field.empty()) field.pop_back();
    } else if (e.virtualKey == vk::kReturn) {
      field.push_back(u'\n');
    }
  }
};

uint32_t packWord(std::u16string_view keys) {
  uint32_t value = 0;
  // The first letter takes the lowest bits and each later one the next group up: in "vie", v is
  // shifted by 0, i by one code width and e by two. The word must be short enough for its codes to
  // fit in 32 bits.
  for (size_t i = 0; i < keys.size(); ++i) value |= typedWordCode(keys[i]) << (kTypedWordCodeBits * i);
  return value;
}

TEST(KeyRoadTest, TelexTypesIntoTheFieldWithOneSendPerKey) {
  FakeRoad road;
  for (char32_t c : std::u32string(U"tieengs Vieetj ")) {
    const size_t before = road.sends.size();
    road.press(c);
    // A correction's backspaces and units must share one call; two sends for one key would fail
    // here.
    EXPECT_LE(road.sends.size(), before + 1);
  }
  EXPECT_EQ(road.field, u"ti\u1EBFng Vi\u1EC7t ");
  EXPECT_EQ(road.stops, 0);
  EXPECT_EQ(road.resets, 0);
  // One backspace and one unit are four events, since each has a down and an up.
  EXPECT_TRUE(road.logged("SendInput 4/4 events (1 backspaces, 1 units) key class 0"));
}

TEST(KeyRoadTest, WordStartGateLetsTheFieldsWordPassUntilABoundary) {
  FakeRoad road;
  road.wordStartSeen = 0;
  // The first word stays raw because its start was not seen. Its space is the boundary that sets
  // wordStartSeen to 1, so the second "vieetj" composes.
  road.type(U"vieetj vieetj ");
  EXPECT_EQ(road.field, u"vieetj vi\u1EC7t ");
  EXPECT_EQ(road.wordStartSeen, 1);
}

TEST(KeyRoadTest, ApplicationRememberedAsEnglishComposesNothing) {
  FakeRoad road;
  road.vietnamese = false;
  road.type(U"vieetj tieengs\n");
  EXPECT_EQ(road.field, u"vieetj tieengs\n");
  EXPECT_TRUE(road.sends.empty());
}

TEST(KeyRoadTest, HandoverAdoptionFixesTheScreenAndLogsTheOutcome) {
  struct Case {
    uint32_t value;
    std::u32string keys;
    std::u16string field;  // before the handover plus what the keys make of it
    const char* outcome;
  };
  // Each row starts with the raw letters already in the field. With "vieet" handed over, the key j
  // must both repair the shown letters and add the tone, giving "việt"; with "vie", t needs no
  // repair. The unknown word starts from "xy", so "ej" passes untouched and composing begins after
  // the space.
  const Case cases[] = {
      {packWord(u"vieet"), U"j", u"vi\u1EC7t", "adopted (screen fixed with this key)"},
      {packWord(u"vie"), U"t", u"viet", "adopted"},
      {0, U"vieetj", u"vi\u1EC7t", "none, typing from this key"},
      {kTypedWordUnknown, U"ej vieetj", u"xyej vi\u1EC7t", "unknown, waiting for a boundary"},
  };
  for (const Case& c : cases) {
    FakeRoad road;
    std::u16string raw;
    decodeTypedWord(c.value, raw);
    road.field = c.value == kTypedWordUnknown ? u"xy" : raw;
    road.wordStartSeen = 0;
    // Marks the handover as still open, so the first key asks typedWord(); it must be back to 0
    // once that key has settled the outcome.
    road.model.pending = 1;
    road.typedWordValue = c.value;
    road.type(c.keys);
    EXPECT_EQ(road.field, c.field) << c.outcome;
    EXPECT_TRUE(road.logged(std::string("TIP handover: word in progress ") + c.outcome)) << c.outcome;
    EXPECT_EQ(road.model.pending, 0);
  }
}

TEST(KeyRoadTest, KeyTheSessionLeavesFollowsTheScreenFixInTheSameSend) {
  FakeRoad road;
  road.field = u"ddi";
  road.wordStartSeen = 0;
  road.model.pending = 1;
  road.typedWordValue = packWord(u"ddi");
  // The comma is no letter for the session, yet "ddi" on the screen must first become "đi". The
  // key is therefore swallowed and sent again as a character, at the end of the batch that holds
  // the fix.
  EXPECT_EQ(road.press(U','), HookAction::Swallow);
  ASSERT_EQ(road.sends.size(), 1u);
  const KeyInputs& events = road.sends[0];
  // At least one edit pair has to precede the comma's own down and up.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[events.size() - 2], (KeyInput{0, u',', key_flags::kUnicode}));
  EXPECT_EQ(events.back(), (KeyInput{0, u',', key_flags::kUnicode | key_flags::kKeyUp}));
  EXPECT_EQ(road.field, u"\u0111i,");
}

TEST(KeyRoadTest, UnsafeMomentResetsTheWordAndPassesTheKey) {
  struct Case {
    bool foreground, modifier;
    const char* line;
  };
  const Case cases[] = {
      {false, false, "foreground changed before injection: edit dropped, word reset"},
      {true, true, "modifier held at injection: edit dropped, word reset"},
  };
  for (const Case& c : cases) {
    FakeRoad road;
    road.type(U"vie");
    road.foreground = c.foreground;
    road.modifier = c.modifier;
    const size_t sends = road.sends.size();
    // After "vie" the key e calls for an edit, which is where both checks apply. The edit is
    // dropped and the plain key passes, so the field reads "viee" and no send is added.
    EXPECT_EQ(road.press(U'e'), HookAction::Pass) << c.line;
    EXPECT_EQ(road.sends.size(), sends);
    EXPECT_TRUE(road.logged(c.line));
    EXPECT_FALSE(sessionHasWord(road.session));
    EXPECT_EQ(road.field, u"viee");
  }
}

TEST(KeyRoadTest, RateBreakerPassesTheKeyAndResetsTheWord) {
  FakeRoad road;
  // The letters of "vie" pass without events, so the budget of three is still whole when the edit
  // asks for four.
  road.breaker.maxEvents = 3;
  road.type(U"vie");
  EXPECT_EQ(road.press(U'e'), HookAction::Pass);  // the edit would be four events
  EXPECT_EQ(road.resets, 1);
  EXPECT_TRUE(road.sends.empty());
  EXPECT_EQ(road.field, u"viee");
}

TEST(KeyRoadTest, RefusedSendStopsDirectTyping) {
  struct Case {
    size_t accept;
    HookAction action;
  };
  // With 0 events accepted the field is unchanged, so the key may pass. With 2 accepted the
  // backspace pair has already turned "vie" into "vi", so the key is swallowed. Both cases stop
  // direct typing and reset the word once.
  for (const Case& c : {Case{0, HookAction::Pass}, Case{2, HookAction::Swallow}}) {
    FakeRoad road;
    road.type(U"vie");
    road.acceptLimit = c.accept;
    EXPECT_EQ(road.press(U'e'), c.action);
    EXPECT_EQ(road.stops, 1);
    EXPECT_EQ(road.resets, 1);
    EXPECT_EQ(road.echoes, 0);
  }
}

TEST(KeyRoadTest, BackspaceReopensTheLastWord) {
  FakeRoad road;
  road.type(U"vieetj ");
  EXPECT_EQ(road.press(U'\b'), HookAction::Pass);
  EXPECT_TRUE(road.logged("backspace: last word reopened"));
  // The reopened word is still known as typed, so s replaces the tone of "việt" instead of adding
  // a letter.
  road.type(U"s ");
  EXPECT_EQ(road.field, u"vi\u1EBFt ");
}

// A shortcut or a function key acts on the corrected text: it goes out behind the waiting chunks.
TEST(KeyRoadTest, KeyWhileChunksWaitGoesOutWithThem) {
  for (const uint16_t vk : {uint16_t('C'), uint16_t(0x74)}) {  // Ctrl+C, F5
    FakeRoad road;
    // This flag makes the road split a correction: the backspace goes out at once, leaving "vi",
    // and the "ê" waits as a chunk.
    road.sunAwt = true;
    road.type(U"viee");
    EXPECT_TRUE(road.logged("split correction: 1 backspaces, 1 units, 1 chunk(s) waiting, key class 0"));
    ASSERT_TRUE(road.pending.waiting());
    EXPECT_EQ(road.field, u"vi");
    // Built by hand, because press() knows only characters and has no way to express Ctrl or a
    // function key.
    RoadKey key;
    key.pressed.virtualKey = vk;
    key.modifiers.ctrl = vk == 'C' ? 1 : 0;
    KeyRoadState state{road.session, road.recent, road.model, road.breaker, road.pending, road.wordStartSeen,
                       true,         false,       true};
    const size_t sends = road.sends.size();
    EXPECT_EQ(directKeyRoad(state, road, road, key), HookAction::Swallow) << vk;
    ASSERT_EQ(road.sends.size(), sends + 1);
    const KeyInputs& last = road.sends.back();
    // The waiting "ê" goes down and up first, then the pressed key does. In the opposite order the
    // shortcut would act on text that still lacks the letter.
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], (KeyInput{0, u'\u00EA', key_flags::kUnicode}));
    EXPECT_EQ(last[2].virtualKey, vk);
    EXPECT_EQ(last[3].virtualKey, vk);
    EXPECT_FALSE(road.pending.waiting());
    EXPECT_EQ(road.field, u"vi\u00EA");
  }
}

TEST(KeyRoadTest, OffOrOtherSyntheticInputPassesAndForgets) {
  FakeRoad road;
  road.type(U"vie");
  RoadKey key;
  key.pressed.virtualKey = uint16_t('E');
  key.injected = true;
  KeyRoadState state{road.session, road.recent, road.model, road.breaker, road.pending, road.wordStartSeen,
                     true,         false,       false};
  EXPECT_EQ(directKeyRoad(state, road, road, key), HookAction::Pass);
  EXPECT_EQ(road.resets, 1);
  // The same key is now a real one, so the pass that follows comes from direct being off and not
  // from the injected mark.
  key.injected = false;
  state.direct = false;
  const size_t sends = road.sends.size();
  EXPECT_EQ(directKeyRoad(state, road, road, key), HookAction::Pass);
  EXPECT_EQ(road.sends.size(), sends);
}

}  // namespace
}  // namespace sln::direct
