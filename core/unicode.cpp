// Normalisation, case mapping and code-point classes over the built-in Unicode tables.
#include "core/unicode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/unicode_tables.h"

namespace sln {
namespace {

using namespace unicode_data;

// Normalises, case-maps and classifies UTF-32 text by binary search in constant sorted tables,
// with Hangul handled by arithmetic instead. Decomposition expands each code point and then sorts
// its marks, and composition starts from that result, so both accept input in any form. The case
// functions walk the text once, choosing a mapping per code point from its class and a few state
// flags. transformCase ties these together, normalising before and after the chosen operation. No
// state outlives a call.
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
constexpr char32_t kLeadFirst = 0x1100;
constexpr char32_t kVowelFirst = 0x1161;
constexpr char32_t kTrailBase = 0x11A7;  // trailing index 0 means none
constexpr char32_t kLeadCount = 19;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailCount = 28;
constexpr char32_t kSyllablesPerLead = kVowelCount * kTrailCount;  // 588
// No code point below U+00C0 has a canonical decomposition, so ASCII text skips the table search.
constexpr char32_t kDecompositionFloor = 0xC0;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Binary search by key in a table sorted by that key; null when absent.
template <typename Entry, typename Key, typename KeyOf>
const Entry* findEntry(const Entry* table, size_t count, Key key, KeyOf keyOf) {
  const Entry* end = table + count;
  const Entry* it = std::lower_bound(table, end, key,
                                     [&](const Entry& e, Key k) { return keyOf(e) < k; });
  // lower_bound returns the first entry not below the key, which may be a larger one or the end,
  // so both are ruled out before the pointer is handed back.
  return it != end && keyOf(*it) == key ? it : nullptr;
}

const MappingEntry* findMapping(const MappingEntry* table, size_t count, char32_t cp) {
  return findEntry(table, count, cp, [](const MappingEntry& e) { return e.code_point; });
}

// The low three bits hold the length and the rest the start: 83 is 10 * 8 + 3, so three code
// points from index 10. The view points into the constant pool and owns nothing.
std::u32string_view poolView(uint32_t mapping) {
  return {kMappingPool + (mapping >> 3), mapping & 7u};
}

CaseMapping caseMapping(const MappingEntry* table, size_t count, char32_t cp) {
  // Starts as the code point mapped to itself, which is the answer when the table has no entry. An
  // entry may hold at most three code points, the size of the array copied into below.
  CaseMapping result{{cp, 0, 0}, 1};
  if (const MappingEntry* e = findMapping(table, count, cp)) {
    const std::u32string_view m = poolView(e->mapping);
    result.count = static_cast<uint8_t>(m.size());
    std::copy(m.begin(), m.end(), result.code_points);
  }
  return result;
}

void appendMapping(std::u32string& out, const CaseMapping& m) { out.append(m.view()); }

// The composite of a pair, or 0 when the pair does not compose.
char32_t composePair(char32_t first, char32_t second) {
  if (first >= kLeadFirst && first < kLeadFirst + kLeadCount && second >= kVowelFirst &&
      second < kVowelFirst + kVowelCount) {
    // U+1112 and U+1161 give (18 * 21 + 0) * 28 = 10584, which added to U+AC00 is U+D558.
    return kHangulFirst + ((first - kLeadFirst) * kVowelCount + (second - kVowelFirst)) * kTrailCount;
  }
  // Only a syllable without a trailing consonant, whose offset is a multiple of 28, can take one.
  // U+D558 with U+11AB (index 4) becomes U+D55C.
  if (first >= kHangulFirst && first <= kHangulLast && (first - kHangulFirst) % kTrailCount == 0 &&
      second > kTrailBase && second < kTrailBase + kTrailCount) {
    return first + (second - kTrailBase);
  }
  // Keeps second below 2^21, so it cannot spill into the bits of first and match another pair's
  // key.
  if (first > kMaxCodePoint || second > kMaxCodePoint) return 0;
  const uint64_t key = (static_cast<uint64_t>(first) << 21) + second;
  const CompositeEntry* e =
      findEntry(kComposites, kCompositesCount, key, [](const CompositeEntry& c) { return c.key; });
  return e != nullptr ? e->composite : 0;
}

bool isLetter(CodePointClass c) {
  return c == CodePointClass::CasedLetter || c == CodePointClass::OtherLetter;
}

bool isCased(char32_t cp) { return codePointClass(cp) == CodePointClass::CasedLetter; }

// Final sigma: a cased letter before (case-ignorables skipped) and none after.
bool isFinalSigma(std::u32string_view text, size_t pos) {
  // pos is the index of the sigma itself. Both scans read the source text, and a sigma with no
  // cased letter before it, such as one standing alone, is not final.
  size_t i = pos;
  while (i > 0 && isCaseIgnorable(text[i - 1])) --i;
  if (i == 0 || !isCased(text[i - 1])) return false;
  size_t j = pos + 1;
  while (j < text.size() && isCaseIgnorable(text[j])) ++j;
  return j == text.size() || !isCased(text[j]);
}

// Line feed and carriage return are absent because isLineBreak handles them, with a stronger
// effect on sentence case.
bool isSentenceSpace(char32_t cp) {
  switch (cp) {
    case 0x0009: case 0x000B: case 0x000C: case 0x0020: case 0x0085: case 0x00A0:
    case 0x1680: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool isLineBreak(char32_t cp) {
  return cp == 0x000A || cp == 0x000D || cp == 0x2028 || cp == 0x2029;
}

bool isSentenceEnd(char32_t cp) { return cp == U'.' || cp == U'!' || cp == U'?' || cp == 0x2026; }

}  // namespace

uint8_t combiningClass(char32_t cp) {
  // Every code point below U+0300 has class 0, so common text avoids the search.
  if (cp < 0x300) return 0;
  const CombiningClassEntry* e = findEntry(kCombiningClasses, kCombiningClassesCount, cp,
                                           [](const CombiningClassEntry& c) { return c.code_point; });
  return e != nullptr ? e->combining_class : 0;
}

std::u32string decomposeNfd(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size() + text.size() / 2);
  for (char32_t cp : text) {
    if (cp >= kHangulFirst && cp <= kHangulLast) {
      // Reverses the composition arithmetic: U+D55C gives s = 10588, so lead 18, vowel 0 and trail
      // 4, that is U+1112, U+1161, U+11AB.
      const char32_t s = cp - kHangulFirst;
      out.push_back(kLeadFirst + s / kSyllablesPerLead);
      out.push_back(kVowelFirst + (s % kSyllablesPerLead) / kTrailCount);
      if (s % kTrailCount != 0) out.push_back(kTrailBase + s % kTrailCount);
    } else if (cp < kDecompositionFloor) {
      out.push_back(cp);
    } else if (const MappingEntry* e = findMapping(kDecompositions, kDecompositionsCount, cp)) {
      // The table holds full decompositions, so the result needs no second expansion.
      out.append(poolView(e->mapping));
    } else {
      out.push_back(cp);
    }
  }

  // Canonical ordering: stable sort of every run of non-starters by class.
  std::vector<std::pair<uint8_t, char32_t>> run;
  size_t i = 0;
  while (i < out.size()) {
    const uint8_t first = combiningClass(out[i]);
    if (first == 0) {
      ++i;
      continue;
    }
    run.clear();
    run.emplace_back(first, out[i]);
    size_t j = i + 1;
    bool ordered = true;
    // A run stops at the next class 0 code point, so marks never move past a starter.
    for (; j < out.size(); ++j) {
      const uint8_t c = combiningClass(out[j]);
      if (c == 0) break;
      if (c < run.back().first) ordered = false;
      run.emplace_back(c, out[j]);
    }
    if (!ordered) {
      // The sort must be stable, since the order of marks of equal class is significant. After a
      // base letter, U+0301 (class 230) then U+0323 (class 220) are swapped.
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t k = 0; k < run.size(); ++k) out[i + k] = run[k].second;
    }
    // j is at a starter or the end, so the outer loop always advances.
    i = j;
  }
  return out;
}

std::u32string composeNfc(std::u32string_view text) {
  const std::u32string d = decomposeNfd(text);
  std::u32string out;
  out.reserve(d.size());
  constexpr size_t kNoStarter = static_cast<size_t>(-1);
  // Index in out, not in d, of the starter that later code points may merge into. Marks before any
  // starter are copied unchanged.
  size_t starter = kNoStarter;
  // Class of the last code point left standing since the starter (0: the starter itself).
  unsigned last_class = 0;
  for (char32_t cp : d) {
    const unsigned cls = combiningClass(cp);
    // A code point is blocked when one left standing after the starter has an equal or higher
    // class. For a, U+0323, U+0302 the first pair gives U+1EA1, and the second mark then gives
    // U+1EAD.
    if (starter != kNoStarter && (last_class == 0 || last_class < cls)) {
      if (const char32_t composite = composePair(out[starter], cp)) {
        out[starter] = composite;
        // An absorbed code point leaves nothing behind, so last_class must stay as it was.
        continue;
      }
    }
    if (cls == 0) starter = out.size();
    last_class = cls;
    out.push_back(cp);
  }
  return out;
}

CaseMapping upperCaseMapping(char32_t cp) { return caseMapping(kUpperCase, kUpperCaseCount, cp); }

CaseMapping lowerCaseMapping(char32_t cp) { return caseMapping(kLowerCase, kLowerCaseCount, cp); }

std::u32string toUpperText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t cp : text) appendMapping(out, upperCaseMapping(cp));
  return out;
}

std::u32string toLowerText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Sigma is the one lowercase choice that depends on its neighbours, so it is settled before
    // the context-free table is used.
    if (text[i] == 0x03A3) {
      out.push_back(isFinalSigma(text, i) ? char32_t{0x03C2} : char32_t{0x03C3});
    } else {
      appendMapping(out, lowerCaseMapping(text[i]));
    }
  }
  return out;
}

std::u32string toTitleCase(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool in_word = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const CodePointClass cls = codePointClass(cp);
    // Digits count as part of a word, so "3rd" stays "3rd" rather than becoming "3Rd".
    if (isLetter(cls) || cls == CodePointClass::DecimalDigit) {
      appendMapping(out, in_word ? lowerCaseMapping(cp) : upperCaseMapping(cp));
      in_word = true;
    } else if (cls == CodePointClass::Mark) {
      // A mark leaves in_word alone, so a letter followed by a separate accent does not split its
      // word.
      out.push_back(cp);
    } else if ((cp == 0x0027 || cp == 0x2019) && in_word && i + 1 < text.size() &&
               isLetter(codePointClass(text[i + 1]))) {
      out.push_back(cp);  // an apostrophe inside a word does not start a new one
    } else {
      out.push_back(cp);
      in_word = false;
    }
  }
  return out;
}

std::u32string toSentenceCase(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool sentence_start = true;
  // Set by a terminator but acted on only at a following space. In "v1.2 is. ok" the digit 2
  // clears it, while the space after "is." turns it into a new start, giving "V1.2 is. Ok".
  bool sentence_end = false;
  for (char32_t cp : text) {
    const CodePointClass cls = codePointClass(cp);
    if (isLetter(cls)) {
      appendMapping(out, sentence_start ? upperCaseMapping(cp) : lowerCaseMapping(cp));
      sentence_start = sentence_end = false;
      continue;
    }
    out.push_back(cp);
    if (cls == CodePointClass::DecimalDigit) {
      // A digit uses up the sentence start, so "3 cats" keeps its small c.
      sentence_start = sentence_end = false;
    } else if (isLineBreak(cp)) {
      // A line break starts a sentence even without a terminator before it.
      sentence_start = true;
      sentence_end = false;
    } else if (isSentenceSpace(cp)) {
      if (sentence_end) sentence_start = true;
    } else if (isSentenceEnd(cp)) {
      sentence_end = true;
    }
    // Anything else (quotes, brackets, marks) leaves both flags as they are.
  }
  return out;
}

std::u32string stripMarks(std::u32string_view text) {
  const std::u32string d = decomposeNfd(text);
  std::u32string out;
  out.reserve(d.size());
  for (char32_t cp : d) {
    if (cp >= 0x0300 && cp <= 0x036F) continue;
    // These two letters have no canonical decomposition, so dropping marks alone would leave them
    // unchanged. cp is a copy, so d is not modified.
    if (cp == 0x0111) cp = U'd';
    else if (cp == 0x0110) cp = U'D';
    out.push_back(cp);
  }
  return out;
}

std::u32string transformCase(int mode, std::u32string_view text) {
  std::u32string nfc = composeNfc(text);
  switch (mode) {
    case 1: return composeNfc(toUpperText(nfc));
    case 2: return composeNfc(toLowerText(nfc));
    case 3: return composeNfc(toTitleCase(nfc));
    case 4: return composeNfc(toSentenceCase(nfc));
    // stripMarks returns decomposed text, so without the outer composition Hangul syllables would
    // come back as separate jamo.
    case 5: return composeNfc(stripMarks(nfc));
    default: return nfc;
  }
}

CodePointClass codePointClass(char32_t cp) {
  // Without this check, values past the last code point would take the class of the final range.
  if (cp > kMaxCodePoint) return CodePointClass::Other;
  const ClassRange* end = kClassRanges + kClassRangesCount;
  // Finds the first range starting after cp, so the one before it holds cp. With starts 0x41 and
  // 0x5B, 0x45 lands on 0x5B and steps back to 0x41.
  const ClassRange* it = std::upper_bound(kClassRanges, end, cp,
                                          [](char32_t c, const ClassRange& r) { return c < r.start; });
  // cp lies before the first range, and stepping back would leave the table.
  if (it == kClassRanges) return CodePointClass::Other;
  return static_cast<CodePointClass>((it - 1)->code_point_class);
}

bool isCaseIgnorable(char32_t cp) {
  // These punctuation marks are listed by hand because the coarse classes do not single them out.
  // They let isFinalSigma look past an apostrophe or full stop inside a word.
  switch (cp) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x2018: case 0x2019:
    case 0x2024: case 0xFE13: case 0xFE52: case 0xFE55: case 0xFF07: case 0xFF0E:
    case 0xFF1A:
      return true;
    default: {
      const CodePointClass cls = codePointClass(cp);
      return cls == CodePointClass::Mark || cls == CodePointClass::ModifierOrFormat;
    }
  }
}

}  // namespace sln
