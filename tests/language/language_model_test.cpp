// Trigram model: every query against a brute-force reference over a random model, and load validation.
#include "language/language_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "language/blob_bytes.h"
#include "language/blob_writer.h"

namespace sln {
namespace {

// Compares the packed model with a slow but simple reference. randomContent makes an
// LmModelContent, writeModelBlob packs it, LanguageModel loads the blob, and checkAgainstReference
// asks both sides the same questions, with Reference scanning the unpacked content. Further tests
// cover contexts without trigrams, neighbouring contexts and damaged blobs. The id here goes into
// the random content and into load, which refuses a model whose id differs.
constexpr uint32_t kLexId = 0xC0FFEE11;

// A random model with lists of every interesting size (0, 8, 9, long) and adjacent contexts.
LmModelContent randomContent(uint32_t V, uint32_t seed, bool withTrigrams = true) {
  std::mt19937 rng(seed);
  LmModelContent s;
  s.lexiconId = kLexId;
  // Stored scores are divided by this, so 25 stands for 2.5.
  s.q = 10;
  s.w0 = 6;
  s.w1 = 5;
  s.s2 = 2;
  s.s3 = 1;
  // The 64 and 32 entries set the limits for the random codes below; a larger code would index
  // past the end of its book.
  for (int k = 0; k < 64; ++k) s.trigramBook.push_back(int8_t(int(rng() % 200) - 100));
  for (int k = 0; k < 32; ++k) s.contextBook.push_back(int8_t(-int(rng() % 60)));
  s.unigram.resize(V);
  s.backoff.resize(V);
  s.successors.resize(V);
  const uint32_t sizes[] = {0, 1, 2, 8, 9, 3, 17, 0, 40, 5};
  for (uint32_t w = 0; w < V; ++w) {
    s.unigram[w] = int8_t(int(rng() % 120) - 80);
    s.backoff[w] = int8_t(-int(rng() % 40));
    // Word 7 lists the whole vocabulary. The others take a size from the table, shifted by the
    // seed: with seed 1, word 0 gets 1 successor and word 8 gets 5.
    uint32_t n = w == 7 ? V : sizes[(w + seed) % 10];
    std::vector<uint32_t> ids;
    for (uint32_t z = 0; z < V; ++z) ids.push_back(z);
    // Shuffling, cutting and sorting gives n different ids in ascending order. The cut is capped
    // at V because the table's 40 can exceed a small vocabulary.
    std::shuffle(ids.begin(), ids.end(), rng);
    ids.resize(std::min(n, V));
    std::sort(ids.begin(), ids.end());
    for (uint32_t z : ids) {
      LmBigramEntry e;
      e.id = z;
      e.value = int8_t(int(rng() % 100) - 20);
      if (rng() % 3 == 0) {
        e.context = true;
        e.contextCode = uint8_t(rng() % 32);
        if (withTrigrams) {
          // 0 to 11 trigrams, so some contexts have none even when trigrams are wanted.
          uint32_t m = rng() % 12;
          std::vector<uint32_t> t;
          for (uint32_t y = 0; y < V; ++y) t.push_back(y);
          std::shuffle(t.begin(), t.end(), rng);
          t.resize(std::min(m, V));
          std::sort(t.begin(), t.end());
          for (uint32_t y : t) e.trigrams.push_back({y, uint8_t(rng() % 64)});
        }
      }
      s.successors[w].push_back(e);
    }
  }
  return s;
}

// Holds the content by reference, so the content must outlive it. Lookups are plain scans, sharing
// no code with the packed model.
struct Reference {
  const LmModelContent& s;
  float q() const { return float(s.q); }
  float uni(uint32_t z) const { return s.unigram[z] / q(); }
  const LmBigramEntry* find(uint32_t p, uint32_t z) const {
    for (const auto& e : s.successors[p])
      if (e.id == z) return &e;
    return nullptr;
  }
  // A pair is a context only if p2 is a valid word, p1 is listed after it and that entry is
  // flagged; otherwise the result is null.
  const LmBigramEntry* context(int32_t p2, uint32_t p1) const {
    if (p2 < 0 || uint32_t(p2) >= s.unigram.size()) return nullptr;
    const LmBigramEntry* e = find(uint32_t(p2), p1);
    return e && e->context ? e : nullptr;
  }
  // With q = 10, a unigram of -20 and a listed value of 35 the score is -2 + 3.5 = 1.5. If z isn't
  // listed, a backoff of -15 gives -3.5 instead. A word without successors gives 0, not the
  // unigram score.
  float bigramScore(uint32_t p, uint32_t z) const {
    if (s.successors[p].empty()) return 0;
    if (const auto* e = find(p, z)) return uni(z) + e->value / q();
    return uni(z) + s.backoff[p] / q();
  }
  // The trigram wins over the bigram, and a word in neither gives 0. Unlike in successors, a
  // bigram found here gets no context backoff.
  float scoreNext(int32_t p2, uint32_t p1, uint32_t z) const {
    if (const auto* c = context(p2, p1))
      for (const auto& t : c->trigrams)
        if (t.id == z) return uni(z) + s.trigramBook[t.code] / q();
    if (const auto* e = find(p1, z)) return uni(z) + e->value / q();
    return 0;
  }
  // Bigram successors go in first, with the context's backoff added, and trigrams then overwrite
  // the same ids. With q = 10, unigram 5, backoff -20 and value 30 a bigram gives 0.5 + (-2 + 3) =
  // 1.5. The map also supplies the ascending id order that the model's walk must follow.
  std::map<int32_t, float> successors(int32_t p2, uint32_t p1) const {
    std::map<int32_t, float> out;
    const LmBigramEntry* c = context(p2, p1);
    float cb = c ? s.contextBook[c->contextCode] / q() : 0.0f;
    for (const auto& e : s.successors[p1]) out[int32_t(e.id)] = uni(e.id) + (cb + e.value / q());
    if (c)
      for (const auto& t : c->trigrams) out[int32_t(t.id)] = uni(t.id) + s.trigramBook[t.code] / q();
    return out;
  }
};

// Appends in call order, so the checks can test the order of the walk as well as its scores.
void collect(void* user, int32_t id, float score) {
  static_cast<std::vector<std::pair<int32_t, float>>*>(user)->push_back({id, score});
}

// A failed ASSERT only leaves this function; the calling test goes on with its next call.
void checkAgainstReference(const LmModelContent& content) {
  const uint32_t V = uint32_t(content.unigram.size());
  std::vector<uint8_t> blob = writeModelBlob(content);
  LanguageModel m;
  ASSERT_TRUE(m.load(blob.data(), blob.size(), kLexId, int32_t(V)));
  Reference ref{content};
  for (uint32_t p = 0; p < V; ++p) {
    LmWordState ws = lmUnigramState(m, int32_t(p));
    std::vector<std::pair<int32_t, float>> got;
    lmForEachBigramSuccessor(ws, collect, &got);
    ASSERT_EQ(got.size(), content.successors[p].size()) << p;
    for (size_t j = 0; j < got.size(); ++j) {
      ASSERT_EQ(got[j].first, int32_t(content.successors[p][j].id));
      ASSERT_FLOAT_EQ(got[j].second, ref.bigramScore(p, uint32_t(got[j].first)));
    }
    for (uint32_t z = 0; z < V; ++z) ASSERT_FLOAT_EQ(lmBigramScore(ws, int32_t(z)), ref.bigramScore(p, z)) << p << " " << z;
    // Ids just outside 0 to V - 1 must score 0 instead of reading a neighbouring entry.
    EXPECT_EQ(lmBigramScore(ws, -1), 0.0f);
    EXPECT_EQ(lmBigramScore(ws, int32_t(V)), 0.0f);
  }
  // Starts at -1, a missing earlier word: the state is still usable, but has no context.
  for (int32_t p2 = -1; p2 < int32_t(V); ++p2) {
    for (uint32_t p1 = 0; p1 < V; ++p1) {
      LmPairState st;
      ASSERT_TRUE(lmBigramState(m, p2, int32_t(p1), st));
      // A negative keyBase is how the state says that the pair is no context.
      EXPECT_EQ(st.keyBase >= 0, ref.context(p2, p1) != nullptr);
      for (uint32_t z = 0; z < V; ++z)
        ASSERT_FLOAT_EQ(lmScoreNext(st, int32_t(z)), ref.scoreNext(p2, p1, z)) << p2 << " " << p1 << " " << z;
      std::vector<std::pair<int32_t, float>> got;
      lmForEachSuccessor(st, collect, &got);
      std::map<int32_t, float> want = ref.successors(p2, p1);
      // The sizes must match before the loop, since `it` moves on once per result and would
      // otherwise run past the end of the map.
      ASSERT_EQ(got.size(), want.size()) << p2 << " " << p1;
      auto it = want.begin();
      for (const auto& [id, score] : got) {
        ASSERT_EQ(id, it->first);
        ASSERT_FLOAT_EQ(score, it->second);
        ++it;
      }
    }
  }
  LmPairState st;
  // p1 has to be a real word. After the refusal the state must still be usable and score 0.
  EXPECT_FALSE(lmBigramState(m, 0, int32_t(V), st));
  EXPECT_EQ(lmScoreNext(st, 0), 0.0f);
  EXPECT_EQ(lmUnigramState(m, -1).model, nullptr);
}

TEST(LanguageModel, QueriesMatchTheReference) {
  checkAgainstReference(randomContent(60, 1));
  // The other seed shifts the list sizes, and with 37 words the list of 40 is cut to the full
  // vocabulary.
  checkAgainstReference(randomContent(37, 2));
}

TEST(LanguageModel, ContextsWithoutTrigramsGiveNoTrigramEntries) {
  LmModelContent content = randomContent(30, 3, false);
  std::vector<uint8_t> blob = writeModelBlob(content);
  LanguageModel m;
  ASSERT_TRUE(m.load(blob.data(), blob.size(), kLexId, 30));
  // The entries keep their context flags, so the contexts are counted while the trigram stream is
  // empty.
  EXPECT_EQ(m.trigramCount(), 0u);
  EXPECT_GT(m.contextCount(), 0u);
  EXPECT_EQ(m.trigramStream().lowWidth, 0u);
  checkAgainstReference(content);
}

TEST(LanguageModel, TrigramWalkStopsAtTheNextContext) {
  LmModelContent content = randomContent(20, 4);
  // Two adjacent contexts with trigrams after word 0.
  content.successors[0].clear();
  // Both contexts get the same ids, so a walk that ran on from (0, 1) into (0, 2) would return 3,
  // 5, 19 twice.
  for (uint32_t z : {1u, 2u}) {
    LmBigramEntry e;
    e.id = z;
    e.context = true;
    e.trigrams = {{3, 1}, {5, 2}, {19, 3}};
    content.successors[0].push_back(e);
  }
  std::vector<uint8_t> blob = writeModelBlob(content);
  LanguageModel m;
  ASSERT_TRUE(m.load(blob.data(), blob.size(), kLexId, 20));
  LmPairState st;
  ASSERT_TRUE(lmBigramState(m, 0, 1, st));
  // The iterator below starts from this key, which is only meaningful when the pair is a context.
  ASSERT_GE(st.keyBase, 0);
  LmTrigramIterator it = lmTrigramIterator(m, st.firstIndex, st.firstBit, st.keyBase);
  std::vector<int32_t> ids;
  while (lmTrigramNext(it)) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 5, 19}));
  // The call that returns false also leaves the end marker in id.
  EXPECT_EQ(it.id, kLmWalkEnd);
  checkAgainstReference(content);
}

// Writes the lowest byte first and doesn't check the range: at + 3 must lie inside the blob.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(LanguageModel, RejectsEachFailedCheckAndStaysEmpty) {
  const uint32_t V = 40;
  const std::vector<uint8_t> good = writeModelBlob(randomContent(V, 5));
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    // The defaults describe the good blob. The two cases that leave the bytes alone change one of
    // these instead, to ask for another vocabulary size or lexicon.
    int32_t count = 40;
    uint32_t id = kLexId;
  };
  // Offset k of the section table is at 0x30 + 4 * k, so offset 3 is at 0x3C. Some cases change an
  // offset itself; the last two follow one and change the second word of its section.
  const Case cases[] = {
      {"127 bytes", [](auto& b) { b.resize(127); }},
      {"magic", [](auto& b) { b[0] = 'X'; }},
      {"version 2", [](auto& b) { putU32(b, 4, 2); }},
      {"vocabulary one off", [](auto&) {}, 41},
      {"other lexicon id", [](auto&) {}, 40, kLexId + 1},
      {"Q = 0", [](auto& b) { putU32(b, 0x10, 0); }},
      {"w0 = 0", [](auto& b) { b[0x22] = 0; }},
      {"w0 = 9", [](auto& b) { b[0x22] = 9; }},
      {"w1 = 9", [](auto& b) { b[0x23] = 9; }},
      {"s2 = 17", [](auto& b) { b[0x24] = 17; }},
      {"s3 = 0", [](auto& b) { b[0x25] = 0; }},
      {"value bits 7", [](auto& b) { b[0x21] = 7; }},
      {"l one off", [](auto& b) { b[0x20] += 1; }},
      {"O0 = 136", [](auto& b) { putU32(b, 0x30, 136); }},
      {"O18 not the size", [](auto& b) { b.push_back(0); }},
      {"offsets decrease", [](auto& b) { putU32(b, 0x30 + 4 * 3, readU32(&b[0x30 + 4 * 2]) - 8); }},
      {"section 10 one byte longer", [](auto& b) { putU32(b, 0x30 + 4 * 11, readU32(&b[0x30 + 4 * 11]) + 1); }},
      {"section 4 one byte longer", [](auto& b) { putU32(b, 0x30 + 4 * 5, readU32(&b[0x30 + 4 * 5]) + 1); }},
      {"B[V] not E", [](auto& b) { putU32(b, 0x14, readU32(&b[0x14]) + 1); }},
      {"a list longer than its zeros say",
       [](auto& b) { uint32_t o = readU32(&b[0x30 + 4 * 4]); putU32(b, o + 4, readU32(&b[o + 4]) + 1); }},
      {"select sample past the stream",
       [](auto& b) { putU32(b, readU32(&b[0x30 + 4 * 9]) + 4, 0x7FFFFFFF); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so faults don't add up.
    std::vector<uint8_t> b = good;
    c.damage(b);
    LanguageModel m;
    // Loading the good blob first means that the refused load must clear a filled model, not
    // merely leave an empty one alone.
    ASSERT_TRUE(m.load(good.data(), good.size(), kLexId, int32_t(V)));
    EXPECT_FALSE(m.load(b.data(), b.size(), c.id, c.count)) << c.name;
    EXPECT_TRUE(m.empty()) << c.name;
    EXPECT_EQ(m.scale(), 1.0f) << c.name;
    EXPECT_EQ(m.vocabulary(), 0u) << c.name;
    LmPairState st;
    EXPECT_FALSE(lmBigramState(m, 0, 1, st)) << c.name;
    // Queries on the emptied model must give 0 and not touch the blob loaded before.
    EXPECT_EQ(lmBigramScore(lmUnigramState(m, 1), 2), 0.0f) << c.name;
  }
}

}  // namespace
}  // namespace sln
