// Loading of the language bundle and its one shared instance.
#include "language/language_data.h"

#include <new>

#include "core/debug_log.h"

namespace sln {

// Fills a bundle of three parts from the platform's blobs and hands out one shared instance.
// languageData runs the loading on its first call, and loadLanguageData requires the lexicon but
// accepts a bundle whose word list or model is empty.
std::string languageDataLoadMessage(const LanguageData* data) {
  if (data == nullptr) return "language data missing or corrupt: Thêm dấu unavailable";
  return "language data loaded: " + std::to_string(data->lexicon.count()) + " syllables, " +
         std::to_string(data->english.count()) + " English words, LM " + (data->model.empty() ? "missing" : "ok");
}

bool loadLanguageData(LanguageData& data, const uint8_t* lexicon, size_t lexiconSize, const uint8_t* english,
                      size_t englishSize, const uint8_t* model, size_t modelSize) {
  if (!data.lexicon.load(lexicon, lexiconSize)) return false;
  data.english.load(english, englishSize);
  // The model is checked against the lexicon's id and count, so the lexicon must be loaded first;
  // a rejected model just stays empty.
  data.model.load(model, modelSize, data.lexicon.lexiconId(), data.lexicon.count());
  return true;
}

LanguageData* loadLanguageDataFromResources() {
  LanguageBlobs blobs = findLanguageBlobs();
  LanguageData* data = new (std::nothrow) LanguageData();
  if (data == nullptr) return nullptr;
  if (!loadLanguageData(*data, blobs.lexicon.data, blobs.lexicon.size, blobs.english.data, blobs.english.size,
                        blobs.model.data, blobs.model.size)) {
    if (debugLogEnabled()) logLine("text", languageDataLoadMessage(nullptr));
    // Frees the bundle, so a caller gets a loaded lexicon or null.
    delete data;
    return nullptr;
  }
  if (debugLogEnabled()) logLine("text", languageDataLoadMessage(data));
  return data;
}

const LanguageData* languageData() {
  static const LanguageData* const data = loadLanguageDataFromResources();
  return data;
}

}  // namespace sln
