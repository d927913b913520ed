// Small language data built from syllable texts, for the suggestion tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/utf.h"
#include "language/blob_writer.h"
#include "language/language_data.h"
#include "language/syllable_index.h"

namespace sln::testing {

// Turns short lists of syllables and English words into real blobs in memory and loads them, so
// tests run on the same loading path as other language data. Each syllable is split into key codes
// to get the skeleton and marks its lexicon entry needs. The lexicon has to be loaded before a
// model can be added, because the model is tied to the lexicon's id and count.
inline LexiconEntry lexiconEntry(const std::string& text, uint8_t score) {
  SyllableIndex codes(nullptr);
  std::vector<KeyCode> keys;
  codes.keyCodes(utf8ToUtf32(text), keys);
  LexiconEntry e;
  e.text = text;
  e.score = score;
  // One base and one code per key keep skeleton and marks the same length.
  for (const KeyCode& k : keys) {
    e.skeleton.push_back(k.base);
    e.marks.push_back(k.code);
  }
  return e;
}

// Owns the blobs the views point into.
struct FakeLanguageData {
  // The blobs must stay alive and unchanged while data is in use.
  std::vector<uint8_t> lexiconBlob, englishBlob, modelBlob;
  LanguageData data;

  FakeLanguageData(std::initializer_list<std::pair<const char*, int>> syllables,
                   std::initializer_list<std::pair<const char*, int>> english = {}) {
    std::vector<LexiconEntry> entries;
    for (const auto& [text, score] : syllables) entries.push_back(lexiconEntry(text, uint8_t(score)));
    std::vector<EnglishEntry> words;
    for (const auto& [word, score] : english) words.push_back({word, uint8_t(score)});
    lexiconBlob = writeLexiconBlob(entries);
    englishBlob = writeEnglishBlob(words);
    // No model is passed here; a test that needs one calls setModel afterwards.
    loadLanguageData(data, lexiconBlob.data(), lexiconBlob.size(), englishBlob.data(), englishBlob.size(), nullptr,
                     0);
  }
  // Loads a model built for this lexicon (content.lexiconId is filled in).
  bool setModel(LmModelContent content) {
    // Replaces whatever id the caller set; load is then given the same id to compare with.
    // `content` is a copy, so the caller's stays as it was.
    content.lexiconId = data.lexicon.lexiconId();
    modelBlob = writeModelBlob(content);
    return data.model.load(modelBlob.data(), modelBlob.size(), data.lexicon.lexiconId(), data.lexicon.count());
  }
  // Compares the whole text, tone marks included, and gives -1 when the syllable isn't in the
  // lexicon.
  int32_t id(const std::string& text) const {
    for (int32_t i = 0; i < data.lexicon.count(); ++i)
      if (data.lexicon.syllableText(i) == text) return i;
    return -1;
  }
  // The text of a syllable id.
  std::string text(int32_t id) const { return std::string(data.lexicon.syllableText(id)); }
};

}  // namespace sln::testing
