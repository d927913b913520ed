// Built-in word lists compiled from the language data: blocks of fixed-length entries, one per length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sln {

// The words of one length, concatenated without separators and sorted bytewise; scored lists
// carry two bytes per word beside them (English frequency, Vietnamese frequency).
struct WordListBlock {
  uint8_t length;
  uint16_t count;
  const char* words;
  const uint8_t* scores;
};

struct WordList {
  const WordListBlock* blocks;
  size_t blockCount;
};

// Vietnamese syllables spelled as Telex keys with the tone key last (2-9 keys).
extern const WordList kTelexSyllableList;
// English words with their English and Vietnamese (keys read as Telex) frequency bytes.
extern const WordList kScoredWordList;
// "previous keys>this word's keys" for pairs in which an English-looking word is Vietnamese.
extern const WordList kVietnamesePairList;

// Bytewise order as memcmp gives it; inline, since the words are a few bytes and a library
// call per probe costs more than the comparison.
inline int compareListWord(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return uint8_t(a[i]) < uint8_t(b[i]) ? -1 : 1;
  return 0;
}

// Index of the word inside its length's block, or -1; *block gets that block.
inline int findInWordList(const WordList& list, const char* word, size_t length,
                          const WordListBlock** block = nullptr) {
  // Blocks come in rising length, most lists with no gap, so the length usually names its
  // block; a list with gaps falls back to the scan.
  const WordListBlock* k = nullptr;
  if (list.blockCount > 0 && length >= list.blocks[0].length) {
    const size_t guess = length - list.blocks[0].length;
    if (guess < list.blockCount && list.blocks[guess].length == length) k = &list.blocks[guess];
  }
  for (size_t b = 0; !k && b < list.blockCount; ++b)
    if (list.blocks[b].length == length) k = &list.blocks[b];
  if (!k) return -1;
  unsigned lo = 0, hi = k->count;
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    const int c = compareListWord(k->words + size_t(mid) * length, word, length);
    if (c == 0) {
      if (block) *block = k;
      return int(mid);
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

}  // namespace sln
