// "learned-words.bin" (magic "SLL2"): the learned-words model on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "language/learned_words.h"

namespace sln {

inline constexpr size_t kLearnedWordsMinFileSize = 36;
// Files of 8 MiB or more are never read.
inline constexpr size_t kLearnedWordsMaxFileSize = 8388607;

std::vector<uint8_t> serializeLearnedWords(const LearnedWordsModel& model);
// Any failed check gives no model: a damaged file is never partly used.
std::optional<LearnedWordsModel> parseLearnedWords(const uint8_t* bytes, size_t size,
                                                   SyllablePredicate isSyllable);

}  // namespace sln
