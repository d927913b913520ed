// The English word list "SLE1": a validated in-place view with record offsets sorted by word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sln {

struct EnglishRecord {
  std::string_view word;  // lower-case a-z, inside the blob
  uint8_t score = 0;
};

class EnglishWordList {
 public:
  // Validates and indexes the blob; on false the view is empty.
  bool load(const uint8_t* blob, size_t size);

  bool empty() const { return blob_ == nullptr; }
  size_t count() const { return offsets_.size(); }
  // The record at a sorted index (0 <= index < count()).
  EnglishRecord record(size_t index) const;
  // The record that starts at a blob offset taken from offsets().
  EnglishRecord recordAt(uint32_t offset) const;
  const std::vector<uint32_t>& offsets() const { return offsets_; }

  // Index of the first record not below the word (count() when all are below).
  size_t englishLowerBound(const char* word, size_t length) const;
  bool isEnglishWord(const char* word, size_t length) const;
  // Score byte of an exact match.
  std::optional<uint8_t> englishScore(const char* word, size_t length) const;

 private:
  const uint8_t* blob_ = nullptr;
  std::vector<uint32_t> offsets_;
};

}  // namespace sln
