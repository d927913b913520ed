// Abbreviation lookups: exact entry, then the lower-case entry fitted to the key's capitals.
#include "core/shortcut_lookup.h"

namespace sln {
namespace {

// Finds the expansion of an abbreviation and carries the capitals of the typed key over to it. The
// word and symbol lookups first refuse text that does not qualify, then share lookupShortcut,
// which probes the table with the key as typed and next in lower case. Case is mapped unit by
// unit, so a text keeps its length. An out string means something only when the lookup returned
// true.
bool isShortcutLetter(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c >= 0x00C0 && c <= 0x024F) return c != 0x00D7 && c != 0x00F7;
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool isUpperUnit(char16_t c) { return lowerChar(c) != c; }

}  // namespace

char16_t lowerChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 0x20);
  if (c >= 0x00C0 && c <= 0x00DE) return c == 0x00D7 ? c : char16_t(c + 0x20);
  // Capitals are even here, each followed by its small letter. U+0130 and U+0131 are no such pair
  // and stay as they are.
  if (c >= 0x0100 && c <= 0x0137) return (c == 0x0130 || c == 0x0131 || (c & 1)) ? c : char16_t(c + 1);
  // The parity turns round in this block: U+0139 is a capital and U+013A its small letter.
  if (c >= 0x0139 && c <= 0x0148) return (c & 1) ? char16_t(c + 1) : c;
  if (c >= 0x014A && c <= 0x0177) return (c & 1) ? c : char16_t(c + 1);
  if (c == 0x0178) return 0x00FF;
  if (c >= 0x0179 && c <= 0x017E) return (c & 1) ? char16_t(c + 1) : c;
  if (c == 0x01A0 || c == 0x01AF) return char16_t(c + 1);
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? c : char16_t(c + 1);
  return c;
}

// The inverse of lowerChar over the same blocks; a range changed in one must change in the other,
// or isUpperUnit and the allUpper test disagree.
char16_t upperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
  if (c >= 0x00E0 && c <= 0x00FE) return c == 0x00F7 ? c : char16_t(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  if (c >= 0x0100 && c <= 0x0137) return (c == 0x0130 || c == 0x0131 || !(c & 1)) ? c : char16_t(c - 1);
  if (c >= 0x0139 && c <= 0x0148) return (c & 1) ? c : char16_t(c - 1);
  if (c >= 0x014A && c <= 0x0177) return (c & 1) ? char16_t(c - 1) : c;
  if (c >= 0x0179 && c <= 0x017E) return (c & 1) ? c : char16_t(c - 1);
  if (c == 0x01A1 || c == 0x01B0) return char16_t(c - 1);
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? char16_t(c - 1) : c;
  return c;
}

void toLowerWide(std::u16string_view text, std::u16string& out) {
  out.assign(text);
  for (char16_t& c : out) c = lowerChar(c);
}

void toUpperWide(std::u16string_view text, std::u16string& out) {
  out.assign(text);
  for (char16_t& c : out) c = upperChar(c);
}

bool hasNonLetter(std::u16string_view text) {
  for (char16_t c : text)
    if (!isShortcutLetter(c)) return true;
  return false;
}

bool lookupShortcut(const ShortcutTable& table, std::u16string_view key, std::u16string& out) {
  if (key.empty() || table.empty()) return false;
  std::u16string probe(key);
  auto it = table.find(probe);
  // An exact entry wins before any case fitting, so a stored key with capitals keeps its own
  // expansion untouched.
  if (it != table.end()) {
    out.assign(it->second);
    return true;
  }
  toLowerWide(key, probe);
  // Nothing was lowered, so a second search would repeat the first.
  if (probe == key) return false;
  it = table.find(probe);
  if (it == table.end()) return false;

  int letters = 0;
  bool allUpper = true, firstUpper = false, restLower = true;
  for (char16_t c : key) {
    if (!isShortcutLetter(c)) continue;
    const bool upper = isUpperUnit(c);
    if (letters == 0) {
      firstUpper = upper;
    } else if (upper) {
      restLower = false;
    }
    // Tests for a small letter rather than a missing capital, so units without case do not spoil
    // an all-capitals key.
    if (upperChar(c) != c) allUpper = false;
    ++letters;
  }
  if (letters == 0) {
    out.assign(it->second);
    return true;
  }
  // With vn stored as "việt nam", VN gives "VIỆT NAM", Vn gives "Việt nam" and vN finds nothing. A
  // lone V counts as a leading capital, hence the two letters.
  if (letters >= 2 && allUpper) {
    toUpperWide(it->second, out);
    return true;
  }
  if (firstUpper && restLower) {
    out.assign(it->second);
    if (!out.empty()) out[0] = upperChar(out[0]);
    return true;
  }
  return false;
}

bool lookupWordShortcut(const ShortcutTable& table, std::u16string_view word, std::u16string_view keys,
                        char16_t before, std::u16string& out) {
  if (table.empty() || word.empty()) return false;
  if ((before >= u'0' && before <= u'9') || before == u'/' || before == u'#' || before == u'@') return false;
  if (lookupShortcut(table, word, out)) return true;
  // Keys equal to the word were already looked up.
  return !keys.empty() && keys != word && lookupShortcut(table, keys, out);
}

bool lookupSymbolShortcut(const ShortcutTable& table, std::u16string_view text, std::u16string& out) {
  // Text of letters alone, and empty text, is refused here.
  if (table.empty() || !hasNonLetter(text)) return false;
  return lookupShortcut(table, text, out);
}

}  // namespace sln
