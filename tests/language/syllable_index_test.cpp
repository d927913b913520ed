// Syllable index: letter codes, exact lookups in either tone placement, prefix ranges, completions, key neighbours.
#include "language/syllable_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf.h"
#include "fake_language_data.h"
#include "language/suggest_tables.h"

namespace sln {
namespace {

using testing::FakeLanguageData;

std::vector<std::string> texts(const std::vector<SyllableCompletion>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.emplace_back(c.text);
  return out;
}

TEST(SyllableIndex, KeyCodes) {
  // Letter codes do not depend on the lexicon, so an index without data is enough here.
  SyllableIndex index(nullptr);
  std::vector<KeyCode> codes;
  ASSERT_TRUE(index.keyCodes(U"Đường", codes));
  // Each code pairs a plain lower-case letter with a number for its marks. The numbers add up: ư
  // has 16, ò below has 2, and ờ has 18.
  EXPECT_EQ(codes, (std::vector<KeyCode>{{'d', 24}, {'u', 16}, {'o', 18}, {'n', 0}, {'g', 0}}));
  ASSERT_TRUE(index.keyCodes(U"ho\u0300a", codes));  // decomposed input is composed first
  EXPECT_EQ(codes, (std::vector<KeyCode>{{'h', 0}, {'o', 2}, {'a', 0}}));
  ASSERT_TRUE(index.keyCodes(U"ặ", codes));
  EXPECT_EQ(codes, (std::vector<KeyCode>{{'a', 21}}));
  struct Refused { const char32_t* word; };
  for (const char32_t* w : {U"x3", U"", U"b\u0301", U"ñ", U"a b"}) {
    EXPECT_FALSE(index.keyCodes(w, codes)) << utf32ToUtf8(w);
    // The vector still holds the code of an earlier word when the loop starts, so a refusal has to
    // clear it.
    EXPECT_TRUE(codes.empty());
  }
}

TEST(SyllableIndex, ExactLookupsNormaliseTonePlacement) {
  // The entry qúy with score 5 is a trap. After q the u belongs to the consonant, so the tone must
  // stay on the y; moving it as in uý to úy would make quý find the wrong entry.
  FakeLanguageData fake({{"hòa", 200}, {"hoa", 210}, {"thủy", 150}, {"quý", 120}, {"qúy", 5}, {"tiếng", 180}});
  SyllableIndex index(&fake.data);
  struct Case { const char32_t* word; const char* expected; };
  for (Case c : std::initializer_list<Case>{{U"hoà", "hòa"}, {U"hòa", "hòa"}, {U"HOÀ", "hòa"}, {U"thuỷ", "thủy"},
                                            {U"quý", "quý"}, {U"hoa", "hoa"}, {U"Tiếng", "tiếng"}}) {
    int32_t id = index.syllableId(c.word);
    ASSERT_GE(id, 0) << utf32ToUtf8(c.word);
    EXPECT_EQ(fake.text(id), c.expected);
    auto score = index.syllableScore(c.word);
    ASSERT_TRUE(score.has_value());
    EXPECT_EQ(*score, fake.data.lexicon.score(id));
  }
  // Lookups are exact: tiến is not found although tiếng is present, and a mere prefix such as ti
  // gives -1.
  for (const char32_t* w : {U"tiến", U"hoá2", U"", U"ti"}) {
    EXPECT_EQ(index.syllableId(w), -1);
    EXPECT_FALSE(index.syllableScore(w).has_value());
  }
  SyllableIndex none(nullptr);
  EXPECT_EQ(none.syllableId(U"hoa"), -1);
  EXPECT_FALSE(none.syllableScore(U"hoa").has_value());
  EXPECT_EQ(normalizeSyllable(U"quỳ"), U"quỳ");
  EXPECT_EQ(normalizeSyllable(U"uý"), U"úy");  // no q before the pair
}

TEST(SyllableIndex, PrefixRangesAtGroupEdges) {
  FakeLanguageData fake({{"ba", 1}, {"ban", 1}, {"bang", 1}, {"banh", 1}, {"bao", 1}, {"be", 1}, {"a", 1}, {"c", 1}});
  SyllableIndex index(&fake.data);
  auto range = [&](const char* key) {
    int32_t first = -1, last = -1;
    // The range is half open, from first up to but not including last. For "ban" it takes in ban,
    // bang and banh and stops before bao.
    index.prefixRange(key, first, last);
    std::vector<std::string> out;
    for (int32_t i = first; i < last; ++i) out.push_back(fake.text(i));
    return out;
  };
  EXPECT_EQ(range("ban"), (std::vector<std::string>{"ban", "bang", "banh"}));
  EXPECT_EQ(range("ba"), (std::vector<std::string>{"ba", "ban", "bang", "banh", "bao"}));
  EXPECT_EQ(range("a"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(range("c"), (std::vector<std::string>{"c"}));
  EXPECT_TRUE(range("bx").empty());
  EXPECT_TRUE(range("d").empty());
  EXPECT_EQ(range("").size(), 8u);

  SyllableIndex empty(nullptr);
  // Both start at 5 so that the zeros below prove the call writes its outputs even without data.
  int32_t first = 5, last = 5;
  empty.prefixRange("ba", first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
}

TEST(SyllableIndex, CompletionsKeepTypedMarksAndOrder) {
  FakeLanguageData fake({{"tiếng", 180}, {"tiền", 190}, {"tiết", 150}, {"tiến", 170}, {"tiên", 100}, {"tin", 200},
                         {"tim", 200}, {"ti", 90}, {"tỉ", 60}, {"anh", 250}, {"ấy", 240}, {"bưng", 10}});
  // The arguments are the typed text, the largest number of results and one text to leave out.
  // Results run from the highest score down, so for ti the list goes from 200 to 60, and ti itself
  // with 90 is missing because it is the excluded text.
  SyllableIndex index(&fake.data);
  // Plain letters accept any mark; ties keep id order (tim before tin).
  EXPECT_EQ(texts(index.completions(U"ti", 24, "ti")),
            (std::vector<std::string>{"tim", "tin", "tiền", "tiếng", "tiến", "tiết", "tiên", "tỉ"}));
  EXPECT_EQ(texts(index.completions(U"ti", 3, "")), (std::vector<std::string>{"tim", "tin", "tiền"}));
  // A typed mark has to match, so the acute on ế drops tiền and tiên. With tiê below only the
  // circumflex is fixed, and each tone is accepted.
  EXPECT_EQ(texts(index.completions(U"tiế", 24, "tiế")), (std::vector<std::string>{"tiếng", "tiến", "tiết"}));
  EXPECT_EQ(texts(index.completions(U"tiê", 24, "")),
            (std::vector<std::string>{"tiền", "tiếng", "tiến", "tiết", "tiên"}));
  EXPECT_EQ(texts(index.completions(U"tiến", 24, "tiến")), (std::vector<std::string>{"tiếng"}));
  // One letter draws on its row only: "bưng" is no top syllable of b.
  EXPECT_EQ(texts(index.completions(U"a", 24, "a")), (std::vector<std::string>{"anh", "ấy"}));
  EXPECT_TRUE(index.completions(U"b", 24, "").empty());
  EXPECT_TRUE(index.completions(U"f", 24, "").empty());
  EXPECT_TRUE(index.completions(U"ti", 0, "").empty());
  EXPECT_TRUE(index.completions(U"t1", 5, "").empty());
  // The excluded text need not be the typed one.
  for (const auto& c : index.completions(U"ti", 24, "tin")) EXPECT_NE(c.text, "tin");
  SyllableIndex none(nullptr);
  EXPECT_TRUE(none.completions(U"ti", 24, "").empty());
}

TEST(SyllableIndex, TopSyllablesResolveAgainstTheShippedLexicon) {
  const LanguageData* data = languageData();
  ASSERT_NE(data, nullptr);
  SyllableIndex index(data);
  // Lists the top syllables that are known to be absent from the lexicon, joined by spaces in
  // letter order. The comparison is exact, so a syllable that goes missing fails the test, and so
  // does one that is found again without the list being updated.
  std::string expected = tables::kTopSyllableExpectedMisses;
  std::vector<std::string> misses;
  size_t entries = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    for (std::string_view text : topSyllableTexts(letter)) {
      ++entries;
      if (index.syllableId(utf8ToUtf32(text)) < 0) misses.emplace_back(text);
    }
  }
  std::string joined;
  for (const auto& m : misses) joined += (joined.empty() ? "" : " ") + m;
  EXPECT_EQ(joined, expected);
  size_t kept = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) kept += index.topSyllables(letter).size();
  // The index must drop just the missing syllables: what it keeps plus the misses gives the full
  // table.
  EXPECT_EQ(kept, entries - misses.size());
  EXPECT_EQ(topSyllableTexts('a').size(), 32u);
  EXPECT_TRUE(topSyllableTexts('f').empty());
  EXPECT_EQ(topSyllableTexts('y').size(), 17u);
  EXPECT_TRUE(index.topSyllables('A').empty());
}

// The neighbour rule against a direct reading of the rows.
TEST(KeyNeighbours, FollowTheRowRule) {
  EXPECT_EQ(keyNeighbours(U's'), (std::vector<char>{'a', 'd', 'e', 'w', 'x', 'z'}));
  EXPECT_EQ(keyNeighbours(U'j'), (std::vector<char>{'h', 'i', 'k', 'm', 'n', 'u'}));
  EXPECT_EQ(keyNeighbours(U'p'), (std::vector<char>{'l', 'o'}));
  EXPECT_EQ(keyNeighbours(U'q'), (std::vector<char>{'a', 'w'}));
  EXPECT_EQ(keyNeighbours(U'b'), (std::vector<char>{'g', 'h', 'n', 'v'}));
  EXPECT_TRUE(keyNeighbours(U'A').empty());
  EXPECT_TRUE(keyNeighbours(U'1').empty());
  EXPECT_TRUE(keyNeighbours(U'đ').empty());
  // One string per letter from a to z, each in alphabetical order, because the comparison below
  // also checks the order of the result.
  const char* table[26] = {"qswz", "ghnv", "dfvx", "cefrsx", "drsw", "cdgrtv", "bfhtvy", "bgjnuy", "jkou",
                           "hikmnu", "ijlmo", "kop", "jkn", "bhjm", "iklp", "lo", "aw", "deft", "adewxz",
                           "fgry", "hijy", "bcfg", "aeqs", "cdsz", "ghtu", "asx"};
  for (int i = 0; i < 26; ++i) {
    const auto& n = keyNeighbours(char32_t('a' + i));
    EXPECT_EQ(std::string(n.begin(), n.end()), table[i]) << char('a' + i);
    // If k is a neighbour of a key, that key must appear among the neighbours of k, whichever of
    // the two was pressed.
    for (char k : n) {  // symmetric
      const auto& back = keyNeighbours(char32_t(k));
      EXPECT_NE(std::find(back.begin(), back.end(), char('a' + i)), back.end());
    }
  }
}

}  // namespace
}  // namespace sln
