// The three language resources as one read-only bundle, loaded once on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "language/english_word_list.h"
#include "language/language_model.h"
#include "language/syllable_lexicon.h"

namespace sln {

struct LanguageData {
  SyllableLexicon lexicon;
  EnglishWordList english;
  LanguageModel model;
};

// Resource ids of the blobs in the app's module (RT_RCDATA).
inline constexpr int kLexiconResourceId = 401;
inline constexpr int kEnglishResourceId = 402;
inline constexpr int kModelResourceId = 403;

struct LanguageBlob {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

struct LanguageBlobs {
  LanguageBlob lexicon, english, model;
};

// Loads the lexicon; only when it loads, the word list and then the model against it.
// The result is the lexicon's.
bool loadLanguageData(LanguageData& data, const uint8_t* lexicon, size_t lexiconSize, const uint8_t* english,
                      size_t englishSize, const uint8_t* model, size_t modelSize);

// The platform's blobs: the module's RT_RCDATA 401-403 on Windows, files of the build folder elsewhere.
// A missing one has null data and size 0. The blobs live until the process ends.
LanguageBlobs findLanguageBlobs();

// Builds the data from findLanguageBlobs(); null when the lexicon is missing or damaged.
// Logs (component "text") one line either way when the debug log is on.
LanguageData* loadLanguageDataFromResources();

// The shared instance: built on the first call (thread-safe), the same result ever after,
// a failed load is not retried.
const LanguageData* languageData();

// The debug-log line of a load: the counts on success (data), the missing-data line for null.
std::string languageDataLoadMessage(const LanguageData* data);

}  // namespace sln
