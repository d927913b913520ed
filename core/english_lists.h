// Built-in English word lists of the engine's English tests (same block form as the generated lists).
#pragma once

#include <cstddef>

#include "core/english_lists_data.h"

namespace sln {

extern const WordList kCommonWordList;                 // 400 frequent words, 1-10 letters
extern const WordList kDisturbedWordList;              // 772 words Telex keys disturb, 2-12
extern const WordList kBeginningWordList;              // 1,014 beginnings, 4-9
extern const WordList kFunctionWordList;               // 128 function words
extern const WordList kTechWordList;                   // 138 technology and brand words
extern const WordList kShortWordList;                  // 72 short words
extern const WordList kStemWordList;                   // 40 contraction stems
extern const WordList kInterjectionWordList;           // 34
extern const WordList kAcronymWordList;                // 5
extern const WordList kTechAbbreviationWordList;       // 33
extern const WordList kShortExceptionWordList;         // ll re ve
extern const WordList kWExceptionWordList;             // was wow yes queue away
extern const WordList kHaveFormWordList;               // had has have having ve
extern const WordList kDoubledVowelExceptionWordList;  // 10
// 111 function words; scores[i] holds the class bits of word i.
extern const WordList kFunctionClassWordList;

inline bool inWordList(const WordList& list, const char* word, size_t length) {
  return findInWordList(list, word, length) >= 0;
}

}  // namespace sln
