// Syllable validity and misspelling by onset, rime and tone.
#include "core/spelling.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf.h"

namespace sln {
namespace {

// Runs a table of words through three text-level predicates and folds their answers into one
// verdict, then checks the prefix test on its own. Those predicates take a UTF-32 pointer and a
// length, so each UTF-8 word is converted first. Two further tests drive an InputEngine key by key
// and question its state afterwards; they must initialise the engine, set its options and only
// then send keys. The last test passes lengths and pointers that have to be refused, or accepted,
// without reading any text.
enum class Verdict { Valid, Unfinished, Misspelled, NotVietnamese };

// One row is one call of the predicates. The same word may appear twice with a different teencode
// flag: ka is Misspelled without it and Valid with it.
struct SyllableCase {
  const char* word;
  bool teencode;
  Verdict want;
};

// Near neighbours mark the borders between verdicts. tie is Unfinished while tiê is Valid, and bac
// is Unfinished while bàc is Misspelled, because a stop rime without a tone can still receive an
// allowed one, but a wrong tone already rules it out.
const SyllableCase kSyllableCases[] = {
    // Every onset before a rime, and the empty onset.
    {"ba", false, Verdict::Valid},    {"ca", false, Verdict::Valid},    {"cha", false, Verdict::Valid},
    {"da", false, Verdict::Valid},    {"đa", false, Verdict::Valid},    {"ga", false, Verdict::Valid},
    {"ghe", false, Verdict::Valid},   {"gia", false, Verdict::Valid},   {"ha", false, Verdict::Valid},
    {"ke", false, Verdict::Valid},    {"kha", false, Verdict::Valid},   {"kra", false, Verdict::Valid},
    {"la", false, Verdict::Valid},    {"ma", false, Verdict::Valid},    {"na", false, Verdict::Valid},
    {"nga", false, Verdict::Valid},   {"nghe", false, Verdict::Valid},  {"nha", false, Verdict::Valid},
    {"pa", false, Verdict::Valid},    {"pha", false, Verdict::Valid},   {"qua", false, Verdict::Valid},
    {"ra", false, Verdict::Valid},    {"sa", false, Verdict::Valid},    {"ta", false, Verdict::Valid},
    {"tha", false, Verdict::Valid},   {"tra", false, Verdict::Valid},   {"va", false, Verdict::Valid},
    {"xa", false, Verdict::Valid},    {"a", false, Verdict::Valid},     {"ăn", false, Verdict::Valid},
    // Onsets that Vietnamese does not have.
    {"fa", false, Verdict::Misspelled}, {"ja", false, Verdict::Misspelled}, {"bla", false, Verdict::Misspelled},
    {"qa", false, Verdict::Misspelled}, {"za", false, Verdict::Misspelled}, {"wa", false, Verdict::Misspelled},
    // Rime classes: single vowels, glides, nasal finals, diphthongs and triphthongs.
    {"ơ", false, Verdict::Valid},     {"tay", false, Verdict::Valid},   {"sâu", false, Verdict::Valid},
    {"mình", false, Verdict::Valid},  {"tiếng", false, Verdict::Valid}, {"nguyễn", false, Verdict::Valid},
    {"trường", false, Verdict::Valid}, {"người", false, Verdict::Valid}, {"khuya", false, Verdict::Valid},
    {"thuở", false, Verdict::Valid},  {"huơ", false, Verdict::Valid},   {"xoong", false, Verdict::Valid},
    {"khuỷu", false, Verdict::Valid}, {"oanh", false, Verdict::Valid},  {"yêu", false, Verdict::Valid},
    {"ưu", false, Verdict::Valid},    {"rượu", false, Verdict::Valid},  {"tiê", false, Verdict::Valid},
    {"aê", false, Verdict::Misspelled}, {"ênh", false, Verdict::Valid}, {"anhg", false, Verdict::Misspelled},
    {"tie", false, Verdict::Unfinished}, {"uy", false, Verdict::Valid},
    // gi and qu take their vowel as part of the onset.
    {"gì", false, Verdict::Valid},    {"già", false, Verdict::Valid},   {"giữa", false, Verdict::Valid},
    {"giếng", false, Verdict::Valid}, {"gìn", false, Verdict::Valid},   {"quá", false, Verdict::Valid},
    {"quốc", false, Verdict::Valid},  {"quýt", false, Verdict::Valid},  {"quỳnh", false, Verdict::Valid},
    {"quyết", false, Verdict::Valid}, {"qu", false, Verdict::Unfinished},
    // k before the front vowels only.
    {"ka", false, Verdict::Misspelled}, {"ko", false, Verdict::Misspelled}, {"kê", false, Verdict::Valid},
    {"kim", false, Verdict::Valid},   {"kỳ", false, Verdict::Valid},    {"cá", false, Verdict::Valid},
    {"ka", true, Verdict::Valid},
    // Stop rimes take only the acute and the dot below.
    {"các", false, Verdict::Valid},   {"cạc", false, Verdict::Valid},   {"bac", false, Verdict::Unfinished},
    {"bàc", false, Verdict::Misspelled}, {"cảp", false, Verdict::Misspelled}, {"tẽt", false, Verdict::Misspelled},
    {"thích", false, Verdict::Valid}, {"thìch", false, Verdict::Misspelled}, {"hoạch", false, Verdict::Valid},
    {"việt", false, Verdict::Valid},  {"được", false, Verdict::Valid},  {"bák", false, Verdict::Valid},
    // Teencode onsets and rimes.
    {"zô", true, Verdict::Valid},     {"zô", false, Verdict::Misspelled}, {"ròy", true, Verdict::Valid},
    {"đou", true, Verdict::Valid},    {"ừk", true, Verdict::Valid},     {"ừk", false, Verdict::Misspelled},
    {"dzô", true, Verdict::Valid},    {"oy", true, Verdict::Valid},     {"ie", true, Verdict::Valid},
    // Words that are not Vietnamese letters at all.
    {"a1", false, Verdict::NotVietnamese}, {"ñ", false, Verdict::NotVietnamese},
    {"cáá", false, Verdict::Misspelled},
};

TEST(SpellingTest, ClassifiesSyllables) {
  for (const auto& c : kSyllableCases) {
    // The length handed on counts code points, not bytes: đa is three bytes in UTF-8 but gives n =
    // 2.
    std::u32string w = utf8ToUtf32(c.word);
    const int n = int(w.size());
    bool valid = isValidSyllableText(w.data(), n, c.teencode);
    bool misspelled = isMisspelledWord(w.data(), n, c.teencode);
    // The first true answer wins, in the order valid, misspelled, prefix. An Unfinished row
    // therefore also proves that the word is neither valid nor misspelled: bac falls through both
    // and is caught by the prefix test. a1 fails all three and ends as NotVietnamese.
    Verdict got = valid ? Verdict::Valid
                  : misspelled ? Verdict::Misspelled
                  : isSyllablePrefixText(w.data(), n, c.teencode) ? Verdict::Unfinished
                                                                   : Verdict::NotVietnamese;
    // Comparing as int makes a failure print the verdict's position, 0 for Valid up to 3 for
    // NotVietnamese. The suffix tells apart rows that share a word, such as the two for zô.
    EXPECT_EQ(int(got), int(c.want)) << c.word << (c.teencode ? " (teencode)" : "");
  }
}

TEST(SpellingTest, PrefixTestAcceptsWordsOnTheirWay) {
  // Includes the empty word and bare onsets, since a word being typed passes through them. uye is
  // listed for the same reason: it is accepted on the way to a longer rime.
  const char* const prefixes[] = {"", "q", "qu", "ngh", "ng", "tr", "thu", "nguy", "uye", "oo", "quy", "gi"};
  // An accepted start does not vouch for the next letter: qu is a prefix above, yet qut is dead
  // here, and so is qa after q.
  const char* const dead[] = {"qa", "bl", "tx", "aaa", "ff", "anhg", "qut"};
  for (const char* p : prefixes) {
    std::u32string w = utf8ToUtf32(p);
    EXPECT_TRUE(isSyllablePrefixText(w.data(), int(w.size()), false)) << p;
  }
  for (const char* p : dead) {
    std::u32string w = utf8ToUtf32(p);
    EXPECT_FALSE(isSyllablePrefixText(w.data(), int(w.size()), false)) << p;
  }
}

TEST(SpellingTest, ElongationKeepsTheSyllableBeforeTheRun) {
  InputEngine e;
  initInputEngine(&e);
  setInputEngineOptions(&e, option_bits::kLiveSpellCheck);
  // Seven keys give five shown letters: dd becomes đ, e then j becomes ẹ, and the three p stay as
  // typed. No edit is requested, because the test reads the engine's state instead.
  for (char c : std::string("ddejppp")) engineKey(&e, uint8_t(c), nullptr);
  EXPECT_EQ(elongationSplit(e, e.letterCount, e.tone), 2);
  // Built from shownCount, so the comparison covers exactly the characters the engine reports and
  // does not look for a terminator.
  EXPECT_EQ(std::u32string(e.shown, size_t(e.shownCount)), U"\u0111\u1EB9ppp");
}

TEST(SpellingTest, EngineWordTestReadsTeencodeOnsets) {
  namespace b = option_bits;
  struct Case {
    const char* keys;
    EngineOptions options;
    bool valid;
  };
  const EngineOptions teen = b::kLiveSpellCheck | b::kTeencode;
  // Rows come in pairs to isolate the flag. zoo, which types zô, is valid only with kTeencode,
  // while ddc passes with or without it. bla shows that teencode does not admit every foreign
  // onset.
  const Case cases[] = {
      {"was", teen | b::kSimpleTelex, true},  // wá read as quá
      {"ddc", teen, true},                                       // đc
      {"ddc", b::kLiveSpellCheck, true},
      {"zoo", teen, true},
      {"zoo", b::kLiveSpellCheck, false},
      {"tieengs", teen, true},
      {"bla", teen, false},
  };
  for (const auto& c : cases) {
    // A fresh engine for each row keeps letters and options of the previous row out of this one.
    InputEngine e;
    initInputEngine(&e);
    setInputEngineOptions(&e, c.options);
    for (const char* p = c.keys; *p; ++p) engineKey(&e, uint8_t(*p), nullptr);
    EXPECT_EQ(isValidVietnameseWord(e), c.valid) << c.keys;
  }
}

TEST(SpellingTest, RejectsOutOfRangeLengths) {
  const char32_t word[] = U"a";
  EXPECT_FALSE(isValidSyllableText(word, 0, false));
  // The array holds one letter and its terminator, so a length of 65 has to be refused before the
  // text is read; otherwise the read would run past the array.
  EXPECT_FALSE(isValidSyllableText(word, 65, false));
  EXPECT_FALSE(isMisspelledWord(word, -1, false));
  // With length 0 the pointer must not be followed. The empty word counts as a prefix, though the
  // same length is not a valid syllable.
  EXPECT_TRUE(isSyllablePrefixText(nullptr, 0, false));
  // Here the length is in range and the pointer is null, so the pointer needs its own check.
  EXPECT_FALSE(isValidSyllable(nullptr, 1, Tone::None, false));
}

}  // namespace
}  // namespace sln
