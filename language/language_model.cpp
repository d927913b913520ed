// Loading and queries of the trigram language model, read in place.
#include "language/language_model.h"

#include <cstring>

#include "language/blob_bytes.h"

namespace sln {
namespace {

// Validates a compressed trigram model and scores successor words straight from its bytes. load
// checks the header, section sizes and index tables before it sets the members the queries use. A
// caller builds a state from one or two previous words, then asks for one successor's score or
// walks successors in ascending id order. Sorted numbers are stored in two parts, low bits in a
// packed array and high parts as runs of 1 bits parted by 0 bits, so a bit's position gives back
// the high part. States and iterators point to the model, which must outlive them.
constexpr uint64_t kNoBit = ~uint64_t(0);

// Rounds up to a multiple of 8 and adds 8 more bytes, so pad8(5) and pad8(8) are both 16. load
// demands exactly these section sizes.
uint64_t pad8(uint64_t n) { return ((n + 7) & ~uint64_t(7)) + 8; }
uint64_t bytesFor(uint64_t bits) { return (bits + 7) / 8; }

int popcount64(uint64_t x) { return __builtin_popcountll(x); }

// Position of the j-th set bit of each byte value, built once (thread-safe static).
struct SelectTable {
  uint8_t pos[256][8];
  SelectTable() {
    std::memset(pos, 0, sizeof pos);
    for (int b = 0; b < 256; ++b) {
      int j = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) pos[b][j++] = uint8_t(bit);
    }
  }
};

const SelectTable& selectTable() {
  static const SelectTable table;
  return table;
}

// Position of the j-th (0-based) set bit of x; x must hold more than j set bits.
uint32_t selectInWord(uint64_t x, uint32_t j) {
  const SelectTable& t = selectTable();
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t b = uint32_t(x >> (8 * i)) & 0xFF;
    uint32_t c = uint32_t(popcount64(b));
    // With x = 0x0500 and j = 1, byte 0 has no set bits and byte 1 has bits 0 and 2, so the result
    // is 8 + 2 = 10.
    if (j < c) return 8 * i + t.pos[b][j];
    j -= c;
  }
  return 64;
}

// Section numbers, in the order of the offset table in the blob. The payload sizes in load follow
// the same order, and the header's inline getters use 0, 1 and 10 as plain numbers, so a
// reordering must change all of them.
enum : int {
  kBackoff = 0, kUnigram, kTriBook, kCtxBook, kB, kZ, kLo, kBigLow, kBigHigh, kBigSamples,
  kBigValues, kCtxBits, kRankSamples, kCtxCodes, kTriLow, kTriHigh, kTriSamples, kTriCodes
};

// Next 1 bit at or after pos in a stream section, kNoBit when none.
uint64_t nextOne(const LanguageModel& m, int section, uint64_t words, uint64_t pos) {
  uint64_t wi = pos >> 6;
  if (wi >= words) return kNoBit;
  // The mask drops the bits before pos but keeps pos itself, so callers pass p + 1 to move on from
  // a bit at p.
  uint64_t w = m.word(section, wi) & (~uint64_t(0) << (pos & 63));
  while (w == 0) {
    if (++wi >= words) return kNoBit;
    w = m.word(section, wi);
  }
  return wi * 64 + uint64_t(__builtin_ctzll(w));
}

bool bitAt(const LanguageModel& m, int section, uint64_t pos) {
  return (m.word(section, pos >> 6) >> (pos & 63)) & 1;
}

// Entry index of successor z in a word's list, or -1.
int64_t findInList(const LmWordState& s, uint32_t z) {
  const LanguageModel& m = *s.model;
  uint32_t n = s.end - s.first;
  if (n == 0) return -1;
  const LmEfStream& st = m.bigramStream();
  uint32_t L = s.lowWidth;
  auto low = [&](uint32_t j) { return m.bits(kBigLow, uint64_t(s.lowOffset) + uint64_t(j) * L, L); };
  // Short lists are decoded from the front. Longer ones jump to the group of entries that share
  // z's high part.
  if (n <= 8) {
    uint64_t pos = uint64_t(s.first) + s.zeros;
    for (uint32_t j = 0; j < n; ++j) {
      uint64_t p = nextOne(m, kBigHigh, st.words, pos);
      if (p == kNoBit) return -1;
      // Before position p lie s.zeros zeros of earlier lists and s.first + j ones; what is left of
      // p is the high part. With first = 10, zeros = 20, j = 1, L = 2 and p = 34 it is 34 - 20 -
      // 11 = 3, so the value is 12 plus the low bits.
      uint64_t value = ((p - s.zeros - (uint64_t(s.first) + j)) << L) | low(j);
      if (value >= z) return value == z ? int64_t(s.first) + j : -1;
      pos = p + 1;
    }
    return -1;
  }
  uint64_t h = uint64_t(z) >> L;
  uint64_t pos, idx;
  if (h > 0) {
    // The group for high part h starts right after this list's h-th zero. The p + 1 bits up to
    // there hold s.zeros + h zeros, and the rest are ones, which gives the entry index.
    uint64_t p = m.select0(st, uint64_t(s.zeros) + h - 1);
    pos = p + 1;
    idx = p + 1 - (uint64_t(s.zeros) + h);
  } else {
    pos = uint64_t(s.first) + s.zeros;
    idx = s.first;
  }
  uint64_t want = L ? (uint64_t(z) & ((uint64_t(1) << L) - 1)) : 0;
  for (;; ++pos, ++idx) {
    // The group is an unbroken run of 1 bits, so a 0 bit means z is not listed.
    if ((pos >> 6) >= st.words || !bitAt(m, kBigHigh, pos)) return -1;
    // Keeps a position that falls in a neighbouring list from being read as part of this one.
    if (idx < s.first || idx >= s.end) return -1;
    uint64_t lw = low(uint32_t(idx - s.first));
    if (lw >= want) return lw == want ? int64_t(idx) : -1;
  }
}

// First trigram entry whose key is not below key: its index and bit position.
void trigramLowerBound(const LanguageModel& m, uint64_t key, uint32_t& index, uint64_t& bit) {
  const LmEfStream& st = m.trigramStream();
  uint32_t l = st.lowWidth;
  uint64_t h = key >> l;
  uint64_t first = 0, firstBit = 0;
  if (h > 0) {
    uint64_t p = m.select0(st, h - 1);
    // Rank h - 1 cannot sit before position h - 1. Such an answer would make the subtraction below
    // wrap, so it is reported as past the last entry.
    if (p + 1 < h) {
      index = st.count;
      bit = p + 1;
      return;
    }
    // With h = 3 and p = 7, the eight bits up to p hold three zeros and five ones, so the group
    // starts at entry 5 and bit 8.
    first = p - h + 1;
    firstBit = p + 1;
  }
  // Counts the run of 1 bits, which is the number of entries sharing this high part; the clamps
  // below keep first + m1 within the stream's count.
  uint64_t m1 = 0;
  while (((firstBit + m1) >> 6) < st.words && bitAt(m, kTriHigh, firstBit + m1)) ++m1;
  if (first > st.count) first = st.count;
  if (first + m1 > st.count) m1 = st.count - first;
  uint64_t want = l ? (key & ((uint64_t(1) << l) - 1)) : 0;
  uint64_t lo = 0, hi = m1;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (m.bits(kTriLow, (first + mid) * l, l) < want)
      lo = mid + 1;
    else
      hi = mid;
  }
  // When the whole group is below the key, index is the first entry of a later group and bit is
  // where the run ended, so callers go on with nextOne to reach that entry's own 1 bit.
  index = uint32_t(first + lo);
  bit = firstBit + lo;
}

uint64_t trigramKeyAt(const LanguageModel& m, uint64_t bitPos, uint32_t index) {
  uint32_t l = m.trigramStream().lowWidth;
  return ((bitPos - index) << l) | m.bits(kTriLow, uint64_t(index) * l, l);
}

// Whether key is a recorded trigram key, starting from the state's first entry of the context.
int64_t findTrigram(const LmPairState& s, uint64_t key) {
  const LanguageModel& m = *s.model;
  const LmEfStream& st = m.trigramStream();
  if (s.firstIndex >= st.count) return -1;
  uint64_t pos = s.firstBit;
  // Tries eight entries from the start of the context before paying for a search over the whole
  // stream.
  for (uint32_t t = 0; t < 8; ++t) {
    uint64_t idx = uint64_t(s.firstIndex) + t;
    if (idx >= st.count) return -1;
    uint64_t p = nextOne(m, kTriHigh, st.words, pos);
    // The bit position of entry idx is at least idx; the test keeps bitPos - index in trigramKeyAt
    // from wrapping.
    if (p == kNoBit || p < idx) return -1;
    uint64_t k = trigramKeyAt(m, p, uint32_t(idx));
    if (k >= key) return k == key ? int64_t(idx) : -1;
    pos = p + 1;
  }
  uint32_t index;
  uint64_t bit;
  trigramLowerBound(m, key, index, bit);
  if (index >= st.count) return -1;
  uint64_t p = nextOne(m, kTriHigh, st.words, bit);
  if (p == kNoBit || p < index) return -1;
  return trigramKeyAt(m, p, index) == key ? int64_t(index) : -1;
}

}  // namespace

// Gives each section size 0, so raw reads return 0, and sets q_ to 1 so the getters still divide
// by a nonzero value.
void LanguageModel::clear() {
  blob_ = nullptr;
  size_ = 0;
  v_ = e_ = f_ = g_ = 0;
  q_ = 1.0f;
  w0_ = w1_ = 0;
  for (auto& o : off_) o = 0;
  big_ = LmEfStream();
  tri_ = LmEfStream();
}

int8_t LanguageModel::s8(int section, uint64_t i) const {
  if (blob_ == nullptr || i >= sectionSize(section)) return 0;
  return int8_t(blob_[off_[section] + i]);
}

uint64_t LanguageModel::word(int section, uint64_t index) const {
  if (blob_ == nullptr || index >= sectionSize(section) / 8) return 0;
  return readU64(blob_ + off_[section] + 8 * index);
}

uint64_t LanguageModel::bits(int section, uint64_t bitPos, uint32_t width) const {
  if (width == 0) return 0;
  uint64_t wi = bitPos >> 6;
  uint32_t sh = uint32_t(bitPos & 63);
  uint64_t v = word(section, wi) >> sh;
  // A field may straddle two words: bitPos 60 with width 8 takes 4 bits from word 0 and 4 from
  // word 1. Here sh is at least 1 for widths up to 64, so the left shift stays below 64.
  if (sh + width > 64) v |= word(section, wi + 1) << (64 - sh);
  return width >= 64 ? v : v & ((uint64_t(1) << width) - 1);
}

uint32_t LanguageModel::table(int section, uint32_t w) const {
  if (blob_ == nullptr || uint64_t(w) * 4 + 4 > sectionSize(section)) return 0;
  return readU32(blob_ + off_[section] + 4 * uint64_t(w));
}

float LanguageModel::trigramValue(uint32_t i) const {
  // The packed w0_-bit code picks a signed byte from the codebook section, and q_ scales it to a
  // float.
  return s8(kTriBook, bits(kTriCodes, uint64_t(i) * w0_, w0_)) / q_;
}

float LanguageModel::contextBackoff(uint32_t c) const {
  return s8(kCtxBook, bits(kCtxCodes, uint64_t(c) * w1_, w1_)) / q_;
}

bool LanguageModel::isContext(uint32_t e) const { return bitAt(*this, kCtxBits, e); }

// Adds the sample for e's 64-bit word to the set bits below e in that word. For e = 70 that is
// sample 1 plus the set bits among 64 to 69.
uint32_t LanguageModel::contextRank(uint32_t e) const {
  uint64_t below = word(kCtxBits, e >> 6) & ((uint64_t(1) << (e & 63)) - 1);
  return table(kRankSamples, e >> 6) + uint32_t(popcount64(below));
}

uint64_t LanguageModel::select0(const LmEfStream& s, uint64_t rank) const {
  uint64_t end = 64 * s.words;
  // There is one sample per 2^shift zeros. With shift 2 and rank 9, sample 2 gives the position of
  // zero 8 and need is 1, so the scan looks for the next zero after it.
  uint64_t k = rank >> s.shift;
  if (blob_ == nullptr || k >= s.samples) return end;
  uint64_t pos = readU32(blob_ + s.sampleOffset + 4 * k);
  uint64_t need = rank - (k << s.shift);
  if (need == 0) return pos;
  uint64_t start = pos + 1;
  uint64_t wi = start >> 6;
  if (wi >= s.words) return end;
  int section = s.highSection;
  // Inverting turns the wanted zeros into ones, so popcount and selectInWord can be used on them.
  uint64_t w = ~word(section, wi) & (~uint64_t(0) << (start & 63));
  for (;;) {
    uint64_t c = uint64_t(popcount64(w));
    if (c >= need) return wi * 64 + selectInWord(w, uint32_t(need - 1));
    need -= c;
    if (++wi >= s.words) return end;
    w = ~word(section, wi);
  }
}

bool LanguageModel::load(const uint8_t* blob, size_t size, uint32_t lexiconId, int32_t lexiconCount) {
  clear();
  if (blob == nullptr || size < 128 || uint64_t(size) > 2147483647u || std::memcmp(blob, "VNM1", 4) != 0 ||
      readU32(blob + 4) != 3)
    return false;
  uint64_t V = readU32(blob + 8), E = readU32(blob + 0x14), F = readU32(blob + 0x18), G = readU32(blob + 0x1C);
  uint32_t q = readU32(blob + 0x10);
  // Word ids in the model are lexicon indexes, so both the count and the id must match. q is later
  // a divisor, hence the test for 0.
  if (lexiconCount < 0 || V != uint64_t(lexiconCount) || readU32(blob + 0x0C) != lexiconId || q == 0) return false;
  uint32_t l = blob[0x20], w0 = blob[0x22], w1 = blob[0x23], s2 = blob[0x24], s3 = blob[0x25];
  if (l >= 32 || w0 < 1 || w0 > 8 || w1 < 1 || w1 > 8 || s2 < 1 || s2 > 16 || s3 < 1 || s3 > 16 || blob[0x21] != 8)
    return false;
  uint64_t vf = V * F;
  // Trigram keys lie below V * F, and the low width must be floor(log2(V * F / G)). With V * F =
  // 1000000 and G = 10000 the quotient is 100 and the width 6.
  uint32_t wantL = (G == 0 || vf < G) ? 0 : floorLog2(vf / G);
  if (l != wantL) return false;
  uint64_t off[kSectionCount + 1];
  for (int s = 0; s <= kSectionCount; ++s) off[s] = readU32(blob + 0x30 + 4 * s);
  // Sections must run in order from byte 128 to the exact end of the blob.
  if (off[kSectionCount] != size || off[0] != 128) return false;
  for (int s = 0; s < kSectionCount; ++s)
    if (off[s + 1] < off[s]) return false;
  auto secSize = [&](int s) { return off[s + 1] - off[s]; };
  uint64_t tableSize = pad8(4 * V + 4);
  if (secSize(kB) != tableSize || secSize(kZ) != tableSize || secSize(kLo) != tableSize) return false;
  const uint8_t* B = blob + off[kB];
  const uint8_t* Z = blob + off[kZ];
  const uint8_t* Lo = blob + off[kLo];
  uint64_t D = readU32(Z + 4 * V), lowBits = readU32(Lo + 4 * V);
  if (readU32(B + 4 * V) != E) return false;
  uint64_t triZeros = (vf >> l) + 1;
  // Listed in section order. A sample section holds one entry per 2^s zeros: D = 9 with s2 = 2
  // needs 3 samples, for zeros 0, 4 and 8.
  uint64_t payload[kSectionCount] = {
      V, V, uint64_t(1) << w0, uint64_t(1) << w1, 4 * V + 4, 4 * V + 4, 4 * V + 4,
      bytesFor(lowBits), bytesFor(E + D), D == 0 ? 0 : 4 * (((D - 1) >> s2) + 1), E, bytesFor(E),
      4 * ((E >> 6) + 1), bytesFor(F * w1), bytesFor(G * l), bytesFor(G + triZeros),
      4 * (((vf >> l) >> s3) + 1), bytesFor(G * w0)};
  for (int s = 0; s < kSectionCount; ++s)
    if (secSize(s) != pad8(payload[s])) return false;

  // The tables must describe lists that lie inside the streams, or queries would wander.
  if (readU32(B) != 0 || readU32(Z) != 0 || readU32(Lo) != 0) return false;
  for (uint64_t w = 0; w < V; ++w) {
    uint64_t n = uint64_t(readU32(B + 4 * w + 4)) - readU32(B + 4 * w);
    if (readU32(B + 4 * w + 4) < readU32(B + 4 * w) || n > V) return false;
    // The width and zero count of a list follow from V and its length n. With V = 7000 and n = 10,
    // V / n is 700, L is 9 and the list has 13 + 1 = 14 zeros. lmUnigramState derives the same
    // width again, so the two must agree.
    uint64_t L = n ? floorLog2(V / n) : 0;
    uint64_t dz = n ? (V >> L) + 1 : 0;
    if (uint64_t(readU32(Z + 4 * w + 4)) != readU32(Z + 4 * w) + dz) return false;
    if (uint64_t(readU32(Lo + 4 * w + 4)) != readU32(Lo + 4 * w) + n * L) return false;
  }
  // Rank samples and select samples must stay inside their streams and the context count.
  for (uint64_t i = 0; i <= (E >> 6); ++i)
    if (readU32(blob + off[kRankSamples] + 4 * i) > F) return false;
  // The test of D comes first because D - 1 would wrap at 0.
  for (uint64_t i = 0; D > 0 && i <= ((D - 1) >> s2); ++i)
    if (readU32(blob + off[kBigSamples] + 4 * i) >= E + D) return false;
  for (uint64_t i = 0; i <= ((vf >> l) >> s3); ++i)
    if (readU32(blob + off[kTriSamples] + 4 * i) >= G + triZeros) return false;

  blob_ = blob;
  size_ = size;
  v_ = uint32_t(V);
  e_ = uint32_t(E);
  f_ = uint32_t(F);
  g_ = uint32_t(G);
  q_ = float(q);
  w0_ = w0;
  w1_ = w1;
  for (int s = 0; s <= kSectionCount; ++s) off_[s] = off[s];
  // The stream's low width is left at 0 since each word's list has its own in LmWordState.
  big_ = {uint32_t(E), 0, off[kBigLow], off[kBigHigh], off[kBigSamples], secSize(kBigHigh) / 8,
          D == 0 ? 0 : ((D - 1) >> s2) + 1, s2, kBigHigh};
  tri_ = {uint32_t(G), l, off[kTriLow], off[kTriHigh], off[kTriSamples], secSize(kTriHigh) / 8,
          ((vf >> l) >> s3) + 1, s3, kTriHigh};
  return true;
}

LmWordState lmUnigramState(const LanguageModel& model, int32_t p) {
  LmWordState s;
  // An unknown word gives a state with a null model, which the scoring and walking functions treat
  // as having no successors.
  if (model.empty() || p < 0 || uint32_t(p) >= model.vocabulary()) return s;
  s.model = &model;
  s.backoff = model.backoff(uint32_t(p));
  s.first = model.table(kB, uint32_t(p));
  s.end = model.table(kB, uint32_t(p) + 1);
  uint32_t n = s.end - s.first;
  s.lowWidth = n ? floorLog2(model.vocabulary() / n) : 0;
  s.zeros = model.table(kZ, uint32_t(p));
  s.lowOffset = model.table(kLo, uint32_t(p));
  return s;
}

float lmBigramScore(const LmWordState& state, int32_t z) {
  // A word without successors scores 0 here; the backoff below applies to a word that has a list
  // but lacks z.
  if (state.model == nullptr || state.end == state.first || z < 0 || uint32_t(z) >= state.model->vocabulary())
    return 0;
  int64_t e = findInList(state, uint32_t(z));
  if (e >= 0) return state.model->unigram(uint32_t(z)) + state.model->bigramValue(uint32_t(e));
  return state.model->unigram(uint32_t(z)) + state.backoff;
}

namespace {

// Walks a word's successor list in id order: fn(id, entry).
template <typename Fn>
void walkList(const LmWordState& s, Fn fn) {
  if (s.model == nullptr) return;
  const LanguageModel& m = *s.model;
  const LmEfStream& st = m.bigramStream();
  uint32_t L = s.lowWidth;
  uint64_t pos = uint64_t(s.first) + s.zeros;
  for (uint32_t j = 0; j < s.end - s.first; ++j) {
    uint64_t p = nextOne(m, kBigHigh, st.words, pos);
    // Stops on a position too small for entry j, which would wrap the subtraction below.
    if (p == kNoBit || p < uint64_t(s.zeros) + s.first + j) return;
    uint64_t z = ((p - s.zeros - (uint64_t(s.first) + j)) << L) |
                 m.bits(kBigLow, uint64_t(s.lowOffset) + uint64_t(j) * L, L);
    if (z >= m.vocabulary()) return;
    fn(uint32_t(z), s.first + j);
    pos = p + 1;
  }
}

}  // namespace

void lmForEachBigramSuccessor(const LmWordState& state, LmSuccessorFn fn, void* user) {
  walkList(state, [&](uint32_t z, uint32_t e) {
    fn(user, int32_t(z), state.model->unigram(z) + state.model->bigramValue(e));
  });
}

bool lmBigramState(const LanguageModel& model, int32_t p2, int32_t p1, LmPairState& out) {
  out = LmPairState();
  if (model.empty() || p1 < 0 || uint32_t(p1) >= model.vocabulary()) return false;
  out.model = &model;
  out.backoff = model.backoff(uint32_t(p1));
  out.list = lmUnigramState(model, p1);
  if (p2 >= 0 && uint32_t(p2) < model.vocabulary()) {
    LmWordState prev = lmUnigramState(model, p2);
    int64_t e = findInList(prev, uint32_t(p1));
    // A trigram context is a recorded pair p2, p1 whose bit is set. Otherwise keyBase stays -1 and
    // the state still works with p1's list alone.
    if (e >= 0 && model.isContext(uint32_t(e))) {
      uint32_t c = model.contextRank(uint32_t(e));
      if (c < model.contextCount()) {
        // Trigram keys are c * V + z, so a context's entries are adjacent and sorted by z. With V
        // = 7000, c = 3 and z = 25 the key is 21025.
        out.keyBase = int64_t(uint64_t(c) * model.vocabulary());
        out.contextBackoff = model.contextBackoff(c);
        trigramLowerBound(model, uint64_t(out.keyBase), out.firstIndex, out.firstBit);
      }
    }
  }
  return true;
}

float lmScoreNext(const LmPairState& state, int32_t z) {
  if (state.model == nullptr || z < 0 || uint32_t(z) >= state.model->vocabulary()) return 0;
  const LanguageModel& m = *state.model;
  // The trigram entry wins over p1's list, and a word found in neither scores 0.
  if (state.keyBase >= 0) {
    int64_t i = findTrigram(state, uint64_t(state.keyBase) + uint32_t(z));
    if (i >= 0) return m.unigram(uint32_t(z)) + m.trigramValue(uint32_t(i));
  }
  if (state.list.model == nullptr) return 0;
  int64_t e = findInList(state.list, uint32_t(z));
  if (e >= 0) return m.unigram(uint32_t(z)) + m.bigramValue(uint32_t(e));
  return 0;
}

bool lmTrigramScore(const LmPairState& state, int32_t z, float& score) {
  if (state.model == nullptr || state.keyBase < 0 || z < 0 || uint32_t(z) >= state.model->vocabulary()) return false;
  int64_t i = findTrigram(state, uint64_t(state.keyBase) + uint32_t(z));
  if (i < 0) return false;
  score = state.model->unigram(uint32_t(z)) + state.model->trigramValue(uint32_t(i));
  return true;
}

// firstIndex must be the number of the entry whose 1 bit comes first at or after bitPos, as
// trigramLowerBound provides; the two then advance in step.
LmTrigramIterator lmTrigramIterator(const LanguageModel& model, uint32_t firstIndex, uint64_t bitPos,
                                    int64_t keyBase) {
  LmTrigramIterator it;
  it.model = &model;
  it.wordIndex = bitPos >> 6;
  it.current = model.word(kTriHigh, it.wordIndex) & (~uint64_t(0) << (bitPos & 63));
  it.index = firstIndex;
  it.keyBase = keyBase;
  return it;
}

bool lmTrigramNext(LmTrigramIterator& it) {
  it.id = kLmWalkEnd;
  if (it.model == nullptr || it.model->empty()) return false;
  const LanguageModel& m = *it.model;
  const LmEfStream& st = m.trigramStream();
  if (it.index >= st.count) return false;
  while (it.current == 0) {
    if (++it.wordIndex >= st.words) return false;
    it.current = m.word(kTriHigh, it.wordIndex);
  }
  uint64_t p = it.wordIndex * 64 + uint64_t(__builtin_ctzll(it.current));
  if (p < it.index) return false;
  uint64_t key = trigramKeyAt(m, p, it.index);
  // A key outside this context's V values belongs to another context and ends the walk.
  if (it.keyBase < 0 || key < uint64_t(it.keyBase) || key >= uint64_t(it.keyBase) + m.vocabulary()) return false;
  it.id = int32_t(key - uint64_t(it.keyBase));
  it.value = m.trigramValue(it.index);
  // Clears the bit just taken, in step with the index.
  it.current &= it.current - 1;
  ++it.index;
  return true;
}

void lmForEachSuccessor(const LmPairState& state, LmSuccessorFn fn, void* user) {
  if (state.model == nullptr) return;
  const LanguageModel& m = *state.model;
  LmTrigramIterator it;
  bool tri = false;
  if (state.keyBase >= 0) {
    it = lmTrigramIterator(m, state.firstIndex, state.firstBit, state.keyBase);
    tri = lmTrigramNext(it);
  }
  // Merges two id-ordered walks so that fn sees each id once. Trigram ids 3 and 7 with list ids 5
  // and 7 give 3, 5, 7, and 7 gets its trigram score.
  walkList(state.list, [&](uint32_t z, uint32_t e) {
    while (tri && uint32_t(it.id) < z) {
      fn(user, it.id, m.unigram(uint32_t(it.id)) + it.value);
      tri = lmTrigramNext(it);
    }
    if (tri && uint32_t(it.id) == z) {
      fn(user, int32_t(z), m.unigram(z) + it.value);
      tri = lmTrigramNext(it);
    } else {
      // An id without a trigram entry uses its bigram value plus the context's backoff.
      fn(user, int32_t(z), m.unigram(z) + (state.contextBackoff + m.bigramValue(e)));
    }
  });
  // Trigram successors above the last listed id are still to be reported.
  while (tri) {
    fn(user, it.id, m.unigram(uint32_t(it.id)) + it.value);
    tri = lmTrigramNext(it);
  }
}

}  // namespace sln
