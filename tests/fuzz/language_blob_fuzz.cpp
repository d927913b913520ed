// libFuzzer entry for the three blob loaders: byte 0 picks the loader, the rest is the blob.
// Built and run by tools/fuzz-language (clang); not part of the test binaries.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "language/blob_bytes.h"
#include "language/blob_writer.h"
#include "language/english_word_list.h"
#include "language/language_model.h"
#include "language/syllable_lexicon.h"

namespace {

// Callback for the successor walks. user must point to an int64_t; the ids are added up there, so
// the result of the walk is really used. The score is ignored.
void sink(void* user, int32_t id, float) { *static_cast<int64_t*>(user) += id; }

// Puts the loader's number in front of the blob, the same form that the fuzz entry takes apart. A
// file that cannot be opened is left out silently.
void writeSeed(const std::string& dir, const char* name, uint8_t kind, const std::vector<uint8_t>& blob) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fputc(kind, f);
  std::fwrite(blob.data(), 1, blob.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this once before the first input. Without the variable no seeds are written
  // and fuzzing starts as usual.
  const char* dir = std::getenv("SLN_FUZZ_SEEDS");
  if (!dir) return 0;
  using namespace sln;
  writeSeed(dir, "lexicon", 0, writeLexiconBlob({{"ba", "bà", {0, 2}, 9}, {"ba", "ba", {0, 0}, 90}, {"d", "đ", {24}, 1}}));
  writeSeed(dir, "english", 1, writeEnglishBlob({{"the", 250}, {"cat", 20}, {"a", 1}}));
  LmModelContent content;
  content.lexiconId = 5;
  content.s2 = 1;
  content.s3 = 1;
  // Both code books have 256 entries, one for each possible code byte.
  content.trigramBook.assign(256, 1);
  content.contextBook.assign(256, -1);
  content.unigram.assign(12, 3);
  content.backoff.assign(12, -1);
  content.successors.resize(12);
  // Gives the words different successor lists, each in ascending order: word 1 gets 1, 3, 5 up to
  // 11, word 2 gets 2, 3, 4 up to 11. Entries with an even id carry a context and two trigrams, so
  // lists with and without trigrams are covered.
  for (uint32_t w = 0; w < 12; ++w)
    for (uint32_t z = w % 3; z < 12; z += 1 + w % 2) {
      LmBigramEntry e{z, int8_t(z), z % 2 == 0, 3, {}};
      if (e.context) e.trigrams = {{1, 2}, {7, 4}};
      content.successors[w].push_back(e);
    }
  writeSeed(dir, "model", 2, writeModelBlob(content));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sln;
  if (size < 1) return 0;
  // A copy of exactly the blob's size, so that any overrun is seen.
  std::vector<uint8_t> blob(data + 1, data + size);
  // An empty blob is passed as a null pointer, since data() of an empty vector need not be null.
  const uint8_t* b = blob.empty() ? nullptr : blob.data();
  // The remainder sends every byte value to one of the three loaders, so no input is wasted on an
  // unknown number.
  switch (data[0] % 3) {
    case 0: {
      SyllableLexicon lex;
      if (lex.load(b, blob.size())) {
        // Starts one below the first id and goes up to count itself, so both ends are tried out of
        // range. The limit of 64 keeps a large count from slowing the run.
        for (int32_t i = -1; i <= lex.count() && i < 64; ++i) {
          (void)lex.syllableText(i);
          (void)lex.syllableMarkByte(i, 1);
          (void)lex.score(i);
        }
        (void)lex.findBaseForm("ba", 2);
      }
      break;
    }
    case 1: {
      EnglishWordList en;
      if (en.load(b, blob.size())) {
        (void)en.isEnglishWord("cat", 3);
        (void)en.englishLowerBound("c", 1);
      }
      break;
    }
    default: {
      // Take the lexicon id and count from the blob so that the deeper checks are reached.
      if (blob.size() < 16) break;
      LanguageModel m;
      // Reading up to offset 12 + 4 is why 16 bytes are required above. The mask clears the top
      // bit, so the count passed on is not negative.
      if (m.load(b, blob.size(), readU32(b + 12), int32_t(readU32(b + 8) & 0x7FFFFFFF))) {
        int64_t acc = 0;
        int32_t v = int32_t(m.vocabulary());
        // Ids again run from -1 to the vocabulary size. With the limit of 16 there are at most 17
        // values per loop, so 17 * 17 * 17 = 4913 scored triples per input.
        for (int32_t p2 = -1; p2 <= v && p2 < 16; ++p2)
          for (int32_t p1 = -1; p1 <= v && p1 < 16; ++p1) {
            LmWordState ws = lmUnigramState(m, p1);
            lmForEachBigramSuccessor(ws, sink, &acc);
            LmPairState st;
            lmBigramState(m, p2, p1, st);
            lmForEachSuccessor(st, sink, &acc);
            for (int32_t z = -1; z <= v && z < 16; ++z) acc += int64_t(lmScoreNext(st, z) + lmBigramScore(ws, z));
          }
      }
      break;
    }
  }
  return 0;
}
