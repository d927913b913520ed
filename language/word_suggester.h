// The word suggester: the caret context of a completion job and up to three words for it
// (next word, Vietnamese completion or English completion).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "language/learned_words.h"
#include "language/word_lists.h"

namespace sln {

struct CaretContext {
  std::u32string word;                 // NFC
  std::optional<std::u32string> prev1;  // lower case
  std::optional<std::u32string> prev2;
  bool english = false;
  bool valid = false;
};

// Up to six (score, syllable id) pairs, best first; equal scores keep arrival order.
struct TopSuccessors {
  static constexpr int kCapacity = 6;
  const SyllableLexicon* lexicon = nullptr;
  double scores[kCapacity] = {};
  int32_t ids[kCapacity] = {};
  int count = 0;

  void add(int32_t id, double modelScore);
  void clear() { count = 0; }
};

// Callbacks for the model's enumerations; `user` is a TopSuccessors.
void collectTopContinuation(void* user, int32_t id, float score);
void collectTopContinuation2(void* user, int32_t id, float score);

bool isLineBreak(char32_t c);

// `cutAtStart`: the text before the caret may begin inside a word (it filled the sender's read
// window), so a token at its very start is not taken as a previous word.
CaretContext parseCaretContext(std::u32string_view before, std::u32string_view word, bool english,
                               bool cutAtStart = false);

CandidateList suggestWords(const WordSuggestionIndex& index, const CaretContext& context,
                           std::u32string_view rawKeys, bool offensiveFilter, LearnedWordsModel* model);

}  // namespace sln
