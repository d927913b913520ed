// Abbreviation lookups with case adaptation, and the per-unit case mapping they use.
#pragma once

#include <string>
#include <string_view>

#include "core/settings_record.h"

namespace sln {

// Per UTF-16 unit: ASCII, Latin-1, Latin Extended-A, the horned o/u and Latin Extended
// Additional; every other unit is returned unchanged.
char16_t lowerChar(char16_t c);
char16_t upperChar(char16_t c);
void toLowerWide(std::u16string_view text, std::u16string& out);
void toUpperWide(std::u16string_view text, std::u16string& out);

// A unit that is not a letter of the abbreviation alphabet (ASCII and Latin letters,
// combining marks, Latin Extended Additional).
bool hasNonLetter(std::u16string_view text);

// Exact entry first; otherwise the lower-case entry adapted to the key's case: all
// capitals (two letters or more) give the expansion in capitals, a leading capital
// gives a leading capital; any other mixture finds nothing.
bool lookupShortcut(const ShortcutTable& table, std::u16string_view key, std::u16string& out);
// A finished word; nothing after a digit, '/', '#' or '@' (tags, paths, numbers). The keys as
// typed are tried when the word itself is not found.
bool lookupWordShortcut(const ShortcutTable& table, std::u16string_view word, std::u16string_view keys,
                        char16_t before, std::u16string& out);
// Text typed since the last separator; only keys holding a non-letter qualify.
bool lookupSymbolShortcut(const ShortcutTable& table, std::u16string_view text, std::u16string& out);

}  // namespace sln
