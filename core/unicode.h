// Unicode 16.0 operations on UTF-32 text: NFD/NFC, case mapping, title and sentence
// case, mark stripping and a coarse code-point classification. Pure functions over
// built-in constant tables; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sln {

// From the General_Category.
enum class CodePointClass : uint8_t {
  Other = 0,
  CasedLetter = 1,       // Lu, Ll, Lt
  OtherLetter = 2,       // Lo, Lm
  Mark = 3,              // Mn, Mc, Me
  DecimalDigit = 4,      // Nd
  ModifierOrFormat = 5,  // Sk, Cf
};

// A full case mapping: 1 to 3 code points, held by value (no allocation).
struct CaseMapping {
  char32_t code_points[3];
  uint8_t count;

  char32_t first() const { return code_points[0]; }
  std::u32string_view view() const { return {code_points, count}; }
};

std::u32string decomposeNfd(std::u32string_view text);
std::u32string composeNfc(std::u32string_view text);  // NFD, then canonical composition
uint8_t combiningClass(char32_t cp);                   // 0..254

// Full mappings (special casing without language or context rules); the code point
// itself when it has none.
CaseMapping upperCaseMapping(char32_t cp);
CaseMapping lowerCaseMapping(char32_t cp);

std::u32string toUpperText(std::u32string_view text);
std::u32string toLowerText(std::u32string_view text);  // with the final-sigma rule
std::u32string toTitleCase(std::u32string_view text);
std::u32string toSentenceCase(std::u32string_view text);
// NFD without U+0300..U+036F, and đ/Đ as d/D; the result is left decomposed.
std::u32string stripMarks(std::u32string_view text);

// The text tools' case entry: NFC of the input, then 1 upper, 2 lower, 3 title,
// 4 sentence, 5 strip marks, then NFC again; any other mode gives the NFC input.
std::u32string transformCase(int mode, std::u32string_view text);

CodePointClass codePointClass(char32_t cp);
bool isCaseIgnorable(char32_t cp);

}  // namespace sln
