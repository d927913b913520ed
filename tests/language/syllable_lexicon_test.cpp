// Syllable lexicon: load validation in order, grouping by skeleton and bounded lookups.
#include "language/syllable_lexicon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/blob_bytes.h"
#include "language/blob_writer.h"

namespace sln {
namespace {

// One mark byte goes with each letter of the skeleton: "nghi" takes four, "da" takes two.
LexiconEntry entry(const char* skeleton, const char* text, std::vector<uint8_t> marks, uint8_t score) {
  return {skeleton, text, std::move(marks), score};
}

// The entries are out of order on purpose, so the sorted result can't come from the input order.
// The texts take 21 UTF-8 bytes (6 + 4 + 3 + 2 + 4 + 2), an odd length that IdCoversPaddingBytes
// depends on; check that test after changing a text.
std::vector<LexiconEntry> sample() {
  return {entry("nghi", "nghỉ", {0, 0, 0, 3}, 180), entry("nghi", "nghi", {0, 0, 0, 0}, 200),
          entry("ngh", "ngh", {0, 0, 0}, 1),         entry("a", "á", {1}, 150),
          entry("da", "đà", {24, 2}, 120),            entry("ba", "ba", {0, 0}, 230)};
}

// Stores v in little-endian order, whatever the host. There is no bounds check, so at + 4 must not
// pass the end of b.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(SyllableLexicon, SortsBySkeletonThenScoreAndFindsGroups) {
  std::vector<uint8_t> blob = writeLexiconBlob(sample());
  SyllableLexicon lex;
  ASSERT_TRUE(lex.load(blob.data(), blob.size()));
  ASSERT_EQ(lex.count(), 6);
  std::vector<std::string> texts;
  for (int i = 0; i < lex.count(); ++i) texts.emplace_back(lex.syllableText(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"á", "ba", "đà", "ngh", "nghi", "nghỉ"}));
  // "ngh" and "nghi" differ only in length: two groups.
  EXPECT_EQ(lex.groupStarts(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6}));
  // The result is a group index, not a syllable index. Group 4 runs from groupStarts[4] = 4 up to
  // groupStarts[5] = 6, so it holds syllables 4 and 5, the higher score first. The last element of
  // groupStarts is the end of the last group.
  int g = lex.findBaseForm("nghi", 4);
  ASSERT_EQ(g, 4);
  EXPECT_EQ(lex.findBaseForm("ngh", 3), 3);
  // A prefix of stored skeletons is not a match, and neither is a stored skeleton with a letter
  // added.
  EXPECT_EQ(lex.findBaseForm("ng", 2), -1);
  EXPECT_EQ(lex.findBaseForm("nghie", 5), -1);
  EXPECT_EQ(lex.findBaseForm("zz", 2), -1);
  EXPECT_EQ(lex.findBaseForm("", 0), -1);
  EXPECT_EQ(lex.syllableMarkByte(5, 3), 3);
  EXPECT_EQ(lex.syllableMarkByte(2, 0), 24);
  EXPECT_EQ(lex.syllableMarkByte(5, 4), 0);  // the skeleton's length
  EXPECT_EQ(lex.syllableMarkByte(5, -1), 0);
  EXPECT_EQ(lex.syllableMarkByte(6, 0), 0);
  EXPECT_EQ(lex.syllableText(6).data(), nullptr);
  EXPECT_EQ(lex.syllableText(-1).size(), 0u);
  EXPECT_EQ(lex.score(1), 230);
  EXPECT_EQ(lex.lexiconId(), fnv1a32(blob.data(), blob.size()));

  // Without an exact "ngh" syllable the prefix finds nothing.
  auto noNgh = sample();
  // Index 2 of sample() is "ngh", so this line depends on the order of the list there.
  noNgh.erase(noNgh.begin() + 2);
  std::vector<uint8_t> b2 = writeLexiconBlob(noNgh);
  // Loading into the same object again replaces the first lexicon.
  ASSERT_TRUE(lex.load(b2.data(), b2.size()));
  EXPECT_EQ(lex.findBaseForm("ngh", 3), -1);
  EXPECT_GE(lex.findBaseForm("nghi", 4), 0);
}

TEST(SyllableLexicon, RejectsEachFailedCheckAndStaysEmpty) {
  const std::vector<uint8_t> good = writeLexiconBlob(sample());
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Bytes 4, 8 and 12 hold the version, N and the section count. Section i then has its offset at
  // 16 + 8 * i and its length at 20 + 8 * i, so six sections end the header at byte 64 and 63
  // bytes cut it short. For T3, the write at + 8 hits element 2, which becomes 0 after element 1 =
  // 1, the length of "a".
  const Case cases[] = {
      {"63 bytes", [](auto& b) { b.resize(63); }},
      {"magic", [](auto& b) { b[3] = '1'; }},
      {"version 2", [](auto& b) { putU32(b, 4, 2); }},
      {"section count 5", [](auto& b) { putU32(b, 12, 5); }},
      {"N = 0", [](auto& b) { putU32(b, 8, 0); }},
      {"N = 100001", [](auto& b) { putU32(b, 8, 100001); }},
      {"section past the end", [](auto& b) { putU32(b, 20 + 8 * 1, uint32_t(b.size())); }},
      {"offset past the end", [](auto& b) { putU32(b, 16 + 8 * 5, uint32_t(b.size() + 1)); }},
      {"marks shorter", [](auto& b) { putU32(b, 20 + 8 * 2, readU32(&b[20]) - 1); }},
      {"score section one short", [](auto& b) { putU32(b, 20 + 8 * 5, 5); }},
      {"T3 decreases", [](auto& b) { putU32(b, readU32(&b[16 + 8 * 3]) + 8, 0); }},
      {"T4 past the texts", [](auto& b) { putU32(b, readU32(&b[16 + 8 * 4]) + 24, 1000); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    SyllableLexicon lex;
    // A good blob goes in first, so the checks below prove that a failed load clears the old
    // content and not just that a new object is empty.
    ASSERT_TRUE(lex.load(good.data(), good.size()));
    EXPECT_FALSE(lex.load(b.data(), b.size())) << c.name;
    EXPECT_TRUE(lex.empty()) << c.name;
    EXPECT_EQ(lex.count(), 0) << c.name;
    EXPECT_TRUE(lex.groupStarts().empty()) << c.name;
    EXPECT_EQ(lex.findBaseForm("ba", 2), -1) << c.name;
  }
  SyllableLexicon lex;
  EXPECT_FALSE(lex.load(nullptr, 100));
}

TEST(SyllableLexicon, AcceptsTheLargestCount) {
  std::vector<LexiconEntry> many;
  for (int i = 0; i < kLexiconMaxSyllables; ++i) {
    std::string s;
    // Writes i in base 26, lowest digit first, always as four letters: 0 gives "aaaa" and 27 gives
    // "bbaa". Four letters allow 456976 different strings, so no skeleton repeats and each
    // syllable forms its own group.
    for (int v = i; s.size() < 4; v /= 26) s.push_back(char('a' + v % 26));
    many.push_back({s, s, std::vector<uint8_t>(4, 0), 1});
  }
  std::vector<uint8_t> blob = writeLexiconBlob(many);
  SyllableLexicon lex;
  ASSERT_TRUE(lex.load(blob.data(), blob.size()));
  EXPECT_EQ(lex.count(), kLexiconMaxSyllables);
  EXPECT_EQ(lex.groupCount(), kLexiconMaxSyllables);
  // "abcd" comes from i = 0 + 1 * 26 + 2 * 676 + 3 * 17576 = 54106, so it is present only while
  // the limit is above that number.
  EXPECT_GE(lex.findBaseForm("abcd", 4), 0);
}

TEST(SyllableLexicon, IdCoversPaddingBytes) {
  std::vector<uint8_t> blob = writeLexiconBlob(sample());
  // Section 1 (texts) is followed by padding up to the next multiple of 4 when its length is odd.
  uint32_t off = readU32(&blob[16 + 8]), len = readU32(&blob[20 + 8]);
  ASSERT_NE((off + len) % 4, 0u) << "sample must leave padding after the texts";
  SyllableLexicon a, b;
  ASSERT_TRUE(a.load(blob.data(), blob.size()));
  std::vector<uint8_t> padded = blob;
  // Changes the first byte after the texts, which belongs to no section. The load still succeeds,
  // but the id differs because it hashes the whole blob.
  padded[off + len] = 0x5A;
  ASSERT_TRUE(b.load(padded.data(), padded.size()));
  EXPECT_NE(a.lexiconId(), b.lexiconId());
}

}  // namespace
}  // namespace sln
