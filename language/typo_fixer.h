// The typo fixer: the word meant by keys that make no Vietnamese syllable, one edit away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "language/language_data.h"
#include "language/syllable_index.h"

namespace sln::app::typo {

using OptionalScore = std::optional<int32_t>;

class Source {
 public:
  virtual ~Source() = default;
  // The keys as the input engine would write them.
  virtual std::u32string compose(std::u32string_view keys) = 0;
  virtual OptionalScore syllableScore(std::u32string_view word) = 0;
  virtual bool isSyllablePrefix(std::u32string_view word) = 0;
  // Words never corrected.
  virtual bool isKnownWord(std::u32string_view word) = 0;
  virtual OptionalScore englishScore(std::u32string_view word) = 0;
};

// Composes keys exactly as the text service's engine does with the same option bits.
class KeyComposer {
 public:
  virtual ~KeyComposer() = default;
  virtual std::u32string compose(std::u32string_view keys) = 0;
};

// A private input engine with the option bits; null when it cannot be created (then compose()
// hands the keys back unchanged).
std::unique_ptr<KeyComposer> makeEngineComposer(int32_t optionBits);
// The engine's common English words (lower-case ASCII).
bool isCommonEnglishWord(std::string_view asciiLower);

class LexiconSource final : public Source {
 public:
  LexiconSource(const LanguageData* data, int32_t optionBits);
  LexiconSource(const LanguageData* data, std::unique_ptr<KeyComposer> composer);

  std::u32string compose(std::u32string_view keys) override;
  OptionalScore syllableScore(std::u32string_view word) override;
  bool isSyllablePrefix(std::u32string_view word) override;
  bool isKnownWord(std::u32string_view word) override;
  OptionalScore englishScore(std::u32string_view word) override;

  bool hasEngine() const { return composer_ != nullptr; }
  bool inDoNotCorrect(std::u32string_view word) const { return doNotCorrect_.count(std::u32string(word)) != 0; }

 private:
  void fillDoNotCorrect();

  const LanguageData* data_;
  SyllableIndex index_;
  std::unique_ptr<KeyComposer> composer_;
  std::unordered_set<std::u32string> doNotCorrect_;
};

enum EditKind : uint8_t { kSubstitution = 1, kTransposition = 2, kDeletion = 4, kInsertion = 8 };

struct TypoCandidate {
  std::u32string text;
  int32_t score = 0;
  uint8_t editKind = 0;
};

struct TypoThresholds {
  int32_t minScoreShort = 135;
  int32_t minMargin = 60;
  int32_t trustAllEditsFrom = 5;
  int32_t longWordFrom = 7;
  int32_t minScoreLong = 60;
};

inline constexpr TypoThresholds kTypoThresholds{};

std::optional<std::u32string> fixTypo(std::u32string_view keys, Source& source, bool offensiveFilter,
                                      const TypoThresholds& thresholds = kTypoThresholds);

}  // namespace sln::app::typo
