// Writers of the lexicon, English-list and model blobs.
#include "language/blob_writer.h"

#include <algorithm>
#include <cstring>

#include "language/blob_bytes.h"
#include "language/language_model.h"

namespace sln {
namespace {

// Overwrites four bytes that must already exist, lowest byte first as readU32 expects, while
// appendU32 below grows the vector. Header fields can therefore be filled in once their values are
// known.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Bytewise order with a prefix before its extensions, so "an" < "ang" < "anh". memcmp alone would
// call the first two equal.
int compareSkeleton(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A bit stream numbered from the lowest bit of byte 0. Storage grows only when a 1 is set, so
// trailing zeros are absent from bytes until payload() adds them.
struct Bits {
  std::vector<uint8_t> bytes;
  void set(uint64_t pos) {
    if ((pos >> 3) >= bytes.size()) bytes.resize((pos >> 3) + 1, 0);
    bytes[pos >> 3] |= uint8_t(1u << (pos & 7));
  }
  // Stores the low width bits of value, lowest first: put(6, 5, 3) sets bits 6 and 8. It never
  // clears a bit, so each field may be written only once.
  void put(uint64_t pos, uint64_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i)
      if ((value >> i) & 1) set(pos + i);
  }
  std::vector<uint8_t> payload(uint64_t bitCount) const {
    std::vector<uint8_t> out(bytes);
    out.resize((bitCount + 7) / 8, 0);
    return out;
  }
};

std::vector<uint8_t> u32Array(const std::vector<uint32_t>& v) {
  std::vector<uint8_t> out;
  for (uint32_t x : v) appendU32(out, x);
  return out;
}

// Zero positions of the given ranks (every 2^shift-th zero) of a stream.
std::vector<uint32_t> selectSamples(const Bits& bits, uint64_t bitCount, uint64_t zeros, uint32_t shift) {
  std::vector<uint32_t> out;
  if (zeros == 0) return out;
  uint64_t rank = 0;
  for (uint64_t p = 0; p < bitCount; ++p) {
    // Positions past the stored bytes are trailing zeros and must count as such.
    bool one = (p >> 3) < bits.bytes.size() && ((bits.bytes[p >> 3] >> (p & 7)) & 1);
    if (one) continue;
    if ((rank & ((uint64_t(1) << shift) - 1)) == 0) out.push_back(uint32_t(p));
    ++rank;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> writeLexiconBlob(std::vector<LexiconEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const LexiconEntry& a, const LexiconEntry& b) {
    int c = compareSkeleton(a.skeleton, b.skeleton);
    if (c != 0) return c < 0;
    if (a.score != b.score) return a.score > b.score;
    return a.text < b.text;
  });
  std::vector<uint8_t> sec[6];
  // Both offset tables start with 0 and gain one end offset per entry, so entry i spans [t[i], t[i
  // + 1]) and n entries give n + 1 values.
  std::vector<uint32_t> t3{0}, t4{0};
  for (const LexiconEntry& e : entries) {
    sec[0].insert(sec[0].end(), e.skeleton.begin(), e.skeleton.end());
    sec[1].insert(sec[1].end(), e.text.begin(), e.text.end());
    // Marks are padded with 0 or cut to the skeleton's length, which keeps this section parallel
    // to the skeleton bytes so that the t3 offsets serve both.
    for (size_t j = 0; j < e.skeleton.size(); ++j) sec[2].push_back(j < e.marks.size() ? e.marks[j] : 0);
    t3.push_back(uint32_t(sec[0].size()));
    t4.push_back(uint32_t(sec[1].size()));
    sec[5].push_back(e.score);
  }
  sec[3] = u32Array(t3);
  sec[4] = u32Array(t4);
  std::vector<uint8_t> out(64, 0);
  std::memcpy(out.data(), "VNL2", 4);
  putU32(out, 4, 1);
  putU32(out, 8, uint32_t(entries.size()));
  putU32(out, 12, 6);
  // The header holds an offset and a size per section. Alignment zeros go in before the offset is
  // taken, and the size leaves them out.
  for (int s = 0; s < 6; ++s) {
    while (out.size() % 4) out.push_back(0);
    putU32(out, 16 + 8 * s, uint32_t(out.size()));
    putU32(out, 20 + 8 * s, uint32_t(sec[s].size()));
    out.insert(out.end(), sec[s].begin(), sec[s].end());
  }
  return out;
}

std::vector<uint8_t> writeEnglishBlob(std::vector<EnglishEntry> entries) {
  // The sort must be stable: std::unique keeps the first of equal neighbours, which is then the
  // first one the caller gave.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EnglishEntry& a, const EnglishEntry& b) { return compareSkeleton(a.word, b.word) < 0; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const EnglishEntry& a, const EnglishEntry& b) { return a.word == b.word; }),
                entries.end());
  std::vector<uint8_t> out{'S', 'L', 'E', '1'};
  appendU32(out, uint32_t(entries.size()));
  for (const EnglishEntry& e : entries) {
    out.push_back(uint8_t(e.word.size()));
    out.push_back(e.score);
    out.insert(out.end(), e.word.begin(), e.word.end());
  }
  return out;
}

std::vector<uint8_t> writeModelBlob(const LmModelContent& content) {
  const uint64_t V = content.unigram.size();
  std::vector<uint32_t> B{0}, Z{0}, Lo{0};
  Bits bigLow, bigHigh, ctxBits, ctxCodes;
  std::vector<uint8_t> values;
  uint64_t E = 0, D = 0, lowBits = 0, hiPos = 0, F = 0;
  std::vector<const LmBigramEntry*> contexts;
  for (uint64_t w = 0; w < V; ++w) {
    // Being an lvalue of the same type, kNone lets the conditional below bind a reference instead
    // of copying the list, so the pointers kept in contexts stay valid.
    static const std::vector<LmBigramEntry> kNone;
    const std::vector<LmBigramEntry>& list = w < content.successors.size() ? content.successors[w] : kNone;
    uint64_t n = list.size();
    // Each successor list is split Elias-Fano style: L low bits per id are stored as they are, the
    // rest in unary. With V = 256 and ids 5, 70, 75, V / n is 85 and L is 6, giving lows 5, 6, 11
    // and high parts 0, 1, 1.
    uint32_t L = n ? floorLog2(V / n) : 0;
    for (uint64_t j = 0; j < n; ++j) bigLow.put(lowBits + j * L, list[j].id & ((uint64_t(1) << L) - 1), L);
    if (n) {
      size_t j = 0;
      // Writes a 1 per id in its bucket, then a 0 to close it; the example gives 1 0 1 1 0 0 0 0.
      // Ids must ascend, because the walk never returns to an earlier bucket.
      for (uint64_t b = 0; b <= (V >> L); ++b) {
        while (j < n && (list[j].id >> L) == b) {
          bigHigh.set(hiPos++);
          ++j;
        }
        ++hiPos;  // the bucket's closing 0
        ++D;
      }
    }
    for (const LmBigramEntry& e : list) {
      values.push_back(uint8_t(e.value));
      // Contexts are numbered in bigram order, so the number of 1s before a bigram in ctxBits is
      // its context number, which also locates its code in ctxCodes.
      if (e.context) {
        ctxBits.set(E);
        ctxCodes.put(F * content.w1, e.contextCode, content.w1);
        contexts.push_back(&e);
        ++F;
      }
      ++E;
    }
    lowBits += n * L;
    // Running totals after each word. Ones and zeros together give the stream position, so the
    // high bits of word w start at B[w] + Z[w].
    B.push_back(uint32_t(E));
    Z.push_back(uint32_t(D));
    Lo.push_back(uint32_t(lowBits));
  }
  // Counts the contexts before each block of 64 bigrams. The context number of bigram 130 is
  // rank[2] plus the 1s at bits 128 and 129.
  std::vector<uint32_t> rank;
  uint32_t ones = 0;
  for (uint64_t i = 0; i <= (E >> 6); ++i) {
    rank.push_back(ones);
    for (uint64_t b = 64 * i; b < 64 * i + 64 && b < E; ++b)
      if ((b >> 3) < ctxBits.bytes.size() && ((ctxBits.bytes[b >> 3] >> (b & 7)) & 1)) ++ones;
  }
  // Trigram keys c * V + z, Elias-Fano over the universe V * F.
  uint64_t G = 0;
  for (const LmBigramEntry* c : contexts) G += c->trigrams.size();
  uint64_t vf = V * F;
  // The G == 0 test also guards the division. With V = 1000, F = 20 and G = 500, vf / G is 40 and
  // l is 5.
  uint32_t l = (G == 0 || vf < G) ? 0 : floorLog2(vf / G);
  Bits triLow, triHigh, triCodes;
  uint64_t i = 0;
  for (uint64_t c = 0; c < contexts.size(); ++c)
    for (const LmTrigramEntry& t : contexts[c]->trigrams) {
      // Keys ascend because contexts come in order and each has ascending ids below V. In the
      // example, context 3 with id 17 gives key 3017: low part 9, high part 94.
      uint64_t key = c * V + t.id;
      triLow.put(i * l, key & ((uint64_t(1) << l) - 1), l);
      // The i-th key has i ones and (key >> l) closing zeros before it, hence this position; the
      // zeros are never written, only skipped.
      triHigh.set((key >> l) + i);
      triCodes.put(i * content.w0, t.code, content.w0);
      ++i;
    }
  // One closing zero for each bucket from 0 to vf >> l, empty ones included, so a model without
  // trigrams still gets a stream of zeros.
  uint64_t triZeros = (vf >> l) + 1, triBitCount = G + triZeros;
  std::vector<uint32_t> bigSamples = selectSamples(bigHigh, E + D, D, content.s2);
  std::vector<uint32_t> triSamples = selectSamples(triHigh, triBitCount, triZeros, content.s3);

  std::vector<uint8_t> sec[LanguageModel::kSectionCount];
  for (uint64_t w = 0; w < V; ++w) {
    sec[0].push_back(uint8_t(w < content.backoff.size() ? content.backoff[w] : 0));
    sec[1].push_back(uint8_t(content.unigram[w]));
  }
  // Each codebook is filled up to 2^width entries, so every code that fits the width has an entry.
  for (size_t k = 0; k < (size_t(1) << content.w0); ++k)
    sec[2].push_back(uint8_t(k < content.trigramBook.size() ? content.trigramBook[k] : 0));
  for (size_t k = 0; k < (size_t(1) << content.w1); ++k)
    sec[3].push_back(uint8_t(k < content.contextBook.size() ? content.contextBook[k] : 0));
  sec[4] = u32Array(B);
  sec[5] = u32Array(Z);
  sec[6] = u32Array(Lo);
  // The payload lengths come from the bit counts and not from the stored bytes, which restores
  // trailing zeros.
  sec[7] = bigLow.payload(lowBits);
  sec[8] = bigHigh.payload(E + D);
  sec[9] = u32Array(bigSamples);
  sec[10] = values;
  sec[11] = ctxBits.payload(E);
  sec[12] = u32Array(rank);
  sec[13] = ctxCodes.payload(F * content.w1);
  sec[14] = triLow.payload(G * l);
  sec[15] = triHigh.payload(triBitCount);
  sec[16] = u32Array(triSamples);
  sec[17] = triCodes.payload(G * content.w0);

  std::vector<uint8_t> out(128, 0);
  std::memcpy(out.data(), "VNM1", 4);
  putU32(out, 4, 3);
  putU32(out, 8, uint32_t(V));
  putU32(out, 0x0C, content.lexiconId);
  putU32(out, 0x10, content.q);
  putU32(out, 0x14, uint32_t(E));
  putU32(out, 0x18, uint32_t(F));
  putU32(out, 0x1C, uint32_t(G));
  // l goes into the header as the split point of all trigram keys; the bigram L differs per word
  // and follows from V and the list length B[w + 1] - B[w].
  out[0x20] = uint8_t(l);
  out[0x21] = 8;
  out[0x22] = content.w0;
  out[0x23] = content.w1;
  out[0x24] = content.s2;
  out[0x25] = content.s3;
  for (int s = 0; s < LanguageModel::kSectionCount; ++s) {
    putU32(out, 0x30 + 4 * s, uint32_t(out.size()));
    out.insert(out.end(), sec[s].begin(), sec[s].end());
    // Rounds up to a multiple of 8 and adds 8 zero bytes: 13 bytes take 24, an empty section 8.
    // Sections thus start 8-aligned, and an 8-byte read from any byte of a section stays inside
    // the blob.
    size_t padded = ((sec[s].size() + 7) & ~size_t(7)) + 8;
    out.resize(out.size() + (padded - sec[s].size()), 0);
  }
  // One closing offset, equal to the blob's size, bounds the last section as the next offset
  // bounds the others.
  putU32(out, 0x30 + 4 * LanguageModel::kSectionCount, uint32_t(out.size()));
  return out;
}

}  // namespace sln
