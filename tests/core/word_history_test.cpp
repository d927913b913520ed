// Word history of a run of words and the retroactive rewrites offered from it.
#include "core/word_history.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/english_typist.h"

namespace sln {
namespace {

namespace b = option_bits;

std::string keysOf(const WordHistoryEntry& h) { return std::string(h.keys, size_t(h.keysLength)); }

TEST(WordHistory, KeepsTheLastSixWordsOfARun) {
  EnglishTypist t(defaultEngineOptions());
  t.type("mootj hai ba boons nawm sasu bary tasm ");
  const InputEngine& e = t.engine();
  // Eight words go in and the oldest two, mootj and hai, fall out, so index 0 is the oldest word
  // still kept and index 5 the newest.
  ASSERT_EQ(e.historyCount, 6);
  EXPECT_EQ(keysOf(e.history[0]), "ba");
  EXPECT_EQ(keysOf(e.history[5]), "tasm");
  EXPECT_EQ(e.spacesAfterWord, 1);
}

TEST(WordHistory, OnlySpacesKeepTheRun) {
  EnglishTypist t(defaultEngineOptions());
  t.type("a, b");
  t.key(U' ');
  EXPECT_EQ(t.engine().historyCount, 1);  // the comma started a new run
  // The one space between the comma and b is counted, although the comma ended the run before it.
  EXPECT_EQ(t.engine().history[0].spacesBefore, 1);

  EnglishTypist two(defaultEngineOptions());
  two.type("ai  ba   cas ");
  const InputEngine& e = two.engine();
  ASSERT_EQ(e.historyCount, 3);
  EXPECT_EQ(e.history[1].spacesBefore, 2);
  EXPECT_EQ(e.history[2].spacesBefore, 0);  // three spaces count as none

  // Both bits are cleared together, so this shows the history staying empty with neither option
  // on, not with just one of them off.
  EnglishTypist off(defaultEngineOptions() & ~(b::kWordHistory | b::kContextualEnglish));
  off.type("ai ba ");
  EXPECT_EQ(off.engine().historyCount, 0);

  EnglishTypist back(defaultEngineOptions());
  back.type("ai ba ");
  EngineEdit edit;
  engineBackspace(&back.engine(), &edit);  // a Backspace with no word ends the run
  EXPECT_EQ(back.engine().historyCount, 0);
}

TEST(WordHistory, EntriesRecordHowEachWordWentIn) {
  EnglishTypist t(defaultEngineOptions());
  // The final s of his is a tone key that gives hí, so the word went in as Vietnamese while its
  // keys still spell English: listed is set and englishFlag is not.
  t.type("his good man ");
  const InputEngine& e = t.engine();
  ASSERT_EQ(e.historyCount, 3);
  EXPECT_TRUE(e.history[0].listed);  // shown hí, keys an English word
  EXPECT_FALSE(e.history[0].englishFlag);
  EXPECT_EQ(e.history[0].functionClass, 4);
  EXPECT_EQ(std::u32string(e.history[1].text, size_t(e.history[1].textLength)), U"good");  // restored
  EXPECT_TRUE(e.history[1].englishFlag);
  EXPECT_FALSE(e.history[1].listed);
  EXPECT_TRUE(e.history[2].englishFlag);
}

TEST(RetroOffer, ToEnglishWhenTheRunReadsAsAnEnglishPhrase) {
  EnglishTypist t(defaultEngineOptions());
  t.type("is this good man ", true);
  // Without the rewrite the first two words would read í and thí, since their s is taken as a tone
  // key. good and man need no change.
  EXPECT_EQ(t.offers(), 1);
  EXPECT_FALSE(t.mismatched());
  EXPECT_EQ(t.field(), "is this good man ");
  // The history now holds the rewritten words as English.
  const InputEngine& e = t.engine();
  EXPECT_EQ(std::u32string(e.history[0].text, size_t(e.history[0].textLength)), U"is");
  EXPECT_TRUE(e.history[1].englishFlag);
  EXPECT_FALSE(e.history[1].listed);
}

TEST(RetroOffer, TakenOnlyOnce) {
  EnglishTypist t(defaultEngineOptions());
  // No trailing space here: man is still open, and the commit below both ends it and prepares the
  // offer.
  t.type("is this good man");
  EngineEdit edit;
  engineCommitWithKey(&t.engine(), true, ' ', &edit);
  RetroOffer offer;
  ASSERT_TRUE(takeRetroOffer(&t.engine(), &offer));
  EXPECT_EQ(offer.direction, 0);
  // The new text covers four words but wordCount is 2, the number that change: is and this.
  EXPECT_EQ(offer.wordCount, 2);
  EXPECT_EQ(std::u16string(offer.newText, size_t(offer.newLength)), u"is this good man");
  EXPECT_EQ(offer.deleteCount, offer.oldLength);
  // The first take consumes the offer, so a second one finds nothing. A null engine also gives
  // false.
  EXPECT_FALSE(takeRetroOffer(&t.engine(), &offer));
  EXPECT_FALSE(takeRetroOffer(nullptr, &offer));
}

TEST(RetroOffer, BackToVietnameseAfterAFrequencyRestore) {
  const EngineOptions options = defaultEngineOptions() | b::kEnglishByFrequency;
  struct Case {
    const char* keys;
    bool offered;
    const char* field;
  } cases[] = {
      {"if ra ", true, "ì ra "},    // if was restored by frequency; if ra reads as Vietnamese
      {"if  ra ", true, "ì  ra "},  // two spaces still count
      {"if   ra ", false, "if   ra "},
      {"if ba ", false, "if ba "},
  };
  for (const Case& c : cases) {
    // A new typist for each row keeps history and offer count apart. After three spaces the second
    // word records zero spaces before it, so the pair is no longer read together.
    EnglishTypist t(options);
    t.type(c.keys, true);
    EXPECT_EQ(t.offers(), c.offered ? 1 : 0) << c.keys;
    EXPECT_FALSE(t.mismatched()) << c.keys;
    EXPECT_EQ(t.field(), c.field) << c.keys;
  }
}

TEST(RetroOffer, GrowsWithLaterCharactersUpToItsCap) {
  EnglishTypist t(defaultEngineOptions() | b::kEnglishByFrequency);
  t.type("if ra");
  EngineEdit edit;
  engineCommitWithKey(&t.engine(), true, ' ', &edit);
  // The copy has its own pending offer, so taking it here leaves the original's in place for the
  // cap check below.
  InputEngine copy = t.engine();
  noteCharAfterWord(&copy, ' ');
  RetroOffer offer;
  ASSERT_TRUE(takeRetroOffer(&copy, &offer));
  EXPECT_EQ(std::u16string(offer.oldText, size_t(offer.oldLength)), u"if ra ");
  EXPECT_EQ(std::u16string(offer.newText, size_t(offer.newLength)), u"ì ra ");
  EXPECT_EQ(offer.deleteCount, 6);
  // An offer that would cover more than 255 units is dropped.
  for (int i = 0; i < 300; ++i) noteCharAfterWord(&t.engine(), ' ');
  // Five units for "if ra" plus 300 spaces would be 305; the limit is passed at the 251st space.
  EXPECT_FALSE(takeRetroOffer(&t.engine(), &offer));
}

TEST(RetroOffer, DroppedByTheNextWordAndByReset) {
  EnglishTypist t(defaultEngineOptions() | b::kEnglishByFrequency);
  t.type("if ra");
  EngineEdit edit;
  engineCommitWithKey(&t.engine(), true, ' ', &edit);
  // The copy lets the key and the reset each start from the same pending offer, as either one
  // leaves nothing for the other to drop.
  InputEngine copy = t.engine();
  engineKey(&copy, 'b', &edit);
  RetroOffer offer;
  EXPECT_FALSE(takeRetroOffer(&copy, &offer));
  resetEngine(&t.engine());
  EXPECT_FALSE(takeRetroOffer(&t.engine(), &offer));
  EXPECT_EQ(t.engine().historyCount, 0);
}

}  // namespace
}  // namespace sln
