/*
 * Covers the in-memory model: which words may be learned, how observations change counts and
 * casing votes, how counts shrink and how predictions are ranked. Each observation carries a word,
 * up to two preceding words, a weight and a casing flag, and the helper learn fills in defaults
 * for these. Words get ids on first use, and scaling counts down can drop words and renumber the
 * rest. The expected numbers therefore depend on the exact order and weights of the learn calls
 * before them.
 */
#include "language/learned_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sln {
namespace {

constexpr uint64_t kNow = 1'700'000'000'000ull;

// A fixed time makes the decay tests exact. The default predicate accepts each word as a syllable,
// so tests about syllables pass their own.
LearnedWordsModel newModel(SyllablePredicate p = [](const std::string&) { return true; }) {
  return makeLearnedWordsModel(kNow, std::move(p));
}

void learn(LearnedWordsModel& m, const char* w, const char* p1 = "", const char* p2 = "", int weight = 1,
           bool casing = true) {
  learnObservation(m, w, p1, p2, weight, casing);
}

TEST(LearnedWordsTest, LearnableWords) {
  // The limit of 12 counts base letters, so a word with marks may take more bytes. In the case
  // that starts with a mark the literal is split, because a hex escape would otherwise take in the
  // following a as another digit.
  struct Case {
    const char* word;
    bool want;
  } cases[] = {
      {"việt", true},            // marks are not base characters
      {"Việt", true},
      {"abcdefghijkl", true},    // 12 letters
      {"abcdefghijklm", false},  // 13
      {"nghiêngggg", false},
      {"caaa", false},           // three in a row
      {"caa", true},
      {"aAa", true},             // case differs, no run
      {"ab1", false},
      {"", false},
      {"\xCC\x81" "a", false},   // starts with a mark
      {"a-b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLearnableWord(c.word), c.want) << c.word;
}

TEST(LearnedWordsTest, ParseLearnBatchKeepsOnlyWellFormedRecords) {
  // U+001F separates fields and U+001E ends a record. A record needs exactly four fields: weight 1
  // or 2, a word that is not empty, then the previous word and the one before it. The last record
  // has no end mark and still counts, so three of the seven survive.
  const std::u16string batch =
      u"1\u001Fxin\u001F\u001F\u001E"
      u"2\u001Fchào\u001Fxin\u001F\u001E"
      u"3\u001Fbad\u001F\u001F\u001E"         // weight
      u"1\u001F\u001F\u001F\u001E"             // empty word
      u"1\u001Fa\u001Fb\u001E"                 // three fields
      u"1\u001Fa\u001Fb\u001Fc\u001Fd\u001E"   // five fields
      u"1\u001Fbạn\u001Fchào\u001Fxin";
  const auto obs = parseLearnBatch(batch);
  ASSERT_EQ(obs.size(), 3u);
  EXPECT_EQ(obs[0].word, u"xin");
  EXPECT_EQ(obs[1].word, u"chào");
  EXPECT_EQ(obs[1].weight, 2);
  EXPECT_EQ(obs[1].prev1, u"xin");
  EXPECT_EQ(obs[2].prev2, u"xin");
  EXPECT_TRUE(parseLearnBatch(u"").empty());
}

TEST(LearnedWordsTest, CountsAreKeptNormalised) {
  auto m = newModel();
  learn(m, "Việt", "", "", 2);
  // Composing before the lookup puts this spelling on the same entry as the first, giving 2 + 1 =
  // 3 for one word.
  learn(m, "vie\xCC\xA3\xCC\x82t");  // decomposed form of the same word
  EXPECT_EQ(learnedUnigramCount(m, "việt"), 3u);
  EXPECT_EQ(learnedUnigramCount(m, "VIỆT"), 3u);
  EXPECT_EQ(m.unigramSum, 3u);
  EXPECT_EQ(m.nonZeroWords, 1);
  // Counts observations, not weight: one of weight 2 and one of weight 1 make two changes.
  EXPECT_EQ(m.dirty, 2);
  learn(m, "x1");
  EXPECT_EQ(m.dirty, 2);  // not learnable, not a change
}

TEST(LearnedWordsTest, CasingVotes) {
  auto m = newModel();
  learn(m, "ở", "", "", 1);
  for (int i = 0; i < 3; ++i) learn(m, "Hà", "ở");
  // Three votes out of three are enough for the form to be returned. One lower-case use then makes
  // it three out of four, which is not.
  EXPECT_EQ(lookupLearnedCasing(m, "hà"), "Hà");
  EXPECT_EQ(m.casingVotes["hà"].votes, 3);
  learn(m, "hà");
  EXPECT_EQ(m.casingVotes["hà"].votes, 3);
  EXPECT_EQ(m.casingVotes["hà"].total, 4);
  EXPECT_EQ(lookupLearnedCasing(m, "hà"), "");  // 15 < 16
  // All capitals and a single capital letter say nothing.
  learn(m, "HÀ");
  EXPECT_EQ(m.casingVotes["hà"].total, 4);
  learn(m, "A");
  // Uses count() because operator[] would itself insert an entry for the missing key.
  EXPECT_EQ(m.casingVotes.count("a"), 0u);
  // Without the flag no vote moves.
  learn(m, "Hà", "", "", 1, false);
  EXPECT_EQ(m.casingVotes["hà"].total, 4);
}

TEST(LearnedWordsTest, CasingVoteStartsFromEarlierCountAndFlipsForm) {
  auto m = newModel();
  for (int i = 0; i < 5; ++i) learn(m, "iphone");
  learn(m, "iPhone");
  // No entry exists for the five lower-case uses, so the first vote takes its total from the word
  // count: 5 earlier uses plus this one.
  EXPECT_EQ(m.casingVotes["iphone"].total, 6);
  EXPECT_EQ(m.casingVotes["iphone"].votes, 1);
  // Works as a running majority vote: a rival form first uses up the votes of the current one, and
  // only at 0 can it replace it.
  learn(m, "IPhone");  // another form takes a vote away
  EXPECT_EQ(m.casingVotes["iphone"].votes, 0);
  EXPECT_EQ(m.casingVotes["iphone"].form, "iPhone");
  learn(m, "IPhone");  // at 0 votes the new form takes over
  EXPECT_EQ(m.casingVotes["iphone"].form, "IPhone");
  EXPECT_EQ(m.casingVotes["iphone"].votes, 1);
}

// A trigram is counted only once its first two words have been seen together twice. The first c
// comes after a single a b pair and is lost for good, so the final count is 1 and not 2.
TEST(LearnedWordsTest, TrigramNeedsTheBigramTwice) {
  auto m = newModel();
  learn(m, "a");
  learn(m, "b", "a");
  learn(m, "c", "b", "a");
  EXPECT_EQ(learnedTrigramCount(m, "a", "b", "c"), 0u);
  learn(m, "b", "a");
  learn(m, "c", "b", "a");
  EXPECT_EQ(learnedTrigramCount(m, "a", "b", "c"), 1u);
  EXPECT_EQ(m.trigramEntries, 1);
  EXPECT_EQ(learnedTrigramCount(m, "a", "b", "zz"), 0u);
}

// Distinct learnable three-letter words.
std::vector<std::string> distinctWords(size_t n) {
  std::vector<std::string> out;
  for (int i = 0; out.size() < n; ++i) {
    // Reads i as a three-digit number in base 26 with the lowest digit first: 0 is aaa, which is
    // refused as a run, 1 is baa and 26 is aba. From 17576 on the strings repeat, which bounds how
    // large n may be.
    std::string w = {char('a' + i % 26), char('a' + i / 26 % 26), char('a' + i / 676 % 26)};
    if (isLearnableWord(w) && w != "kep") out.push_back(w);
  }
  return out;
}

TEST(LearnedWordsTest, The3001stWordHalvesUnigrams) {
  auto m = newModel();
  learn(m, "keep", "", "", 2);
  // keep and these 2999 words reach the limit of 3000 exactly. The four-letter keep and last
  // cannot collide with three-letter words.
  for (const std::string& w : distinctWords(2999)) learn(m, w.c_str());
  EXPECT_EQ(m.nonZeroWords, 3000);
  // The 3001st word triggers the halving: keep goes from 2 to 1 and the words counted once go to
  // 0, including last itself.
  learn(m, "last");
  EXPECT_EQ(m.nonZeroWords, 1);  // words seen once are gone, with their ids
  EXPECT_EQ(learnedUnigramCount(m, "keep"), 1u);
  EXPECT_EQ(m.words.size(), 1u);
  EXPECT_EQ(m.wordIndex.at("keep"), 0u);
}

TEST(LearnedWordsTest, CompactionKeepsWordsHeldByLists) {
  auto m = newModel();
  learn(m, "b", "a", "", 2);  // a has count 0 but heads a list
  learn(m, "c", "b", "a", 2);
  learn(m, "c", "b", "a", 2);
  // Scales only the word counts: b goes from 2 to 1, c from 4 to 2 and a stays at 0. The word a
  // keeps its id because the lists still refer to it.
  scaleCounts(m, true, false, false, 0.5);
  EXPECT_EQ(m.words.size(), 3u);
  EXPECT_EQ(learnedTrigramCount(m, "a", "b", "c"), 4u);  // lists untouched
  // With the lists scaled as well, even the highest count, 4, falls to 0.4 and is dropped, so no
  // list holds a word any more.
  scaleCounts(m, true, true, true, 0.1);
  EXPECT_TRUE(m.words.empty());
  EXPECT_TRUE(m.trigramLists.empty());
  EXPECT_EQ(m.bigramEntries, 0);
}

TEST(LearnedWordsTest, WeeklyDecay) {
  auto m = newModel();
  learn(m, "mười", "", "", 2);
  for (int i = 0; i < 10; ++i) learn(m, "trăm");
  const int dirty = m.dirty;
  applyWeeklyDecay(m, kNow + 6 * 86400000ull);  // under a week: nothing
  EXPECT_EQ(m.dirty, dirty);
  applyWeeklyDecay(m, kNow + 10 * 86400000ull);
  EXPECT_EQ(learnedUnigramCount(m, "trăm"), 7u);
  EXPECT_EQ(learnedUnigramCount(m, "mười"), 1u);
  // The stamp moves to the time of the decay, so the same ten days are not applied twice.
  EXPECT_EQ(m.stampMs, kNow + 10 * 86400000ull);
  EXPECT_EQ(m.dirty, dirty + 1);
  // The times are unsigned, so an unchecked difference would wrap to a huge age and wipe the
  // counts.
  applyWeeklyDecay(m, m.stampMs - 1);  // a stamp in the future
  EXPECT_EQ(learnedUnigramCount(m, "trăm"), 7u);
  for (int i = 0; i < 10000; ++i) learn(m, "trăm");
  applyWeeklyDecay(m, m.stampMs + 70 * kLearnedWeekMs);
  EXPECT_EQ(m.nonZeroWords, 0);
  EXPECT_TRUE(m.words.empty());
}

TEST(LearnedWordsTest, ResetEmptiesAndMarksDirty) {
  auto m = newModel();
  learn(m, "b", "a");
  resetLearnedWordsModel(m, kNow + 5);
  EXPECT_TRUE(m.words.empty());
  EXPECT_EQ(m.stampMs, kNow + 5);
  // Learning made one change and the reset adds another, so the emptied model still counts as
  // unsaved.
  EXPECT_EQ(m.dirty, 2);
  EXPECT_TRUE(static_cast<bool>(m.isSyllable));
}

TEST(LearnedWordsTest, PredictWithUnknownPrev1RanksPriorWords) {
  auto m = newModel();
  learn(m, "một", "", "", 2);
  learn(m, "hai");
  // prior 1 * 0.9 + 0.1 * 0/3 vs prior 0.5 * 0.9 + 0.1 * 2/3
  const auto out = predictFromLearned(m, "không", "", {"ba", "một"}, 24, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "ba");
  EXPECT_EQ(out[1], "một");
}

TEST(LearnedWordsTest, PredictScoresSuccessorsAndAppliesMinimumCount) {
  // Declared before the model because the predicate holds a reference to it.
  int asked = 0;
  auto m = newModel([&](const std::string& w) {
    ++asked;
    return w != "xyz";
  });
  learn(m, "tôi");
  learn(m, "đi", "tôi", "", 2);
  learn(m, "đi", "tôi", "", 1);
  learn(m, "ăn", "tôi");
  learn(m, "xyz", "tôi");
  auto all = predictFromLearned(m, "Tôi", "", {}, 24, 0);
  ASSERT_EQ(all.size(), 2u);  // xyz is no syllable and seen once
  EXPECT_EQ(all[0], "đi");
  EXPECT_EQ(all[1], "ăn");
  // The predicate's answers are cached.
  const int before = asked;
  predictFromLearned(m, "tôi", "", {}, 24, 0);
  EXPECT_EQ(asked, before);
  // The last argument is the minimum count: đi follows tôi with 2 + 1 = 3 and passes, while ăn
  // with 1 does not.
  auto strict = predictFromLearned(m, "tôi", "", {}, 6, 2);
  ASSERT_EQ(strict.size(), 1u);
  EXPECT_EQ(strict[0], "đi");
  EXPECT_EQ(predictFromLearned(m, "tôi", "", {}, 1, 0).size(), 1u);
}

TEST(LearnedWordsTest, PredictTrigramPromotesAndLowWordCountsNeedSyllables) {
  // With a predicate that refuses each word, a word can only be suggested through its own count.
  auto m = newModel([](const std::string&) { return false; });
  for (int i = 0; i < 3; ++i) learn(m, "hà", "", "", 1);
  learn(m, "nội", "hà", "", 2);
  learn(m, "nội", "hà", "", 1);
  learn(m, "tĩnh", "hà");
  learn(m, "kk", "nội", "hà");
  learn(m, "kk", "nội", "hà");
  // kk: trigram count 2 passes K = 2 but is no syllable with a count of 2.
  EXPECT_TRUE(predictFromLearned(m, "nội", "hà", {}, 6, 2).empty());
  // The third use lifts the count of kk to 3, which is enough without being a syllable.
  learn(m, "kk", "nội", "hà");
  const auto out = predictFromLearned(m, "nội", "hà", {}, 6, 2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "kk");
}

}  // namespace
}  // namespace sln
