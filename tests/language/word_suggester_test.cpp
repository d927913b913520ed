// Word suggester: caret contexts, the Vietnamese/English gate, ranking and next-word order.
#include "language/word_suggester.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf.h"
#include "fake_language_data.h"

namespace sln {
namespace {

using testing::FakeLanguageData;

std::vector<std::string> u8(const CandidateList& l) {
  std::vector<std::string> out;
  for (const auto& w : l) out.push_back(utf32ToUtf8(w));
  return out;
}
using Words = std::vector<std::string>;

LmBigramEntry bigram(int32_t id, int8_t value) {
  LmBigramEntry e;
  e.id = uint32_t(id);
  e.value = value;
  return e;
}

std::string describe(const CaretContext& c) {
  if (!c.valid) return "invalid";
  return utf32ToUtf8(c.word) + "|" + (c.prev1 ? utf32ToUtf8(*c.prev1) : "-") + "|" +
         (c.prev2 ? utf32ToUtf8(*c.prev2) : "-");
}

TEST(CaretContext, ValidAndInvalidContexts) {
  struct Case { const char32_t* before; const char32_t* word; const char* expected; };
  const Case cases[] = {
      {U"anh ", U"", "|anh|-"},
      {U"Tôi yêu Em ", U"", "|em|yêu"},
      {U"anh  ", U"", "invalid"},            // two spaces
      {U"anh. ", U"", "invalid"},            // punctuation before the space
      {U"", U"", "invalid"},
      {U"anh", U"", "invalid"},
      {U"a", U"a", "invalid"},               // one base character
      {U"-ti", U"ti", "invalid"},            // after a hyphen
      {U"xin chào ti", U"ti", "ti|chào|xin"},
      {U"chào  ti", U"ti", "ti|-|-"},         // two spaces end the previous words
      {U"chào, ti", U"ti", "ti|-|-"},
      {U"x\tti", U"ti", "ti|-|-"},             // after a tab: no previous words
      {U"x\u00A0ti", U"ti", "ti|-|-"},
      {U"x\nti", U"ti", "ti|-|-"},
      {U"một\nhai ba ", U"", "|ba|hai"},
      {U"một\nhai ", U"", "|hai|-"},          // taken after the line break, nothing before it
      {U"ti", U"ti", "ti|-|-"},
      {U"ti2", U"i2", "invalid"},
      {U"chào ti", U"tu", "invalid"},         // before does not end with the word
      {U"chào tie\u0302", U"tiê", "tiê|chào|-"},  // both are composed
      {U"một hai ba bốn ", U"", "|bốn|ba"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(parseCaretContext(c.before, c.word, false)), c.expected) << utf32ToUtf8(c.before);

  std::u32string long25(25, U'a'), long24(24, U'a');
  EXPECT_EQ(describe(parseCaretContext(U"x " + long25 + U" em ", U"", false)), "|em|-");
  EXPECT_EQ(describe(parseCaretContext(long25 + U" ", U"", false)), "invalid");
  EXPECT_EQ(describe(parseCaretContext(long24 + U" ", U"", false)), "|aaaaaaaaaaaaaaaaaaaaaaaa|-");
  // A text cut at its start does not give its first token.
  EXPECT_EQ(describe(parseCaretContext(U"ông bà ", U"", false, true)), "|bà|-");
  EXPECT_EQ(describe(parseCaretContext(U"bà ", U"", false, true)), "invalid");
  EXPECT_TRUE(parseCaretContext(U"anh ", U"", true).english);
}

struct Fixture {
  // The ti- syllables are made up, so no built-in weight or follower line touches them.
  FakeLanguageData fake{{{"tix", 150}, {"tiw", 160}, {"tiq", 200}, {"ti", 100}, {"the", 40},
                         {"thêm", 50}, {"em", 250}, {"anh", 250}, {"ơn", 230}, {"cảm", 200}},
                        {{"the", 250}, {"there", 240}, {"them", 200}, {"theory", 150}, {"fuel", 200}, {"full", 140}}};
  WordSuggestionIndex index{&fake.data};
  CandidateList suggest(const char32_t* before, const char32_t* word, const char32_t* keys = U"", bool english = false,
                        bool filter = true, LearnedWordsModel* model = nullptr) {
    return suggestWords(index, parseCaretContext(before, word, english), keys, filter, model);
  }
};

TEST(WordSuggester, VietnameseOrEnglishGate) {
  Fixture f;
  // "the" typed as keys: Vietnamese "the" is weak and English "there" strong, but three keys never switch.
  EXPECT_EQ(u8(f.suggest(U"the", U"the", U"the")), (Words{"thêm"}));
  // Four ASCII keys with a strong English word switch.
  EXPECT_EQ(u8(f.suggest(U"the", U"the", U"ther")), (Words{"there"}));
  // A key that is not a letter keeps Vietnamese.
  EXPECT_EQ(u8(f.suggest(U"the", U"the", U"the1")), (Words{"thêm"}));
  // No syllable extends the word: English.
  EXPECT_EQ(u8(f.suggest(U"Fu", U"Fu")), (Words{"Fuel", "Full"}));
  // The English flag asks for English directly.
  EXPECT_EQ(u8(f.suggest(U"ti", U"ti", U"", true)), Words{});
  EXPECT_EQ(u8(f.suggest(U"THE", U"THE", U"", true)), (Words{"THERE", "THEM", "THEORY"}));
}

TEST(WordSuggester, GateMarginsAtTheirBoundaries) {
  struct Case { int english; int vietnamese; bool expectEnglish; };
  for (Case c : std::initializer_list<Case>{{150, 70, true}, {149, 69, false}, {229, 150, false}, {230, 150, true}}) {
    FakeLanguageData fake({{"thex", uint8_t(c.vietnamese)}, {"the", 59}}, {{"therm", uint8_t(c.english)}});
    WordSuggestionIndex index(&fake.data);
    CandidateList got = suggestWords(index, parseCaretContext(U"the", U"the", false), U"ther", true, nullptr);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(utf32ToUtf8(got[0]), c.expectEnglish ? "therm" : "thex") << c.english << "/" << c.vietnamese;
  }
  // A word of its own length scoring 60 keeps Vietnamese.
  FakeLanguageData fake({{"thex", 10}, {"the", 60}}, {{"therm", 250}});
  WordSuggestionIndex index(&fake.data);
  EXPECT_EQ(u8(suggestWords(index, parseCaretContext(U"the", U"the", false), U"ther", true, nullptr)), Words{"thex"});
}

TEST(WordSuggester, RankingFollowersDampingAndCase) {
  {
    // Equal scores keep the completion order; the typed case is kept; no two equal ignoring case.
    FakeLanguageData fake({{"tiq", 200}, {"tiz", 200}, {"ti", 100}});
    WordSuggestionIndex index(&fake.data);
    auto run = [&](const char32_t* word) {
      return u8(suggestWords(index, parseCaretContext(word, word, false), U"", true, nullptr));
    };
    EXPECT_EQ(run(U"ti"), (Words{"tiq", "tiz"}));
    EXPECT_EQ(run(U"TI"), (Words{"TIQ", "TIZ"}));
    EXPECT_EQ(run(U"Ti"), (Words{"Tiq", "Tiz"}));
  }
  Fixture f;
  // Lexicon scores alone.
  EXPECT_EQ(u8(f.suggest(U"ti", U"ti")), (Words{"tiq", "tiw", "tix"}));

  LmModelContent lm;
  lm.unigram.assign(size_t(f.fake.data.lexicon.count()), 0);
  lm.backoff.assign(lm.unigram.size(), 0);
  lm.successors.assign(lm.unigram.size(), {});
  lm.trigramBook.assign(256, 0);
  lm.contextBook.assign(256, 0);
  lm.successors[size_t(f.fake.id("em"))] = {bigram(f.fake.id("tix"), 64)};  // 4.0: a model term of 12
  ASSERT_TRUE(f.fake.setModel(lm));
  EXPECT_EQ(u8(f.suggest(U"em ti", U"ti")), (Words{"tix", "tiq", "tiw"}));

  // A learned follower gets the follower bonus and damps the model term to a third.
  LearnedWordsModel model = makeLearnedWordsModel(0, [](const std::string&) { return true; });
  for (int i = 0; i < 5; ++i) learnObservation(model, "tiq", "em", "", 1, false);
  EXPECT_EQ(u8(f.suggest(U"em ti", U"ti", U"", false, true, &model)), (Words{"tiq", "tix", "tiw"}));
  // Learned counts weigh in, and a learned casing is applied before the typed case.
  for (int i = 0; i < 4; ++i) learnObservation(model, "Tiw", "cho", "", 1, true);
  EXPECT_EQ(u8(f.suggest(U"ti", U"ti", U"", false, true, &model)), (Words{"tiq", "Tiw", "tix"}));
}

TEST(WordSuggester, NextWordOrder) {
  Fixture f;
  // After one word: built-in followers only (no expressions, no model).
  EXPECT_EQ(u8(f.suggest(U"cảm ", U"")), (Words{"ơn", "thấy", "giác"}));
  EXPECT_EQ(u8(f.suggest(U"Hà ", U"")), (Words{"Nội"}));
  // English mode keeps English-list words and swear words only.
  EXPECT_EQ(u8(f.suggest(U"good ", U"", U"", true)), Words{});
  EXPECT_EQ(u8(f.suggest(U"cảm ", U"", U"", true)), Words{});
  // Two words: a three-word expression comes first.
  EXPECT_EQ(u8(f.suggest(U"real hay ", U""))[0], "fake");
  // Offensive completions never come with the filter on.
  Words filtered = u8(f.suggest(U"đồ khốn ", U"", U"", false, true));
  EXPECT_EQ(std::find(filtered.begin(), filtered.end(), "nạn"), filtered.end());
  EXPECT_EQ(u8(f.suggest(U"đồ khốn ", U"", U"", false, false))[0], "nạn");

  // With a trigram context the model's successors come before the followers.
  LmModelContent lm;
  size_t v = size_t(f.fake.data.lexicon.count());
  lm.unigram.assign(v, 0);
  lm.backoff.assign(v, 0);
  lm.successors.assign(v, {});
  lm.trigramBook.assign(256, 0);
  lm.contextBook.assign(256, 0);
  for (int i = 0; i < 256; ++i) lm.trigramBook[size_t(i)] = int8_t(i - 128);
  LmBigramEntry ctx;
  ctx.id = uint32_t(f.fake.id("cảm"));
  ctx.value = 10;
  ctx.context = true;
  ctx.trigrams = {{uint32_t(f.fake.id("tix")), 200}, {uint32_t(f.fake.id("tiq")), 220}};
  std::sort(ctx.trigrams.begin(), ctx.trigrams.end(), [](auto& a, auto& b) { return a.id < b.id; });
  lm.successors[size_t(f.fake.id("anh"))] = {ctx};
  lm.successors[size_t(f.fake.id("cảm"))] = {bigram(f.fake.id("ơn"), 20)};
  ASSERT_TRUE(f.fake.setModel(lm));
  EXPECT_EQ(u8(f.suggest(U"anh cảm ", U"")), (Words{"tiq", "tix", "ơn"}));
  EXPECT_EQ(u8(f.suggest(U"cảm ", U"")), (Words{"ơn", "thấy", "giác"}));  // one word: no model
}

TEST(WordSuggester, SwearWordsOnlyWithTheFilterOff) {
  FakeLanguageData fake({{"ba", 1}}, {{"fuel", 200}, {"full", 140}, {"fun", 100}, {"fuck", 90}});
  WordSuggestionIndex index(&fake.data);
  auto run = [&](bool filter) {
    return u8(suggestWords(index, parseCaretContext(U"fu", U"fu", false), U"fu", filter, nullptr));
  };
  EXPECT_EQ(run(true), (Words{"fuel", "full", "fun"}));
  // The swear words go in just before the first completion scored 149 or less.
  EXPECT_EQ(run(false), (Words{"fuel", "fuck", "fucked"}));
}

}  // namespace
}  // namespace sln
