// The TextSink base behaviour, FieldView reads, and the string test sink's host behaviours.
#include "core/text_sink.h"

#include <gtest/gtest.h>

#include "tests/support/string_text_sink.h"

namespace sln {
namespace {

using test::SinkBehaviour;
using test::StringTextSink;

// Only the required operations; everything optional comes from the base.
class MinimalSink : public TextSink {
 public:
  // Ignores the requested count and returns the same three letters each time. The base
  // windowShowsText is later asked about exactly this text and still has to answer 0.
  std::u16string textBeforeCaret(size_t) override { return u"abc"; }
  char16_t charAfterCaret() override { return 0; }
  bool hasSelection() override { return false; }
  bool replaceBeforeCaret(std::u16string_view, std::u16string_view) override { return false; }
  bool hasComposition() override { return false; }
  bool setComposition(std::u16string_view, size_t, bool) override { return false; }
  void commitText(std::u16string_view) override {}
  void endComposition() override {}
  bool isBlind() override { return false; }
};

TEST(TextSinkTest, BaseImplementations) {
  MinimalSink sink;
  // MinimalSink overrides none of the three operations called through this reference, so the calls
  // reach the base class versions.
  TextSink& base = sink;
  EXPECT_TRUE(base.canReadText());
  // Filled beforehand to show that a false return from compositionText leaves the caller's string
  // alone.
  std::u16string out = u"untouched";
  EXPECT_FALSE(base.compositionText(out));
  EXPECT_EQ(out, u"untouched");
  EXPECT_EQ(base.windowShowsText(u"abc"), 0);
}

TEST(TextSinkTest, EndsWithText) {
  EXPECT_TRUE(endsWithText(u"xin chao", u"chao"));
  EXPECT_TRUE(endsWithText(u"chao", u"chao"));
  EXPECT_TRUE(endsWithText(u"chao", u""));
  EXPECT_TRUE(endsWithText(u"", u""));
  // The suffix is longer than the text, so the lengths must be compared before one is subtracted
  // from the other.
  EXPECT_FALSE(endsWithText(u"hao", u"chao"));
  EXPECT_FALSE(endsWithText(u"chao ", u"chao"));
}

TEST(TextSinkTest, FieldViewSkipsReadsOfBlindOrCompositionOnlyFields) {
  StringTextSink blind(u"abc", SinkBehaviour{.blind = true});
  // The selection is there to be missed: a view that asked the sink for it would report 1 below.
  blind.select(0, 2);
  FieldView v = readFieldView(blind, false);
  EXPECT_EQ(v.blind, 1);
  EXPECT_EQ(v.readable, 1) << "left as initialised";
  EXPECT_EQ(v.selection, 0);
  EXPECT_FALSE(isVerifiable(v));
  EXPECT_EQ(blind.reads, 0u);

  StringTextSink field(u"abc");
  field.select(0, 2);
  // The second argument marks the field as composition-only. The selection made above still
  // exists, yet the view leaves it at 0 because the query is skipped.
  v = readFieldView(field, true);
  EXPECT_EQ(v.compositionOnly, 1);
  EXPECT_EQ(v.selection, 0);
  EXPECT_FALSE(isVerifiable(v));

  // Same field without the mark: now the selection is seen, and it is enough to make the view
  // unverifiable.
  v = readFieldView(field, false);
  EXPECT_EQ(v.selection, 1);
  EXPECT_FALSE(isVerifiable(v));
  // Setting the text also drops the selection, which is why the next view is verifiable.
  field.setText(u"abc");
  EXPECT_TRUE(isVerifiable(readFieldView(field, false)));
  ASSERT_TRUE(field.setComposition(u"d", 0, false));
  v = readFieldView(field, false);
  EXPECT_EQ(v.composition, 1);
  EXPECT_FALSE(isVerifiable(v));

  StringTextSink unreadable(u"abc", SinkBehaviour{.readable = false});
  v = readFieldView(unreadable, false);
  EXPECT_EQ(v.readable, 0);
  EXPECT_FALSE(isVerifiable(v));
  EXPECT_EQ(unreadable.textBeforeCaret(10), u"");
}

TEST(StringTextSinkTest, ReadsAndReplacesBeforeTheCaret) {
  StringTextSink sink(u"xin chao");
  EXPECT_EQ(sink.textBeforeCaret(4), u"chao");
  // Asking for more than the field holds returns what there is, here 8 units for a request of 100.
  EXPECT_EQ(sink.textBeforeCaret(100), u"xin chao");
  // Zero stands for no character after the caret, which sits at the end of the text.
  EXPECT_EQ(sink.charAfterCaret(), 0);
  EXPECT_TRUE(sink.replaceBeforeCaret(u"ao", u"\u00E0o"));
  EXPECT_EQ(sink.text(), u"xin ch\u00E0o");
  EXPECT_FALSE(sink.replaceBeforeCaret(u"ao", u"x")) << "old text must match";
  EXPECT_EQ(sink.text(), u"xin ch\u00E0o");
  // The 2 is the caret position. The bar is ordinary text that happens to follow the caret, so it
  // is the character returned next.
  sink.setText(u"ab|cd", 2);
  EXPECT_EQ(sink.charAfterCaret(), u'|');
  sink.typeByApp(u"X");
  EXPECT_EQ(sink.text(), u"abX|cd");
  // The first backspace removes the typed X and the second the b before it, leaving a|cd.
  sink.backspaceByApp();
  sink.backspaceByApp();
  EXPECT_EQ(sink.text(), u"a|cd");
}

TEST(StringTextSinkTest, HostMisbehaviours) {
  // refuseReplaces is a count that is used up: one refusal, and the second replace goes through.
  StringTextSink refusing(u"tieng", SinkBehaviour{.refuseReplaces = 1});
  EXPECT_FALSE(refusing.replaceBeforeCaret(u"ng", u"ng"));
  EXPECT_EQ(refusing.text(), u"tieng");
  EXPECT_TRUE(refusing.replaceBeforeCaret(u"ieng", u"i\u1EBFng")) << "only the next one refused";

  // The host reports success but only inserts, so tieng keeps its tail and gains iếng after it. A
  // caller can notice this only by reading the text back.
  StringTextSink dropping(u"tieng", SinkBehaviour{.dropDeletion = true});
  EXPECT_TRUE(dropping.replaceBeforeCaret(u"ieng", u"i\u1EBFng"));
  EXPECT_EQ(dropping.text(), u"tiengi\u1EBFng") << "the old tail stays";

  StringTextSink undoing(u"tieng");
  EXPECT_TRUE(undoing.replaceBeforeCaret(u"ieng", u"i\u1EBFng"));
  EXPECT_TRUE(undoing.undoLastReplace());
  EXPECT_EQ(undoing.textBeforeCaret(10), u"tieng");

  // Two texts diverge here: what the page shows and what reads return. The typed b reaches only
  // the page, and the replace still matches ab because it works on the page. Reads keep giving the
  // old a until syncStore.
  StringTextSink async(u"a", SinkBehaviour{.asyncStore = true});
  async.typeByApp(u"b");
  EXPECT_TRUE(async.replaceBeforeCaret(u"ab", u"\u00E2b"));
  EXPECT_EQ(async.text(), u"\u00E2b");
  EXPECT_EQ(async.textBeforeCaret(10), u"a") << "the store lags the page";
  async.syncStore();
  EXPECT_EQ(async.textBeforeCaret(10), u"\u00E2b");

  // Keys typed by the application show in the window but never reach the store. windowShowsText
  // answers 1 only for text that the window has and the store lacks, so vi gives 1 and the stored
  // x with its space gives 0.
  StringTextSink imm(u"x ", SinkBehaviour{.keysReachStore = false});
  imm.typeByApp(u"vi");
  EXPECT_EQ(imm.text(), u"x vi");
  EXPECT_EQ(imm.textBeforeCaret(10), u"x ");
  EXPECT_EQ(imm.windowShowsText(u"vi"), 1);
  EXPECT_EQ(imm.windowShowsText(u"x "), 0) << "the store shows that too";
  // The composition covers nothing, so the commit adds việt to the stored text only; the vi typed
  // earlier stays out of the store.
  ASSERT_TRUE(imm.setComposition(u"vi\u1EC7", 0, false));
  imm.commitText(u"vi\u1EC7t");
  EXPECT_EQ(imm.textBeforeCaret(10), u"x vi\u1EC7t") << "committed text reaches the store";

  StringTextSink noComposition(u"", SinkBehaviour{.composition = false});
  EXPECT_FALSE(noComposition.setComposition(u"a", 0, false));
  EXPECT_FALSE(noComposition.hasComposition());

  StringTextSink blind(u"abc", SinkBehaviour{.blind = true});
  EXPECT_TRUE(blind.isBlind());
  EXPECT_FALSE(blind.canReadText());
  EXPECT_EQ(blind.textBeforeCaret(3), u"");
  EXPECT_TRUE(blind.replaceBeforeCaret(u"c", u"d")) << "a blind host still edits";
  EXPECT_EQ(blind.text(), u"abd");
}

TEST(StringTextSinkTest, Compositions) {
  StringTextSink sink(u"xin chao");
  // The 4 is the number of units before the caret that the new composition takes over: chao is
  // absorbed, and xin with its space stays outside. The last argument is the misspelled mark read
  // back below.
  ASSERT_TRUE(sink.setComposition(u"ch\u00E0o", 4, true));
  EXPECT_TRUE(sink.hasComposition());
  EXPECT_TRUE(sink.compositionMisspelled());
  EXPECT_EQ(sink.composition(), u"ch\u00E0o");
  EXPECT_EQ(sink.textBeforeCaret(10), u"xin ") << "reads end at the composition's start";
  // 99 exceeds the text but is ignored, because a composition is already open. The same number is
  // refused further down, when none is.
  ASSERT_TRUE(sink.setComposition(u"ch\u00E0o b", 99, false)) << "cover applies only to a new one";
  std::u16string stored;
  ASSERT_TRUE(sink.compositionText(stored));
  EXPECT_EQ(stored, u"ch\u00E0o b");
  // The commit replaces the whole composition, so the trailing space and b vanish along with it.
  sink.commitText(u"ch\u00E0o");
  EXPECT_FALSE(sink.hasComposition());
  EXPECT_EQ(sink.text(), u"xin ch\u00E0o");
  EXPECT_FALSE(sink.compositionText(stored));
  EXPECT_FALSE(sink.setComposition(u"x", 99, false)) << "cannot cover more than there is";

  ASSERT_TRUE(sink.setComposition(u"ab", 0, false));
  EXPECT_FALSE(sink.replaceBeforeCaret(u"b", u"c")) << "no replace inside a composition";
  sink.endComposition();
  EXPECT_EQ(sink.text(), u"xin ch\u00E0oab");
  // Only the explicit endComposition is counted; the commitText that closed the first composition
  // is not.
  EXPECT_EQ(sink.compositionEnds, 1u);
  ASSERT_TRUE(sink.setComposition(u"c", 0, false));
  sink.typeByApp(u" ");
  EXPECT_FALSE(sink.hasComposition()) << "the application's own edit ends it";
  EXPECT_EQ(sink.text(), u"xin ch\u00E0oabc ");

  // Reading the composition succeeds here but yields an empty string, whereas the next sink makes
  // the read itself fail. Callers must keep the two outcomes apart.
  StringTextSink empty(u"", SinkBehaviour{.compositionStoreEmpty = true});
  ASSERT_TRUE(empty.setComposition(u"a", 0, false));
  ASSERT_TRUE(empty.compositionText(stored));
  EXPECT_EQ(stored, u"");
  StringTextSink unreadable(u"", SinkBehaviour{.compositionReadable = false});
  ASSERT_TRUE(unreadable.setComposition(u"a", 0, false));
  EXPECT_FALSE(unreadable.compositionText(stored));
}

}  // namespace
}  // namespace sln
