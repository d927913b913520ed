// Backspace after a finished word reopens it; terminators, the three kept words, and what forgets them.
#include "direct/recent_words.h"

#include <gtest/gtest.h>

#include "tests/direct/hook_typist.h"

namespace sln::direct {
namespace {

using test::HookTypist;

// Types whole key sequences through HookTypist and compares three things: the outcome of the last
// backspace, the entries still kept and the text in the field. A finished word enters the list
// with its terminator, and reopening takes it out again, so the count is 0 while the session goes
// on editing it.
TEST(RecentWords, BackspaceAfterTheSpaceReopensTheWordAndTheNextOneEditsIt) {
  HookTypist hook;
  hook.type(U"vieetj ");
  ASSERT_EQ(hook.text(), u"việt ");
  hook.type(U"\b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::WordReopened);
  EXPECT_EQ(hook.text(), u"việt");
  EXPECT_EQ(hook.recent.count, 0u);
  // The session continues the word: a tone key changes it in place.
  hook.type(U"s");
  EXPECT_EQ(hook.text(), u"viết");
}

TEST(RecentWords, EachExtraTerminatorTakesOneBackspaceBeforeTheWordReopens) {
  HookTypist hook;
  hook.type(U"vieetj. ");
  ASSERT_EQ(hook.text(), u"việt. ");
  ASSERT_EQ(hook.recent.count, 1u);
  // Terminators are kept in typing order. The first backspace removes the space from the end, and
  // the second takes the full stop and reopens the word.
  EXPECT_EQ(hook.recent.entries[0].terminators, u". ");
  hook.type(U"\b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::TerminatorForgotten);
  EXPECT_EQ(hook.text(), u"việt.");
  hook.type(U"\b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::WordReopened);
  EXPECT_EQ(hook.text(), u"việt");
}

TEST(RecentWords, TerminatorsAreCountedUpToFour) {
  HookTypist hook;
  hook.type(U"a?!,;:");
  // The fifth terminator does not just go uncounted; it drops the whole entry.
  ASSERT_EQ(hook.recent.count, 0u) << "the fifth terminator is one too many";
  HookTypist other;
  other.type(U"a?!,;");
  ASSERT_EQ(other.recent.count, 1u);
  EXPECT_EQ(other.recent.entries[0].terminators, u"?!,;");
}

TEST(RecentWords, AFourthWordDropsTheOldestAndBackspacesWalkBack) {
  HookTypist hook;
  hook.type(U"mot hai ba boon ");
  ASSERT_EQ(hook.recent.count, 3u);
  // Index 0 is the oldest kept word, so "mot" is gone and "hai" has moved to the front.
  EXPECT_EQ(hook.recent.entries[0].raw, u"hai");
  EXPECT_EQ(hook.recent.entries[2].raw, u"boon");
  EXPECT_EQ(hook.recent.entries[2].text, u"bôn");
  // Reopen "bôn", delete its letters, then the space before it reopens "ba".
  hook.type(U"\b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::WordReopened);
  // One backspace for each shown letter of "bôn", though four keys typed it.
  hook.type(U"\b\b\b");
  EXPECT_EQ(hook.text(), u"mot hai ba ");
  hook.type(U"\b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::WordReopened);
  EXPECT_EQ(hook.text(), u"mot hai ba");
}

TEST(RecentWords, OtherKeysForgetTheWords) {
  struct Case {
    const char32_t* keys;
    const char* why;
  } cases[] = {
      {U"vieetj \n", "Enter"},
      {U"vieetj -", "a character that is no terminator"},
      {U"vieetj ab-", "a word ended by a character that is no terminator"},
      {U"vieetj 5", "a digit with no word"},
  };
  for (const Case& c : cases) {
    HookTypist hook;
    hook.type(c.keys);
    EXPECT_EQ(hook.recent.count, 0u) << c.why;
  }
  // A new word started and erased again leaves the entries usable.
  HookTypist hook;
  // Two backspaces erase "ab" and the third takes the space, which reopens the first word.
  hook.type(U"vieetj ab\b\b\b");
  EXPECT_EQ(hook.text(), u"việt");
}

TEST(RecentWords, OffKeepsNothingReopened) {
  HookTypist hook;
  hook.recent.enabled = 0;
  hook.type(U"vieetj \b");
  EXPECT_EQ(hook.lastReopen, BackspaceReopen::Nothing);
  EXPECT_EQ(hook.recent.count, 0u);
}

TEST(RecentWords, WordsThatCannotBeReopenedAreNotKept) {
  RecentWords recent;
  std::u16string long65(65, u'a');
  // Either failing is enough to refuse a word: a raw form of 65 units, or an empty shown text.
  recordRecentWord(recent, long65.data(), long65.size(), u"a", 1, u' ');
  recordRecentWord(recent, u"a", 1, u"", 0, u' ');
  EXPECT_EQ(recent.count, 0u);
  recordRecentWord(recent, u"a", 1, u"a", 1, u' ');
  EXPECT_EQ(recent.count, 1u);
}

}  // namespace
}  // namespace sln::direct
