// Generated English-detection lists: storage form (sorted fixed-length blocks) and known entries.
#include "core/english_lists_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sln {
namespace {

void checkForm(const WordList& list, int minLength, int maxLength, const char* name) {
  ASSERT_GT(list.blockCount, 0u) << name;
  int previous = 0;
  for (size_t b = 0; b < list.blockCount; ++b) {
    const WordListBlock& k = list.blocks[b];
    EXPECT_GT(int(k.length), previous) << name;  // one block per length, ascending
    previous = k.length;
    EXPECT_GE(int(k.length), minLength) << name;
    EXPECT_LE(int(k.length), maxLength) << name;
    // The words of a block lie back to back with no separator, so three words of length 4 must
    // take exactly 12 characters. A wrong total stops the check here, before the comparisons below
    // could read past the end of the string.
    ASSERT_EQ(std::strlen(k.words), size_t(k.count) * k.length) << name << " " << int(k.length);
    for (int i = 1; i < k.count; ++i)
      EXPECT_LT(std::memcmp(k.words + size_t(i - 1) * k.length, k.words + size_t(i) * k.length, k.length), 0)
          << name << " " << std::string(k.words + size_t(i) * k.length, k.length);
  }
}

// Index 0 is a hit as well, so only a negative result means the word is absent.
bool has(const WordList& list, const char* word) { return findInWordList(list, word, std::strlen(word)) >= 0; }

TEST(EnglishListsData, ListsAreSortedBlocksPerLength) {
  checkForm(kTelexSyllableList, 2, 9, "telex");
  checkForm(kScoredWordList, 2, 14, "scored");
  checkForm(kVietnamesePairList, 4, 15, "pairs");
  // Of the three lists, only this one is required to carry scores in each block.
  for (size_t b = 0; b < kScoredWordList.blockCount; ++b) EXPECT_NE(kScoredWordList.blocks[b].scores, nullptr);
}

TEST(EnglishListsData, HoldsKnownEntries) {
  EXPECT_TRUE(has(kTelexSyllableList, "truwowngf"));
  EXPECT_TRUE(has(kTelexSyllableList, "as"));
  EXPECT_TRUE(has(kTelexSyllableList, "nguyeenx"));
  EXPECT_FALSE(has(kTelexSyllableList, "a"));  // one key: below the list's lengths
  EXPECT_FALSE(has(kTelexSyllableList, "test"));
  const WordListBlock* block = nullptr;
  int i = findInWordList(kScoredWordList, "as", 2, &block);
  // A miss must end the test here: the index would be negative and the block pointer might still
  // be null. A hit at i has its English score at 2 * i and its Vietnamese score right after it.
  ASSERT_GE(i, 0);
  uint8_t english = block->scores[2 * i], vietnamese = block->scores[2 * i + 1];
  EXPECT_GT(english, 150);
  EXPECT_GT(vietnamese, 0);
  EXPECT_TRUE(has(kVietnamesePairList, "been>kia"));
  // The third byte read is the literal's terminating zero, so the lookup stays within the string
  // and must not match an entry by its first two letters.
  EXPECT_EQ(findInWordList(kScoredWordList, "as", 3), -1);
}

}  // namespace
}  // namespace sln
