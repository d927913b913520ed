// Typo fixer: the search rules over a fake source, and the lexicon source over small language data.
#include "language/typo_fixer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/utf.h"
#include "fake_language_data.h"

namespace sln::app::typo {
namespace {

// Keys compose as written, except that "dd" makes đ.
class FakeSource : public Source {
 public:
  std::map<std::u32string, int32_t> syllables, english;
  std::set<std::u32string> known, prefixes;
  int composes = 0;

  std::u32string compose(std::u32string_view keys) override {
    ++composes;
    std::u32string out;
    for (size_t i = 0; i < keys.size(); ++i) {
      bool dd = keys[i] == U'd' && i + 1 < keys.size() && keys[i + 1] == U'd';
      out.push_back(dd ? U'đ' : keys[i]);
      if (dd) ++i;
    }
    return out;
  }
  OptionalScore syllableScore(std::u32string_view w) override { return find(syllables, w); }
  bool isSyllablePrefix(std::u32string_view w) override {
    if (prefixes.count(std::u32string(w))) return true;
    for (const auto& [s, score] : syllables)
      if (s.size() > w.size() && s.compare(0, w.size(), w) == 0) return true;
    return false;
  }
  bool isKnownWord(std::u32string_view w) override { return known.count(std::u32string(w)) || english.count(std::u32string(w)); }
  OptionalScore englishScore(std::u32string_view w) override { return find(english, w); }

 private:
  static OptionalScore find(const std::map<std::u32string, int32_t>& m, std::u32string_view w) {
    auto it = m.find(std::u32string(w));
    if (it == m.end()) return std::nullopt;
    return it->second;
  }
};

std::string fix(std::u32string_view keys, Source& source, bool filter = false) {
  auto f = fixTypo(keys, source, filter);
  return f ? utf32ToUtf8(*f) : "(none)";
}

TEST(TypoFixer, RefusedKeys) {
  FakeSource s;
  s.syllables = {{U"ban", 230}, {U"ba", 200}};
  s.known = {U"clgt"};
  for (const char32_t* keys : {U"bs", U"bsnbsnbsnbs", U"bs1", U"b'n", U"bán", U"clgt", U"CLGT"})
    EXPECT_EQ(fix(keys, s), "(none)") << utf32ToUtf8(keys);
  EXPECT_EQ(fix(U"ban", s), "(none)");  // already a syllable
  EXPECT_EQ(fix(U"bsn", s), "ban");
}

TEST(TypoFixer, VietnameseMarginsScoresAndTrust) {
  struct Case {
    std::map<std::u32string, int32_t> syllables;
    const char32_t* keys;
    const char* expected;
  };
  const Case cases[] = {
      {{{U"ban", 230}, {U"ben", 151}}, U"bsn", "(none)"},  // 79 apart
      {{{U"ban", 230}, {U"ben", 150}}, U"bsn", "ban"},     // 80 apart
      {{{U"ban", 150}}, U"bsn", "ban"},
      {{{U"ban", 149}}, U"bsn", "(none)"},
      {{{U"ba", 250}}, U"bxa", "(none)"},                // only by deletion
      {{{U"bxan", 250}, {U"bx", 1}}, U"bxn", "(none)"},  // only by insertion
      {{{U"ban", 200}}, U"abn", "ban"},                  // transposition is trusted
      {{{U"bán", 200}, {U"bans", 10}}, U"bxns", "(none)"},
  };
  for (const Case& c : cases) {
    FakeSource s;
    s.syllables = c.syllables;
    EXPECT_EQ(fix(c.keys, s), c.expected) << utf32ToUtf8(c.keys) << " " << c.syllables.begin()->second;
  }
}

TEST(TypoFixer, SubstitutionReachesTheFirstFailingKey) {
  FakeSource s;
  s.syllables = {{U"đi", 200}};
  s.prefixes = {U"d", U"đ"};  // "ddu": the third key is the first that fails
  EXPECT_EQ(fix(U"ddu", s), "đi");
  EXPECT_EQ(fix(U"Ddu", s), "Đi");
  s.prefixes.clear();  // now the first key fails: the last key is not tried
  EXPECT_EQ(fix(U"ddu", s), "(none)");
}

TEST(TypoFixer, EnglishRuleByKeyCount) {
  struct Case {
    const char32_t* word;
    int32_t score;
    const char32_t* keys;
    const char* expected;
  };
  const Case cases[] = {
      {U"thanks", 135, U"thanjs", "thanks"},   {U"thanks", 134, U"thanjs", "(none)"},
      {U"weekend", 60, U"weekemd", "weekend"}, {U"weekend", 59, U"weekemd", "(none)"},
      {U"cat", 200, U"caat", "(none)"},        // four keys: a deletion is not trusted
      {U"cats", 200, U"catts", "cats"},        // five keys: it is
      {U"cats", 200, U"Catts", "Cats"},        {U"cat", 200, U"xat", "cat"},
  };
  for (const Case& c : cases) {
    FakeSource s;
    s.english = {{c.word, c.score}};
    EXPECT_EQ(fix(c.keys, s), c.expected) << utf32ToUtf8(c.keys) << " " << c.score;
  }
  // An English fix must beat the Vietnamese candidates by the margin too.
  FakeSource s;
  s.english = {{U"thanks", 200}};
  s.syllables = {{U"thans", 150}};
  EXPECT_EQ(fix(U"thanjs", s), "(none)");
  s.syllables = {{U"thans", 140}};
  EXPECT_EQ(fix(U"thanjs", s), "thanks");
}

TEST(TypoFixer, OffensiveFixesAreDroppedWithTheFilter) {
  FakeSource s;
  s.english = {{U"fuck", 200}};
  EXPECT_EQ(fix(U"fucj", s, false), "fuck");
  EXPECT_EQ(fix(U"fucj", s, true), "(none)");
}

TEST(LexiconSource, LooksUpTheLanguageData) {
  testing::FakeLanguageData fake({{"anh", 250}, {"ban", 230}, {"hòa", 200}, {"tiếng", 180}, {"a", 200}},
                                 {{"thanks", 200}, {"bank", 150}});
  LexiconSource source(&fake.data, std::unique_ptr<KeyComposer>());
  EXPECT_FALSE(source.hasEngine());
  EXPECT_EQ(utf32ToUtf8(source.compose(U"bsn")), "bsn");  // no engine: the keys as they are
  EXPECT_EQ(source.syllableScore(U"hoà"), 200);
  EXPECT_FALSE(source.syllableScore(U"ho").has_value());
  EXPECT_EQ(source.englishScore(U"bank"), 150);
  EXPECT_FALSE(source.englishScore(U"ban").has_value());
  EXPECT_TRUE(source.isSyllablePrefix(U"tiê"));
  EXPECT_TRUE(source.isSyllablePrefix(U"ti"));
  EXPECT_FALSE(source.isSyllablePrefix(U"tiề"));  // the typed tone must match
  EXPECT_TRUE(source.isSyllablePrefix(U"a"));      // from the a row of top syllables
  EXPECT_FALSE(source.isSyllablePrefix(U"x1"));
  EXPECT_TRUE(source.isKnownWord(U"thanks"));
  EXPECT_TRUE(source.isKnownWord(U"clgt"));
  EXPECT_FALSE(source.inDoNotCorrect(U"anh"));  // a syllable of this lexicon is left out of the set
  EXPECT_TRUE(source.inDoNotCorrect(U"hello"));
  EXPECT_EQ(fix(U"thanks", source), "(none)");
  EXPECT_EQ(fix(U"clgt", source), "(none)");
  EXPECT_EQ(fix(U"bsn", source), "ban");
  EXPECT_EQ(fix(U"Bsn", source), "Ban");

  LexiconSource empty(nullptr, std::unique_ptr<KeyComposer>());
  EXPECT_FALSE(empty.isSyllablePrefix(U"ba"));
  EXPECT_FALSE(empty.englishScore(U"bank").has_value());
  EXPECT_EQ(fix(U"bsn", empty), "(none)");
}

TEST(LexiconSource, ComposesWithTheInputEngine) {
  testing::FakeLanguageData fake({{"đường", 200}, {"tiếng", 180}, {"tôi", 250}});
  LexiconSource source(&fake.data, 0);
  if (!source.hasEngine()) GTEST_SKIP() << "no input engine in this build";
  EXPECT_EQ(utf32ToUtf8(source.compose(U"dduwowngf")), "đường");
  EXPECT_EQ(utf32ToUtf8(source.compose(U"tieengs")), "tiếng");
  EXPECT_EQ(utf32ToUtf8(source.compose(U"a")), "a");  // nothing of the word before
  EXPECT_EQ(fix(U"tieebgs", source), "tiếng");  // b for n, composed as the engine would
}

}  // namespace
}  // namespace sln::app::typo
