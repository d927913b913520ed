// Code-point helpers of the caret hints.
#include "tip/hint_text.h"

#include "core/unicode.h"

namespace sln::tip {

std::u32string wideToU32(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::u16string u32ToWide(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isSpaceCodePoint(char32_t c) {
  return c == U'\t' || c == U' ' || isLineBreak(c) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLetterCodePoint(char32_t c) {
  if (isAsciiLetter(c)) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x2AF) return c != 0xD7 && c != 0xF7;
  if (c >= 0x300 && c <= 0x36F) return true;
  if (c >= 0x370 && c <= 0x52F) return c != 0x37E && c != 0x387;
  if (c >= 0x1E00 && c <= 0x1EFF) return true;
  if (c > 0x5CF) {
    return !((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF20));
  }
  return false;
}

char32_t toLowerCodePoint(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  return sln::lowerCaseMapping(c).first();
}

std::u32string lowerU32(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) out.push_back(toLowerCodePoint(c));
  return out;
}

size_t findCodePoint(std::u32string_view text, char32_t c, size_t from) {
  size_t at = text.find(c, from);
  return at == std::u32string_view::npos ? kNotFound : at;
}

std::u32string utf8ToU32(const char* text) {
  std::u32string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned char lead = *p++;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
    for (; more > 0 && *p; --more) c = (c << 6) | (*p++ & 0x3F);
    out.push_back(c);
  }
  return out;
}

std::u32string_view trimSpacesTabs(std::u32string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == U' ' || text[begin] == U'\t')) ++begin;
  while (end > begin && (text[end - 1] == U' ' || text[end - 1] == U'\t')) --end;
  return text.substr(begin, end - begin);
}

bool endsWithText(std::u32string_view text, std::u32string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool endsWithWord(std::u32string_view text, std::u32string_view word) {
  if (word.empty() || !endsWithText(text, word)) return false;
  return text.size() == word.size() || isSpaceCodePoint(text[text.size() - word.size() - 1]);
}

bool startsWithIgnoreCase(std::u32string_view text, std::u32string_view prefix) {
  if (text.empty() || prefix.empty() || prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (toLowerCodePoint(text[i]) != toLowerCodePoint(prefix[i])) return false;
  }
  return true;
}

}  // namespace sln::tip
