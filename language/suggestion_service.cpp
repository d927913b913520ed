// Suggestion service: one-time loading, cached typo source and word index, the three job kinds.
#include "language/suggestion_service.h"

#include <new>

#include "core/utf.h"
#include "language/text_transform.h"
#include "language/word_suggester.h"

namespace sln {

// Answers one request at a time, building what each kind needs on first use and keeping it for
// later requests. answer() lets a request through only when it has text and the lexicon is loaded,
// then hands it to the typo, tone or completion path. The private paths read languageData_
// directly, so they depend on that gate having run the loader first. A request that cannot be
// served gives an empty string, whatever the reason. The cached members change without a lock, so
// calls on one service must not overlap.
SuggestionService::SuggestionService(LanguageDataLoader loader) : loader_(std::move(loader)) {}

const LanguageData* SuggestionService::languageData() {
  if (!loaded_) {
    // Set before the loader runs, so a null result is remembered too and loading is not tried
    // twice.
    loaded_ = true;
    if (loader_) languageData_ = loader_();
    loader_ = nullptr;
  }
  return languageData_;
}

// The index captures languageData_ as it stands now, so languageData() must have run before the
// first call. A failed allocation leaves the pointer null and the next call tries again.
bool SuggestionService::ensureWordIndex() {
  if (wordIndex_ == nullptr) wordIndex_.reset(new (std::nothrow) WordSuggestionIndex(languageData_));
  return wordIndex_ != nullptr;
}

bool SuggestionService::isKnownSyllable(std::string_view utf8Word) {
  const LanguageData* data = languageData();
  if (data == nullptr || data->lexicon.empty() || !ensureWordIndex()) return false;
  return wordIndex_->index.syllableScore(utf8ToUtf32(utf8Word)).has_value();
}

std::u16string SuggestionService::answer(const SuggestionRequest& request) {
  if (request.text.empty()) return {};
  const LanguageData* data = languageData();
  if (data == nullptr || data->lexicon.empty()) return {};
  switch (static_cast<SuggestionKind>(request.kind)) {
    case SuggestionKind::TypoFix:
      return answerTypo(request);
    case SuggestionKind::AddTones: {
      std::u16string out;
      return transformText(kAddTonesTool, request.text, data, out) ? out : std::u16string();
    }
    case SuggestionKind::WordCompletion:
      return answerCompletion(request);
    default:
      return {};
  }
}

std::u16string SuggestionService::answerTypo(const SuggestionRequest& request) {
  int32_t options = int32_t(request.value);
  // The option bits go into the source at construction, so a changed value needs a new source. A
  // source that could not be allocated stays null and is tried again even when the options are the
  // same.
  if (typoSource_ == nullptr || typoOptions_ != options) {
    typoSource_.reset();
    typoSource_.reset(new (std::nothrow) app::typo::LexiconSource(languageData_, options));
    typoOptions_ = options;
    if (typoSource_ == nullptr) return {};
  }
  auto fix = app::typo::fixTypo(utf16ToUtf32(request.text), *typoSource_, offensiveFilter, app::typo::kTypoThresholds);
  return fix ? utf32ToUtf16(*fix) : std::u16string();
}

std::u16string SuggestionService::answerCompletion(const SuggestionRequest& request) {
  const std::u16string& t = request.text;
  size_t first = t.find(u'\x1F');
  if (first == std::u16string::npos) return {};
  size_t second = t.find(u'\x1F', first + 1);
  // Exactly two U+001F separators are accepted, and one more or one fewer gives no answer. With
  // the separator shown as /, "xin /ch/ch" splits into before "xin ", word "ch" and keys "ch";
  // each part may be empty.
  if (second == std::u16string::npos || t.find(u'\x1F', second + 1) != std::u16string::npos) return {};
  std::u16string_view before(t.data(), first);
  std::u16string_view word(t.data() + first + 1, second - first - 1);
  std::u16string_view keys(t.data() + second + 1, t.size() - second - 1);
  // A full read window may begin inside a word.
  CaretContext context = parseCaretContext(utf16ToUtf32(before), utf16ToUtf32(word), (request.value & 1) != 0,
                                           before.size() >= kCaretReadWindow);
  if (!context.valid || !ensureWordIndex()) return {};
  CandidateList words = suggestWords(*wordIndex_, context, utf16ToUtf32(keys), offensiveFilter, learnedModel);
  return words.empty() ? std::u16string() : utf32ToUtf16(words[0]);
}

SuggestionService* ensureSuggestionService() {
  static SuggestionService service([] { return sln::languageData(); });
  return &service;
}

}  // namespace sln
