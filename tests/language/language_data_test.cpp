// Language bundle: the lexicon gates the rest, and the shipped blobs load with the builder's counts.
#include "language/language_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/blob_writer.h"
#include "language_data_counts.h"

namespace sln {
namespace {

// Checks how the lexicon, word list and model load together, first with tiny blobs and then with
// the shipped data. smallBlobs writes a lexicon, loads it to learn its id and stores that id in
// the model, so the model fits that lexicon alone. The tests then swap, damage or leave out a part
// and look at what is still loaded. The shipped data is compared with the constants from
// language_data_counts.h and probed with a few real syllables.
struct Blobs {
  std::vector<uint8_t> lexicon, english, model;
};

Blobs smallBlobs() {
  Blobs b;
  b.lexicon = writeLexiconBlob({{"ba", "ba", {0, 0}, 200}, {"ma", "mà", {0, 2}, 150}});
  b.english = writeEnglishBlob({{"the", 250}});
  // Loaded only to read the id the model has to carry.
  SyllableLexicon lex;
  lex.load(b.lexicon.data(), b.lexicon.size());
  LmModelContent content;
  content.lexiconId = lex.lexiconId();
  // One entry per syllable: unigram, backoff and successors must all have the lexicon's length,
  // here 2.
  content.unigram = {10, 20};
  content.backoff = {0, 0};
  LmBigramEntry e;
  e.id = 1;
  e.value = 5;
  // Syllable 1 may follow syllable 0, and nothing is listed after syllable 1.
  content.successors = {{e}, {}};
  content.trigramBook.assign(256, 0);
  content.contextBook.assign(256, 0);
  b.model = writeModelBlob(content);
  return b;
}

TEST(LanguageData, LexiconGatesTheOtherParts) {
  Blobs b = smallBlobs();
  {
    LanguageData d;
    ASSERT_TRUE(loadLanguageData(d, b.lexicon.data(), b.lexicon.size(), b.english.data(), b.english.size(),
                                 b.model.data(), b.model.size()));
    EXPECT_EQ(d.lexicon.count(), 2);
    EXPECT_EQ(d.english.count(), 1u);
    EXPECT_FALSE(d.model.empty());
  }
  {
    // A damaged word list and a model of another lexicon leave only those parts empty.
    std::vector<uint8_t> otherLexicon = writeLexiconBlob({{"ba", "ba", {0, 0}, 1}, {"ma", "mà", {0, 2}, 150}});
    std::vector<uint8_t> badEnglish = b.english;
    // Skips the 8 header bytes, the length and the score to reach the first letter; a capital
    // makes the list invalid.
    badEnglish[8 + 2] = 'T';
    LanguageData d;
    ASSERT_TRUE(loadLanguageData(d, otherLexicon.data(), otherLexicon.size(), badEnglish.data(), badEnglish.size(),
                                 b.model.data(), b.model.size()));
    EXPECT_TRUE(d.english.empty());
    // The other lexicon differs only in the score of "ba", 1 instead of 200. That is enough to
    // change its id, so the model is refused although the count of 2 still fits.
    EXPECT_TRUE(d.model.empty());
    EXPECT_EQ(d.lexicon.count(), 2);
    EXPECT_EQ(languageDataLoadMessage(&d), "language data loaded: 2 syllables, 0 English words, LM missing");
  }
  {
    LanguageData d;
    // The word list and model blobs are good, yet without a lexicon neither may be loaded.
    EXPECT_FALSE(loadLanguageData(d, nullptr, 0, b.english.data(), b.english.size(), b.model.data(), b.model.size()));
    EXPECT_TRUE(d.english.empty());
    EXPECT_TRUE(d.model.empty());
  }
}

TEST(LanguageData, ShippedBlobsLoadOnceWithTheBuildersCounts) {
  const LanguageData* d = languageData();
  ASSERT_NE(d, nullptr);
  // The second call must return the same object, not load the data again.
  EXPECT_EQ(languageData(), d);
  EXPECT_EQ(d->lexicon.count(), kBuiltSyllables);
  EXPECT_EQ(d->lexicon.lexiconId(), kBuiltLexiconId);
  EXPECT_EQ(int(d->english.count()), kBuiltEnglishWords);
  ASSERT_FALSE(d->model.empty());
  EXPECT_EQ(d->model.bigramCount(), kBuiltBigrams);
  EXPECT_EQ(d->model.contextCount(), kBuiltContexts);
  EXPECT_EQ(d->model.trigramCount(), kBuiltTrigrams);
  EXPECT_EQ(languageDataLoadMessage(d), "language data loaded: " + std::to_string(kBuiltSyllables) + " syllables, " +
                                          std::to_string(kBuiltEnglishWords) + " English words, LM ok");
  EXPECT_EQ(languageDataLoadMessage(nullptr), "language data missing or corrupt: Thêm dấu unavailable");

  // Common syllables, old-style placement, and a likely successor.
  auto idOf = [&](const char* skeleton, const std::string& text) {
    // The length is in bytes; skeletons are plain ASCII, so this equals the number of letters. A
    // negative group means that no syllable has this skeleton.
    int g = d->lexicon.findBaseForm(skeleton, std::string(skeleton).size());
    if (g < 0) return -1;
    // The ids of group g run from groupStarts()[g] up to, but not including, groupStarts()[g + 1].
    for (uint32_t i = d->lexicon.groupStarts()[g]; i < d->lexicon.groupStarts()[g + 1]; ++i)
      if (d->lexicon.syllableText(int32_t(i)) == text) return int(i);
    return -1;
  };
  int khong = idOf("khong", "không"), nguoi = idOf("nguoi", "người"), hoa = idOf("hoa", "hòa");
  EXPECT_GE(khong, 0);
  EXPECT_GE(nguoi, 0);
  EXPECT_GE(hoa, 0);
  // Only the form with the tone on the "o" is stored; the one with the tone on the "a" must be
  // absent.
  EXPECT_EQ(idOf("hoa", "hoà"), -1);
  int co = idOf("co", "có");
  ASSERT_GE(co, 0);
  // 255 is the highest score that fits the entry's single byte.
  EXPECT_EQ(d->lexicon.score(co), 255);
  int viet = idOf("viet", "việt"), nam = idOf("nam", "nam");
  ASSERT_GE(viet, 0);
  ASSERT_GE(nam, 0);
  // A word without listed successors scores 0, so the lower bound also shows that "việt" has some.
  float s = lmBigramScore(lmUnigramState(d->model, viet), nam);
  EXPECT_GT(s, 1.0f);
  EXPECT_LT(s, 5.0f);
  EXPECT_TRUE(d->english.isEnglishWord("the", 3));
  EXPECT_GT(d->english.englishScore("the", 3).value_or(0), 240);
}

}  // namespace
}  // namespace sln
