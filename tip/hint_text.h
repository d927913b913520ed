// Code-point helpers shared by the caret-hint calculators, checks and builders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sln::tip {

inline constexpr size_t kNotFound = std::u32string::npos;

// A high surrogate followed by a low one is joined; any other unit is taken as it is.
std::u32string wideToU32(std::u16string_view text);
// Code points from U+10000 become a surrogate pair.
std::u16string u32ToWide(std::u32string_view text);

bool isLineBreak(char32_t c);
bool isSpaceCodePoint(char32_t c);
bool isLetterCodePoint(char32_t c);
inline bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The first code point of the full lower-case mapping.
char32_t toLowerCodePoint(char32_t c);
std::u32string lowerU32(std::u32string_view text);

// Index of the first occurrence at or after `from`, or kNotFound.
size_t findCodePoint(std::u32string_view text, char32_t c, size_t from = 0);
// Decodes a NUL-terminated UTF-8 string by its lead bytes, without validation.
std::u32string utf8ToU32(const char* text);
std::u32string_view trimSpacesTabs(std::u32string_view text);

// The word is not empty, ends the text, and is the whole text or follows whitespace.
bool endsWithWord(std::u32string_view text, std::u32string_view word);
bool endsWithText(std::u32string_view text, std::u32string_view tail);
// Both non-empty, and the lower-cased text starts with the lower-cased prefix.
bool startsWithIgnoreCase(std::u32string_view text, std::u32string_view prefix);

}  // namespace sln::tip
