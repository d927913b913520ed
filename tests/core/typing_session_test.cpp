// The typing session over scripted sinks: in place and composed words, downgrades and their log lines,
// abbreviations, undo and re-entry by Backspace, re-edit and the retroactive rewrite.
#include "core/typing_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/shortcut_lookup.h"
#include "core/utf.h"
#include "tests/support/string_text_sink.h"
#include "tests/support/typing_driver.h"

namespace sln {
namespace {

using test::SinkBehaviour;
using test::StringTextSink;

// Function-local static, because the session's log sink is the free function below and carries no
// state of its own. The list outlives a single test, so SetUp has to clear it or count() would add
// up lines from earlier tests.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}
// Builds an owning string from the view, so a line stays valid after the session's message buffer
// is gone.
void captureLog(std::string_view message) { logged().emplace_back(message); }

// A window that never shows anything the store does not: the store's word is all there is.
class StoreOnlySink : public StringTextSink {
 public:
  using StringTextSink::StringTextSink;
  // Answering 0 takes away the second opinion. With the same store fault, the plain StringTextSink
  // leads to the "store misreads this field" branch, while this one leads to composition or
  // pass-through.
  int windowShowsText(std::u16string_view) override { return 0; }
};

// The engine's pending offer, as it would stand right after the words it rewrites.
void offerRetro(TypingSession& s, std::u16string_view oldText, std::u16string_view newText, uint8_t direction) {
  // Starts from an empty RetroOffer so nothing of an earlier offer survives. The texts are copied
  // without a length check, so callers must keep them within the offer's fixed arrays.
  RetroOffer& o = s.engine->offer;
  o = RetroOffer{};
  std::copy(oldText.begin(), oldText.end(), o.oldText);
  std::copy(newText.begin(), newText.end(), o.newText);
  // Lengths are in UTF-16 units and the whole old text is to be deleted: "có " gives oldLength and
  // deleteCount 3, and "cos " gives newLength 4.
  o.oldLength = o.deleteCount = int32_t(oldText.size());
  o.newLength = int32_t(newText.size());
  o.wordCount = 1;
  // The tests below use 0 for a rewrite towards the typed keys and 1 for a flip back to
  // Vietnamese, which is applied and logged differently.
  o.direction = direction;
  // Raised last, once the offer is complete. The next key handed to the session acts on it, so
  // call this after the old text is in the field and before that key.
  s.engine->retroPending = 1;
}

class TypingSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged().clear();
    // The debug-log switch is global, so its previous state is kept here and put back in TearDown.
    // Otherwise one test would change logging for the rest of the process.
    wasLogging_ = debugLogEnabled();
    setDebugLogEnabled(true);
    initTypingSession(s);
    SettingsRecord settings;
    applySessionSettings(s, settings);
    s.logSink = captureLog;
  }
  void TearDown() override {
    // The captured lines are printed just for a failed test, since they show which downgrade the
    // session took on the way to the wrong text.
    if (HasFailure())
      for (const auto& l : logged()) std::printf("  log: %s\n", l.c_str());
    destroyTypingSession(s);
    setDebugLogEnabled(wasLogging_);
  }

  // Takes the base TextSink but needs a StringTextSink, as the typing driver plays the
  // application's part too. ASSERT_NE returns from this helper alone, not from the calling test.
  void type(TextSink& sink, std::string_view keys) {
    auto* str = dynamic_cast<StringTextSink*>(&sink);
    ASSERT_NE(str, nullptr);
    test::typeKeys(s, *str, keys);
  }
  // Includes the text of an open composition: after a word is re-taken into one, "cân" is read
  // here before any commit.
  static std::string text(const StringTextSink& sink) { return utf16ToUtf8(sink.text()); }
  // Compares whole lines, so a changed wording gives 0 rather than a partial match, and numbers
  // such as "(read 3, word 3)" are pinned along with the text.
  int count(const std::string& line) const {
    int n = 0;
    for (const auto& l : logged()) n += l == line;
    return n;
  }
  // The session's own idea of the word being typed. It can differ from the field when the
  // application changes the text by itself, which is what many tests here provoke.
  std::string word() const { return utf16ToUtf8(s.wordInField); }

  TypingSession s;
  bool wasLogging_ = false;
};

TEST_F(TypingSessionTest, InPlaceAppendsPassAndChangesAreOneReplace) {
  StringTextSink sink;
  KeyEvent v = test::keyEventFor(U'v');
  ASSERT_TRUE(wantsKey(s, v));
  // A false return means the key was not consumed, so the test must add the letter itself with
  // typeByApp. In the other tests the driver does this.
  EXPECT_FALSE(processKey(s, v, sink));  // only appends: the application types it
  sink.typeByApp(u"v");
  type(sink, "iee");
  EXPECT_EQ(word(), "viê");
  EXPECT_EQ(sink.replaces, 1u);  // the second e: "e" -> "ê"
  type(sink, "tj");
  EXPECT_EQ(sink.replaces, 2u);  // j: "êt" -> "ệt", nothing before it
  EXPECT_EQ(text(sink), "việt");
  // The word as it stood before the second replace. It lets the session recognise a field that has
  // put the old text back.
  EXPECT_EQ(utf16ToUtf8(s.wordBeforeReplace), "viêt");
  // The old word followed by the inserted part: "viêt" + "ệt" = "viêtệt". A field that inserts but
  // ignores the deletion would show exactly this, as "ca" + "â" = "caâ" does in the
  // dropped-deletion test.
  EXPECT_EQ(utf16ToUtf8(s.lastInserted), "viêtệt");
  type(sink, " ");
  EXPECT_EQ(text(sink), "việt ");
  // The space ends the word and leaves both its shown form and its raw keys behind. Backspace
  // re-entry needs the keys to rebuild the engine's state.
  EXPECT_EQ(utf16ToUtf8(s.lastCommitted.text), "việt");
  EXPECT_EQ(utf16ToUtf8(s.lastCommitted.keys), "vieetj");
  EXPECT_TRUE(s.reentryArmed);
  EXPECT_TRUE(logged().empty());
}

TEST_F(TypingSessionTest, CompositionShowsTheWordAndCommitsAtTheBoundary) {
  // Mode 0 sends each word through a composition from its first key, so no replace is ever issued
  // and the text already in the field stays untouched.
  setInPlaceMode(s, 0);
  StringTextSink sink(u"a ");
  type(sink, "tieengs");
  EXPECT_TRUE(sink.compositionOpen());
  EXPECT_EQ(utf16ToUtf8(sink.composition()), "tiếng");
  EXPECT_EQ(sink.replaces, 0u);
  type(sink, "\t");
  EXPECT_FALSE(sink.compositionOpen());
  EXPECT_EQ(text(sink), "a tiếng\t");
  EXPECT_EQ(utf16ToUtf8(s.lastCommitted.finalText), "tiếng");
  EXPECT_FALSE(s.reentryArmed);  // Tab never arms re-entry
  EXPECT_FALSE(wantsKey(s, test::keyEventFor(U'\b')));
}

TEST_F(TypingSessionTest, SetInPlaceModeWithTheSameValueKeepsTheWord) {
  StringTextSink sink;
  type(sink, "vie");
  // Setting the mode that is already active must be a no-op, since settings may be applied again
  // in the middle of a word. Only a real change drops the word.
  setInPlaceMode(s, 1);
  EXPECT_EQ(word(), "vie");
  setInPlaceMode(s, 0);
  EXPECT_EQ(word(), "");
  EXPECT_EQ(s.inPlaceWord, 0);
}

TEST_F(TypingSessionTest, ThirtyThirdKeyAndTheRestPassAsTyped) {
  StringTextSink sink;
  // Exactly 32 keys still fit. The 33rd sets rawWord, and from there the keys pass unprocessed
  // until a boundary clears it, so "aa" gives "â" again only after the space.
  const std::string keys(32, 'b');
  type(sink, keys);
  EXPECT_FALSE(s.rawWord);
  type(sink, "aa");
  EXPECT_TRUE(s.rawWord);
  EXPECT_EQ(text(sink), keys + "aa");  // no circumflex for the passing keys
  type(sink, " ");
  EXPECT_FALSE(s.rawWord);
  type(sink, "aa");
  EXPECT_EQ(text(sink), keys + "aa â");
}

// Each downgrade: the line, once per field, and where the word goes.
TEST_F(TypingSessionTest, DroppedDeletionTurnsTheFieldToComposition) {
  SinkBehaviour b;
  b.dropDeletion = true;
  StringTextSink sink(u"", b);
  // The second a asks for "a" to be replaced by "â". The fault shows only when the next key reads
  // the field back, which is why the log line is counted after the n.
  type(sink, "caa");  // the app keeps "a" and adds "â"
  EXPECT_EQ(text(sink), "caâ");
  type(sink, "n");
  EXPECT_EQ(count("in-place: the app dropped the deletion of a replace -> composition for this field"), 1);
  EXPECT_TRUE(s.inPlaceOff);
  EXPECT_TRUE(s.inPlaceFailed);
  EXPECT_EQ(s.inPlaceWord, 0);
  EXPECT_TRUE(sink.compositionOpen());
  // The composition began at the n, so "oo" turns "n" into "nô" while the damaged "caâ" before it
  // is left alone. The following word composes silently, as the downgrade line is written once per
  // field.
  type(sink, "oo cc");
  EXPECT_EQ(count("in-place: the app dropped the deletion of a replace -> composition for this field"), 1);
  EXPECT_EQ(text(sink), "caânô cc");
}

TEST_F(TypingSessionTest, UnreadableFieldComposesWithOneLine) {
  SinkBehaviour b;
  // With no readable text a replace could not be verified, so none is tried: the replace count
  // stays 0 for both words.
  b.readable = false;
  StringTextSink sink(u"", b);
  type(sink, "vieetj nam ");
  EXPECT_EQ(text(sink), "việt nam ");
  EXPECT_EQ(count("in-place: cannot read the text around the caret -> composition for this field"), 1);
  EXPECT_TRUE(s.compositionForField);
  EXPECT_EQ(sink.replaces, 0u);
}

TEST_F(TypingSessionTest, RefusedReplaceLetsTheKeyThroughAndDowngrades) {
  SinkBehaviour b;
  // Refuses one replace and then behaves. The second a needs that replace, so it goes in as typed,
  // and the next "aa" comes out as "â" through a composition.
  b.refuseReplaces = 1;
  StringTextSink sink(u"", b);
  type(sink, "aa");
  EXPECT_EQ(text(sink), "aa");  // the keystroke is not lost
  EXPECT_EQ(count("in-place: text before the caret did not verify -> composition for this field"), 1);
  type(sink, " aa ");
  EXPECT_EQ(text(sink), "aa â ");
  EXPECT_TRUE(s.compositionForField);
}

TEST_F(TypingSessionTest, StoreThatNeverShowsTheKeysEndsInPassThrough) {
  SinkBehaviour b;
  b.keysReachStore = false;
  StoreOnlySink sink(u"", b);
  // Tells the session that the application did receive the keys. Without this flag the same empty
  // store is taken for an IMM host, as the next test shows.
  s.appGetsKeys = 1;
  type(sink, "ab");
  EXPECT_EQ(count("in-place: the store shows none of the typed keys although the app got them -> word as typed"), 1);
  // One failed word is not enough to give up on the field. Pass-through starts when the second
  // word, "cd", is missing from the store too, and then the session stops wanting even letters.
  EXPECT_FALSE(s.passThrough);
  type(sink, " cd");
  EXPECT_EQ(count("in-place: the store never shows the keys the app gets -> not a text field, keys pass through"), 1);
  EXPECT_TRUE(s.passThrough);
  EXPECT_FALSE(wantsKey(s, test::keyEventFor(U'a')));
}

TEST_F(TypingSessionTest, ImmHostComposesTheLettersLetThrough) {
  SinkBehaviour b;
  b.keysReachStore = false;
  StoreOnlySink sink(u"", b);
  // The a was let through and appears nowhere. When b arrives, both letters go into the
  // composition, so the a is recovered rather than lost.
  type(sink, "ab");
  EXPECT_EQ(count("in-place: the field shows none of the typed text -> composition for this field"), 1);
  EXPECT_EQ(count("in-place: letters let through never reached the app (IMM host) -> composing them"), 1);
  EXPECT_TRUE(s.immHost);
  EXPECT_TRUE(sink.compositionOpen());
  EXPECT_EQ(utf16ToUtf8(sink.composition()), "ab");
  // The IMM host takes the boundary character into the commit.
  EXPECT_TRUE(typeKey(s, sink, test::keyEventFor(U' ')));
  // The boundary character was consumed with the commit, so the word is not left open to re-entry
  // by Backspace.
  EXPECT_FALSE(s.reentryArmed);
}

TEST_F(TypingSessionTest, MisreadingStoreTypesTheWordAsTyped) {
  SinkBehaviour b;
  b.keysReachStore = false;
  // The plain sink reports the text in the window although the store lacks it. Composing would
  // then repeat letters that are already visible, so the word just continues as typed.
  StringTextSink sink(u"", b);  // the window shows what the store misses
  type(sink, "ab");
  EXPECT_EQ(count("in-place: the store does not show the typed text, the app's window does -> the store misreads "
                  "this field, word goes on as typed"),
            1);
  EXPECT_TRUE(s.asTyped);
  EXPECT_FALSE(wantsKey(s, test::keyEventFor(U'a')));
  // The space ends the word and with it the as-typed state, which holds for one word and not for
  // the field.
  type(sink, "a ");
  EXPECT_FALSE(s.asTyped);
}

TEST_F(TypingSessionTest, AsyncStoreKeepsAppendingWordsAndDropsEditingOnes) {
  SinkBehaviour b;
  b.asyncStore = true;
  StringTextSink sink(u"", b);
  // Both sides are set: the behaviour makes the sink's store lag, and the session flag says that
  // lag is expected here, so a stale read does not end the word by itself.
  s.asyncStore = 1;
  // When a arrives the store does not show c yet. The key only appends, so nothing has to be
  // checked and the word is kept as "ca".
  type(sink, "ca");
  EXPECT_EQ(count("in-place: the store lags the page -> composition for this field"), 1);
  EXPECT_EQ(count("in-place: this app's web store lags -> its web fields compose from now on"), 1);
  EXPECT_EQ(count("in-place (async store): view behind the page, key only appends -> word kept"), 1);
  EXPECT_EQ(word(), "ca");
  // The numbers in the line are the length read and the length of the word: the store still shows
  // 0 units against the 2 of "ca".
  type(sink, "s");  // needs an edit the lagging store cannot check
  EXPECT_EQ(count("in-place (async store): view behind the page, key needs an edit -> as typed, word dropped "
                  "(read 0, word 2)"),
            1);
  EXPECT_EQ(text(sink), "cas");
  EXPECT_TRUE(s.inPlaceOff);
  // A lagging store switches in-place typing off without counting as a failed replace, unlike the
  // dropped deletion, which sets both flags.
  EXPECT_FALSE(s.inPlaceFailed);
  EXPECT_EQ(count("in-place: this app's web store lags -> its web fields compose from now on"), 1);
}

TEST_F(TypingSessionTest, FieldThatUndidTheReplaceGetsTheWordAsComposition) {
  StringTextSink sink;
  type(sink, "caa");
  ASSERT_EQ(text(sink), "câ");
  // Leaves "ca", the text recorded before the replace. That match lets the session tell an undone
  // replace from text that changed for some other reason.
  ASSERT_TRUE(sink.undoLastReplace());  // the application's own undo: "ca"
  type(sink, "n");
  EXPECT_EQ(count("in-place: the field undid our last replace (it shows the word as before it) -> word re-taken "
                  "into a composition, composition for this field"),
            1);
  EXPECT_TRUE(sink.compositionOpen());
  // The plain "ca" is taken into the composition and replaced by "câ" plus the new n. Were it left
  // in place, the field would show the word twice.
  EXPECT_EQ(text(sink), "cân");
  type(sink, " ");
  EXPECT_EQ(text(sink), "cân ");
  EXPECT_TRUE(s.inPlaceOff);
}

TEST_F(TypingSessionTest, FieldThatResetItsTextDropsTheWord) {
  StringTextSink sink;
  type(sink, "xin");
  sink.setText(u"hello");
  // Selects the "re-set its text" line over the "no longer ends with the word" line of the next
  // test, and is cleared once the change has been handled.
  s.fieldResetting = 1;
  type(sink, "aa");
  // As many units are read as the word has: the last 3 of "hello" are "llo", which is not "xin".
  // The first a then opens a new word, and the second makes it "â".
  EXPECT_EQ(count("in-place: the field re-set its text to something else -> word dropped, this key starts a new "
                  "word (read 3, word 3)"),
            1);
  EXPECT_EQ(text(sink), "helloâ");
  EXPECT_FALSE(s.fieldResetting);
}

TEST_F(TypingSessionTest, TextMovedUnderTheWordStartsANewWord) {
  StringTextSink sink;
  type(sink, "xin");
  // The field is now shorter than the word, so the read returns 2 units against 3. The word is
  // dropped and "xi" stays as it is.
  sink.setText(u"xi");
  type(sink, "aa");
  EXPECT_EQ(count("in-place: text before the caret no longer ends with the word -> word dropped, this key starts a "
                  "new word (read 2, word 3)"),
            1);
  EXPECT_EQ(text(sink), "xiâ");
}

TEST_F(TypingSessionTest, CompositionFaults) {
  setInPlaceMode(s, 0);
  {
    SinkBehaviour b;
    b.composition = false;
    StringTextSink sink(u"", b);
    type(sink, "ab");
    // Counted per key, not per field: a and b each try a composition, are refused and go in as
    // typed.
    EXPECT_EQ(count("composition: the field refused it -> word dropped, key as typed"), 2);
    EXPECT_EQ(text(sink), "ab");
  }
  {
    StringTextSink sink;
    type(sink, "vie");
    sink.endCompositionOutside();
    // The e must not join the "vie" committed from outside, or the field would show "viê".
    // Starting a new word leaves "vieet".
    type(sink, "et");
    EXPECT_EQ(count("composition: ended outside the TIP -> word dropped, this key starts a new word"), 1);
    EXPECT_EQ(text(sink), "vieet");
  }
  {
    SinkBehaviour b;
    b.compositionStoreEmpty = true;
    StringTextSink sink(u"", b);
    // Enables the check that the store really received the composition. One key is enough to reach
    // pass-through. That state stays on, so this block has to come last.
    s.checkCompositionStore = 1;
    type(sink, "a");
    EXPECT_EQ(count("composition: the store holds none of it -> not a text field, keys pass through"), 1);
    EXPECT_TRUE(s.passThrough);
  }
}

TEST_F(TypingSessionTest, ResetForANewFieldClearsTheDowngrades) {
  SinkBehaviour b;
  b.readable = false;
  StringTextSink sink(u"", b);
  type(sink, "ab");
  ASSERT_TRUE(s.compositionForField);
  // Moving to another field must forget what the last one could not do. The readable sink that
  // follows adds no line, so the count stays at 1.
  resetTypingSession(s);
  EXPECT_FALSE(s.compositionForField);
  EXPECT_EQ(s.inPlaceWord, 1);
  StringTextSink other;
  type(other, "ab");
  EXPECT_EQ(count("in-place: cannot read the text around the caret -> composition for this field"), 1);
}

// ---- Abbreviations -----------------------------------------------------------------

TEST(ShortcutLookupTest, CaseAdaptation) {
  // Typed keys are folded towards lower-case table keys and the expansion takes on their case. The
  // reverse does not happen: "ĐT" is stored in capitals, so it matches as it stands and "đt" finds
  // nothing.
  const ShortcutTable table = {{u"btw", u"by the way"}, {u"vn", u"Việt Nam"}, {u"ĐT", u"điện thoại"},
                               {u"->", u"→"}, {u"abc", u"xyz"}};
  struct Case {
    const char16_t* key;
    const char* want;  // nullptr: nothing found
  } cases[] = {
      {u"btw", "by the way"}, {u"Btw", "By the way"}, {u"BTW", "BY THE WAY"}, {u"bTw", nullptr},
      {u"bTW", nullptr},      {u"VN", "VIỆT NAM"},    {u"Vn", "Việt Nam"},    {u"ĐT", "điện thoại"},
      {u"đt", nullptr},       {u"->", "→"},           {u"", nullptr},         {u"x", nullptr},
  };
  for (const Case& c : cases) {
    std::u16string out;
    const bool found = lookupShortcut(table, c.key, out);
    EXPECT_EQ(found, c.want != nullptr) << utf16ToUtf8(c.key);
    // Tests both conditions, so a wrong hit on a nullptr case is reported once above and never
    // reaches the comparison with a null string.
    if (found && c.want) {
      EXPECT_EQ(utf16ToUtf8(out), c.want) << utf16ToUtf8(c.key);
    }
  }
  std::u16string out;
  // The character argument can veto the expansion: '#', a digit and '@' do, while '(' does not.
  EXPECT_FALSE(lookupWordShortcut(table, u"btw", u"btw", u'#', out));
  EXPECT_FALSE(lookupWordShortcut(table, u"btw", u"btw", u'2', out));
  EXPECT_FALSE(lookupWordShortcut(table, u"btw", u"btw", u'@', out));
  // The shown word is "btư" because w made a horn, yet the typed keys "btw" still find the entry.
  EXPECT_TRUE(lookupWordShortcut(table, u"btư", u"btw", u'(', out));
  EXPECT_EQ(out, u"by the way");
  // Symbol shortcuts need a non-letter: an all-letter key never expands as one.
  EXPECT_FALSE(lookupSymbolShortcut(table, u"abc", out));
  EXPECT_TRUE(lookupSymbolShortcut(table, u"->", out));
  EXPECT_EQ(upperChar(u'ư'), u'Ư');
  EXPECT_EQ(lowerChar(u'Ỹ'), u'ỹ');
  // The multiplication sign lies among the Latin-1 capitals but has no lower case, so adding 0x20
  // blindly would give the division sign. U+00FF is the opposite trap, as its capital lies outside
  // Latin-1.
  EXPECT_EQ(lowerChar(u'\u00D7'), u'\u00D7');
  EXPECT_EQ(upperChar(u'\u00FF'), u'\u0178');
}

TEST_F(TypingSessionTest, RefusedAbbreviationReplaceStillCommitsTheWord) {
  const ShortcutTable table = {{u"www", u"world wide web"}};
  s.shortcuts = &table;
  StringTextSink sink;
  type(sink, "www");
  ASSERT_EQ(text(sink), "ww");
  // Set after the typing so that the one refusal hits the expansion. The commit's own replace of
  // "ww" by "www" comes second and succeeds, so one refused edit must not cancel the other.
  sink.behaviour().refuseReplaces = 1;
  type(sink, " ");
  // The abbreviation was refused; the commit still restores the keys.
  EXPECT_EQ(text(sink), "www ");
  EXPECT_EQ(utf16ToUtf8(s.lastCommitted.text), "www");
  EXPECT_TRUE(s.reentryArmed);
}

TEST_F(TypingSessionTest, SymbolShortcutExpandsAtTheSeparator) {
  const ShortcutTable table = {{u"->", u"→"}, {u"abc", u"xyz"}};
  s.shortcuts = &table;
  StringTextSink sink;
  type(sink, "a -> abc ");
  EXPECT_EQ(text(sink), "a → xyz ");  // abc is a word abbreviation here, not a symbol one
  // Stays at 1 although two expansions took place, because "abc" went through the word lookup.
  EXPECT_EQ(count("shortcut: symbol key expanded"), 1);
  sink.setText(u"");
  // The text was swapped from outside, so the session's state must be cleared too, or the next key
  // would be checked against a word that is gone.
  resetTypingSession(s);
  type(sink, "x ->");
  sink.behaviour().refuseReplaces = 1;
  type(sink, "\t");
  EXPECT_EQ(count("shortcut: the field refused the symbol key"), 1);
  EXPECT_EQ(text(sink), "x ->\t");
}

// ---- Backspace: re-entry and undo -----------------------------------------------------

TEST_F(TypingSessionTest, BackspaceReopensTheWordJustEnded) {
  StringTextSink sink;
  type(sink, "vieetj ");
  // Wanted only because the space armed re-entry. The first Backspace removes the space and
  // reopens "việt", and the second edits inside the reopened word.
  EXPECT_TRUE(wantsKey(s, test::keyEventFor(U'\b')));
  type(sink, "\b");
  EXPECT_EQ(text(sink), "việt");
  EXPECT_EQ(word(), "việt");
  type(sink, "\b");
  EXPECT_EQ(text(sink), "việ");
  // Enter forgets the last word.
  type(sink, "t\n\b");
  EXPECT_EQ(text(sink), "việt");
  EXPECT_EQ(word(), "");
}

TEST_F(TypingSessionTest, BackspaceReopensIntoACompositionWhenComposing) {
  setInPlaceMode(s, 0);
  StringTextSink sink;
  type(sink, "vieetj ");
  type(sink, "\b");
  EXPECT_TRUE(sink.compositionOpen());
  EXPECT_EQ(utf16ToUtf8(sink.composition()), "việt");
  // The reopened word still has its keys, so s swaps the dot below for an acute: "việt" becomes
  // "viết". A word reopened as plain text could only have an s appended.
  type(sink, "s ");
  EXPECT_EQ(text(sink), "viết ");
}

TEST_F(TypingSessionTest, BackspaceAfterARestoreBringsTheVietnameseBack) {
  StringTextSink sink(u"x ");
  // The keys w, a, s show "ứa" until the space, where the word goes back to "was". That pair of
  // texts is what the undo holds.
  type(sink, "was ");
  ASSERT_EQ(text(sink), "x was ");  // restored to its keys at the space
  ASSERT_TRUE(s.retroUndoPair.present);
  EXPECT_EQ(s.retroUndoPair.kind, UndoKind::RestoreUndo);
  type(sink, "\b");
  EXPECT_EQ(text(sink), "x ứa ");  // the space stays
  EXPECT_EQ(count("restore undo: Vietnamese put back by backspace"), 1);
  EXPECT_EQ(s.restoreUndoCount, 1u);
  // The undo works once. The next Backspace is left to the application and removes the space.
  EXPECT_FALSE(wantsKey(s, test::keyEventFor(U'\b')));
  type(sink, "\b");
  EXPECT_EQ(text(sink), "x ứa");
  // Any other key after the restore discards the undo.
  sink.setText(u"");
  // The a discards the undo, so the two Backspaces are plain deletions of the a and of the space.
  type(sink, "was a\b\b");
  EXPECT_EQ(text(sink), "was");
}

TEST_F(TypingSessionTest, BackspaceAfterARetroRewriteRevertsIt) {
  setSessionOptions(s, s.options | option_bits::kWordHistory);
  s.retroAsHint = 0;
  StringTextSink sink;
  type(sink, "cos ");
  ASSERT_EQ(text(sink), "có ");
  // Placed after the space, so the offer's old text matches what stands before the caret when the
  // comma arrives. The rewrite is applied first and the comma follows it.
  offerRetro(s, u"có ", u"cos ", 0);
  type(sink, ",");
  EXPECT_EQ(text(sink), "cos ,");
  EXPECT_EQ(s.retroWordCount, 1u);
  ASSERT_TRUE(s.retroUndoPair.present);
  // Reverting keeps the comma that triggered the rewrite: "cos ," becomes "có ,". Only the next
  // Backspace deletes it.
  type(sink, "\b");
  EXPECT_EQ(text(sink), "có ,");
  EXPECT_EQ(count("retro: reverted by backspace"), 1);
  type(sink, "\b");
  EXPECT_EQ(text(sink), "có ");
}

TEST_F(TypingSessionTest, RetroRewriteOfferedAsAHint) {
  setSessionOptions(s, s.options | option_bits::kWordHistory);
  s.retroAsHint = 1;
  StringTextSink sink(u"xem ");
  type(sink, "cos ");
  offerRetro(s, u"có ", u"cos ", 0);
  type(sink, "!");
  EXPECT_EQ(text(sink), "xem có !");  // nothing applied
  EXPECT_EQ(count("retro: offered"), 1);
  // The display text leaves out the trailing space, while oldText and newText include the key just
  // typed. They must cover everything up to the caret if the hint is accepted later.
  EXPECT_EQ(utf16ToUtf8(s.retroHint.display), "cos");
  EXPECT_EQ(utf16ToUtf8(s.retroHint.oldText), "có !");
  EXPECT_EQ(utf16ToUtf8(s.retroHint.newText), "cos !");
  // A field that no longer ends with the old text is left alone.
  s.engine->retroPending = 1;
  s.reentryArmed = 1;
  type(sink, "?");
  EXPECT_EQ(count("retro: text before the caret differs -> skipped"), 1);
  EXPECT_EQ(text(sink), "xem có !?");
}

TEST_F(TypingSessionTest, RetroFlipBackToVietnameseIsLogged) {
  setSessionOptions(s, s.options | option_bits::kWordHistory);
  StringTextSink sink(u"cos ");
  // The word was put into the sink and never typed, so the state a finished word leaves behind is
  // set by hand.
  s.reentryArmed = 1;
  // Direction 1 is applied even though retroAsHint keeps its default here. That setting holds back
  // rewrites towards English, not the return to Vietnamese.
  offerRetro(s, u"cos ", u"có ", 1);
  type(sink, "\n");
  EXPECT_EQ(text(sink), "có \n");
  EXPECT_EQ(count("retro: flip-back applied"), 1);
  EXPECT_FALSE(s.retroUndoPair.present);  // only a character key can be undone
}

// The engine's own offers, from real phrases.
TEST_F(TypingSessionTest, EnglishPhraseRewrittenAndRevertedByBackspace) {
  s.retroAsHint = 0;
  StringTextSink sink;
  type(sink, "is this good");
  // Kept so the revert can be compared with the exact text before the rewrite. The s in "is" and
  // "this" acted as a tone key, giving "í thí".
  const std::string before = text(sink);
  ASSERT_EQ(before, "í thí good");
  type(sink, " ");  // good makes the run read as English
  EXPECT_EQ(text(sink), "is this good ");
  // Two words changed. "good" already read correctly, so it is part of the run without being
  // counted.
  EXPECT_EQ(s.retroWordCount, 2u);
  type(sink, "\b");
  EXPECT_EQ(count("retro: reverted by backspace"), 1);
  EXPECT_EQ(text(sink), before + " ");
}

TEST_F(TypingSessionTest, EnglishPhraseOfferedAsAHint) {
  ASSERT_TRUE(s.retroAsHint);  // the default: contextual English on, retroactive English off
  StringTextSink sink(u"x ");
  type(sink, "is this good");
  type(sink, " ");
  EXPECT_EQ(text(sink), "x í thí good ");  // nothing applied
  EXPECT_EQ(count("retro: offered"), 1);
  EXPECT_EQ(utf16ToUtf8(s.retroHint.newText), "is this good ");
  EXPECT_EQ(utf16ToUtf8(s.retroHint.oldText), "í thí good ");
  EXPECT_EQ(utf16ToUtf8(s.retroHint.display), "is this");
  EXPECT_EQ(s.retroHint.wordCount, 2u);
  // A hint lasts for a single key, since any further typing moves the caret away from the text it
  // describes.
  type(sink, "x");
  EXPECT_TRUE(s.retroHint.display.empty());  // one key only
}

TEST_F(TypingSessionTest, FrequencyRestoreFlipsBackToVietnamese) {
  setSessionOptions(s, s.options | option_bits::kEnglishByFrequency);
  StringTextSink sink;
  // The f turns "if" into "ì". The flip-back line shows that the word had gone back to its keys
  // and returned to Vietnamese once "ra" gave it a context.
  type(sink, "if ra ");
  EXPECT_EQ(text(sink), "ì ra ");
  EXPECT_EQ(count("retro: flip-back applied"), 1);
}

// ---- Re-edit by a tone key --------------------------------------------------------------

TEST_F(TypingSessionTest, ToneKeyReachesBackIntoAnEarlierWord) {
  s.verbose = 1;
  StringTextSink sink(u"xin chao");
  // No word is open, so the session reads "chao" from the field, takes its 4 letters as the
  // current word and applies the tone to it. The following space then ends it like a typed word.
  type(sink, "f");
  EXPECT_EQ(text(sink), "xin chào");
  EXPECT_EQ(word(), "chào");
  EXPECT_EQ(count("re-edit: a tone key reached back into the word before the caret (len 4)"), 1);
  type(sink, " ");
  EXPECT_EQ(text(sink), "xin chào ");
  // Not after a tag, and not with a letter after the caret.
  sink.setText(u"#chao");
  type(sink, "f");
  EXPECT_EQ(text(sink), "#chaof");
  // The caret stands at 4, before the x. The letters there are only part of a longer word, so f is
  // inserted as a plain letter.
  sink.setText(u"chaox", 4);
  resetTypingSession(s);
  type(sink, "f");
  EXPECT_EQ(text(sink), "chaofx");
}

TEST_F(TypingSessionTest, ReEditRefusedByTheFieldTypesANewWord) {
  s.verbose = 1;
  SinkBehaviour b;
  b.refuseReplaces = 1;
  StringTextSink sink(u"chao", b);
  type(sink, "f");
  EXPECT_EQ(count("re-edit: the field refused the edit -> new word"), 1);
  EXPECT_EQ(text(sink), "chaof");
  s.asyncStore = 1;
  sink.setText(u"chao");
  // The refused attempt left a new word open. It must be dropped, or the f would count as a key
  // inside that word and re-edit would not be tried.
  dropWord(s);
  type(sink, "f");
  EXPECT_EQ(count("re-edit: a tone key right after a word, reaching back is off here (async store) -> new word"), 1);
  // A store that just failed to show the typed keys lags as well.
  s.asyncStore = 0;
  // One recorded miss switches reaching back off just as the async flag does, and logs the same
  // line, so the count rises to 2.
  s.misses = 1;
  sink.setText(u"chao");
  dropWord(s);
  type(sink, "f");
  EXPECT_EQ(text(sink), "chaof");
  EXPECT_EQ(count("re-edit: a tone key right after a word, reaching back is off here (async store) -> new word"), 2);
}

TEST_F(TypingSessionTest, NothingTypedReachesTheLog) {
  SinkBehaviour b;
  b.dropDeletion = true;
  StringTextSink sink(u"", b);
  type(sink, "qqqzzaa bbbxyz ");
  for (const auto& line : logged()) {
    // Searches for fragments and not whole words, so a line that quotes only part of what was
    // typed fails as well.
    EXPECT_EQ(line.find("qqq"), std::string::npos) << line;
    EXPECT_EQ(line.find("bbb"), std::string::npos) << line;
  }
}

// The hook's sinks can read nothing: the session never asks, yet types and expands.
TEST_F(TypingSessionTest, BlindHostIsNeverRead) {
  const ShortcutTable table = {{u"btw", u"by the way"}, {u":)", u"☺"}};
  s.shortcuts = &table;
  setSessionOptions(s, s.options | option_bits::kWordHistory);
  SinkBehaviour b;
  b.blind = true;
  StringTextSink sink(u"", b);
  // Without reads, the Backspace after "was " just removes the space, and "chaof" starts a word
  // right behind it. Two more Backspaces cut "chào" to "ch", which gives "wasch ".
  type(sink, "vieetj btw :) was \bchaof\b\b ");
  EXPECT_EQ(sink.reads, 0u);
  EXPECT_EQ(text(sink), "việt by the way ☺ wasch ");  // no undo or re-entry without a read
}

TEST_F(TypingSessionTest, ReopenWordForDirectTyping) {
  SinkBehaviour b;
  b.blind = true;
  StringTextSink sink(u"", b);
  // Hands over the 6 raw keys and the 4 units they should show. The word reopens only if the keys
  // really produce that text: "vieetj" gives "việt", so claiming "viet" below fails and leaves the
  // engine empty.
  EXPECT_TRUE(reopenWord(s, u"vieetj", 6, u"việt", 4));
  EXPECT_EQ(word(), "việt");
  EXPECT_EQ(s.engine->keyCount, 6);
  dropWord(s);
  EXPECT_FALSE(reopenWord(s, u"vieetj", 6, u"viet", 4));
  EXPECT_EQ(s.engine->keyCount, 0);
}

TEST_F(TypingSessionTest, MissingEngineWantsNoKeys) {
  destroyTypingSession(s);
  StringTextSink sink;
  EXPECT_FALSE(wantsKey(s, test::keyEventFor(U'a')));
  EXPECT_FALSE(processKey(s, test::keyEventFor(U'a'), sink));
  passKey(s, test::keyEventFor(U'a'));
  // Creates the engine again so that TearDown destroys a live session.
  initTypingSession(s);
}

}  // namespace
}  // namespace sln
