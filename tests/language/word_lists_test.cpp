// Suggestion tables: their stored form, the lookups, the offensive filter and the casing rules.
#include "language/word_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/unicode.h"
#include "core/utf.h"
#include "fake_language_data.h"
#include "language/suggest_tables.h"

namespace sln {
namespace {

using testing::FakeLanguageData;

std::string u8(std::u32string_view w) { return utf32ToUtf8(w); }
// Converts a whole list, so that a failed comparison prints readable UTF-8.
std::vector<std::string> u8(const CandidateList& l) {
  std::vector<std::string> out;
  for (const auto& w : l) out.push_back(u8(w));
  return out;
}

// The form that table words must have: not empty, already composed (NFC) and already lower case.
bool normalWord(std::string_view w) {
  std::u32string u = utf8ToUtf32(w);
  return !u.empty() && composeNfc(u) == u && toLowerText(u) == u;
}

// The order is by bytes, as strcmp sees it, not by the Vietnamese alphabet. Requiring strictly
// less also rules out duplicates.
void expectSortedUniqueNormal(const char* const* table, size_t n, const char* name) {
  for (size_t i = 0; i < n; ++i) {
    EXPECT_TRUE(normalWord(table[i])) << name << ": " << table[i];
    if (i > 0) {
      EXPECT_LT(std::strcmp(table[i - 1], table[i]), 0) << name << ": " << table[i];
    }
  }
}

// The exact counts are meant to change together with the tables: adding or removing a row means
// updating the number here.
TEST(SuggestTables, StoredFormAndSizes) {
  using namespace tables;
  EXPECT_EQ(kOffensiveWordCount, 60u);
  EXPECT_EQ(kOffensivePairCount, 45u);
  EXPECT_EQ(kOffensiveTripleCount, 34u);
  EXPECT_EQ(kThreeWordExpressionCount, 27u);
  EXPECT_EQ(kEnglishSwearWordCount, 17u);
  EXPECT_EQ(kFollowerLineCount, 581u);
  EXPECT_EQ(kWordWeightCount, 1222u);
  // Below 65536, each line offset fits in 16 bits.
  EXPECT_LT(kFollowerPhrasesSize, 65536u);
  expectSortedUniqueNormal(kOffensivePairs, kOffensivePairCount, "pairs");
  expectSortedUniqueNormal(kOffensiveTriples, kOffensiveTripleCount, "triples");
  expectSortedUniqueNormal(kEnglishSwearWords, kEnglishSwearWordCount, "swear words");
  // Only the form is checked here; this table has no order to keep.
  for (size_t i = 0; i < kOffensiveWordCount; ++i) EXPECT_TRUE(normalWord(kOffensiveWords[i]));
  for (size_t i = 1; i < kWordWeightCount; ++i) {
    EXPECT_LT(std::strcmp(kWordWeights[i - 1].word, kWordWeights[i].word), 0);
    EXPECT_TRUE(normalWord(kWordWeights[i].word));
    EXPECT_GE(kWordWeights[i].weight, 2);
    EXPECT_LE(kWordWeights[i].weight, 50);
  }
  size_t followers = 0;
  std::string previousHead;
  for (size_t i = 0; i < kFollowerLineCount; ++i) {
    size_t start = kFollowerLineOffsets[i];
    // A line ends where the next one starts, and the last line ends at the size of the whole text.
    // The newline is part of the line.
    size_t end = i + 1 < kFollowerLineCount ? kFollowerLineOffsets[i + 1] : kFollowerPhrasesSize;
    std::string line(kFollowerPhrases + start, end - start);
    ASSERT_EQ(line.back(), '\n');
    std::string head = line.substr(0, line.find(' '));
    if (i > 0) {
      // Heads rise strictly, so each head has one line.
      EXPECT_LT(previousHead, head);
    }
    previousHead = head;
    // Looks the head up through the public function as well, so a row that is stored but can't be
    // found fails here.
    CandidateList f = builtinFollowers(head);
    EXPECT_GE(f.size(), 1u) << head;
    EXPECT_LE(f.size(), 20u) << head;
    followers += f.size();
  }
  EXPECT_EQ(followers, 1292u);
  // The filter blocks only through its lists: every swear word and every curse is in them.
  for (size_t i = 0; i < kEnglishSwearWordCount; ++i) EXPECT_TRUE(isOffensiveWord(utf8ToUtf32(kEnglishSwearWords[i])));
}

TEST(SuggestTables, TellingRows) {
  EXPECT_EQ(u8(builtinFollowers("cảm")), (std::vector<std::string>{"ơn", "thấy", "giác", "xúc"}));
  EXPECT_EQ(u8(builtinFollowers("hà")), (std::vector<std::string>{"nội"}));
  EXPECT_EQ(u8(builtinFollowers("good")), (std::vector<std::string>{"morning", "night"}));
  EXPECT_EQ(builtinFollowers("không").size(), 20u);
  EXPECT_TRUE(builtinFollowers("").empty());
  EXPECT_TRUE(builtinFollowers("zzz").empty());
  // The bytes of "cả" are the start of "cảm". A search that compared only the prefix would return
  // the row of "cảm" for it.
  EXPECT_TRUE(builtinFollowers("cả").empty() || u8(builtinFollowers("cả")) != u8(builtinFollowers("cảm")));
  struct W { const char* word; int weight; };
  // A word without an entry weighs 0, which can't be confused with a stored weight because those
  // start at 2.
  for (W w : std::initializer_list<W>{{"em", 50}, {"anh", 49}, {"không", 47}, {"của", 40}, {"ok", 18},
                                      {"hello", 8}, {"fuck", 5}, {"zalo", 4}, {"qqqq", 0}, {"", 0}})
    EXPECT_EQ(builtinWordWeight(w.word), w.weight) << w.word;
}

TEST(WordLists, OffensiveFilterBlocksEveryEntryInItsContext) {
  for (size_t i = 0; i < tables::kOffensiveWordCount; ++i) {
    std::u32string w = utf8ToUtf32(tables::kOffensiveWords[i]);
    EXPECT_TRUE(filterOffensive({w}, U"", U"", true).empty()) << tables::kOffensiveWords[i];
    // The same word in capitals must be caught too.
    EXPECT_TRUE(filterOffensive({toUpperText(w)}, U"", U"", true).empty());
  }
  for (size_t i = 0; i < tables::kOffensivePairCount; ++i) {
    std::string p = tables::kOffensivePairs[i];
    std::u32string w1 = utf8ToUtf32(p.substr(0, p.find(' '))), w2 = utf8ToUtf32(p.substr(p.find(' ') + 1));
    // The pair is blocked through its second word, with the first one given as the previous word.
    // Capitalizing the first word shows that the context is compared without regard to case.
    EXPECT_TRUE(filterOffensive({w2}, capitalizeFirst(w1), U"", true).empty()) << p;
    EXPECT_EQ(filterOffensive({w2}, U"", U"", false).size(), 1u);
  }
  for (size_t i = 0; i < tables::kOffensiveTripleCount; ++i) {
    CandidateList w = [&] {
      CandidateList out;
      std::string t = tables::kOffensiveTriples[i];
      // Splits "x y z" at its two spaces: a is the first, b the second, and the middle word has b
      // - a - 1 bytes.
      size_t a = t.find(' '), b = t.find(' ', a + 1);
      out = {utf8ToUtf32(t.substr(0, a)), utf8ToUtf32(t.substr(a + 1, b - a - 1)), utf8ToUtf32(t.substr(b + 1))};
      return out;
    }();
    // The context runs backwards here: the nearest previous word comes first, then the one before
    // it. isOffensiveTriple below takes the words in reading order.
    EXPECT_TRUE(filterOffensive({w[2]}, w[1], w[0], true).empty()) << tables::kOffensiveTriples[i];
    // An unknown first word, passed as empty, must not complete a triple.
    EXPECT_FALSE(isOffensiveTriple(U"", w[1], w[2]));
  }
  for (size_t i = 0; i < tables::kThreeWordExpressionCount; ++i) {
    std::string e = tables::kThreeWordExpressions[i];
    size_t a = e.find(' '), b = e.find(' ', a + 1);
    CandidateList done = threeWordCompletions(utf8ToUtf32(e.substr(0, a)), utf8ToUtf32(e.substr(a + 1, b - a - 1)));
    // Looks for the third word anywhere in the result, since two expressions may share their first
    // two words.
    EXPECT_NE(std::find(done.begin(), done.end(), utf8ToUtf32(e.substr(b + 1))), done.end()) << e;
  }
  // Ordinary words pass, in order.
  EXPECT_EQ(u8(filterOffensive({U"anh", U"địt", U"em"}, U"", U"", true)), (std::vector<std::string>{"anh", "em"}));
  EXPECT_EQ(u8(threeWordCompletions(U"Real", U"hay")), (std::vector<std::string>{"fake"}));
  EXPECT_TRUE(threeWordCompletions(U"", U"hay").empty());
  EXPECT_TRUE(threeWordCompletions(U"real", U"").empty());
}

TEST(WordLists, Casing) {
  struct Case { const char32_t* candidate; const char32_t* typed; const char32_t* expected; };
  // Two or more typed letters, all capitals, put the whole candidate in capitals. One capital, or
  // a capital followed by small letters, raises only the first letter. A candidate with its own
  // capitals, such as iPhone, keeps them unless everything typed is in capitals. Digits alone
  // change nothing.
  for (Case c : std::initializer_list<Case>{{U"tiếng", U"TI", U"TIẾNG"}, {U"tiếng", U"Ti", U"Tiếng"},
                                            {U"iPhone", U"Ip", U"iPhone"}, {U"tiếng", U"T", U"Tiếng"},
                                            {U"tiếng", U"ti", U"tiếng"}, {U"tiếng", U"12", U"tiếng"},
                                            {U"đường", U"Đư", U"Đường"}, {U"iPhone", U"IP", U"IPHONE"},
                                            {U"", U"Ti", U""}, {U"1ab", U"Ti", U"1ab"}})
    EXPECT_EQ(u8(matchTypedCase(c.candidate, c.typed)), u8(c.expected)) << u8(c.candidate) << "/" << u8(c.typed);

  // The capital comes from the previous word: "nội" is raised after "hà" in either case, but stays
  // as it is with no previous word.
  EXPECT_EQ(u8(applyProperNounCasing(U"nội", U"hà")), "Nội");
  EXPECT_EQ(u8(applyProperNounCasing(U"nội", U"Hà")), "Nội");
  EXPECT_EQ(u8(applyProperNounCasing(U"nội", U"")), "nội");
  EXPECT_EQ(u8(applyProperNounCasing(U"iphone", U"")), "iPhone");
  EXPECT_EQ(u8(applyProperNounCasing(U"iphone", U"hà")), "iPhone");  // not in the row: brands next
  EXPECT_EQ(u8(applyProperNounCasing(U"vnđ", U"")), "VNĐ");
  EXPECT_EQ(u8(applyProperNounCasing(U"gmail", U"")), "Gmail");
  // A candidate that already has a capital is kept as it is.
  EXPECT_EQ(u8(applyPreferredCasing(U"Hà", U"", nullptr)), "Hà");
  EXPECT_EQ(u8(applyPreferredCasing(U"iPhone", U"", nullptr)), "iPhone");
  EXPECT_EQ(u8(applyPreferredCasing(U"iphone", U"", nullptr)), "iPhone");

  // A learned casing beats the brand form.
  LearnedWordsModel model = makeLearnedWordsModel(0, nullptr);
  for (int i = 0; i < 4; ++i) learnObservation(model, "IPhone", "cái", "", 1, true);
  EXPECT_EQ(u8(applyPreferredCasing(U"iphone", U"", &model)), "IPhone");
  // The model has learned nothing about this word, so the brand form still applies.
  EXPECT_EQ(u8(applyPreferredCasing(U"samsung", U"", &model)), "Samsung");

  // A capital on "Nội" tells nothing about the user, even with no previous word, while one on
  // "Bình" does, even after "hà".
  EXPECT_FALSE(isCasingInformative(U"Nội", U"hà"));
  EXPECT_FALSE(isCasingInformative(U"Nội", U""));
  EXPECT_TRUE(isCasingInformative(U"Bình", U"nhà"));
  EXPECT_TRUE(isCasingInformative(U"Bình", U"hà"));
  EXPECT_EQ(u8(capitalizeFirst(U"ßa")), "SSa");  // the full mapping may be longer
  EXPECT_EQ(u8(capitalizeFirst(U"")), "");
  EXPECT_TRUE(isUppercaseLetter(U'Đ'));
  EXPECT_FALSE(isUppercaseLetter(U'đ'));
  EXPECT_FALSE(isUppercaseLetter(U'1'));
}

TEST(WordLists, EnglishCompletionAndLongerPicks) {
  FakeLanguageData fake({{"the", 1}}, {{"the", 250}, {"them", 200}, {"then", 200}, {"there", 220}, {"thin", 90},
                                      {"tho", 10}, {"a", 5}});
  WordSuggestionIndex index(&fake.data);
  // "them" and "then" both score 200, and the limit of 3 leaves room for only one; "them" comes
  // first. The typed prefix may also be completed to "the" itself.
  EXPECT_EQ(u8(completeEnglishWord(index, U"Th", 3)), (std::vector<std::string>{"The", "There", "Them"}));
  EXPECT_EQ(u8(completeEnglishWord(index, U"TH", 2)), (std::vector<std::string>{"THE", "THERE"}));
  // The typed word is not offered again, so only three results remain although five are allowed.
  EXPECT_EQ(u8(completeEnglishWord(index, U"the", 5)), (std::vector<std::string>{"there", "them", "then"}));
  // A single capital counts as a capitalized word, not as all capitals.
  EXPECT_EQ(u8(completeEnglishWord(index, U"T", 1)), (std::vector<std::string>{"The"}));
  // A digit, an empty prefix or a letter outside ASCII gives no completions.
  EXPECT_TRUE(completeEnglishWord(index, U"x1", 3).empty());
  EXPECT_TRUE(completeEnglishWord(index, U"", 3).empty());
  EXPECT_TRUE(completeEnglishWord(index, U"thé", 3).empty());

  // "ti" is no longer than the typed word and "tiếng" repeats "Tiếng" apart from case, so both are
  // dropped. The list stops at three, before "tiết".
  EXPECT_EQ(u8(pickLongerCandidates({U"ti", U"Tiếng", U"tiếng", U"tin", U"tiền", U"tiết"}, U"ti")),
            (std::vector<std::string>{"Tiếng", "tin", "tiền"}));
  EXPECT_EQ(u8(pickLongerCandidates({U"tiê\u0301ng"}, U"tiên")).size(), 1u);  // marks do not count
  // Five code points against three, but both have three base letters, so the candidate isn't
  // longer.
  EXPECT_TRUE(pickLongerCandidates({U"tie\u0302\u0301"}, U"tiế").empty());
  // A model id is the index of a syllable in the lexicon, and "the" is the only one here, at 0.
  EXPECT_EQ(u8(languageModelWords(index, {0})), (std::vector<std::string>{"the"}));
}

}  // namespace
}  // namespace sln
