// The trigram language model "VNM1": quantised scores and Elias-Fano successor lists read in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sln {

inline constexpr int32_t kLmWalkEnd = 2147483647;

// One Elias-Fano high-bit stream with its select samples.
struct LmEfStream {
  uint32_t count = 0;       // elements
  uint32_t lowWidth = 0;    // trigram keys: l; bigram lists carry their own width
  uint64_t lowOffset = 0;   // blob offsets of the low parts, high bits and samples
  uint64_t highOffset = 0;
  uint64_t sampleOffset = 0;
  uint64_t words = 0;       // 64-bit words of the high-bit section, padding included
  uint64_t samples = 0;     // entries of the sample section
  uint32_t shift = 0;
  int highSection = 0;      // section index of the high bits
};

class LanguageModel {
 public:
  enum { kSectionCount = 18 };

  // Validates the blob against the lexicon it was built for; on false the view is empty.
  bool load(const uint8_t* blob, size_t size, uint32_t lexiconId, int32_t lexiconCount);

  bool empty() const { return blob_ == nullptr; }
  uint32_t vocabulary() const { return v_; }
  uint32_t bigramCount() const { return e_; }
  uint32_t contextCount() const { return f_; }
  uint32_t trigramCount() const { return g_; }
  float scale() const { return q_; }

  // Raw parts, for the queries below (no range checks beyond memory safety).
  float unigram(uint32_t w) const { return s8(1, w) / q_; }
  float backoff(uint32_t w) const { return s8(0, w) / q_; }
  float bigramValue(uint32_t e) const { return s8(10, e) / q_; }
  float trigramValue(uint32_t i) const;
  float contextBackoff(uint32_t c) const;
  uint32_t table(int section, uint32_t w) const;  // sections 4, 5, 6
  bool isContext(uint32_t e) const;
  uint32_t contextRank(uint32_t e) const;

  const LmEfStream& bigramStream() const { return big_; }
  const LmEfStream& trigramStream() const { return tri_; }
  uint64_t sectionOffset(int s) const { return off_[s]; }
  uint64_t sectionSize(int s) const { return off_[s + 1] - off_[s]; }

  // Bit-level reads inside one section; 0 past its end.
  uint64_t word(int section, uint64_t index) const;
  uint64_t bits(int section, uint64_t bitPos, uint32_t width) const;
  // Position of the 0 bit of the given rank (64 * words when the stream ends first).
  uint64_t select0(const LmEfStream& s, uint64_t rank) const;

 private:
  void clear();
  int8_t s8(int section, uint64_t i) const;

  const uint8_t* blob_ = nullptr;
  size_t size_ = 0;
  uint32_t v_ = 0, e_ = 0, f_ = 0, g_ = 0;
  float q_ = 1.0f;
  uint32_t w0_ = 0, w1_ = 0;
  uint64_t off_[kSectionCount + 1] = {};
  LmEfStream big_, tri_;
};

// State after one previous word.
struct LmWordState {
  const LanguageModel* model = nullptr;
  float backoff = 0;
  uint32_t first = 0, end = 0;  // successor entries B[p] .. B[p+1]
  uint32_t lowWidth = 0;
  uint32_t zeros = 0;           // Z[p]
  uint32_t lowOffset = 0;       // Lo[p]
};

// State after two previous words.
struct LmPairState {
  const LanguageModel* model = nullptr;
  float backoff = 0;
  float contextBackoff = 0;
  LmWordState list;             // p1's successors
  int64_t keyBase = -1;         // c * V, -1 without a context
  uint32_t firstIndex = 0;      // first trigram entry with key >= keyBase
  uint64_t firstBit = 0;
};

struct LmTrigramIterator {
  const LanguageModel* model = nullptr;
  uint64_t current = 0;         // the stream word being walked, bits already taken cleared
  uint64_t wordIndex = 0;
  uint32_t index = 0;
  int64_t keyBase = 0;
  int32_t id = kLmWalkEnd;
  float value = 0;
};

using LmSuccessorFn = void (*)(void* user, int32_t id, float score);

LmWordState lmUnigramState(const LanguageModel& model, int32_t p);
float lmBigramScore(const LmWordState& state, int32_t z);
void lmForEachBigramSuccessor(const LmWordState& state, LmSuccessorFn fn, void* user);
bool lmBigramState(const LanguageModel& model, int32_t p2, int32_t p1, LmPairState& out);
float lmScoreNext(const LmPairState& state, int32_t z);
// Whether c * V + z is a recorded trigram of the pair's context; its score is uni(z) + trigram(i).
bool lmTrigramScore(const LmPairState& state, int32_t z, float& score);
void lmForEachSuccessor(const LmPairState& state, LmSuccessorFn fn, void* user);
LmTrigramIterator lmTrigramIterator(const LanguageModel& model, uint32_t firstIndex, uint64_t bitPos, int64_t keyBase);
// Advances to the next trigram successor; false (id kLmWalkEnd) when the context's entries end.
bool lmTrigramNext(LmTrigramIterator& it);

// floor(log2(x)) for x >= 1, 0 for 0.
inline uint32_t floorLog2(uint64_t x) {
  uint32_t r = 0;
  while (x > 1) {
    x >>= 1;
    ++r;
  }
  return r;
}

}  // namespace sln
