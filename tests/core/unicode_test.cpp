// Normalisation, case and code-point classes against hand-checked Unicode 16.0 facts.
#include "core/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unicode_tables.h"
#include "core/utf.h"

namespace sln {
namespace {

// Prints code points in hex, as in "0061 0301", because composed and decomposed text look alike in
// a failure message. The buffer holds a space, up to 8 hex digits and the terminator, so values
// beyond U+10FFFF fit too.
std::string show(std::u32string_view s) {
  std::string out;
  char buf[12];
  for (char32_t c : s) {
    snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Tables: sorted strictly by key (binary search depends on it), and of the expected size.
TEST(UnicodeTest, TablesAreSortedAndComplete) {
  using namespace unicode_data;
  // The exact sizes catch a table that was cut short or regenerated from other data, which the
  // order checks alone would let through.
  EXPECT_EQ(kDecompositionsCount, 2081u);
  EXPECT_EQ(kCombiningClassesCount, 934u);
  EXPECT_EQ(kCompositesCount, 961u);
  EXPECT_EQ(kUpperCaseCount, 1552u);
  EXPECT_EQ(kLowerCaseCount, 1460u);
  EXPECT_EQ(kClassRangesCount, 1950u);
  // Compares neighbours with a strict less-than, so a duplicate key fails as well as a wrong
  // order. The key function lets one check serve entries with different fields.
  auto sorted = [](const auto* t, size_t n, auto key) {
    for (size_t i = 1; i < n; ++i)
      if (!(key(t[i - 1]) < key(t[i]))) return false;
    return true;
  };
  auto cp = [](const auto& e) { return e.code_point; };
  EXPECT_TRUE(sorted(kDecompositions, kDecompositionsCount, cp));
  EXPECT_TRUE(sorted(kCombiningClasses, kCombiningClassesCount, cp));
  EXPECT_TRUE(sorted(kUpperCase, kUpperCaseCount, cp));
  EXPECT_TRUE(sorted(kLowerCase, kLowerCaseCount, cp));
  EXPECT_TRUE(sorted(kComposites, kCompositesCount, [](const CompositeEntry& e) { return e.key; }));
  EXPECT_TRUE(sorted(kClassRanges, kClassRangesCount, [](const ClassRange& e) { return e.start; }));
  // The first range has to begin at 0, or the lowest code points would have no range starting at
  // or before them.
  EXPECT_EQ(kClassRanges[0].start, 0u);
  for (const MappingEntry* t : {kDecompositions, kUpperCase, kLowerCase}) {
    // The tables are plain pointers here, so the matching count is picked by comparing addresses.
    const size_t n = t == kDecompositions ? kDecompositionsCount
                     : t == kUpperCase    ? kUpperCaseCount
                                          : kLowerCaseCount;
    for (size_t i = 0; i < n; ++i) {
      // A mapping packs two numbers: the low three bits are the length, 1 to 7, and the rest is
      // the offset into the shared pool. For example 43 means offset 5 and length 3, covering
      // entries 5 to 7. The next check keeps that end inside the pool.
      ASSERT_GE(t[i].mapping & 7u, 1u);
      ASSERT_LE((t[i].mapping >> 3) + (t[i].mapping & 7u), kMappingPoolCount);
    }
  }
}

// NFD(x) is idempotent and NFC(NFD(x)) is stable and decomposes back, for every
// code point that has a decomposition.
TEST(UnicodeTest, NormalisationIsStableOverTheDecompositionTable) {
  using namespace unicode_data;
  for (size_t i = 0; i < kDecompositionsCount; ++i) {
    const std::u32string x(1, kDecompositions[i].code_point);
    // The composed form is checked against c and not against x, because some characters never come
    // back: U+0958 stays decomposed, and U+212B returns as U+00C5.
    const std::u32string d = decomposeNfd(x);
    const std::u32string c = composeNfc(d);
    ASSERT_EQ(decomposeNfd(d), d) << show(x);
    // Composing the raw character must equal composing its decomposition, so composeNfc has to
    // decompose its input first. ASSERT stops at the first bad entry and avoids thousands of
    // repeated failures.
    ASSERT_EQ(composeNfc(x), c) << show(x);
    ASSERT_EQ(composeNfc(c), c) << show(x);
    ASSERT_EQ(decomposeNfd(c), d) << show(x);
  }
}

// Both expected forms are written out by hand, so an error shared by the two functions cannot hide
// as it could in a pure round trip.
struct NormCase {
  const char* name;
  std::u32string input;
  std::u32string nfd;
  std::u32string nfc;
};

// Hangul is computed by arithmetic: U+D7A3 is syllable 11171 = 18 * 588 + 20 * 28 + 27, so its
// parts are U+1100 + 18, U+1161 + 20 and U+11A7 + 27. Trail index 0 means no trail, so U+11A7
// itself never joins. In "lower class does not block", U+0316 has class 220 and the acute 230, so
// the acute still reaches the a. U+110000 is built as a number because no literal can hold it.
const NormCase kNormCases[] = {
    {"ascii passes", U"Abc", U"Abc", U"Abc"},
    {"dot below and circumflex", U"a\u0323\u0302", U"a\u0323\u0302", U"\u1EAD"},
    {"marks reordered by class", U"a\u0302\u0323", U"a\u0323\u0302", U"\u1EAD"},
    {"circumflex then acute", U"e\u0302\u0301", U"e\u0302\u0301", U"\u1EBF"},
    {"horn below dot", U"\u1EE3", U"o\u031B\u0323", U"\u1EE3"},
    {"equal classes keep order", U"a\u0301\u0302", U"a\u0301\u0302", U"\u00E1\u0302"},
    {"lower class does not block", U"a\u0316\u0301", U"a\u0316\u0301", U"\u00E1\u0316"},
    {"starter blocks", U"ab\u0301", U"ab\u0301", U"ab\u0301"},
    {"leading mark has no starter", U"\u0301a", U"\u0301a", U"\u0301a"},
    {"hangul LV", U"\uAC00", U"\u1100\u1161", U"\uAC00"},
    {"hangul LVT", U"\uAC01", U"\u1100\u1161\u11A8", U"\uAC01"},
    {"last hangul syllable", U"\uD7A3", U"\u1112\u1175\u11C2", U"\uD7A3"},
    {"trail base is no trail", U"\u1100\u1161\u11A7", U"\u1100\u1161\u11A7", U"\uAC00\u11A7"},
    {"excluded composite", U"\u0958", U"\u0915\u093C", U"\u0915\u093C"},
    {"singleton", U"\u212B", U"A\u030A", U"\u00C5"},
    {"non-starter decomposition", U"\u0344", U"\u0308\u0301", U"\u0308\u0301"},
    {"two starters compose", U"\u0B47\u0B3E", U"\u0B47\u0B3E", U"\u0B4B"},
    {"full decomposition", U"\u1E69", U"s\u0323\u0307", U"\u1E69"},
    {"greek with three marks", U"\u1F82", U"\u03B1\u0313\u0300\u0345", U"\u1F82"},
    {"outside the code space passes", U"\U0010FFFF" + std::u32string(1, 0x110000),
     U"\U0010FFFF" + std::u32string(1, 0x110000), U"\U0010FFFF" + std::u32string(1, 0x110000)},
    {"empty", U"", U"", U""},
};

TEST(UnicodeTest, NormalisesCases) {
  for (const auto& c : kNormCases) {
    EXPECT_EQ(show(decomposeNfd(c.input)), show(c.nfd)) << c.name;
    EXPECT_EQ(show(composeNfc(c.input)), show(c.nfc)) << c.name;
  }
}

TEST(UnicodeTest, LongMarkRunIsSortedStably) {
  std::u32string in = U"a";
  // Alternates class 230 and class 220, so sorting has to move every dot below ahead of every
  // acute: 100 of each, far more marks than normal text puts on one letter.
  for (int i = 0; i < 200; ++i) in += (i % 2 == 0) ? U"\u0301" : U"\u0323";
  const std::u32string nfd =
      U"a" + std::u32string(100, U'\u0323') + std::u32string(100, U'\u0301');
  EXPECT_EQ(decomposeNfd(in), nfd);
  // The first dot below joins the a; the next one and everything after is blocked.
  EXPECT_EQ(composeNfc(in),
            U"\u1EA1" + std::u32string(99, U'\u0323') + std::u32string(100, U'\u0301'));
}

// Each base row holds the letter under no tone, grave, acute, hook above, tilde, dot below.
struct VietnameseRow {
  const char32_t* lower;
  const char32_t* upper;
  char32_t base;
  char32_t modifier;  // 0, breve, circumflex or horn
};

// The position inside each string is the tone index into kToneMarks, so both must keep the same
// order. The base is always a lower-case ASCII letter.
const VietnameseRow kVietnameseRows[] = {
    {U"aàáảãạ", U"AÀÁẢÃẠ", U'a', 0},
    {U"ăằắẳẵặ", U"ĂẰẮẲẴẶ", U'a', 0x0306},
    {U"âầấẩẫậ", U"ÂẦẤẨẪẬ", U'a', 0x0302},
    {U"eèéẻẽẹ", U"EÈÉẺẼẸ", U'e', 0},
    {U"êềếểễệ", U"ÊỀẾỂỄỆ", U'e', 0x0302},
    {U"iìíỉĩị", U"IÌÍỈĨỊ", U'i', 0},
    {U"oòóỏõọ", U"OÒÓỎÕỌ", U'o', 0},
    {U"ôồốổỗộ", U"ÔỒỐỔỖỘ", U'o', 0x0302},
    {U"ơờớởỡợ", U"ƠỜỚỞỠỢ", U'o', 0x031B},
    {U"uùúủũụ", U"UÙÚỦŨỤ", U'u', 0},
    {U"ưừứửữự", U"ƯỪỨỬỮỰ", U'u', 0x031B},
    {U"yỳýỷỹỵ", U"YỲÝỶỸỴ", U'y', 0},
};
// Index 0 is "no tone" and adds no mark to the expected text.
constexpr char32_t kToneMarks[6] = {0, 0x0300, 0x0301, 0x0309, 0x0303, 0x0323};

// The canonical order of a base's marks: horn (216) < dot below (220) < the rest (230).
unsigned markOrder(char32_t m) { return m == 0x031B ? 216 : m == 0x0323 ? 220 : 230; }

TEST(UnicodeTest, VietnameseLettersRoundTripThroughNfd) {
  for (const auto& row : kVietnameseRows) {
    const std::u32string lower(row.lower);
    const std::u32string upper(row.upper);
    ASSERT_EQ(lower.size(), 6u);
    ASSERT_EQ(upper.size(), 6u);
    for (int tone = 0; tone < 6; ++tone) {
      for (bool capital : {false, true}) {
        const std::u32string letter(1, (capital ? upper : lower)[tone]);
        // Subtracting 0x20 gives the capital, which holds because the base is an ASCII letter.
        std::u32string nfd(1, capital ? row.base - 0x20 : row.base);
        std::vector<char32_t> marks;
        if (row.modifier != 0) marks.push_back(row.modifier);
        if (kToneMarks[tone] != 0) marks.push_back(kToneMarks[tone]);
        // With at most two marks one swap is a full sort. "ậ" collects circumflex (230) and dot
        // below (220) and is swapped to a, U+0323, U+0302. "ấ" has two marks of class 230, and the
        // strict comparison leaves them in order.
        if (marks.size() == 2 && markOrder(marks[1]) < markOrder(marks[0])) std::swap(marks[0], marks[1]);
        nfd.append(marks.begin(), marks.end());
        EXPECT_EQ(show(decomposeNfd(letter)), show(nfd)) << utf32ToUtf8(letter);
        EXPECT_EQ(composeNfc(nfd), letter) << utf32ToUtf8(letter);
        EXPECT_EQ(composeNfc(letter), letter) << utf32ToUtf8(letter);
        EXPECT_EQ(stripMarks(letter), nfd.substr(0, 1)) << utf32ToUtf8(letter);
      }
      EXPECT_EQ(upperCaseMapping(lower[tone]).view(), upper.substr(tone, 1));
      EXPECT_EQ(lowerCaseMapping(upper[tone]).view(), lower.substr(tone, 1));
    }
  }
  // The stroke of đ is not a combining mark, so the letter has no decomposition and both forms
  // leave it alone. It is therefore checked apart from the rows.
  for (const char32_t* d : {U"đ", U"Đ"}) {
    EXPECT_EQ(decomposeNfd(d), d);
    EXPECT_EQ(composeNfc(d), d);
  }
  EXPECT_EQ(upperCaseMapping(U'đ').view(), U"Đ");
  EXPECT_EQ(lowerCaseMapping(U'Đ').view(), U"đ");
}

TEST(UnicodeTest, CombiningClassesFromTheTable) {
  // Includes a letter and a value beyond U+10FFFF, which are not in the table and must fall back
  // to class 0.
  const std::pair<char32_t, int> cases[] = {
      {U'a', 0},     {0x0301, 230}, {0x0323, 220}, {0x031B, 216}, {0x0334, 1},
      {0x093C, 7},   {0x05B0, 10},  {0x0345, 240}, {0x0315, 232}, {0x1100, 0},
      {0x1D165, 216}, {0x110000, 0},
  };
  for (const auto& [cp, want] : cases) EXPECT_EQ(combiningClass(cp), want) << std::hex << static_cast<unsigned>(cp);
}

TEST(UnicodeTest, CaseMappingsAreFull) {
  struct Case {
    char32_t cp;
    std::u32string upper;
    std::u32string lower;
  };
  // One code point may map to several: U+FB03 becomes "FFI". A character without a mapping, such
  // as '1' or U+110000, must return itself and not an empty view.
  const Case cases[] = {
      {U'a', U"A", U"a"},
      {U'A', U"A", U"a"},
      {U'1', U"1", U"1"},
      {0x00DF, U"SS", U"\u00DF"},            // ß
      {0x0130, U"\u0130", U"i\u0307"},       // İ lower-cases unconditionally to i + dot
      {0x0390, U"\u0399\u0308\u0301", U"\u0390"},
      {0x1F80, U"\u1F08\u0399", U"\u1F80"},
      {0xFB03, U"FFI", U"\uFB03"},
      {0x01C5, U"\u01C4", U"\u01C6"},        // title-case digraph
      {0x03A3, U"\u03A3", U"\u03C3"},        // sigma alone is not final
      {0x10400, U"\U00010400", U"\U00010428"},
      {0x110000, std::u32string(1, 0x110000), std::u32string(1, 0x110000)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(upperCaseMapping(c.cp).view()), show(c.upper)) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(show(lowerCaseMapping(c.cp).view()), show(c.lower)) << std::hex << static_cast<unsigned>(c.cp);
    // first() is the start of the full mapping, so for U+00DF it gives a single S where view()
    // gives "SS".
    EXPECT_EQ(upperCaseMapping(c.cp).first(), c.upper[0]);
  }
}

struct TextCase {
  std::u32string input;
  std::u32string want;
};

TEST(UnicodeTest, UpperAndLowerText) {
  // The result can be longer than the input, since ß becomes two letters. Code that converts in
  // place or reserves the input's length would break here.
  EXPECT_EQ(toUpperText(U"straße việt"), U"STRASSE VIỆT");
  EXPECT_EQ(toLowerText(U"TIẾNG VIỆT İ"), U"tiếng việt i\u0307");
  EXPECT_EQ(toUpperText(U""), U"");
}

TEST(UnicodeTest, LowerTextKnowsFinalSigma) {
  // A sigma is final when a cased letter comes before it and none follows, with case-ignorable
  // characters skipped on both sides. In "ΑΣΣ" the first sigma has a letter after it, so only the
  // second becomes ς.
  const TextCase cases[] = {
      {U"\u039F\u0394\u039F\u03A3", U"\u03BF\u03B4\u03BF\u03C2"},
      {U"Σ", U"σ"},
      {U"ΣΑ", U"σα"},
      {U"ΑΣΑ", U"ασα"},
      {U"\u039F\u0394\u039F\u03A3 \u0391\u0392", U"\u03BF\u03B4\u03BF\u03C2 \u03B1\u03B2"},
      {U"ΑΣ'", U"ας'"},        // a case-ignorable after it is skipped
      {U"Α'Σ", U"α'ς"},        // and before it
      {U"Α\u0301Σ\u0301Α", U"α\u0301σ\u0301α"},
      {U"1Σ", U"1σ"},          // a digit is not cased
      {U"ΑΣΣ", U"ασς"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(toLowerText(c.input)), show(c.want)) << utf32ToUtf8(c.input);
}

TEST(UnicodeTest, TitleCase) {
  // A word starts at the first letter or digit, so the a in "3am" is already inside one. An
  // apostrophe continues a word only between letters. "ßa" gives "SSa" because the full upper-case
  // mapping is used.
  const TextCase cases[] = {
      {U"don't stop", U"Don't Stop"},
      {U"don\u2019t stop", U"Don\u2019t Stop"},
      {U"3am", U"3am"},
      {U"hello WORLD", U"Hello World"},
      {U"'quoted' word", U"'Quoted' Word"},
      {U"it' s", U"It' S"},  // an apostrophe before a space ends the word
      {U"tiếng việt", U"Tiếng Việt"},
      {U"e\u0301t e\u0301", U"E\u0301t E\u0301"},  // marks leave the word flag alone
      {U"ab-cd_ef", U"Ab-Cd_Ef"},
      {U"straße", U"Straße"},
      {U"ßa", U"SSa"},
      {U"", U""},
  };
  for (const auto& c : cases) EXPECT_EQ(toTitleCase(c.input), c.want) << utf32ToUtf8(c.input);
}

TEST(UnicodeTest, SentenceCase) {
  // A full stop ends a sentence only when white space follows, so "e.g.x" keeps its small letters.
  // Quotes and brackets before the next letter are skipped. A digit uses up the sentence start, so
  // "1st" stays small, while a line break begins a sentence by itself.
  const TextCase cases[] = {
      {U"hello. world", U"Hello. World"},
      {U"e.g.x", U"E.g.x"},
      {U"WHAT? \"yes\" no", U"What? \"Yes\" no"},
      {U"one. (two) three", U"One. (Two) three"},
      {U"line\nnext", U"Line\nNext"},
      {U"wait\u2026 then", U"Wait\u2026 Then"},
      {U"end!\u00A0more", U"End!\u00A0More"},
      {U"1st. two", U"1st. Two"},
      {U"a.1 b", U"A.1 b"},        // a digit clears the sentence end
      {U"   lead", U"   Lead"},
      {U"VIỆT NAM. ĐẸP", U"Việt nam. Đẹp"},
      {U"", U""},
  };
  for (const auto& c : cases) EXPECT_EQ(toSentenceCase(c.input), c.want) << utf32ToUtf8(c.input);
}

TEST(UnicodeTest, StripMarks) {
  // "Đ" becomes "D" although it has no decomposition, so it needs a rule of its own besides the
  // removal of marks.
  const TextCase cases[] = {
      {U"Đường", U"Duong"},
      {U"Tiếng Việt đẹp", U"Tieng Viet dep"},
      {U"ñandú", U"nandu"},
      {U"\u0483x", U"\u0483x"},  // marks outside U+0300..U+036F stay
      {U"\uAC00", U"\u1100\u1161"},  // the result is left decomposed
  };
  for (const auto& c : cases) EXPECT_EQ(show(stripMarks(c.input)), show(c.want)) << utf32ToUtf8(c.input);
}

TEST(UnicodeTest, TransformCaseModes) {
  // The input is decomposed on purpose: every mode has to return composed text, even those that
  // leave the case alone.
  const std::u32string in = U"tie\u0302\u0301ng VIE\u0323\u0302T. xin";
  const struct {
    int mode;
    std::u32string want;
  } cases[] = {
      {0, U"tiếng VIỆT. xin"},
      {1, U"TIẾNG VIỆT. XIN"},
      {2, U"tiếng việt. xin"},
      {3, U"Tiếng Việt. Xin"},
      {4, U"Tiếng việt. Xin"},
      {5, U"tieng VIET. xin"},
      {6, U"tiếng VIỆT. xin"},
      {-1, U"tiếng VIỆT. xin"},
  };
  for (const auto& c : cases) EXPECT_EQ(transformCase(c.mode, in), c.want) << c.mode;
  EXPECT_EQ(transformCase(5, U"Đường"), U"Duong");
  EXPECT_EQ(transformCase(1, U"\u1F80"), U"\u1F08\u0399");
}

TEST(UnicodeTest, CodePointClasses) {
  using C = CodePointClass;
  // Many values sit at range edges, where an off-by-one in the search would show: U+D7A3 is the
  // last Hangul syllable and U+D7A4 is already Other. Surrogates and values past the code space
  // must give Other as well.
  const std::pair<char32_t, C> cases[] = {
      {U'A', C::CasedLetter},      {U'a', C::CasedLetter},     {0x01C5, C::CasedLetter},
      {0x1EC7, C::CasedLetter},    {0x4E00, C::OtherLetter},   {0x9FFF, C::OtherLetter},
      {0x02B0, C::OtherLetter},    {0xAC00, C::OtherLetter},   {0xD7A3, C::OtherLetter},
      {0x20000, C::OtherLetter},   {0x0301, C::Mark},          {0x0903, C::Mark},
      {0x20DD, C::Mark},           {U'7', C::DecimalDigit},    {0x0669, C::DecimalDigit},
      {U'^', C::ModifierOrFormat}, {0x200D, C::ModifierOrFormat}, {0xE0001, C::ModifierOrFormat},
      {U' ', C::Other},            {U'.', C::Other},           {0x0000, C::Other},
      {0xD7A4, C::Other},          {0xD800, C::Other},         {0x10FFFF, C::Other},
      {0x110000, C::Other},        {0xFFFFFFFF, C::Other},
  };
  for (const auto& [cp, want] : cases)
    EXPECT_EQ(static_cast<int>(codePointClass(cp)), static_cast<int>(want)) << std::hex << static_cast<unsigned>(cp);
}

TEST(UnicodeTest, CaseIgnorable) {
  // These are the characters the final-sigma test looks past: the apostrophe and full stop with
  // their wide variants, marks and format characters. Spaces, hyphens and digits below do break
  // the context.
  for (unsigned cp : {0x0027, 0x002E, 0x003A, 0x00B7, 0x2018, 0x2019, 0x2024, 0xFE13, 0xFE52, 0xFE55,
                      0xFF07, 0xFF0E, 0xFF1A, 0x0301, 0x00AD, 0x00B4, 0x200D})
    EXPECT_TRUE(isCaseIgnorable(cp)) << std::hex << static_cast<unsigned>(cp);
  for (char32_t cp : {U'a', U' ', U'-', U'1', char32_t{0x02B0}, char32_t{0x4E00}})
    EXPECT_FALSE(isCaseIgnorable(cp)) << std::hex << static_cast<unsigned>(cp);
}

}  // namespace
}  // namespace sln
