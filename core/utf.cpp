// UTF-8 / UTF-16 / UTF-32 conversions with the program's own invalid-input rules.
#include "core/utf.h"

namespace sln {
namespace {

// Decodes one sequence starting at data[pos]. Returns the code point (U+FFFD for a
// rejected one) and sets `next`; sets `stop` when a cut-short sequence ends the input.
char32_t decodeOne(const unsigned char* data, size_t length, size_t pos, size_t& next, bool& stop) {
  const unsigned char lead = data[pos];
  // The default for a rejected lead: the bytes after it are decoded again on their own. E1 BA 41
  // gives U+FFFD for E1, U+FFFD for the stray BA, then 'A'.
  next = pos + 1;
  stop = false;
  if (lead < 0x80) return lead;
  size_t count;
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2; cp = lead & 0x1F; minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3; cp = lead & 0x0F; minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4; cp = lead & 0x07; minimum = 0x10000;
  } else {
    return kReplacementChar;  // continuation byte, C0, C1, F5..FF
  }
  for (size_t i = 1; i < count; ++i) {
    // Tested before the read, so a cut-short sequence never reads past the end. E1 BA at the end
    // of the input gives one U+FFFD, not two.
    if (pos + i >= length) {
      stop = true;  // every byte present belonged to this sequence
      next = length;
      return kReplacementChar;
    }
    const unsigned char b = data[pos + i];
    if ((b & 0xC0) != 0x80) return kReplacementChar;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Catches what the lead byte alone can't: E0 80 80 yields 0, below 0x800, and F4 90 80 80 yields
  // 0x110000.
  if (cp < minimum || cp > 0x10FFFF) return kReplacementChar;
  next = pos + count;
  return cp;
}

// Calls sink once per code point or rejection, in input order. With length 0 the pointer is never
// read.
template <typename Sink>
void decodeUtf8(const char* text, size_t length, Sink&& sink) {
  const auto* data = reinterpret_cast<const unsigned char*>(text);
  size_t pos = 0;
  while (pos < length) {
    size_t next;
    bool stop;
    sink(decodeOne(data, length, pos, next, stop));
    if (stop) break;
    pos = next;
  }
}

// Needs cp <= 0x10FFFF, which decodeOne and utf32ToUtf16 ensure. A surrogate value goes through as
// one unit.
void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 becomes 0xF600: the top bits 0x3D give D83D, the low ten bits 0x200 give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks UTF-16, giving each pair joined and each lone surrogate as itself.
template <typename Sink>
void walkUtf16(std::u16string_view s, Sink&& sink) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    // The bound is tested before s[i + 1] is read. After a high surrogate that has no low one, i
    // moves by one, so the next unit can still start a pair.
    if (isHigh(u) && i + 1 < s.size() && isLow(s[i + 1])) {
      sink(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00)), true);
      ++i;
    } else {
      // The flag lets the sink choose: utf16ToUtf8 ignores it, utf16ToUtf32 replaces the unit.
      sink(static_cast<char32_t>(u), !(isHigh(u) || isLow(u)));
    }
  }
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // The mask keeps the lead byte within F0..F7 for values past U+10FFFF: 0x110000 is written as
    // F4 90 80 80.
    out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence gives more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  decodeUtf8(utf8.data(), utf8.size(), [&](char32_t cp) { appendUtf16(out, cp); });
  return out;
}

std::u32string utf8ToUtf32(const char* data, size_t length) {
  std::u32string out;
  if (data == nullptr) return out;
  out.reserve(length);
  decodeUtf8(data, length, [&](char32_t cp) { out.push_back(cp); });
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only a first guess: a unit can take three bytes, and the string then grows.
  out.reserve(utf16.size() * 3 / 2);
  walkUtf16(utf16, [&](char32_t cp, bool) { appendUtf8(out, cp); });
  return out;
}

std::u32string utf16ToUtf32(std::u16string_view utf16) {
  std::u32string out;
  out.reserve(utf16.size());
  walkUtf16(utf16, [&](char32_t cp, bool valid) { out.push_back(valid ? cp : kReplacementChar); });
  return out;
}

std::string utf32ToUtf8(std::u32string_view utf32) {
  std::string out;
  out.reserve(utf32.size() * 2);
  for (char32_t cp : utf32) appendUtf8(out, cp);
  return out;
}

std::u16string utf32ToUtf16(std::u32string_view utf32) {
  std::u16string out;
  out.reserve(utf32.size());
  for (char32_t cp : utf32) {
    // Must come before appendUtf16: 0x110000 would give 0xD800 + 0x400 = DC00, a low surrogate
    // where the high one belongs.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    appendUtf16(out, cp);
  }
  return out;
}

}  // namespace sln
