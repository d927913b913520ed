// Writers of the three language blobs, in the exact layouts the readers validate (used by the
// data builder and by the tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sln {

struct LexiconEntry {
  std::string skeleton;        // a-z
  std::string text;            // UTF-8, NFC, lower case
  std::vector<uint8_t> marks;  // one per skeleton letter
  uint8_t score = 0;
};

// Sorts by skeleton (shorter prefix first), then score descending, then text; sections 4-aligned.
std::vector<uint8_t> writeLexiconBlob(std::vector<LexiconEntry> entries);

struct EnglishEntry {
  std::string word;  // a-z, 1-255 letters
  uint8_t score = 0;
};

// Sorted bytewise, one record per word (the first of duplicates wins).
std::vector<uint8_t> writeEnglishBlob(std::vector<EnglishEntry> entries);

struct LmTrigramEntry {
  uint32_t id = 0;
  uint8_t code = 0;  // index into the trigram codebook
};

struct LmBigramEntry {
  uint32_t id = 0;
  int8_t value = 0;
  bool context = false;
  uint8_t contextCode = 0;                // index into the backoff codebook
  std::vector<LmTrigramEntry> trigrams;   // ascending ids; only for a context
};

struct LmModelContent {
  uint32_t lexiconId = 0;
  uint32_t q = 16;
  uint8_t w0 = 8, w1 = 8, s2 = 8, s3 = 8;
  std::vector<int8_t> unigram;                       // V
  std::vector<int8_t> backoff;                       // V
  std::vector<std::vector<LmBigramEntry>> successors;  // V lists, ascending ids
  std::vector<int8_t> trigramBook;                   // 2^w0
  std::vector<int8_t> contextBook;                   // 2^w1
};

std::vector<uint8_t> writeModelBlob(const LmModelContent& content);

}  // namespace sln
