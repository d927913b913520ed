// How one key changes the letters of a word, and how the letters become text with the tone placed.
#pragma once

#include <cstdint>

#include "core/input_engine.h"

namespace sln {

inline constexpr bool isVowelBase(uint8_t c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}
inline constexpr bool isLowerAscii(uint32_t c) { return c >= 'a' && c <= 'z'; }
inline constexpr bool isUpperAscii(uint32_t c) { return c >= 'A' && c <= 'Z'; }
inline constexpr char toLowerAscii(char c) { return isUpperAscii(uint8_t(c)) ? char(c + 32) : c; }

// Rows of the vowel-and-tone table: a ă â e ê i o ô ơ u ư y (and +12 for upper case).
// -1 when the letter is no vowel; a mark the vowel cannot carry is ignored.
// Columns by LetterMark: none, circumflex, breve, horn, stroke.
inline constexpr int8_t kVowelRows[6][5] = {
    {0, 2, 1, 0, 0}, {3, 4, 3, 3, 3}, {5, 5, 5, 5, 5}, {6, 7, 6, 8, 6}, {9, 9, 9, 10, 9}, {11, 11, 11, 11, 11}};
constexpr int vowelRow(uint8_t base, LetterMark mark) {
  int v;
  switch (base) {
    case 'a': v = 0; break;
    case 'e': v = 1; break;
    case 'i': v = 2; break;
    case 'o': v = 3; break;
    case 'u': v = 4; break;
    case 'y': v = 5; break;
    default: return -1;
  }
  unsigned m = unsigned(mark);
  return kVowelRows[v][m < 5 ? m : 0];
}

// The precomposed letter of a row (0..23) and a tone.
char16_t vowelCell(int row, Tone tone);

// A Vietnamese letter folded to lower case with its tone stripped.
struct FoldedLetter {
  bool ok;         // a-z, đ or a row of the vowel table
  bool upper;
  uint8_t base;    // a-z
  LetterMark mark;
  Tone tone;
};
FoldedLetter foldLetter(char32_t cp);

// The code point of a letter without a tone (â, ơ, đ, A-Z...); other marks are ignored.
char32_t letterCodePoint(const EngineLetter& letter);

// Applies key k of the word to the letters.
void applyKey(InputEngine& e, int k);
// After a key only appended a letter to a toneless word whose rendering is current:
// renders that letter alone. False when the whole word must be rendered.
bool renderAppendedLetter(InputEngine& e);
// Renders the letters into rendered/renderedCount, setting placedTone and the tone keys' letters.
void renderWord(InputEngine& e);

}  // namespace sln
