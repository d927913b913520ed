// Syllable index over the lexicon: letter codes, prefix ranges, exact lookups, completions; key neighbours.
#include "language/syllable_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "core/unicode.h"
#include "core/utf.h"
#include "language/suggest_tables.h"

namespace sln {

namespace {

// Turns words into letter codes and uses them to find syllables in the sorted lexicon. keyCodes
// splits a word into base letters and marks; the base letters form the skeleton that selects a
// group or a prefix range of ids, and the marks or the exact text then narrow that range. The
// constructor must fill the letter table before it resolves the top syllables, because that lookup
// already goes through keyCodes. Afterwards the const methods only read the members. The syllable
// texts and the key neighbours are static tables built on the first call.
constexpr char32_t kToneMarks[5] = {0x0301, 0x0300, 0x0309, 0x0303, 0x0323};

// The position in forms is the variant number, which the constructor multiplies by 8 to leave the
// low three bits for the tone.
struct VowelRow {
  char base;
  char32_t forms[3];  // plain, circumflex, breve or horn; 0 when absent
};
constexpr VowelRow kVowelRows[] = {
    {'a', {U'a', 0x00E2, 0x0103}}, {'e', {U'e', 0x00EA, 0}}, {'o', {U'o', 0x00F4, 0x01A1}},
    {'u', {U'u', 0, 0x01B0}},      {'i', {U'i', 0, 0}},      {'y', {U'y', 0, 0}},
};

// {tone on the second vowel, tone on the first}: the lexicon's spelling is the right side.
constexpr char32_t kTonePlacementPairs[15][2][2] = {
    {{U'o', U'à'}, {U'ò', U'a'}}, {{U'o', U'á'}, {U'ó', U'a'}}, {{U'o', U'ả'}, {U'ỏ', U'a'}},
    {{U'o', U'ã'}, {U'õ', U'a'}}, {{U'o', U'ạ'}, {U'ọ', U'a'}}, {{U'o', U'è'}, {U'ò', U'e'}},
    {{U'o', U'é'}, {U'ó', U'e'}}, {{U'o', U'ẻ'}, {U'ỏ', U'e'}}, {{U'o', U'ẽ'}, {U'õ', U'e'}},
    {{U'o', U'ẹ'}, {U'ọ', U'e'}}, {{U'u', U'ỳ'}, {U'ù', U'y'}}, {{U'u', U'ý'}, {U'ú', U'y'}},
    {{U'u', U'ỷ'}, {U'ủ', U'y'}}, {{U'u', U'ỹ'}, {U'ũ', U'y'}}, {{U'u', U'ỵ'}, {U'ụ', U'y'}},
};

std::string skeletonOf(const std::vector<KeyCode>& codes) {
  std::string s;
  s.reserve(codes.size());
  for (const KeyCode& k : codes) s.push_back(k.base);
  return s;
}

// Bytewise, a shorter prefix first (the lexicon's order).
int compareBytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Composing first makes each accented letter one code point, which the pair table needs to match.
// Only the last two letters are looked at: "hoà" ends in "oà" and becomes "hòa", while "hoàn" ends
// in "àn" and stays.
std::u32string normalizeSyllable(std::u32string_view word) {
  std::u32string w = composeNfc(toLowerText(word));
  if (w.size() >= 2) {
    size_t n = w.size();
    for (const auto& row : kTonePlacementPairs) {
      if (w[n - 2] != row[0][0] || w[n - 1] != row[0][1]) continue;
      // After q the u belongs to the consonant, so the tone must stay on the y. Leaving the loop
      // is enough, since an ending matches at most one row.
      if (row[0][0] == U'u' && n >= 3 && w[n - 3] == U'q') break;  // quý keeps its tone
      w[n - 2] = row[1][0];
      w[n - 1] = row[1][1];
      break;
    }
  }
  return w;
}

SyllableIndex::SyllableIndex(const LanguageData* data) : data_(data) {
  letterCodes_.max_load_factor(1.0f);
  for (const VowelRow& row : kVowelRows) {
    for (int variant = 0; variant < 3; ++variant) {
      char32_t plain = row.forms[variant];
      if (plain == 0) continue;
      letterCodes_[plain] = {row.base, uint8_t(variant * 8)};
      for (int tone = 1; tone <= 5; ++tone) {
        // The tone number is the mark's position in kToneMarks plus one. For ơ, variant 2, the
        // acute gives ớ with code 2 * 8 + 1 = 17. A pair that does not compose to a single code
        // point cannot be a key of the table and is dropped.
        std::u32string composed = composeNfc(std::u32string{plain, kToneMarks[tone - 1]});
        if (composed.size() == 1) letterCodes_[composed[0]] = {row.base, uint8_t(variant * 8 + tone)};
      }
    }
  }
  // Code 24 is variant 3 with no tone, a variant the vowels do not use, so a typed đ matches only
  // đ.
  letterCodes_[0x0111] = {'d', 24};
  // emplace leaves the plain vowels already stored alone and adds the remaining letters with code
  // 0.
  for (char c = 'a'; c <= 'z'; ++c) letterCodes_.emplace(char32_t(c), KeyCode{c, 0});

  if (!hasLexicon()) return;
  for (int letter = 0; letter < 26; ++letter) {
    for (std::string_view text : topSyllableTexts(char('a' + letter))) {
      // Texts the lexicon lacks give -1 and are skipped, so the lists hold only usable ids, still
      // in the order of the table.
      int32_t id = syllableId(utf8ToUtf32(text));
      if (id >= 0 && id < data_->lexicon.count()) topSyllables_[letter].push_back(id);
    }
  }
}

// Gives one code per code point of the lowered, composed word: "đã" becomes {d, 24} and {a, 4}.
// One letter without a code fails the whole word, and out is then emptied so no caller sees half a
// result.
bool SyllableIndex::keyCodes(std::u32string_view word, std::vector<KeyCode>& out) const {
  out.clear();
  if (word.empty()) return false;
  std::u32string w = composeNfc(toLowerText(word));
  for (char32_t c : w) {
    auto it = letterCodes_.find(c);
    if (it == letterCodes_.end()) {
      out.clear();
      return false;
    }
    out.push_back(it->second);
  }
  return !out.empty();
}

// Two binary searches over the skeletons, which must be in ascending byte order. For the key "ho"
// and the skeletons "ha", "ho", "hoa", "hu" the range is 1 to 3. No match gives first == last, and
// an empty key gives the whole lexicon.
void SyllableIndex::prefixRange(std::string_view key, int32_t& first, int32_t& last) const {
  first = last = 0;
  if (!hasLexicon()) return;
  const SyllableLexicon& lex = data_->lexicon;
  int32_t lo = 0, hi = lex.count();
  while (lo < hi) {  // first skeleton not below the key, a skeleton with the key's prefix counting as not below
    int32_t mid = lo + (hi - lo) / 2;
    std::string_view sk = lex.skeleton(mid);
    if (sk.substr(0, key.size()) != key && compareBytes(sk, key) < 0) lo = mid + 1;
    else hi = mid;
  }
  first = lo;
  // lo stays at the start of the range, so the second search only covers what follows it.
  hi = lex.count();
  while (lo < hi) {  // first skeleton above the key, one with the key's prefix counting as not above
    int32_t mid = lo + (hi - lo) / 2;
    std::string_view sk = lex.skeleton(mid);
    if (sk.substr(0, key.size()) == key || compareBytes(sk, key) <= 0) lo = mid + 1;
    else hi = mid;
  }
  last = lo;
}

std::optional<uint8_t> SyllableIndex::syllableScore(std::u32string_view word) const {
  int32_t id = syllableId(word);
  if (id < 0) return std::nullopt;
  return data_->lexicon.score(id);
}

// Exact lookup: the skeleton selects a group of syllables that differ only in marks, and the UTF-8
// text selects one of them. Normalizing first lets both tone placements find the same syllable.
int32_t SyllableIndex::syllableId(std::u32string_view word) const {
  if (!hasLexicon()) return -1;
  std::u32string w = normalizeSyllable(word);
  std::vector<KeyCode> codes;
  if (!keyCodes(w, codes)) return -1;
  const SyllableLexicon& lex = data_->lexicon;
  std::string sk = skeletonOf(codes);
  int32_t g = lex.findBaseForm(sk.data(), sk.size());
  if (g < 0) return -1;
  std::string text = utf32ToUtf8(w);
  // The end marker in groupStarts makes g + 1 valid for the last group too.
  for (uint32_t id = lex.groupStarts()[size_t(g)]; id < lex.groupStarts()[size_t(g) + 1]; ++id)
    if (lex.syllableText(int32_t(id)) == text) return int32_t(id);
  return -1;
}

bool SyllableIndex::isCompatibleCompletion(int32_t id, const std::vector<KeyCode>& codes) const {
  if (!hasLexicon()) return false;
  const SyllableLexicon& lex = data_->lexicon;
  std::string_view sk = lex.skeleton(id);
  // Equal length passes, so a complete syllable counts as its own completion unless the caller
  // leaves it out.
  if (sk.empty() || sk.size() < codes.size()) return false;
  for (size_t j = 0; j < codes.size(); ++j) {
    if (sk[j] != codes[j].base) return false;
    uint8_t mark = lex.syllableMarkByte(id, int32_t(j));
    uint8_t typed = codes[j].code;
    // Variant and tone are tested apart, and a zero part accepts anything. A typed "â" (8) accepts
    // "ấ" (9) but not "á" (1), while a typed "á" (1) accepts both "á" and "ấ".
    if ((typed >> 3) != 0 && (mark >> 3) != (typed >> 3)) return false;
    if ((typed & 7) != 0 && (mark & 7) != (typed & 7)) return false;
  }
  return true;
}

const std::vector<int32_t>& SyllableIndex::topSyllables(char letter) const {
  static const std::vector<int32_t> kNone;
  if (letter < 'a' || letter > 'z') return kNone;
  return topSyllables_[letter - 'a'];
}

std::vector<SyllableCompletion> SyllableIndex::completions(std::u32string_view word, int n,
                                                           std::string_view leaveOut) const {
  std::vector<SyllableCompletion> result;
  std::vector<KeyCode> codes;
  if (n <= 0 || !hasLexicon() || !keyCodes(word, codes)) return result;
  const SyllableLexicon& lex = data_->lexicon;
  std::vector<std::pair<int32_t, int32_t>> kept;  // (score, id)
  auto consider = [&](int32_t id) {
    if (isCompatibleCompletion(id, codes)) kept.push_back({lex.score(id), id});
  };
  // A single letter draws on its short list of common syllables instead of the whole range of that
  // letter.
  if (codes.size() == 1) {
    for (int32_t id : topSyllables(codes[0].base)) consider(id);
  } else {
    int32_t first = 0, last = 0;
    prefixRange(skeletonOf(codes), first, last);
    for (int32_t id = first; id < last; ++id) consider(id);
  }
  // Equal scores fall back to the lower id, so the order does not depend on how the sort treats
  // ties.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (const auto& [score, id] : kept) {
    if (int(result.size()) >= n) break;
    std::string_view text = lex.syllableText(id);
    // The skipped text takes no place in the result, so n other completions can still be returned.
    // The texts are views into the blob and last only as long as it does.
    if (text == leaveOut) continue;
    result.push_back({text, score, id});
  }
  return result;
}

const std::vector<std::string_view>& topSyllableTexts(char letter) {
  // Filled once, on the first call from any thread. The views point into the constant table
  // strings, so they stay valid.
  static const std::array<std::vector<std::string_view>, 26> rows = [] {
    std::array<std::vector<std::string_view>, 26> r;
    for (int i = 0; i < 26; ++i) {
      std::string_view row = tables::kTopSyllableRows[i];
      while (!row.empty()) {
        size_t sp = row.find(' ');
        std::string_view w = row.substr(0, sp);
        // Repeated or trailing spaces give empty pieces, which are dropped.
        if (!w.empty()) r[i].push_back(w);
        if (sp == std::string_view::npos) break;
        row.remove_prefix(sp + 1);
      }
    }
    return r;
  }();
  static const std::vector<std::string_view> kNone;
  if (letter < 'a' || letter > 'z') return kNone;
  return rows[letter - 'a'];
}

const std::vector<char>& keyNeighbours(char32_t key) {
  static const std::array<std::vector<char>, 26> map = [] {
    static const char* const kRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // How far each row is shifted to the right, in key widths, as on a staggered keyboard.
    static const double kOffsets[3] = {0.0, 0.25, 0.75};
    std::array<std::vector<char>, 26> m;
    struct Pos { char key; int row; double x; };
    std::vector<Pos> keys;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; kRows[r][c]; ++c) keys.push_back({kRows[r][c], r, c + kOffsets[r]});
    for (const Pos& a : keys)
      for (const Pos& b : keys) {
        if (a.key == b.key) continue;
        double dx = std::fabs(a.x - b.x);
        // In the same row only the keys directly beside count, with 1.01 leaving room for
        // rounding. In an adjacent row the centres may be 0.8 apart: s at 1.25 reaches w at 1 and
        // e at 2, but not q at 0. The result for s is a, d, e, w, x, z.
        if ((a.row == b.row && dx <= 1.01) || (std::abs(a.row - b.row) == 1 && dx <= 0.8))
          m[a.key - 'a'].push_back(b.key);
      }
    for (int i = 0; i < 26; ++i) std::sort(m[i].begin(), m[i].end());
    return m;
  }();
  static const std::vector<char> kNone;
  if (key < U'a' || key > U'z') return kNone;
  return map[key - U'a'];
}

}  // namespace sln
