// Per-letter mark codes of a word and the syllable questions the suggester and typo fixer ask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/language_data.h"

namespace sln {

// A letter as its base letter a..z and variant * 8 + tone (the lexicon's mark byte).
struct KeyCode {
  char base = 0;
  uint8_t code = 0;
  bool operator==(const KeyCode&) const = default;
};

struct SyllableCompletion {
  std::string_view text;  // inside the lexicon blob
  int32_t score = 0;
  int32_t id = -1;
};

// NFC, lower case, and the tone moved to the first vowel of oa/oe/uy endings (not after q),
// as the lexicon spells them.
std::u32string normalizeSyllable(std::u32string_view word);

class SyllableIndex {
 public:
  explicit SyllableIndex(const LanguageData* data);

  const LanguageData* languageData() const { return data_; }
  bool hasLexicon() const { return data_ != nullptr && !data_->lexicon.empty(); }

  // False for an empty word or a code point without a code.
  bool keyCodes(std::u32string_view word, std::vector<KeyCode>& out) const;
  // Half-open id range of the syllables whose skeleton begins with the bytes.
  void prefixRange(std::string_view skeleton, int32_t& first, int32_t& last) const;
  std::optional<uint8_t> syllableScore(std::u32string_view word) const;
  int32_t syllableId(std::u32string_view word) const;
  std::vector<SyllableCompletion> completions(std::u32string_view word, int n, std::string_view leaveOut) const;
  // The syllable extends the typed letters and keeps every mark typed (plain letters accept any).
  bool isCompatibleCompletion(int32_t id, const std::vector<KeyCode>& typed) const;
  // Candidate ids for a one-letter skeleton; empty outside a..z.
  const std::vector<int32_t>& topSyllables(char letter) const;

 private:
  const LanguageData* data_;
  std::unordered_map<char32_t, KeyCode> letterCodes_;
  std::vector<int32_t> topSyllables_[26];
};

// The most common syllables of each letter, as texts; rows a..z.
const std::vector<std::string_view>& topSyllableTexts(char letter);

// Letters around a lower-case key on a QWERTY keyboard, ascending; empty for any other key.
const std::vector<char>& keyNeighbours(char32_t key);

}  // namespace sln
