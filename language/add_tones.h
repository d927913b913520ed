// Add-tones decoder: gives unaccented Vietnamese its marks back by a Viterbi search over the lexicon and model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/language_data.h"

namespace sln {

struct ToneRestoreOptions {
  double unigramWeight = 10.0;  // a frequency byte s contributes s * W / 255
  double modelWeight = 1.0;     // multiplies every model term
  double modelFloor = -2.5;     // model scores below it count as it
  uint8_t useTrigrams = 1;
  uint8_t usePhrases = 1;
  double phraseBoost = 8.0;
};

struct ToneRestoreResult {
  std::u32string text;
  int32_t wordsDecoded = 0;
  int32_t wordsEnglish = 0;
  int32_t wordsChanged = 0;
};

struct ToneToken {
  size_t coreStart = 0;  // code points of the input
  size_t coreEnd = 0;
  std::string core;      // lower-cased a-z
  bool leadingPunctuation = false;
  bool trailingPunctuation = false;
  int32_t group = -1;
  bool countsAsEnglish = false;
  bool ambiguous = false;
  bool skipped = false;
  bool word = false;
};

// The code points that may stand before or after a word.
inline constexpr std::u32string_view tonePunctuation =
    U".,;:!?\"'()[]{}\u2026\u201C\u201D\u2018\u2019-\u2013\u2014\u00AB\u00BB";

// Index in tonePunctuation, or -1.
int isTonePunctuation(char32_t cp);

// The tokens of the text with their word shape (classes are filled by restoreTones).
std::vector<ToneToken> toneTokens(std::u32string_view text);

// beta for a built-in two- or three-syllable phrase ending in current, else 0 (texts lower-case NFC UTF-8).
double phraseBoost(const ToneRestoreOptions& options, bool usePhrases, std::optional<std::string_view> prev2,
                   std::string_view prev1, std::string_view current);

// M[a][b] (row-major, |prev| rows): lambda * max(bigram score of b after a, floor) for every a with
// successors, 0 in the other rows and without a model.
std::vector<double> bigramTransitions(const LanguageModel& model, const ToneRestoreOptions& options,
                                      const std::vector<int32_t>& prev, const std::vector<int32_t>& next);

// The test of English words that the decoder shares with the input engine's lists.
struct ToneEnglishTests {
  // The common English words (1-10 letters).
  bool (*isCommonEnglish)(const char* word, size_t length) = nullptr;
  // The technology and brand words (1-10 letters).
  bool (*isTechWord)(const char* word, size_t length) = nullptr;
};

// What restoreTones uses unless told otherwise.
ToneEnglishTests defaultToneEnglishTests();

// The input text (NFC) with its plain unaccented words toned; English words, numbers, mixed-case
// names and everything else stay as typed. A null or lexicon-less data gives the text unchanged.
ToneRestoreResult restoreTones(std::u32string_view text, const LanguageData* data, const ToneRestoreOptions& options,
                               const ToneEnglishTests& english = defaultToneEnglishTests());

}  // namespace sln
