// The handed-over word: its value decoded, replayed into the hook's session, and the screen fixed with the next key.
#include "direct/word_model.h"

#include <gtest/gtest.h>

#include "core/typed_word.h"
#include "direct/session_word.h"
#include "tests/direct/hook_typist.h"

namespace sln::direct {
namespace {

using test::HookTypist;

// Packs six bits per key with the first key lowest: "hi" is 8 | 9 << 6 = 584. Five keys fill bits
// 0 to 29; a sixth would run into bit 30, which marks an unknown word.
uint32_t packed(std::u16string_view keys) {
  uint32_t value = 0;
  for (size_t i = 0; i < keys.size(); ++i) value |= typedWordCode(keys[i]) << (6 * i);
  return value;
}

// The cases fix the code table: a to z are 1 to 26, A to Z follow from 27, so V is 48, and 0 to 9
// are 53 to 62. Code 63 belongs to no character and makes the whole value unknown.
TEST(TypedWordValue, Decodes) {
  struct Case {
    uint32_t value;
    TypedWordStatus status;
    std::u16string text;
  } cases[] = {
      {8 | 9 << 6, TypedWordStatus::Word, u"hi"},
      {48 | 9 << 6 | 5 << 12 | 20 << 18, TypedWordStatus::Word, u"Viet"},
      {53 | 62 << 6 | 26 << 12 | 27 << 18 | 1 << 24, TypedWordStatus::Word, u"09zAa"},
      {8 | 0 << 6 | 9 << 12, TypedWordStatus::Word, u"h"},  // code 0 ends the word
      {0, TypedWordStatus::None, u""},
      {0x40000000, TypedWordStatus::Unknown, u""},
      {0x40000000 | 8, TypedWordStatus::Unknown, u""},
      {8 | 63 << 6, TypedWordStatus::Unknown, u""},
      {8 | 63 << 24, TypedWordStatus::Unknown, u""},  // even behind the end code
  };
  for (const Case& c : cases) {
    // The old content proves that the text is replaced for every status: None and Unknown must
    // leave it empty, not untouched.
    std::u16string text = u"stale";
    EXPECT_EQ(decodeTypedWord(c.value, text), c.status) << std::hex << c.value;
    EXPECT_EQ(text, c.text) << std::hex << c.value;
  }
}

TEST(WordModel, AHandedOverWordReplaysAndTheNextKeyFixesTheScreen) {
  HookTypist hook;
  hook.field.setText(u"vieej");  // what the text service left on screen
  hook.model.pending = 1;
  KeyEvent next = sln::test::keyEventFor(U't');
  // Adoption replays just the handed-over word. The next key is looked at to decide whether to
  // adopt, but it is not typed here.
  ASSERT_EQ(adoptHandoverWord(hook.model, packed(u"vieej"), next, hook.session), AdoptResult::Adopted);
  EXPECT_EQ(hook.model.pending, 0);
  EXPECT_EQ(hook.model.active, 1);
  // The session now holds the composed word while the screen still shows the raw keys; active
  // marks that difference as open.
  EXPECT_EQ(hook.model.modelText, u"việ");
  // Typing the key first settles the difference, replacing "eej" by "ệ" behind the shared "vi",
  // and then adds the t. After that the model is no longer needed and is cleared.
  hook.key(next);
  EXPECT_EQ(hook.text(), u"việt");
  EXPECT_EQ(hook.model.active, 0);
  EXPECT_TRUE(hook.model.rawKeys.empty());
}

TEST(WordModel, ScreenFixKeepsTheCommonStart) {
  WordModel model;
  model.active = 1;
  model.rawKeys = u"vieej";
  model.modelText = u"việ";
  ScreenFix fix = takeScreenFix(model);
  EXPECT_EQ(fix.rawTail, u"eej");
  EXPECT_EQ(fix.modelTail, u"ệ");
  EXPECT_EQ(model.active, 0);
  // Taking the fix clears active, so a second call yields two empty tails and the screen cannot be
  // corrected twice.
  fix = takeScreenFix(model);
  EXPECT_TRUE(fix.rawTail.empty() && fix.modelTail.empty());
}

TEST(WordModel, AWordTheScreenShowsRightNeedsNoFix) {
  HookTypist hook;
  hook.field.setText(u"hi");
  ASSERT_EQ(adoptHandoverWord(hook.model, packed(u"hi"), sln::test::keyEventFor(U'e'), hook.session),
            AdoptResult::Adopted);
  // Raw keys and composed word are equal, so there is nothing to fix and the next key is simply
  // appended.
  EXPECT_EQ(hook.model.active, 0);
  hook.type(U"e");
  EXPECT_EQ(hook.text(), u"hie");
}

TEST(WordModel, BackspaceWhileActiveReplaysTheShorterWord) {
  HookTypist hook;
  hook.field.setText(u"ddi");
  ASSERT_EQ(adoptHandoverWord(hook.model, packed(u"ddi"), sln::test::keyEventFor(0x08), hook.session),
            AdoptResult::Adopted);
  EXPECT_EQ(hook.model.modelText, u"đi");
  hook.type(U"\b");  // the Backspace deletes the raw "i" on screen
  EXPECT_EQ(hook.text(), u"dd");
  // The remaining keys "dd" are replayed and compose to "đ", while the screen shows "dd". The word
  // is still active, and the next letter brings the two together.
  EXPECT_EQ(hook.model.modelText, u"đ");
  hook.type(U"a");
  EXPECT_EQ(hook.text(), u"đa");
}

TEST(WordModel, NoneAndUnknownValuesAdoptNothing) {
  struct Case {
    uint32_t value;
    KeyEvent key;
    AdoptResult result;
  } cases[] = {
      {0, sln::test::keyEventFor(U'a'), AdoptResult::None},
      {packed(u"hi"), sln::test::keyEventFor(U'\n'), AdoptResult::None},  // not a character or Backspace
      {0x40000000, sln::test::keyEventFor(U'a'), AdoptResult::Unknown},
      {8 | 63 << 6, sln::test::keyEventFor(U'a'), AdoptResult::Unknown},
  };
  for (const Case& c : cases) {
    HookTypist hook;
    // Set so that the check below shows the flag being used up even when nothing is adopted; a
    // later key then does not try again.
    hook.model.pending = 1;
    EXPECT_EQ(adoptHandoverWord(hook.model, c.value, c.key, hook.session), c.result) << std::hex << c.value;
    EXPECT_EQ(hook.model.pending, 0);
    EXPECT_EQ(hook.model.active, 0);
    EXPECT_FALSE(sessionHasWord(hook.session));
  }
}

TEST(WordModel, ResetClearsEverything) {
  // The values go by member order, so reordering the fields of WordModel changes what this line
  // fills in.
  WordModel model{1, 1, u"ab", u"cd"};
  resetHandoverAdoption(model);
  EXPECT_EQ(model.pending, 0);
  EXPECT_EQ(model.active, 0);
  EXPECT_TRUE(model.rawKeys.empty() && model.modelText.empty());
}

TEST(ModelSink, EditsOnlyAtItsEnd) {
  ModelSink sink;
  sink.text = u"vie";
  // The old text must be what the sink ends with. "vie" ends in "e", so this works; "x" below does
  // not match, and the text stays as it was.
  EXPECT_TRUE(sink.replaceBeforeCaret(u"e", u"ê"));
  EXPECT_EQ(sink.text, u"viê");
  EXPECT_FALSE(sink.replaceBeforeCaret(u"x", u"y"));
  EXPECT_EQ(sink.text, u"viê");
  EXPECT_TRUE(sink.isBlind());
  // A blind sink gives nothing back although it holds "viê", so a caller has to rely on its own
  // record of the word.
  EXPECT_TRUE(sink.textBeforeCaret(10).empty());
}

}  // namespace
}  // namespace sln::direct
