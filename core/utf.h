// Conversions between the three text forms: UTF-16 at Windows boundaries, UTF-8 in
// files and tables, UTF-32 for word-level work.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sln {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Broken, overlong, out-of-range sequences and stray bytes become U+FFFD; decoding
// resumes at the byte after the rejected lead byte, so no valid byte is lost.
// Encoded surrogates (ED A0 80) decode, since utf16ToUtf8 writes lone surrogates so.
std::u16string utf8ToUtf16(std::string_view utf8);
std::u32string utf8ToUtf32(const char* data, size_t length);
inline std::u32string utf8ToUtf32(std::string_view utf8) { return utf8ToUtf32(utf8.data(), utf8.size()); }

// A valid pair becomes one 4-byte sequence; a lone surrogate its own 3-byte sequence.
std::string utf16ToUtf8(std::u16string_view utf16);
// Pairs are joined; a lone surrogate becomes U+FFFD.
std::u32string utf16ToUtf32(std::u16string_view utf16);
// No validation: the value decides the length.
std::string utf32ToUtf8(std::u32string_view utf32);
// Surrogates and values past U+10FFFF become U+FFFD.
std::u16string utf32ToUtf16(std::u32string_view utf32);

// Appends one code point, as utf32ToUtf8 writes it.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace sln
