// The built-in word tables of suggestions and typo fixes, generated from data/suggest (UTF-8, NFC).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sln::tables {

struct ProperNounRow {
  const char* head;
  const char* words;  // "|w1|w2|...|"
};

struct BrandRow {
  const char* key;
  const char* form;
};

struct WordWeight {
  const char* word;
  uint8_t weight;
};

// Space-separated syllables per letter a..z, most common first.
extern const char* const kTopSyllableRows[26];
// Entries of kTopSyllableRows that the shipped lexicon does not hold, space-separated.
extern const char* const kTopSyllableExpectedMisses;

extern const ProperNounRow kProperNounPairs[];
extern const size_t kProperNounPairCount;
extern const BrandRow kBrandForms[];
extern const size_t kBrandFormCount;

extern const char* const kOffensiveWords[];  // scanned in order
extern const size_t kOffensiveWordCount;
extern const char* const kOffensivePairs[];  // sorted bytewise
extern const size_t kOffensivePairCount;
extern const char* const kOffensiveTriples[];  // sorted bytewise
extern const size_t kOffensiveTripleCount;
extern const char* const kThreeWordExpressions[];  // scanned in order
extern const size_t kThreeWordExpressionCount;
extern const char* const kEnglishSwearWords[];  // sorted
extern const size_t kEnglishSwearWordCount;

// Lines "head follower ...\n" sorted by head, and the offset of each line.
extern const char kFollowerPhrases[];
extern const size_t kFollowerPhrasesSize;
extern const uint16_t kFollowerLineOffsets[];
extern const size_t kFollowerLineCount;

extern const WordWeight kWordWeights[];  // sorted bytewise by word
extern const size_t kWordWeightCount;

extern const char* const kDoNotCorrect[];
extern const size_t kDoNotCorrectCount;

}  // namespace sln::tables
