// Bounded random mutations of the three blobs: loading and querying never read outside the blob.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "language/blob_writer.h"
#include "language/english_word_list.h"
#include "language/language_model.h"
#include "language/syllable_lexicon.h"

namespace sln {
namespace {

// Each mutant lives in a buffer of exactly its size, so the sanitizers see any overrun.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& good, std::mt19937& rng) {
  std::vector<uint8_t> b = good;
  // Edits stack: each one works on the size the earlier ones left, so a blob can be cut short and
  // then grow again.
  int edits = 1 + int(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    switch (rng() % 6) {
      case 0: if (!b.empty()) b[rng() % b.size()] = uint8_t(rng()); break;
      case 1: if (!b.empty()) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8)); break;
      // The new size is 0 to size - 1, so a mutant can end up empty; the other cases test for that
      // because `% b.size()` would divide by zero.
      case 2: if (b.size() > 1) b.resize(rng() % b.size()); break;
      case 3: b.push_back(uint8_t(rng())); break;
      case 4: {  // a header or table field set to a boundary value
        if (b.size() < 8) break;
        // The offset is a multiple of 4 within the first 256 bytes. With 10 bytes, 10 / 4 = 2
        // whole words, so it is 0 or 4.
        size_t at = (rng() % (std::min<size_t>(b.size(), 256) / 4)) * 4;
        uint32_t vals[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, uint32_t(b.size()), uint32_t(b.size() - 1), uint32_t(rng())};
        uint32_t v = vals[rng() % 7];
        // Lowest byte first, so 0x7FFFFFFF is stored as FF FF FF 7F.
        for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
        break;
      }
      // Puts 0, 1 or 2 into one of the first 32 bytes; the second modulo keeps the index inside a
      // shorter blob.
      default: if (!b.empty()) b[(rng() % 32) % b.size()] = uint8_t(rng() % 3); break;
    }
  }
  return b;
}

// `user` must point to an int64_t. Summing the ids gives each visited successor a use, and the
// score is ignored.
void noteSuccessor(void* user, int32_t id, float) { *static_cast<int64_t*>(user) += id; }

// The fixed seed gives the same 4000 rounds on each run. A mutant may load or be refused; the loop
// asserts neither, and what is tested is that no call reads outside its buffer.
TEST(BlobFuzz, MutatedBlobsLoadOrFailCleanly) {
  std::mt19937 rng(12345);
  std::vector<LexiconEntry> entries;
  // The letter pairs are all different: 0 gives "aa", 7 gives "ab" and 39 gives "ef".
  for (int i = 0; i < 40; ++i) {
    std::string s = {char('a' + i % 7), char('a' + i / 7)};
    entries.push_back({s, s, {uint8_t(i % 6), uint8_t(8 + i % 3)}, uint8_t(i * 5)});
  }
  const std::vector<uint8_t> lexGood = writeLexiconBlob(entries);
  std::vector<EnglishEntry> words;
  for (int i = 0; i < 30; ++i) words.push_back({std::string(1 + i % 5, char('a' + i % 26)) + char('a' + i), uint8_t(i)});
  const std::vector<uint8_t> enGood = writeEnglishBlob(words);

  SyllableLexicon goodLex;
  ASSERT_TRUE(goodLex.load(lexGood.data(), lexGood.size()));
  LmModelContent content;
  // The id and the 40 words must agree with the 77 and 40 given to m.load below, or the model
  // would be refused whatever the mutation.
  content.lexiconId = 77;
  content.s2 = 1;
  content.s3 = 1;
  content.trigramBook.assign(256, 3);
  content.contextBook.assign(256, -2);
  content.unigram.assign(40, 5);
  content.backoff.assign(40, -3);
  content.successors.resize(40);
  for (uint32_t w = 0; w < 40; ++w)
    for (uint32_t z = (w * 7) % 5; z < 40; z += 1 + w % 4) {
      // For w = 1 the successors are 2, 4, 6 up to 38, and those with (z + 1) divisible by 3 (2,
      // 8, 14 and so on) are contexts with trigrams 1, 6, 11 up to 36.
      LmBigramEntry e{z, int8_t(z), (z + w) % 3 == 0, 1, {}};
      if (e.context)
        for (uint32_t y = w % 3; y < 40; y += 5) e.trigrams.push_back({y, uint8_t(y)});
      content.successors[w].push_back(e);
    }
  const std::vector<uint8_t> lmGood = writeModelBlob(content);

  for (int iter = 0; iter < 4000; ++iter) {
    std::vector<uint8_t> lb = mutate(lexGood, rng);
    SyllableLexicon lex;
    if (lex.load(lb.data(), lb.size())) {
      // Runs from -1 to count() inclusive, so the ids just outside both ends are asked for too.
      for (int32_t i = -1; i <= lex.count(); ++i) {
        (void)lex.syllableText(i);
        (void)lex.score(i);
        for (int32_t j = -1; j < 4; ++j) (void)lex.syllableMarkByte(i, j);
      }
      (void)lex.findBaseForm("ab", 2);
      (void)lex.findBaseForm("zzzzzz", 6);
    }
    std::vector<uint8_t> eb = mutate(enGood, rng);
    EnglishWordList en;
    if (en.load(eb.data(), eb.size())) {
      (void)en.isEnglishWord("bb", 2);
      // Includes count() itself, the index englishLowerBound gives when no word follows.
      for (size_t i = 0; i <= en.count(); ++i) (void)en.record(i);
    }
    std::vector<uint8_t> mb = mutate(lmGood, rng);
    LanguageModel m;
    if (m.load(mb.data(), mb.size(), 77, 40)) {
      int64_t sink = 0;
      for (int32_t p2 = -1; p2 < 41; p2 += 3)
        for (int32_t p1 = -1; p1 < 41; p1 += 2) {
          // For p1 = -1 the state has no model, and the walk and the scores must still cope with
          // it.
          LmWordState ws = lmUnigramState(m, p1);
          lmForEachBigramSuccessor(ws, noteSuccessor, &sink);
          LmPairState st;
          // The result is ignored on purpose of the test: the queries below must also hold on a
          // state that could not be set up.
          lmBigramState(m, p2, p1, st);
          lmForEachSuccessor(st, noteSuccessor, &sink);
          for (int32_t z = -1; z < 41; z += 4) {
            sink += int64_t(lmBigramScore(ws, z));
            sink += int64_t(lmScoreNext(st, z));
          }
        }
      (void)sink;
    }
  }
}

}  // namespace
}  // namespace sln
