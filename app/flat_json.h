// Flat JSON values: one object whose members are all strings, read and written as UTF-8 bytes.
// Serves the stored "shortcuts" and "appModes" values, abbreviation imports and the update document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sln::app {

// Keys unique and ordered bytewise.
using JsonObject = std::map<std::string, std::string, std::less<>>;

enum class JsonStatus : uint8_t { Ok, Invalid };

// Ok only when the whole text is one flat object (an optional byte-order mark first).
// A repeated key keeps its last value. On Invalid `out` may hold the members read so far.
// No size limit: callers bound the input.
[[nodiscard]] JsonStatus parseJsonObject(std::string_view text, JsonObject& out);

// Compact text, members in key order; always read back to the same object.
std::string writeJsonObject(const JsonObject& object);

// One quoted string: TAB, LF, CR, quote and backslash escaped by name, other bytes below
// 0x20 as \u00xx, everything else (non-ASCII UTF-8 included) unchanged.
std::string jsonQuote(std::string_view bytes);

// One string starting at `pos`, which must hold a double quote; on Ok `pos` stands after
// the closing quote. Escapes are decoded; a \u unit that is not part of a complete
// surrogate pair is written as its own three-byte sequence.
[[nodiscard]] JsonStatus parseJsonString(std::string_view text, size_t& pos, std::string& out);

// Advances `pos` over space, TAB, LF and CR.
void skipJsonSpace(std::string_view text, size_t& pos);

// The value of four hexadecimal digits (either case) at `pos`, when all four are there.
std::optional<uint16_t> parseHex4(std::string_view text, size_t pos);

}  // namespace sln::app
