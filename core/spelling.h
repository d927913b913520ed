// Vietnamese spelling automata: onsets and rimes with the tones each rime allows.
#pragma once

#include <cstdint>

#include "core/input_engine.h"

namespace sln {

// EngineSymbol: a-z 0-25, â 26, ă 27, ê 28, ô 29, ơ 30, ư 31, đ 32.
inline constexpr int kSymbolCount = 33;
// The symbol of a letter, or -1 for a base that is no letter (a digit, a bracket).
int engineSymbol(const EngineLetter& letter);

bool isValidSyllable(const uint8_t* symbols, int length, Tone tone, bool teencode);
// ASCII letters, bit 7 set for a marked letter (the mark and case do not matter here).
bool isSyllablePrefix(const uint8_t* letters, int length, bool teencode);
bool isValidSyllableText(const char32_t* word, int length, bool teencode);
bool isSyllablePrefixText(const char32_t* word, int length, bool teencode);
bool isMisspelledWord(const char32_t* word, int length, bool teencode);

// Engine tests: liveSpellingOk reads the letters; the others the work copy of the last rendering.
bool liveSpellingOk(const InputEngine& e, int letterCount);
bool isValidPrefixWithTone(const InputEngine& e, int letterCount, Tone tone, bool lastUnmarked);
bool isValidVietnameseWord(const InputEngine& e);
// Length of the valid syllable before a trailing run of three or more equal letters, or -1.
int elongationSplit(const InputEngine& e, int letterCount, Tone tone);

}  // namespace sln
