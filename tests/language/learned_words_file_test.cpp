/*
 * Checks the binary form of the learned words model, both with files built by hand and with a
 * serialized model read back. Bytes assembles a body, withCrc seals it with its checksum and parse
 * feeds the result to parseLearnedWords. Malformed bodies are sealed too, so their refusal comes
 * from the structural checks and not from the checksum. A body runs: header, words, their counts,
 * bigram lists, trigram lists, reserved strings and, when flag 1 is set, casing votes.
 */
#include "language/learned_words_file.h"

#include <gtest/gtest.h>

#include <random>

#include "core/crc32.h"

namespace sln {
namespace {

SyllablePredicate anyWord() {
  return [](const std::string&) { return true; };
}

// The checksum covers the whole body and is appended low byte first, so it has to be added after
// the last edit to the body.
std::vector<uint8_t> withCrc(std::vector<uint8_t> body) {
  const uint32_t c = crc32(body.data(), body.size());
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(c >> (8 * i)));
  return body;
}

// Little-endian pieces for hand-made files.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& raw(const char* s) {
    while (*s) b.push_back(static_cast<uint8_t>(*s++));
    return *this;
  }
  Bytes& u16(uint16_t v) { return put(v, 2); }
  Bytes& u32(uint32_t v) { return put(v, 4); }
  Bytes& u64(uint64_t v) { return put(v, 8); }
  // The length prefix counts UTF-8 bytes, not letters, and no terminator is written: "yz" becomes
  // 02 00 79 7A.
  Bytes& str(const char* s) {
    u16(static_cast<uint16_t>(std::string_view(s).size()));
    return raw(s);
  }
  // Writes the low n bytes of v, lowest first, whatever the byte order of the machine. Returning
  // the object itself is what lets a file be written as one chain.
  Bytes& put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

Bytes header(uint16_t flags = 0) {
  Bytes h;
  h.raw("SLL2").u16(1).u16(flags).u64(42);
  return h;
}

std::optional<LearnedWordsModel> parse(const std::vector<uint8_t>& bytes) {
  return parseLearnedWords(bytes.data(), bytes.size(), anyWord());
}

TEST(LearnedWordsFileTest, SmallestFileIs36Bytes) {
  // 16 header bytes, four empty section counts of 4 bytes and the 4-byte checksum make 36. One
  // byte less must be refused.
  auto file = withCrc(header().u32(0).u32(0).u32(0).u32(0).b);
  ASSERT_EQ(file.size(), 36u);
  auto m = parse(file);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->stampMs, 42u);
  EXPECT_EQ(m->dirty, 0);
  file.pop_back();
  EXPECT_FALSE(parse(file).has_value());
}

// Pins crc32 to the standard CRC-32 check value, since withCrc would otherwise seal files with
// whatever crc32 happened to return.
TEST(LearnedWordsFileTest, CrcKnownValue) {
  EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
}

LearnedWordsModel richModel() {
  auto m = makeLearnedWordsModel(1234567, anyWord());
  learnObservation(m, "xin", "", "", 1, true);
  // The pair xin, chào reaches 3 before bạn is learned, so both later observations of bạn count
  // towards the trigram.
  learnObservation(m, "chào", "xin", "", 2, true);
  learnObservation(m, "chào", "xin", "", 1, true);
  learnObservation(m, "bạn", "chào", "xin", 1, true);
  learnObservation(m, "bạn", "chào", "xin", 1, true);
  for (int i = 0; i < 4; ++i) learnObservation(m, "Hà", "bạn", "", 1, true);
  m.casingVotes["hà"].votes = 70000;  // clamped on writing
  m.casingVotes["hà"].total = 70000;
  return m;
}

TEST(LearnedWordsFileTest, RoundTrip) {
  const auto m = richModel();
  const auto bytes = serializeLearnedWords(m);
  auto back = parse(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->words, m.words);
  EXPECT_EQ(back->unigramCounts, m.unigramCounts);
  EXPECT_EQ(back->stampMs, m.stampMs);
  ASSERT_EQ(back->bigramLists.size(), m.bigramLists.size());
  for (size_t i = 0; i < m.bigramLists.size(); ++i)
    EXPECT_EQ(back->bigramLists[i].entries, m.bigramLists[i].entries);
  EXPECT_EQ(back->trigramKeys, m.trigramKeys);
  EXPECT_EQ(learnedTrigramCount(*back, "xin", "chào", "bạn"), 2u);
  EXPECT_EQ(back->casingVotes.at("hà").form, "Hà");
  // 70000 does not fit the 16-bit field, so 65535 comes back. That is why the votes are not
  // compared with those of m.
  EXPECT_EQ(back->casingVotes.at("hà").votes, 65535);
  EXPECT_EQ(back->nonZeroWords, m.nonZeroWords);
  EXPECT_EQ(back->unigramSum, m.unigramSum);
  EXPECT_EQ(back->bigramEntries, m.bigramEntries);
  EXPECT_EQ(back->trigramEntries, m.trigramEntries);
  // Writing the reloaded model again must give the same bytes, which also shows that the clamped
  // votes stay stable.
  EXPECT_EQ(serializeLearnedWords(*back), bytes);
}

TEST(LearnedWordsFileTest, AnyFlippedByteOrAppendedByteIsRefused) {
  const auto bytes = serializeLearnedWords(richModel());
  // Stops before the last four bytes, so the damage is in the body while the stored checksum stays
  // as written.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    auto bad = bytes;
    bad[i] ^= 0x01;
    EXPECT_FALSE(parse(bad).has_value()) << "byte " << i;
  }
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(parse(longer).has_value());
}

TEST(LearnedWordsFileTest, BadContentsAreRefused) {
  // Takes a copy of the header and adds two words, a with id 0 and b with id 1, each counted once.
  // W in the case names is the word count, here 2, so id 2 is the first one out of range.
  auto words = [](Bytes b) { return b.u32(2).str("a").str("b").u32(1).u32(1); };
  const struct {
    const char* name;
    std::vector<uint8_t> body;
  } cases[] = {
      {"version 2", Bytes{}.raw("SLL2").u16(2).u16(0).u64(0).u32(0).u32(0).u32(0).u32(0).b},
      {"magic", Bytes{}.raw("SLL1").u16(1).u16(0).u64(0).u32(0).u32(0).u32(0).u32(0).b},
      {"duplicate word", header().u32(2).str("a").str("a").u32(1).u32(1).u32(0).u32(0).u32(0).b},
      {"empty bigram list", words(header()).u32(1).u32(0).u32(0).u32(0).u32(0).b},
      {"count 0", words(header()).u32(1).u32(0).u32(1).u32(1).u32(0).u32(0).u32(0).b},
      {"successor id W", words(header()).u32(1).u32(0).u32(1).u32(2).u32(1).u32(0).u32(0).b},
      {"same head twice",
       words(header()).u32(2).u32(0).u32(1).u32(1).u32(1).u32(0).u32(1).u32(1).u32(1).u32(0).u32(0).b},
      {"ids not increasing",
       words(header()).u32(1).u32(0).u32(2).u32(1).u32(1).u32(1).u32(1).u32(0).u32(0).b},
      {"head id W", words(header()).u32(1).u32(2).u32(1).u32(1).u32(1).u32(0).u32(0).b},
      {"duplicate trigram pair",
       words(header()).u32(0).u32(2).u32(0).u32(1).u32(1).u32(0).u32(1).u32(0).u32(1).u32(1).u32(0).u32(1).u32(0).b},
      {"votes above total", words(header(1)).u32(0).u32(0).u32(0).u32(1).u32(0).str("A").u16(3).u16(2).b},
      {"total 0", words(header(1)).u32(0).u32(0).u32(0).u32(1).u32(0).str("A").u16(0).u16(0).b},
      {"empty form", words(header(1)).u32(0).u32(0).u32(0).u32(1).u32(0).str("").u16(1).u16(1).b},
      {"vote ids not increasing",
       words(header(1)).u32(0).u32(0).u32(0).u32(2).u32(1).str("A").u16(1).u16(1).u32(1).str("B").u16(1).u16(1).b},
      {"word runs past the end", header().u32(1).u16(200).raw("ab").b},
      {"trailing byte before crc", header().u32(0).u32(0).u32(0).u32(0).u16(0).b},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse(withCrc(c.body)).has_value()) << c.name;
  // The base of those cases is itself valid.
  EXPECT_TRUE(parse(withCrc(words(header()).u32(0).u32(0).u32(0).b)).has_value());
  EXPECT_TRUE(
      parse(withCrc(words(header(1)).u32(0).u32(0).u32(0).u32(1).u32(1).str("B").u16(1).u16(1).b)).has_value());
}

TEST(LearnedWordsFileTest, ReservedStringsAreSkipped) {
  // The fourth count announces two strings that must be stepped over by their length prefixes for
  // the file to end where expected.
  auto m = parse(withCrc(header().u32(0).u32(0).u32(0).u32(2).str("x").str("yz").b));
  EXPECT_TRUE(m.has_value());
}

TEST(LearnedWordsFileTest, RandomMutationsNeverCrash) {
  const auto good = serializeLearnedWords(richModel());
  // The fixed seed gives the same mutations on each run, so a crash can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    // Starts each round from the intact body without its checksum. At most four bytes are erased
    // in a round, so the body cannot run empty and the modulo below stays valid.
    std::vector<uint8_t> body(good.begin(), good.end() - 4);
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % body.size();
      switch (rng() % 3) {
        case 0: body[at] = static_cast<uint8_t>(rng()); break;
        case 1: body.erase(body.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
      }
    }
    // With a valid CRC the structural checks must hold on their own.
    (void)parse(withCrc(body));
  }
}

}  // namespace
}  // namespace sln
