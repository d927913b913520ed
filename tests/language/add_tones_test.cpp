// Add-tones decoder: hand-made models with known best paths, English and mixed text, casing and
// punctuation, and the search against exhaustive enumeration.
#include "language/add_tones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/utf.h"
#include "language/blob_writer.h"

namespace sln {
namespace {

// The texts are borrowed, not copied: whoever builds a Syl from a std::string must keep that
// string in place until load() has run.
struct Syl {
  const char* skeleton;
  const char* text;
  uint8_t score;
};

// Owns the blobs of a hand-made LanguageData.
struct Fixture {
  std::vector<uint8_t> lexiconBlob, englishBlob, modelBlob;
  LanguageData data;

  // Ids are looked up by text, so the tests do not depend on the order in which the writer stores
  // the syllables. An unknown text fails the test and gives -1, which must not be used as an
  // index.
  int32_t id(std::string_view text) const {
    for (int32_t i = 0; i < data.lexicon.count(); ++i)
      if (data.lexicon.syllableText(i) == text) return i;
    ADD_FAILURE() << "no syllable " << text;
    return -1;
  }
};

LexiconEntry entry(const Syl& s) {
  LexiconEntry e;
  e.skeleton = s.skeleton;
  e.text = s.text;
  // One mark byte for each letter of the skeleton, all zero; these tests work with text and score
  // alone.
  e.marks.assign(e.skeleton.size(), 0);
  e.score = s.score;
  return e;
}

// Needs the lexicon to be loaded already, because the id and the number of syllables are taken
// from it and the model is later loaded against the same two values.
LmModelContent emptyModel(const Fixture& f) {
  LmModelContent m;
  m.lexiconId = f.data.lexicon.lexiconId();
  // Stored values are sixteenths: 64 means 4.0.
  m.q = 16;
  size_t v = size_t(f.data.lexicon.count());
  m.unigram.assign(v, 0);
  m.backoff.assign(v, 0);
  m.successors.resize(v);
  // Makes each code stand for its own number, with 128 to 255 wrapping to -128 to -1. A test can
  // then write a trigram as 6 * 16 and get 6.0.
  for (int k = 0; k < 256; ++k) {
    m.trigramBook.push_back(int8_t(uint8_t(k)));
    m.contextBook.push_back(int8_t(uint8_t(k)));
  }
  return m;
}

// Loads the lexicon and word list, then the model that build() makes against that lexicon.
void load(Fixture& f, const std::vector<Syl>& syllables, const std::vector<std::string>& english,
          const std::function<void(LmModelContent&)>& build) {
  std::vector<LexiconEntry> entries;
  for (const Syl& s : syllables) entries.push_back(entry(s));
  f.lexiconBlob = writeLexiconBlob(entries);
  std::vector<EnglishEntry> en;
  for (const std::string& w : english) en.push_back({w, 100});
  f.englishBlob = writeEnglishBlob(en);
  // Loaded before build() runs, since build() looks up syllable ids in it. A failed ASSERT leaves
  // this helper only, not the test that called it.
  ASSERT_TRUE(f.data.lexicon.load(f.lexiconBlob.data(), f.lexiconBlob.size()));
  ASSERT_TRUE(f.data.english.load(f.englishBlob.data(), f.englishBlob.size()));
  // Without a build function the model stays empty, and the decoder works from the syllable scores
  // and phrases.
  if (build) {
    LmModelContent m = emptyModel(f);
    build(m);
    f.modelBlob = writeModelBlob(m);
    ASSERT_TRUE(f.data.model.load(f.modelBlob.data(), f.modelBlob.size(), f.data.lexicon.lexiconId(),
                                  f.data.lexicon.count()));
  }
}

// u(c) = score * 10 / 255: tôi 7.84, tối 5.88, đi 7.84, di 5.88, học 7.84, hóc 3.14.
const std::vector<Syl> kSyllables = {
    {"toi", "tôi", 200},  {"toi", "tối", 150},  {"di", "đi", 200},     {"di", "di", 150},   {"hoc", "học", 200},
    {"hoc", "hóc", 80},   {"an", "ăn", 200},    {"an", "an", 150},     {"thu", "thu", 200}, {"thu", "thử", 120},
    {"go", "go", 200},    {"go", "gõ", 120},    {"viet", "việt", 200}, {"viet", "viết", 150},
    {"khong", "không", 200}, {"dau", "đâu", 200}, {"dau", "dấu", 150},
};
// "an" is also a syllable in the list above, which makes it the one ambiguous word here; the
// others are English and nothing else.
const std::vector<std::string> kEnglish = {"an", "check", "email", "hello"};

// tôi -> di: +4 (context); (tôi, di) -> hóc: 6.
void toiDiHoc(Fixture& f, LmModelContent& m) {
  LmBigramEntry e;
  e.id = uint32_t(f.id("di"));
  e.value = 4 * 16;
  // The trigram below hangs on this entry, so the entry has to be a context.
  e.context = true;
  // Code 0 stands for 0 in the book, so falling back from this context costs nothing: tôi di học
  // keeps exactly the 4 of its first pair.
  e.contextCode = 0;
  e.trigrams.push_back({uint32_t(f.id("hóc")), 6 * 16});
  m.successors[size_t(f.id("tôi"))].push_back(e);
}

std::u32string u32(const char* s) { return utf8ToUtf32(s); }
std::string u8(const std::u32string& s) { return utf32ToUtf8(s); }

// Two sets of data with the same words: plain_ has no model, so frequency and phrases decide,
// while model_ adds the entries of toiDiHoc. Running one text on both shows what the model
// contributes.
class AddTones : public ::testing::Test {
 protected:
  void SetUp() override {
    load(plain_, kSyllables, kEnglish, nullptr);
    load(model_, kSyllables, kEnglish, [this](LmModelContent& m) { toiDiHoc(model_, m); });
  }
  std::string run(const Fixture& f, const char* text, ToneRestoreOptions options = {}) {
    // The whole result is kept, so that a test can check the counts after comparing the text.
    last_ = restoreTones(u32(text), &f.data, options);
    return u8(last_.text);
  }
  Fixture plain_, model_;
  ToneRestoreResult last_;
};

TEST_F(AddTones, KeepsCapitalsAndPunctuation) {
  struct Case {
    const char* in;
    const char* out;
    // decoded counts the words that were given to the search, changed those whose text came out
    // different. A word can be decoded and still stay as typed.
    int decoded, changed;
  } cases[] = {
      {"Toi di hoc.", "Tôi đi học.", 3, 3},
      {"TOI DI HOC!", "TÔI ĐI HỌC!", 3, 3},
      {"toi\tdi\u00A0hoc\r\n", "tôi\tđi\u00A0học\r\n", 3, 3},
      {"\u201Ctoi\u201D, di...", "\u201Ctôi\u201D, đi...", 2, 2},
      {"an", "ăn", 1, 1},  // ambiguous but alone: decoded
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(plain_, c.in), c.out) << c.in;
    EXPECT_EQ(last_.wordsDecoded, c.decoded) << c.in;
    EXPECT_EQ(last_.wordsChanged, c.changed) << c.in;
    EXPECT_EQ(last_.wordsEnglish, 0) << c.in;
  }
}

TEST_F(AddTones, LeavesNonWordsAlone) {
  // Mixed capitals, digits attached to a word, words that have tones or đ already, parts joined by
  // a sign, and pieces without letters.
  const char* untouched[] = {"tOi", "TOi", "abc123", "toi2", "2toi", "tôi", "đi", "x+toi", "t-oi", "...", "42"};
  for (const char* t : untouched) {
    EXPECT_EQ(run(model_, t), t) << t;
    EXPECT_EQ(last_.wordsDecoded, 0) << t;
  }
  // Non-words keep their place and their code points, the words around them are decoded.
  EXPECT_EQ(run(plain_, "tOi di 123 hoc"), "tOi đi 123 học");
  // Counts "di" and "hoc" alone.
  EXPECT_EQ(last_.wordsDecoded, 2);
}

TEST_F(AddTones, FirstOrderSearchFollowsTheBigram) {
  // tôi di = 7.84 + 5.88 + 4 beats tôi đi = 15.69.
  EXPECT_EQ(run(model_, "toi di"), "tôi di");
  // Both words were decoded and the winning path scores 17.73, but "di" without a mark is itself a
  // syllable, so the count of changes is 1.
  EXPECT_EQ(last_.wordsChanged, 1);  // di stays as typed
  // Without the model the frequency decides.
  EXPECT_EQ(run(plain_, "toi di"), "tôi đi");
  // Punctuation ends the run on both sides, and so does a word that is not plain.
  EXPECT_EQ(run(model_, "(toi) di"), "(tôi) đi");
  // The bonus for tôi and di holds inside one run. The comma splits them, and "di" alone goes by
  // frequency: 7.84 for đi against 5.88.
  EXPECT_EQ(run(model_, "toi, di"), "tôi, đi");
  EXPECT_EQ(run(model_, "toi \"di"), "tôi \"đi");
  EXPECT_EQ(run(model_, "toi tOi di"), "tôi tOi đi");
  // Capitals are put back word by word, so the first word keeps one and the second both.
  EXPECT_EQ(run(model_, "Toi DI"), "Tôi DI");
}

// The winning path adds up to 26.86. Its 6 for the third word comes from the trigram, so it can be
// reached only by a search that remembers two words back.
TEST_F(AddTones, TrigramSearchOnlyForThreeOrMoreWords) {
  // tôi di hóc = 7.84 + 5.88 + 3.14 + 4 + 6 beats tôi di học = 25.57.
  EXPECT_EQ(run(model_, "toi di hoc"), "tôi di hóc");
  EXPECT_EQ(run(model_, "TOI DI HOC"), "TÔI DI HÓC");
  ToneRestoreOptions noTrigrams;
  noTrigrams.useTrigrams = 0;
  // The bigram still adds 4 for the first pair, which beats tôi đi học at 23.53. Without the
  // trigram hóc has nothing to make up for its low score of 3.14.
  EXPECT_EQ(run(model_, "toi di hoc", noTrigrams), "tôi di học");
  // Two words go through the first-order search, and no bigram is stored for this pair, so the
  // scores alone decide.
  EXPECT_EQ(run(model_, "di hoc"), "đi học");
  // The full stop leaves a run of two words and a run of one, so the trigram is out of reach
  // although three words stand in the text.
  EXPECT_EQ(run(model_, "toi di. hoc"), "tôi di. học");
}

TEST_F(AddTones, PhrasesInBothSearches) {
  // thử gõ = 4.71 + 4.71 + 8 beats thu go = 15.69.
  EXPECT_EQ(run(plain_, "thu go"), "thử gõ");
  EXPECT_EQ(run(model_, "thu go"), "thử gõ");
  // Three words and a model lead to the trigram search, which has to apply the same two-word
  // boost.
  EXPECT_EQ(run(model_, "toi thu go"), "tôi thử gõ");
  ToneRestoreOptions noPhrases;
  noPhrases.usePhrases = 0;
  // Without the 8 the two rarer syllables reach 9.41 and lose to 15.69.
  EXPECT_EQ(run(plain_, "thu go", noPhrases), "thu go");
  // The three-syllable boost needs the trigram search.
  EXPECT_EQ(run(model_, "viet khong dau"), "việt không dấu");
  // No model is loaded here, so the search looks back one word and sees just the pair, which is
  // not a phrase of its own.
  EXPECT_EQ(run(plain_, "viet khong dau"), "việt không đâu");
  ToneRestoreOptions noTrigrams;
  noTrigrams.useTrigrams = 0;
  EXPECT_EQ(run(model_, "viet khong dau", noTrigrams), "việt không đâu");
  EXPECT_EQ(run(model_, "khong dau"), "không đâu");
}

TEST_F(AddTones, EnglishWordsAndTheirAmbiguousNeighbours) {
  // An English word also splits the run: in "toi hello di" the bigram from tôi to di does not
  // apply and đi wins, while "hello toi di" keeps the pair together and gives tôi di.
  struct Case {
    const char* in;
    const char* out;
    int decoded, english;
  } cases[] = {
      {"toi hello di", "tôi hello đi", 2, 1},
      {"hello an toi", "hello an tôi", 1, 2},
      {"toi an an hello", "tôi an an hello", 1, 3},  // the chain of ambiguous words stays English
      {"an an", "ăn ăn", 2, 0},
      {"hello, an toi", "hello, ăn tôi", 2, 1},  // punctuation stops the spread
      {"hello toi di", "hello tôi di", 2, 1},
      {"Hello an", "Hello an", 0, 2},
      {"xyz toi", "xyz tôi", 1, 0},  // neither English nor a syllable: left, not counted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(model_, c.in), c.out) << c.in;
    EXPECT_EQ(last_.wordsDecoded, c.decoded) << c.in;
    EXPECT_EQ(last_.wordsEnglish, c.english) << c.in;
  }
}

TEST_F(AddTones, EnglishListsComeThroughTheSeam) {
  ToneEnglishTests tests;
  // This makes "toi" ambiguous, as it is a syllable too. It stays Vietnamese unless an English
  // word stands beside it.
  tests.isCommonEnglish = [](const char* w, size_t n) { return std::string_view(w, n) == "toi"; };
  tests.isTechWord = [](const char* w, size_t n) { return std::string_view(w, n) == "email"; };
  ToneRestoreResult r = restoreTones(u32("toi email di"), &model_.data, {}, tests);
  EXPECT_EQ(u8(r.text), "tôi email đi");  // toi is ambiguous; the tech word does not spread
  // A word known to the technical test is kept as typed but is not counted as English.
  EXPECT_EQ(r.wordsEnglish, 0);
  EXPECT_EQ(r.wordsDecoded, 2);
  r = restoreTones(u32("hello toi di"), &model_.data, {}, tests);
  // "hello" is English and pulls the ambiguous "toi" along, so both are counted. "di" is on no
  // English list, so the spread ends there and it is decoded.
  EXPECT_EQ(u8(r.text), "hello toi đi");
  EXPECT_EQ(r.wordsEnglish, 2);
  // The default seam answers from the word list only.
  r = restoreTones(u32("email check"), &model_.data, {});
  EXPECT_EQ(r.wordsEnglish, 2);
}

TEST_F(AddTones, MissingDataLeavesTheText) {
  ToneRestoreResult r = restoreTones(u32("toi di hoc"), nullptr, {});
  EXPECT_EQ(u8(r.text), "toi di hoc");
  // Present but with nothing loaded; this must behave like the null pointer above.
  LanguageData empty;
  r = restoreTones(u32("toi di hoc"), &empty, {});
  EXPECT_EQ(u8(r.text), "toi di hoc");
  // The counts cannot be negative, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(r.wordsDecoded + r.wordsEnglish + r.wordsChanged, 0);
}

TEST_F(AddTones, PhraseBoostAndTransitions) {
  ToneRestoreOptions o;
  // The flag turns phrases on as a whole. The optional word is the one two places back; without it
  // just the pair of the last two can match.
  EXPECT_EQ(phraseBoost(o, true, std::nullopt, "thử", "gõ"), 8.0);
  EXPECT_EQ(phraseBoost(o, true, "viết", "không", "dấu"), 8.0);
  EXPECT_EQ(phraseBoost(o, true, "tôi", "thử", "gõ"), 8.0);  // the pair alone, never twice
  // The pair brings nothing without its first word: the boost above belongs to the three words
  // together.
  EXPECT_EQ(phraseBoost(o, true, std::nullopt, "không", "dấu"), 0.0);
  EXPECT_EQ(phraseBoost(o, false, "viết", "không", "dấu"), 0.0);
  EXPECT_EQ(phraseBoost(o, true, "ối", "dồi", "ôi"), 8.0);  // "dồi ôi" is a pair
  // The result is a position in the list of signs, and -1 for anything else. The full stop is at
  // position 0, so a caller must test for >= 0 and not for true.
  EXPECT_EQ(isTonePunctuation(U'.'), 0);
  EXPECT_EQ(isTonePunctuation(U'\u00BB'), 23);
  EXPECT_EQ(isTonePunctuation(U'x'), -1);

  // Rows of words without successors are 0; a bigram below the floor counts as the floor.
  Fixture f;
  load(f, kSyllables, kEnglish, [&f](LmModelContent& m) {
    // There is no entry from tôi to đi, so the value falls back to this low unigram. At -6.25 it
    // lies under the floor and comes out as -2.5.
    m.unigram[size_t(f.id("đi"))] = -100;  // -6.25
    m.successors[size_t(f.id("tôi"))].push_back({uint32_t(f.id("di")), 16, false, 0, {}});
  });
  std::vector<int32_t> prev = {f.id("tôi"), f.id("tối")}, next = {f.id("đi"), f.id("di")};
  // The matrix is laid out row by row, one row for each previous syllable: m[1] is tôi to di with
  // its stored 16 / 16 = 1.0, and m[2] and m[3] are the row of tối.
  std::vector<double> m = bigramTransitions(f.data.model, o, prev, next);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0], -2.5);
  EXPECT_EQ(m[1], 1.0);
  // tối has no successors, so its row is 0 and not the floored unigram that the row above shows
  // for đi.
  EXPECT_EQ(m[2], 0.0);
  EXPECT_EQ(m[3], 0.0);
}

// ---- the search against exhaustive enumeration ----

// The score of one path under the decoder's rules, written out term by term.
double pathScore(const LanguageData& d, const ToneRestoreOptions& o, const std::vector<int32_t>& path, bool trigram) {
  const LanguageModel& lm = d.model;
  auto text = [&](int32_t id) { return d.lexicon.syllableText(id); };
  // Scales the stored score of 0 to 255 to the weight: with a weight of 10, 200 becomes 7.84.
  auto u = [&](int32_t id) { return d.lexicon.score(id) * o.unigramWeight / 255.0; };
  auto m = [&](int32_t a, int32_t b) {
    LmWordState s = lmUnigramState(lm, a);
    // A word without successors adds nothing instead of backing off to the unigram, the same rule
    // as in bigramTransitions.
    if (s.model == nullptr || s.first == s.end) return 0.0;
    return o.modelWeight * std::max(double(lmBigramScore(s, b)), o.modelFloor);
  };
  auto p = [&](int32_t a, int32_t b) { return phraseBoost(o, o.usePhrases, std::nullopt, text(a), text(b)); };
  double total = u(path[0]);
  for (size_t k = 1; k < path.size(); ++k) {
    int32_t y = path[k - 1], z = path[k];
    total += u(z);
    // The second word has just one word before it, so it is scored as a pair in both searches.
    // Trigrams begin with the third word.
    if (!trigram || k == 1) {
      total += m(y, z) + p(y, z);
      continue;
    }
    int32_t x = path[k - 2];
    // The bigram value is the starting point. A stored trigram replaces it and is not added to it;
    // where the pair has no context or no entry for z, the bigram stays.
    double t = m(y, z);
    LmPairState st;
    float s = 0;
    if (lmBigramState(lm, x, y, st) && st.keyBase >= 0 && lmTrigramScore(st, z, s))
      t = o.modelWeight * std::max(double(s), o.modelFloor);
    // The closing space makes the comparison end at a word boundary, so the beginning of a longer
    // word cannot pass for a whole one.
    std::string prefix = std::string(text(x)) + " " + std::string(text(y)) + " ";
    bool triplePrefix = false;
    for (const char* phrase : {"bản có dấu", "bản không dấu", "chữ có dấu", "chữ không dấu", "gì có đâu", "gõ có dấu",
                               "gõ không dấu", "tin có dấu", "tin không dấu", "viết có dấu", "viết không dấu",
                               "việt có dấu", "việt không dấu"})
      triplePrefix = triplePrefix || std::string_view(phrase).substr(0, prefix.size()) == prefix;
    // If the last two words begin a three-word phrase, the longer form is asked for, otherwise
    // just the pair. For tôi thử gõ no phrase starts with "tôi thử", so the pair thử gõ gives its
    // 8.
    t += o.usePhrases && triplePrefix ? phraseBoost(o, true, text(x), text(y), text(z)) : p(y, z);
    total += t;
  }
  return total;
}

// Decodes the lower-case skeletons and checks that no other path scores higher than the chosen one.
void expectOptimal(const LanguageData& d, const ToneRestoreOptions& o, const std::vector<std::string>& skeletons) {
  // Enumerates the same candidates that the decoder may choose from: for each skeleton the
  // syllables of its group in the lexicon.
  std::string input;
  std::vector<std::vector<int32_t>> groups;
  for (const std::string& s : skeletons) {
    input += (input.empty() ? "" : " ") + s;
    int32_t g = d.lexicon.findBaseForm(s.data(), s.size());
    ASSERT_GE(g, 0) << s;
    std::vector<int32_t> ids;
    // The ids of a group follow one another, from its own start up to the start of the next group.
    for (uint32_t id = d.lexicon.groupStarts()[size_t(g)]; id < d.lexicon.groupStarts()[size_t(g) + 1]; ++id)
      ids.push_back(int32_t(id));
    groups.push_back(ids);
  }
  // Must mirror the decoder's own choice of search, or the paths would be scored by different
  // rules than those it followed.
  bool trigram = !d.model.empty() && o.useTrigrams && skeletons.size() >= 3;
  ToneRestoreResult r = restoreTones(utf8ToUtf32(input), &d, o);
  // A word left undecoded, as an English one would be, could not be found among its group's
  // syllables below.
  ASSERT_EQ(r.wordsDecoded, int32_t(skeletons.size()));
  // The output's words name the chosen syllables.
  std::vector<int32_t> chosen;
  std::string out = utf32ToUtf8(r.text);
  size_t pos = 0;
  for (size_t k = 0; k < skeletons.size(); ++k) {
    size_t end = out.find(' ', pos);
    std::string word = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // At the last word end is npos and this wraps to 0, which does no harm because the loop ends
    // there.
    pos = end + 1;
    int32_t found = -1;
    for (int32_t id : groups[k])
      if (d.lexicon.syllableText(id) == word) found = id;
    ASSERT_GE(found, 0) << word;
    chosen.push_back(found);
  }
  double best = -1e300;
  std::vector<int32_t> path(skeletons.size());
  // Fills path from left to right and scores it once it is complete. The one vector is reused at
  // each depth, and the number of paths is the product of the group sizes.
  std::function<void(size_t)> walk = [&](size_t k) {
    if (k == path.size()) {
      best = std::max(best, pathScore(d, o, path, trigram));
      return;
    }
    for (int32_t id : groups[k]) {
      path[k] = id;
      walk(k + 1);
    }
  };
  walk(0);
  // Scores are compared, not paths, so another path with the same score is accepted. The tolerance
  // covers terms being added in a different order.
  EXPECT_NEAR(pathScore(d, o, chosen, trigram), best, 1e-9) << input;
}

TEST(AddTonesSearch, MatchesEnumerationOnRandomModels) {
  // Skeletons of up to 18 syllables; lists long and short, contexts with many trigrams, values
  // around the floor.
  const char* variants[] = {"a", "á", "à", "ả", "ã", "ạ", "â", "ấ", "ầ", "ẩ", "ẫ", "ậ", "ă", "ắ", "ằ", "ẳ", "ẵ", "ặ"};
  const char* onsets[] = {"b", "c", "d", "g", "h", "l", "m", "n"};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // The seed fixes the generator's numbers, so a failure can be repeated with the same standard
    // library.
    std::mt19937 rng(seed);
    std::vector<Syl> syl;
    std::vector<std::string> texts, skeletons;
    // Syl keeps pointers into these strings, so the vectors must not move while they grow. Eight
    // onsets with at most 18 variants make 144 entries, within the 200 reserved.
    texts.reserve(200);
    skeletons.reserve(200);
    for (const char* onset : onsets) {
      size_t n = 1 + rng() % 18;
      for (size_t i = 0; i < n; ++i) texts.push_back(std::string(onset) + variants[i]);
    }
    size_t t = 0;
    for (const char* onset : onsets) {
      // The texts were added onset by onset, so one index walks through them once and each onset
      // takes its own block.
      while (t < texts.size() && texts[t].compare(0, 1, onset) == 0) {
        skeletons.push_back(std::string(onset) + "a");
        syl.push_back({skeletons.back().c_str(), texts[t].c_str(), uint8_t(rng() % 256)});
        ++t;
      }
    }
    Fixture f;
    load(f, syl, {}, [&](LmModelContent& m) {
      uint32_t v = uint32_t(m.unigram.size());
      // Stored values are eighths here. Unigrams run from -40 to 39 and so from -5 to 4.875, on
      // both sides of the floor at -2.5.
      m.q = 8;
      for (uint32_t w = 0; w < v; ++w) {
        m.unigram[w] = int8_t(int(rng() % 80) - 40);
        m.backoff[w] = int8_t(-int(rng() % 30));
        // One word in four has no successors. Of the others a third get a long list of three
        // quarters of the vocabulary, the rest fewer than twelve.
        uint32_t n = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? v * 3 / 4 : rng() % 12;
        std::vector<uint32_t> ids(v);
        for (uint32_t z = 0; z < v; ++z) ids[z] = z;
        std::shuffle(ids.begin(), ids.end(), rng);
        ids.resize(n);
        std::sort(ids.begin(), ids.end());
        for (uint32_t z : ids) {
          LmBigramEntry e{z, int8_t(int(rng() % 60) - 30), rng() % 2 == 0, uint8_t(rng() % 256), {}};
          if (e.context) {
            // A third of the contexts get 20 to 39 trigrams, the others at most four, so long and
            // short lists are both searched.
            uint32_t tn = rng() % 3 == 0 ? 20 + rng() % 20 : rng() % 5;
            std::vector<uint32_t> tri(v);
            for (uint32_t y = 0; y < v; ++y) tri[y] = y;
            std::shuffle(tri.begin(), tri.end(), rng);
            // The minimum keeps resize from growing the list past the vocabulary, which would fill
            // it up with id 0 again. Sorting restores ascending order after the shuffle.
            tri.resize(std::min(tn, v));
            std::sort(tri.begin(), tri.end());
            for (uint32_t y : tri) e.trigrams.push_back({y, uint8_t(rng() % 256)});
          }
          m.successors[w].push_back(e);
        }
      }
      // Replaces the plain code book by random values from -60 to 39, that is -7.5 to 4.875, so
      // many trigrams fall below the floor.
      for (auto& b : m.trigramBook) b = int8_t(int(rng() % 100) - 60);
    });
    ToneRestoreOptions o;
    for (int run = 0; run < 8; ++run) {
      // Two to five words, as long as the paths stay few enough to enumerate.
      std::vector<std::string> words;
      size_t n = 2 + rng() % 4, paths = 1;
      while (words.size() < n) {
        std::string w = std::string(onsets[rng() % 8]) + "a";
        int32_t g = f.data.lexicon.findBaseForm(w.data(), w.size());
        size_t size = f.data.lexicon.groupStarts()[size_t(g) + 1] - f.data.lexicon.groupStarts()[size_t(g)];
        // The first two words are taken without this test, as they make at most 18 * 18 = 324
        // paths. A further word that would push the product above 4000 ends the run early.
        if (words.size() >= 2 && paths * size > 4000) break;
        paths *= size;
        words.push_back(w);
      }
      expectOptimal(f.data, o, words);
    }
  }
}

// The same check on the data the program itself uses. The lists of three or more words go through
// the trigram search, the last one with two words through the first-order search.
TEST(AddTonesSearch, MatchesEnumerationOnTheShippedData) {
  const LanguageData* d = languageData();
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->model.empty());
  ToneRestoreOptions o;
  for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{
           {"toi", "di", "hoc"}, {"viet", "khong", "dau"}, {"thu", "go", "tieng"}, {"mo", "tap", "tin"},
           {"khong", "the", "mo", "tap"}, {"nguoi", "dung"}})
    expectOptimal(*d, o, run);
  EXPECT_EQ(utf32ToUtf8(restoreTones(U"Toi di hoc.", d, o).text), "Tôi đi học.");
}

}  // namespace
}  // namespace sln
