// The one suggestion service: answers typo, tone and completion jobs from lazily built language objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/tip_payloads.h"
#include "language/language_data.h"
#include "language/learned_words.h"
#include "language/typo_fixer.h"
#include "language/word_lists.h"

namespace sln {

inline constexpr size_t kCaretReadWindow = 64;  // UTF-16 units the text service reads before the caret

using LanguageDataLoader = std::function<const LanguageData*()>;

class SuggestionService {
 public:
  explicit SuggestionService(LanguageDataLoader loader);

  // Runs the loader on the first call only; its result, null when loading failed, ever after.
  const LanguageData* languageData();
  std::u16string answer(const SuggestionRequest& request);
  bool isKnownSyllable(std::string_view utf8Word);
  bool ensureWordIndex();

  // Set by the job intake before each answer.
  LearnedWordsModel* learnedModel = nullptr;
  bool offensiveFilter = true;

  const app::typo::Source* typoSource() const { return typoSource_.get(); }
  int32_t typoOptions() const { return typoOptions_; }
  bool loaded() const { return loaded_; }

 private:
  std::u16string answerTypo(const SuggestionRequest& request);
  std::u16string answerCompletion(const SuggestionRequest& request);

  const LanguageData* languageData_ = nullptr;
  LanguageDataLoader loader_;
  bool loaded_ = false;
  std::unique_ptr<app::typo::Source> typoSource_;
  std::unique_ptr<WordSuggestionIndex> wordIndex_;
  int32_t typoOptions_ = 0;
};

// The process's service over the shared language data, created on the first call (thread-safe)
// and destroyed at exit.
SuggestionService* ensureSuggestionService();

}  // namespace sln
