// UTF-16 <-> UTF-8 through the Windows API (CP_UTF8, no flags), for the settings stores,
// the registry and the user interface; invalid input is handled as Windows handles it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sln {

std::string toUtf8(std::u16string_view utf16);
std::u16string fromUtf8(std::string_view utf8);

namespace win_detail {
// The API takes int lengths, so longer input is converted in pieces of at most
// `max_chunk` units, never splitting a sequence; exposed so tests can use small pieces.
std::string toUtf8Chunked(std::u16string_view utf16, size_t max_chunk);
std::u16string fromUtf8Chunked(std::string_view utf8, size_t max_chunk);
}  // namespace win_detail

}  // namespace sln
