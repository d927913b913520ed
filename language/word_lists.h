// The built-in word tables of suggestions and their lookups: followers, weights, the offensive
// filter, three-word expressions, English completion and how a candidate is capitalised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/language_data.h"
#include "language/learned_words.h"
#include "language/syllable_index.h"

namespace sln {

// The language data and the syllable index the word suggester reads.
struct WordSuggestionIndex {
  explicit WordSuggestionIndex(const LanguageData* data) : languageData(data), index(data) {}
  const LanguageData* languageData;
  SyllableIndex index;
};

using CandidateList = std::vector<std::u32string>;

// Code points that are not marks.
size_t countBaseChars(std::u32string_view word);
bool isLetter(char32_t c);  // cased or other letter

std::u32string capitalizeFirst(std::u32string_view word);
bool isUppercaseLetter(char32_t c);
// The candidate in the case pattern of what was typed (all caps, first capital, or as it is).
std::u32string matchTypedCase(std::u32string_view candidate, std::u32string_view typed);
// `word` in lower case; an empty previous word is none.
std::u32string applyProperNounCasing(std::u32string_view word, std::u32string_view previous);
std::u32string applyPreferredCasing(std::u32string_view word, std::u32string_view previous,
                                    const LearnedWordsModel* model);
bool isCasingInformative(std::u32string_view word, std::u32string_view previous);

bool isOffensiveWord(std::u32string_view word);
bool isOffensivePair(std::u32string_view w1, std::u32string_view w2);
bool isOffensiveTriple(std::u32string_view w1, std::u32string_view w2, std::u32string_view w3);
CandidateList filterOffensive(const CandidateList& list, std::u32string_view prev1, std::u32string_view prev2, bool filterOn);
bool isEnglishSwearWord(std::u32string_view lowerWord);
// English swear words, lower case, sorted.
CandidateList englishSwearWords();

CandidateList threeWordCompletions(std::u32string_view prev2, std::u32string_view prev1);
CandidateList builtinFollowers(std::string_view utf8Word);
int builtinWordWeight(std::string_view utf8Word);  // 0..50
CandidateList languageModelWords(const WordSuggestionIndex& index, const std::vector<int32_t>& ids);
// At most three entries longer (in base characters) than the reference, none equal ignoring case.
CandidateList pickLongerCandidates(const CandidateList& list, std::u32string_view reference);
// Completions of an a-z prefix from the English list, best first, in the prefix's case.
CandidateList completeEnglishWord(const WordSuggestionIndex& index, std::u32string_view prefix, size_t n);

}  // namespace sln
