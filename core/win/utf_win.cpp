// The platform UTF-8 conversions: WideCharToMultiByte / MultiByteToWideChar with CP_UTF8.
#include "core/win/utf_win.h"

#include <windows.h>

#include <climits>

namespace sln {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t is UTF-16");

constexpr size_t kMaxChunk = INT_MAX / 4;  // output of a piece stays within int too

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A piece never ends between the two halves of a pair.
size_t utf16PieceLength(std::u16string_view s, size_t max_chunk) {
  if (s.size() <= max_chunk) return s.size();
  size_t n = max_chunk;
  if (n > 1 && isHighSurrogate(s[n - 1])) --n;
  return n;
}

// Bytes a lead byte announces (1 for a byte that leads nothing).
size_t declaredLength(unsigned char b) {
  if (b >= 0xC0 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF7) return 4;
  return 1;
}

// A clean end for a piece: the next byte starts something new, and no lead byte in the
// piece's tail announces more bytes than the piece still holds (the platform, Wine at
// least, treats such a sequence at the end of its input as cut short and drops the
// bytes after it).
bool isCleanUtf8End(std::string_view s, size_t n) {
  if (isContinuation(s[n])) return false;
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(s[n - back]);
    if (b >= 0xC0) return back >= declaredLength(b);
  }
  return true;
}

size_t utf8PieceLength(std::string_view s, size_t max_chunk) {
  if (s.size() <= max_chunk) return s.size();
  constexpr size_t kSearch = 16;
  for (size_t n = max_chunk; n > 0 && n + kSearch > max_chunk; --n) {
    if (isCleanUtf8End(s, n)) return n;
  }
  // Only broken bytes near the cut: at least keep sequences whole.
  for (size_t n = max_chunk; n > 0 && n + 4 > max_chunk; --n) {
    if (!isContinuation(s[n])) return n;
  }
  return max_chunk;
}

void appendUtf8Piece(std::string& out, std::u16string_view piece) {
  const auto* src = reinterpret_cast<const wchar_t*>(piece.data());
  const int srcLength = static_cast<int>(piece.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, src, srcLength, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(needed));
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, src, srcLength, out.data() + at, needed, nullptr, nullptr);
  out.resize(at + static_cast<size_t>(written > 0 ? written : 0));
}

void appendUtf16Piece(std::u16string& out, std::string_view piece) {
  const int srcLength = static_cast<int>(piece.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, piece.data(), srcLength, nullptr, 0);
  if (needed <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(needed));
  const int written = MultiByteToWideChar(CP_UTF8, 0, piece.data(), srcLength,
                                          reinterpret_cast<wchar_t*>(out.data() + at), needed);
  out.resize(at + static_cast<size_t>(written > 0 ? written : 0));
}

}  // namespace

namespace win_detail {

std::string toUtf8Chunked(std::u16string_view utf16, size_t max_chunk) {
  std::string out;
  out.reserve(utf16.size());
  while (!utf16.empty()) {
    const size_t n = utf16PieceLength(utf16, max_chunk);
    appendUtf8Piece(out, utf16.substr(0, n));
    utf16.remove_prefix(n);
  }
  return out;
}

std::u16string fromUtf8Chunked(std::string_view utf8, size_t max_chunk) {
  std::u16string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const size_t n = utf8PieceLength(utf8, max_chunk);
    appendUtf16Piece(out, utf8.substr(0, n));
    utf8.remove_prefix(n);
  }
  return out;
}

}  // namespace win_detail

std::string toUtf8(std::u16string_view utf16) { return win_detail::toUtf8Chunked(utf16, kMaxChunk); }

std::u16string fromUtf8(std::string_view utf8) { return win_detail::fromUtf8Chunked(utf8, kMaxChunk); }

}  // namespace sln
