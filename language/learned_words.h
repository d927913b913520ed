// The learned-words model: this user's word counts, word pairs and triples and
// preferred capitals, kept small by caps, halving and a weekly decay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sln {

// (word id << 32) | count, sorted by id, ids distinct, counts above 0.
struct SuccessorList {
  std::vector<uint64_t> entries;
};

// A majority counter for how the user capitalises one word.
struct CasingVote {
  std::string form;  // NFC UTF-8, as the user capitalised the word
  int32_t votes = 0;
  int32_t total = 0;
};

struct LearnObservation {
  std::u16string word;
  std::u16string prev1;
  std::u16string prev2;
  int32_t weight = 1;
};

// Tells whether a normalised word is a Vietnamese syllable.
using SyllablePredicate = std::function<bool(const std::string&)>;

inline constexpr uint64_t kLearnedWeekMs = 604800000ull;

struct LearnedWordsModel {
  std::vector<std::string> words;  // normalised (NFC, lower case, UTF-8); id = index
  std::unordered_map<std::string, uint32_t> wordIndex;
  std::vector<uint32_t> unigramCounts;
  std::vector<SuccessorList> bigramLists;  // one per id
  std::unordered_map<uint64_t, uint32_t> trigramIndex;  // (prev2 << 32 | prev1) -> list index
  std::vector<uint64_t> trigramKeys;
  std::vector<SuccessorList> trigramLists;
  int32_t nonZeroWords = 0;
  int32_t bigramEntries = 0;
  int32_t trigramEntries = 0;
  uint64_t unigramSum = 0;
  uint64_t stampMs = 0;
  std::unordered_map<std::string, CasingVote> casingVotes;
  int32_t dirty = 0;
  SyllablePredicate isSyllable;
  std::unordered_map<std::string, bool> predicateCache;
};

// A new, empty model stamped `nowMs`.
LearnedWordsModel makeLearnedWordsModel(uint64_t nowMs, SyllablePredicate isSyllable);

// Records split at U+001E, fields at U+001F: weight ("1" or "2"), word, prev1, prev2.
std::vector<LearnObservation> parseLearnBatch(std::u16string_view text);

bool isLearnableWord(std::string_view utf8);
std::string normalizeLearnedWord(std::string_view utf8);

void learnObservation(LearnedWordsModel& model, std::string_view word, std::string_view prev1,
                      std::string_view prev2, int32_t weight, bool learnCasing);

uint32_t learnedUnigramCount(const LearnedWordsModel& model, std::string_view word);
uint32_t learnedTrigramCount(const LearnedWordsModel& model, std::string_view prev2,
                             std::string_view prev1, std::string_view word);
// The preferred capitals of a normalised word, or empty.
std::string lookupLearnedCasing(const LearnedWordsModel& model, std::string_view normalisedWord);

// Up to `maximum` normalised words likely to follow, best first.
std::vector<std::string> predictFromLearned(LearnedWordsModel& model, std::string_view prev1,
                                            std::string_view prev2,
                                            const std::vector<std::string>& priorWords,
                                            size_t maximum, uint32_t minimumBigramCount);

void scaleCounts(LearnedWordsModel& model, bool unigrams, bool bigrams, bool trigrams, double factor);
void applyWeeklyDecay(LearnedWordsModel& model, uint64_t nowMs);
void resetLearnedWordsModel(LearnedWordsModel& model, uint64_t nowMs);

// Recomputes the statistics from the tables (after a file was read).
void recountLearnedStatistics(LearnedWordsModel& model);

}  // namespace sln
