// Telex, simple Telex, VNI, quick Telex and bracket keys on the letters; tone placement and rendering.
#include "core/key_transform.h"

#include <cstring>

#include "core/spelling.h"

namespace sln {
namespace {

using engine_option::kBracketVowels;
using engine_option::kFreeMarking;
using engine_option::kModernOrthography;
using engine_option::kQuickTelex;
using engine_option::kSimpleTelex;
using engine_option::kVni;

// Rows a ă â e ê i o ô ơ u ư y, lower case then upper case; columns by Tone.
constexpr char16_t kVowelTable[24][6] = {
    {u'a', u'\u00E1', u'\u00E0', u'\u1EA3', u'\u00E3', u'\u1EA1'},
    {u'\u0103', u'\u1EAF', u'\u1EB1', u'\u1EB3', u'\u1EB5', u'\u1EB7'},
    {u'\u00E2', u'\u1EA5', u'\u1EA7', u'\u1EA9', u'\u1EAB', u'\u1EAD'},
    {u'e', u'\u00E9', u'\u00E8', u'\u1EBB', u'\u1EBD', u'\u1EB9'},
    {u'\u00EA', u'\u1EBF', u'\u1EC1', u'\u1EC3', u'\u1EC5', u'\u1EC7'},
    {u'i', u'\u00ED', u'\u00EC', u'\u1EC9', u'\u0129', u'\u1ECB'},
    {u'o', u'\u00F3', u'\u00F2', u'\u1ECF', u'\u00F5', u'\u1ECD'},
    {u'\u00F4', u'\u1ED1', u'\u1ED3', u'\u1ED5', u'\u1ED7', u'\u1ED9'},
    {u'\u01A1', u'\u1EDB', u'\u1EDD', u'\u1EDF', u'\u1EE1', u'\u1EE3'},
    {u'u', u'\u00FA', u'\u00F9', u'\u1EE7', u'\u0169', u'\u1EE5'},
    {u'\u01B0', u'\u1EE9', u'\u1EEB', u'\u1EED', u'\u1EEF', u'\u1EF1'},
    {u'y', u'\u00FD', u'\u1EF3', u'\u1EF7', u'\u1EF9', u'\u1EF5'},
    {u'A', u'\u00C1', u'\u00C0', u'\u1EA2', u'\u00C3', u'\u1EA0'},
    {u'\u0102', u'\u1EAE', u'\u1EB0', u'\u1EB2', u'\u1EB4', u'\u1EB6'},
    {u'\u00C2', u'\u1EA4', u'\u1EA6', u'\u1EA8', u'\u1EAA', u'\u1EAC'},
    {u'E', u'\u00C9', u'\u00C8', u'\u1EBA', u'\u1EBC', u'\u1EB8'},
    {u'\u00CA', u'\u1EBE', u'\u1EC0', u'\u1EC2', u'\u1EC4', u'\u1EC6'},
    {u'I', u'\u00CD', u'\u00CC', u'\u1EC8', u'\u0128', u'\u1ECA'},
    {u'O', u'\u00D3', u'\u00D2', u'\u1ECE', u'\u00D5', u'\u1ECC'},
    {u'\u00D4', u'\u1ED0', u'\u1ED2', u'\u1ED4', u'\u1ED6', u'\u1ED8'},
    {u'\u01A0', u'\u1EDA', u'\u1EDC', u'\u1EDE', u'\u1EE0', u'\u1EE2'},
    {u'U', u'\u00DA', u'\u00D9', u'\u1EE6', u'\u0168', u'\u1EE4'},
    {u'\u01AF', u'\u1EE8', u'\u1EEA', u'\u1EEC', u'\u1EEE', u'\u1EF0'},
    {u'Y', u'\u00DD', u'\u1EF2', u'\u1EF6', u'\u1EF8', u'\u1EF4'},
};

// Row -> base letter and mark, for folding text back into letters.
constexpr uint8_t kRowBase[12] = {'a', 'a', 'a', 'e', 'e', 'i', 'o', 'o', 'o', 'u', 'u', 'y'};
// Parallel to kRowBase and shared by both cases: row 8 is o with Horn, and row 20, its capital, is
// reached as 20 % 12.
constexpr LetterMark kRowMark[12] = {LetterMark::None,       LetterMark::Breve, LetterMark::Circumflex,
                                     LetterMark::None,       LetterMark::Circumflex, LetterMark::None,
                                     LetterMark::None,       LetterMark::Circumflex, LetterMark::Horn,
                                     LetterMark::None,       LetterMark::Horn,  LetterMark::None};

// One cell of kVowelTable turned round: from the code point back to its row and tone column.
struct CellEntry {
  char16_t cp;
  uint8_t row;   // 0..23
  uint8_t tone;
};

// All 24 x 6 = 144 cells in ascending code point order, which the binary search in foldLetter
// depends on.
struct CellIndex {
  CellEntry entries[144];
};

constexpr CellIndex buildCellIndex() {
  CellIndex index{};
  int n = 0;
  for (int r = 0; r < 24; ++r)
    for (int t = 0; t < 6; ++t) index.entries[n++] = CellEntry{kVowelTable[r][t], uint8_t(r), uint8_t(t)};
  // Insertion sort at compile time. The vowel table runs by letter, not by code point, so the
  // cells come out of the loops above unsorted.
  for (int i = 1; i < n; ++i) {
    CellEntry x = index.entries[i];
    int j = i - 1;
    while (j >= 0 && index.entries[j].cp > x.cp) {
      index.entries[j + 1] = index.entries[j];
      --j;
    }
    index.entries[j + 1] = x;
  }
  return index;
}
constexpr CellIndex kCellIndex = buildCellIndex();

// Every letter without a tone, by case, base and mark: the rendering's common case.
struct PlainLetters {
  // Indexed by case (1 for upper), lower-case base, then LetterMark. A pair that makes no letter
  // still holds a usable character, so a lookup needs no validity test.
  char16_t cp[2][128][5];
};

constexpr PlainLetters buildPlainLetters() {
  PlainLetters t{};
  for (int u = 0; u < 2; ++u)
    for (int b = 0; b < 128; ++b)
      for (int m = 0; m < 5; ++m) {
        // A row of 0 to 11 is expected for a vowel with a mark it can take, since 12 is added for
        // capitals. A negative row falls through to the stroked d, then to the plain capital, and
        // last to the base itself, which is how digits and brackets keep their form.
        int row = vowelRow(uint8_t(b), LetterMark(m));
        char16_t c = char16_t(b);
        if (row >= 0) c = kVowelTable[row + 12 * u][0];
        else if (b == 'd' && m == int(LetterMark::Stroke)) c = u ? 0x0110 : 0x0111;
        else if (u && b >= 'a' && b <= 'z') c = char16_t(b - 32);
        t.cp[u][b][m] = c;
      }
  return t;
}
constexpr PlainLetters kPlainLetters = buildPlainLetters();

bool isUpperKey(char c) { return isUpperAscii(uint8_t(c)); }

// Tells a capital key in the middle of a word from one in an all-capital word; the tone keys use
// it to set mixedCase.
bool anyEarlierLower(const InputEngine& e, int k) {
  for (int i = 0; i < k; ++i)
    if (isLowerAscii(uint8_t(e.keys[i]))) return true;
  return false;
}

bool anyVowel(const InputEngine& e) {
  for (int i = 0; i < e.letterCount; ++i)
    if (isVowelBase(e.letters[i].base)) return true;
  return false;
}

// Adds a letter and records in keyLetter which letter key k made. When the word is full nothing is
// added, and the key is tied to the last letter so that its index stays valid.
void appendLetter(InputEngine& e, int k, uint8_t base, LetterMark mark, bool upper) {
  if (e.letterCount >= kEngineMaxLetters) {
    e.keyLetter[k] = kEngineMaxLetters - 1;
    return;
  }
  e.letters[e.letterCount] = EngineLetter{base, mark, uint8_t(upper ? 1 : 0)};
  e.keyLetter[k] = e.letterCount;
  ++e.letterCount;
}

// Stores the key as itself: the base in lower case, with the case kept apart in upper. Every rule
// that declines a key ends here, so no key is lost while there is room.
void appendLiteral(InputEngine& e, int k) {
  char c = e.keys[k];
  appendLetter(e, k, uint8_t(toLowerAscii(c)), LetterMark::None, isUpperKey(c));
}

// Number of keys from the latest tone key to k, or 1 when there is none. With a tone key at index
// 3 and k = 5 it gives 2.
int lastToneKeyGap(const InputEngine& e, int k) {
  return e.toneKeyCount > 0 ? k - e.toneKeys[e.toneKeyCount - 1] : 1;
}

// A key that undid a mark: the rest of the word is literal.
void markUndone(InputEngine& e, int k) {
  // applyKey tests this flag before its other rules, so later keys in the word are appended as
  // typed.
  e.undone = 1;
  e.undoKey = k;
  e.keysSinceTone = lastToneKeyGap(e, k);
}

// Words ending in c, k, p, t or ch take just the acute and dot-below tones, so the other three are
// refused: f after "cac" stays a letter. The one exception is a grave on ư followed by k.
bool isToneBarred(const InputEngine& e, Tone t) {
  if (t != Tone::Grave && t != Tone::HookAbove && t != Tone::Tilde) return false;
  int n = e.letterCount;
  if (n == 0) return false;
  uint8_t last = e.letters[n - 1].base;
  if (last == 'c' || last == 'k' || last == 'p' || last == 't') {
    bool horn_uk = t == Tone::Grave && n >= 2 && last == 'k' && e.letters[n - 2].base == 'u' &&
                   e.letters[n - 2].mark == LetterMark::Horn;
    return !horn_uk;
  }
  return n >= 2 && last == 'h' && e.letters[n - 2].base == 'c';
}

void applyTone(InputEngine& e, int k, Tone t, bool telex) {
  // Without a vowel there is nothing to carry a tone, so the s in "st" stays a letter.
  if (e.toneLiteral || !anyVowel(e)) {
    appendLiteral(e, k);
    return;
  }
  if (t != e.tone) {
    // A refused tone leaves an earlier one in place and the key becomes a letter.
    if (isToneBarred(e, t)) {
      appendLiteral(e, k);
      return;
    }
    e.tone = t;
    // -1 stands for "a tone key, letter not known yet". Where the tone lands depends on the whole
    // word, so renderWord or renderAppendedLetter fills in the index.
    e.keyLetter[k] = -1;
    e.toneKeys[e.toneKeyCount++] = k;
    // A capital tone key after a small letter is noted as mixed case. VNI passes telex as false
    // because its digits have no case.
    if (telex && isUpperKey(e.keys[k]) && anyEarlierLower(e, k)) e.mixedCase = 1;
    return;
  }
  // The tone key repeated: the tone goes and the key stands as a letter.
  e.tone = Tone::None;
  // Must run before toneKeyCount is cleared below, since the key gap is measured from the last
  // tone key. For "ass" the tone key is at 1 and k = 2, so the gap is 1 and the word becomes "as".
  markUndone(e, k);
  appendLiteral(e, k);
  int literal = e.keyLetter[k];
  // Tone keys still waiting for a letter are tied to the new literal. The list is then emptied, so
  // rendering will not move them again.
  for (int i = 0; i < e.toneKeyCount; ++i)
    if (e.keyLetter[e.toneKeys[i]] == -1) e.keyLetter[e.toneKeys[i]] = literal;
  e.toneKeyCount = 0;
}

// Telex z, VNI 0.
void removeTone(InputEngine& e, int k, bool telex) {
  if (e.tone == Tone::None) {
    appendLiteral(e, k);
    return;
  }
  // Unlike a repeated tone key, this leaves undone clear, so later keys can still add marks or a
  // new tone.
  e.tone = Tone::None;
  e.undoKey = k;
  // Measured before this key joins toneKeys; afterwards the gap would come out as 0.
  e.keysSinceTone = lastToneKeyGap(e, k);
  if (telex && isUpperKey(e.keys[k]) && anyEarlierLower(e, k)) e.mixedCase = 1;
  e.keyLetter[k] = -1;
  e.toneKeys[e.toneKeyCount++] = k;
}

bool isHornedU(const EngineLetter& l) { return l.base == 'u' && l.mark == LetterMark::Horn; }

// Vietnamese has uô but not ưô, so when the o of ươ turns into ô the u before it loses its horn.
void dropHornBefore(InputEngine& e, int i) {
  if (i > 0 && isHornedU(e.letters[i - 1])) e.letters[i - 1].mark = LetterMark::None;
}

// The second a, e or o puts a circumflex on an earlier one. The last letter is tried first; with
// free marking the search goes on into the last vowel group. If no letter fits, the key is
// appended.
void applyDoubledVowel(InputEngine& e, int k, uint8_t v) {
  int n = e.letterCount;
  if (n > 0) {
    EngineLetter& last = e.letters[n - 1];
    bool same = last.base == v;
    // The circumflex also replaces a horn on o or a breve on a, so ơ plus o gives ô and ă plus a
    // gives â.
    if ((same && last.mark == LetterMark::None) || (v == 'o' && same && last.mark == LetterMark::Horn) ||
        (v == 'a' && same && last.mark == LetterMark::Breve)) {
      last.mark = LetterMark::Circumflex;
      if (v == 'o') dropHornBefore(e, n - 1);
      e.keyLetter[k] = n - 1;
      return;
    }
    // A third press takes the mark back: "aaa" ends as plain "aa", and the rest of the word is
    // literal.
    if (same && last.mark == LetterMark::Circumflex) {
      last.mark = LetterMark::None;
      markUndone(e, k);
      appendLiteral(e, k);
      return;
    }
    if (e.options[kFreeMarking]) {
      // Skips the final consonants, then looks through one unbroken run of vowels and no further.
      // For "tieng" plus e it passes g and n, finds the e at index 2 and gives "tiêng".
      int lastVowel = n - 1;
      while (lastVowel >= 0 && !isVowelBase(e.letters[lastVowel].base)) --lastVowel;
      for (int i = lastVowel; i >= 0 && isVowelBase(e.letters[i].base); --i) {
        EngineLetter& l = e.letters[i];
        if (l.base != v) continue;
        if (l.mark == LetterMark::None || (v == 'o' && l.mark == LetterMark::Horn)) {
          // hoa + o stays hoao: the o before a final a or e is not the one meant.
          if (v == 'o' && i == n - 2 && e.letters[n - 1].mark == LetterMark::None &&
              (e.letters[n - 1].base == 'a' || e.letters[n - 1].base == 'e'))
            break;
          l.mark = LetterMark::Circumflex;
          dropHornBefore(e, i);
          e.keyLetter[k] = i;
          return;
        }
        if (v == 'a' && l.mark == LetterMark::Breve) {
          l.mark = LetterMark::Circumflex;
          e.keyLetter[k] = i;
          return;
        }
        // The same undo across later letters: "tiêng" plus e becomes "tienge". freeUndo tells this
        // case from an undo on the last letter.
        if (l.mark == LetterMark::Circumflex) {
          l.mark = LetterMark::None;
          markUndone(e, k);
          e.freeUndo = 1;
          appendLiteral(e, k);
          return;
        }
      }
    }
  }
  appendLiteral(e, k);
}

// Handles the Telex d: "dd" gives đ and "ddd" gives "dd".
void applyStroke(InputEngine& e, int k) {
  int n = e.letterCount;
  if (n > 0 && e.letters[n - 1].base == 'd') {
    EngineLetter& last = e.letters[n - 1];
    if (last.mark == LetterMark::None) {
      last.mark = LetterMark::Stroke;
      e.keyLetter[k] = n - 1;
      return;
    }
    if (last.mark == LetterMark::Stroke) {
      last.mark = LetterMark::None;
      markUndone(e, k);
      appendLiteral(e, k);
      return;
    }
  }
  // With free marking a later d strokes the first letter of the word, so "dang" plus d gives
  // "đang". One more d removes the stroke and stays as a letter: "dangd".
  if (e.options[kFreeMarking] && n >= 2 && e.letters[0].base == 'd') {
    if (e.letters[0].mark == LetterMark::None) {
      e.letters[0].mark = LetterMark::Stroke;
      e.keyLetter[k] = 0;
      return;
    }
    if (e.letters[0].mark == LetterMark::Stroke && e.letters[n - 1].base != 'd') {
      e.letters[0].mark = LetterMark::None;
      markUndone(e, k);
      appendLiteral(e, k);
      return;
    }
  }
  appendLiteral(e, k);
}

// The u was horned by a key other than w (a bracket key or VNI 7).
bool hornNotFromW(const InputEngine& e, int i, int k) {
  // Looks for a w among the keys before k that are tied to this letter. It relies on keyLetter, so
  // each earlier key must have been applied already.
  if (!isHornedU(e.letters[i])) return false;
  for (int j = 0; j < k; ++j)
    if (e.keyLetter[j] == i && (e.keys[j] == 'w' || e.keys[j] == 'W')) return false;
  return true;
}

// Says whether w should pass over a vowel and act on the u before it. A u already horned by w does
// not count, so a second w can reach the following a instead.
bool isPlainOrForeignHornU(const InputEngine& e, int i, int k) {
  const EngineLetter& l = e.letters[i];
  return l.base == 'u' && (l.mark == LetterMark::None || hornNotFromW(e, i, k));
}

// The first key tied to a letter is the one that created it. In "uw" that is u, so the answer is
// false; in "w" alone it is the w.
bool madeByLoneW(const InputEngine& e, int i, int k) {
  for (int j = 0; j < k; ++j)
    if (e.keyLetter[j] == i) return e.keys[j] == 'w' || e.keys[j] == 'W';
  return false;
}

// Lets a lone w stand for ư at the start of a word or after an initial consonant listed here:
// "thw" gives "thư", while "kw" stays as typed. A marked letter rules it out, except a single đ.
bool loneWMakesU(const InputEngine& e) {
  int n = e.letterCount;
  if (n == 0) return true;
  if (n > 2) return false;
  char s[2] = {0, 0};
  for (int i = 0; i < n; ++i) {
    const EngineLetter& l = e.letters[i];
    if (l.mark != LetterMark::None && !(i == 0 && n == 1 && l.base == 'd' && l.mark == LetterMark::Stroke))
      return false;
    s[i] = char(l.base);
  }
  if (n == 1) {
    switch (s[0]) {
      case 'b': case 'c': case 'd': case 'g': case 'h': case 'l': case 'm': case 'n':
      case 'r': case 's': case 't': case 'v': case 'x':
        return true;
      default:
        return false;
    }
  }
  static constexpr char kPairs[][3] = {"ch", "gi", "kh", "ng", "nh", "ph", "th", "tr"};
  for (const auto& p : kPairs)
    if (s[0] == p[0] && s[1] == p[1]) return true;
  return false;
}

// Finds the nearest a, o or u, then adds a breve to a or a horn to o and u, or removes it on a
// repeat. With no such letter in reach, w may become ư itself.
void applyW(InputEngine& e, int k) {
  int n = e.letterCount;
  bool free = e.options[kFreeMarking] != 0;
  int cand = -1;
  for (int i = n - 1; i >= 0; --i) {
    uint8_t b = e.letters[i].base;
    if (b == 'a' || b == 'o' || b == 'u') {
      cand = i;
      break;
    }
    // Without free marking the search passes over e, i and y but stops at a consonant: "oi" plus w
    // gives "ơi", yet "tan" plus w does not reach the a.
    if (!free && !(b == 'e' || b == 'i' || b == 'y')) break;
  }
  if (cand >= 0) {
    const EngineLetter& c = e.letters[cand];
    bool afterQ = cand >= 2 && e.letters[cand - 2].base == 'q';
    // In ua and uu the horn belongs to the first vowel: "mua" plus w gives "mưa" and "luu" gives
    // "lưu". After q the u is part of the initial consonant, so "qua" plus w marks the a.
    if (cand > 0 && c.base == 'a' && c.mark == LetterMark::None && isPlainOrForeignHornU(e, cand - 1, k) &&
        !afterQ) {
      cand = cand - 1;
    } else if (cand > 0 && c.base == 'u' && c.mark == LetterMark::None && isPlainOrForeignHornU(e, cand - 1, k) &&
               !afterQ) {
      cand = cand - 1;
    }
    EngineLetter& l = e.letters[cand];
    if (l.base == 'a') {
      // w turns â into ă, the reverse of what a does to ă.
      if (l.mark == LetterMark::None || l.mark == LetterMark::Circumflex) {
        l.mark = LetterMark::Breve;
        e.keyLetter[k] = cand;
        return;
      }
      if (l.mark == LetterMark::Breve) {
        l.mark = LetterMark::None;
        markUndone(e, k);
        appendLiteral(e, k);
        return;
      }
    } else {
      if (l.mark == LetterMark::None || (l.base == 'o' && l.mark == LetterMark::Circumflex)) {
        l.mark = LetterMark::Horn;
        e.keyLetter[k] = cand;
        return;
      }
      if (l.mark == LetterMark::Horn) {
        l.mark = LetterMark::None;
        // "uww" ends as "uw". Typed alone, "ww" ends as a single "w", because the second key joins
        // the existing letter and adds none.
        markUndone(e, k);
        if (l.base == 'u' && madeByLoneW(e, cand, k)) {
          // A u that a lone w made turns back into the w itself.
          l.base = 'w';
          e.keyLetter[k] = cand;
        } else {
          appendLiteral(e, k);
        }
        return;
      }
    }
  }
  // Reached when no a, o or u was found. Simple Telex skips the conversion and keeps the w.
  if (!e.options[kSimpleTelex] && loneWMakesU(e)) {
    appendLetter(e, k, 'u', LetterMark::Horn, isUpperKey(e.keys[k]));
    return;
  }
  appendLiteral(e, k);
}

uint8_t quickTelexPartner(uint8_t c) {
  switch (c) {
    case 'c': case 'k': case 'p': case 't': return 'h';
    case 'g': return 'i';
    case 'n': return 'g';
    case 'q': return 'u';
    default: return 0;
  }
}

// Quick Telex acts when the whole word so far is the same single unmarked letter: "nn" gives "ng",
// and a third n is appended as usual. The new letter takes its case from the second key, so "Cc"
// gives "Ch".
void applyOtherLetter(InputEngine& e, int k, uint8_t l) {
  if (e.options[kQuickTelex] && e.letterCount == 1 && e.letters[0].mark == LetterMark::None &&
      e.letters[0].base == l) {
    uint8_t partner = quickTelexPartner(l);
    if (partner) {
      appendLetter(e, k, partner, LetterMark::None, isUpperKey(e.keys[k]));
      return;
    }
  }
  appendLiteral(e, k);
}

bool takesVniMark(uint8_t base, LetterMark mark) {
  switch (mark) {
    case LetterMark::Circumflex: return base == 'a' || base == 'e' || base == 'o';
    case LetterMark::Horn: return base == 'o' || base == 'u';
    case LetterMark::Breve: return base == 'a';
    case LetterMark::Stroke: return base == 'd';
    default: return false;
  }
}

// Marks the last letter that can carry this mark, however far back and whatever the free-marking
// option says: "tieng6" gives "tiêng". A digit with no letter to mark is kept as a digit.
void applyVniMark(InputEngine& e, int k, LetterMark mark) {
  int found = -1;
  for (int i = e.letterCount - 1; i >= 0; --i)
    if (takesVniMark(e.letters[i].base, mark)) {
      found = i;
      break;
    }
  if (found < 0) {
    appendLiteral(e, k);
    return;
  }
  // As with w, the horn in uu goes to the first u: "huu7" finds index 2, steps back to 1 and gives
  // "hưu". After q the second u keeps it.
  if (mark == LetterMark::Horn && found > 0 && e.letters[found].base == 'u' &&
      e.letters[found].mark == LetterMark::None && e.letters[found - 1].base == 'u' &&
      !(found >= 2 && e.letters[found - 2].base == 'q'))
    found = found - 1;
  EngineLetter& l = e.letters[found];
  if (l.mark == LetterMark::None) {
    l.mark = mark;
    e.keyLetter[k] = found;
    return;
  }
  // The same digit again removes the mark and stays in the word: "a66" ends as "a6".
  if (l.mark == mark) {
    l.mark = LetterMark::None;
    markUndone(e, k);
    appendLiteral(e, k);
    return;
  }
  if (l.mark == LetterMark::Stroke) {
    appendLiteral(e, k);
    return;
  }
  // A different mark replaces the old one, so "o67" gives ô and then ơ.
  l.mark = mark;
  if (mark == LetterMark::Circumflex && l.base == 'o') dropHornBefore(e, found);
  e.keyLetter[k] = found;
}

// 1 to 5 set a tone, 0 clears it, and 6 to 9 add a mark.
void applyVni(InputEngine& e, int k, char c) {
  switch (c) {
    case '1': applyTone(e, k, Tone::Acute, false); return;
    case '2': applyTone(e, k, Tone::Grave, false); return;
    case '3': applyTone(e, k, Tone::HookAbove, false); return;
    case '4': applyTone(e, k, Tone::Tilde, false); return;
    case '5': applyTone(e, k, Tone::DotBelow, false); return;
    case '0': removeTone(e, k, false); return;
    case '6': applyVniMark(e, k, LetterMark::Circumflex); return;
    case '7': applyVniMark(e, k, LetterMark::Horn); return;
    case '8': applyVniMark(e, k, LetterMark::Breve); return;
    case '9': applyVniMark(e, k, LetterMark::Stroke); return;
    default: appendLiteral(e, k); return;
  }
}

// True when every letter is an a-z consonant of the given case, and also for an empty word, which
// is why applyKey checks letterCount first.
bool consonantsOfCase(const InputEngine& e, bool upper) {
  for (int i = 0; i < e.letterCount; ++i) {
    const EngineLetter& l = e.letters[i];
    if (isVowelBase(l.base) || !isLowerAscii(l.base) || (l.upper != 0) != upper) return false;
  }
  return true;
}

}  // namespace

// row must be 0 to 23, with the capitals from 12 up; it is not checked here.
char16_t vowelCell(int row, Tone tone) { return kVowelTable[row][int(tone)]; }

// Splits a character into base, case, mark and tone, the reverse of rendering. For ế it finds row
// 4, column 1, and returns e, Circumflex, Acute. A character that is no such letter comes back
// with ok false.
FoldedLetter foldLetter(char32_t cp) {
  FoldedLetter f{false, false, 0, LetterMark::None, Tone::None};
  // The Kelvin sign looks like K and is folded to it.
  if (cp == 0x212A) cp = U'K';
  if (cp < 0x80) {
    if (isUpperAscii(cp)) {
      f.upper = true;
      cp += 32;
    }
    if (!isLowerAscii(cp)) return f;
    f.ok = true;
    f.base = uint8_t(cp);
    return f;
  }
  if (cp == 0x0110 || cp == 0x0111) {
    f = FoldedLetter{true, cp == 0x0110, 'd', LetterMark::Stroke, Tone::None};
    return f;
  }
  // The table holds 16-bit units, so a higher code point cannot be in it.
  if (cp > 0xFFFF) return f;
  int lo = 0, hi = 143;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const CellEntry& c = kCellIndex.entries[mid];
    if (c.cp == cp) {
      int row = c.row % 12;
      f = FoldedLetter{true, c.row >= 12, kRowBase[row], kRowMark[row], Tone(c.tone)};
      return f;
    }
    if (c.cp < cp) lo = mid + 1; else hi = mid - 1;
  }
  return f;
}

char32_t letterCodePoint(const EngineLetter& l) {
  unsigned m = unsigned(l.mark);
  // The masks and the mark test keep each index inside the table, whatever the record holds.
  return kPlainLetters.cp[l.upper & 1][l.base & 127][m < 5 ? m : 0];
}

// Applies key k to the letters. Keys must come in rising order, because each rule reads the
// letters, tone and keyLetter entries left by the earlier ones. It changes the letters but not the
// shown text, which the render calls produce.
void applyKey(InputEngine& e, int k) {
  const char c = e.keys[k];
  const uint8_t l = uint8_t(toLowerAscii(c));
  // Taken before the key at the stop is applied, so it counts just the letters made earlier.
  // renderWord uses it as the end of the part that keeps its marks.
  if (k == e.stopIndex) e.lettersAtStop = e.letterCount;
  if (e.undone) {
    appendLiteral(e, k);
    return;
  }
  const bool vni = e.options[kVni] != 0;
  // From stopIndex on, keys are taken as typed. With kNoStop, the largest int32_t, no key index
  // gets that far.
  if (k >= e.stopIndex) {
    // A d after consonants of its own case still strokes (ĐHQG, đc) past a stop.
    if (vni || l != 'd' || e.letterCount < 1 || !consonantsOfCase(e, isUpperKey(c))) {
      appendLiteral(e, k);
      return;
    }
  }
  // Brackets come before the VNI branch, which would store them as plain characters. Case comes
  // from the character: { and } give the capitals.
  if (e.options[kBracketVowels]) {
    switch (c) {
      case '[': appendLetter(e, k, 'o', LetterMark::Horn, false); return;
      case ']': appendLetter(e, k, 'u', LetterMark::Horn, false); return;
      case '{': appendLetter(e, k, 'o', LetterMark::Horn, true); return;
      case '}': appendLetter(e, k, 'u', LetterMark::Horn, true); return;
      default: break;
    }
  }
  // Under VNI the letters are never combined, so "aa" stays "aa"; the digits do all the marking.
  if (vni) {
    if (c >= '0' && c <= '9') applyVni(e, k, c); else appendLiteral(e, k);
    return;
  }
  switch (l) {
    case 's': applyTone(e, k, Tone::Acute, true); return;
    case 'f': applyTone(e, k, Tone::Grave, true); return;
    case 'r': applyTone(e, k, Tone::HookAbove, true); return;
    case 'x': applyTone(e, k, Tone::Tilde, true); return;
    case 'j': applyTone(e, k, Tone::DotBelow, true); return;
    case 'z': removeTone(e, k, true); return;
    case 'a': case 'e': case 'o': applyDoubledVowel(e, k, l); return;
    case 'd': applyStroke(e, k); return;
    case 'w': applyW(e, k); return;
    default: applyOtherLetter(e, k, l); return;
  }
}

// Short cut for a key that just added one letter: it writes the last cell and trusts the earlier
// ones in rendered. It places no tone, so it fits a word whose tone is None. False means nothing
// was written and renderWord has to do the work.
bool renderAppendedLetter(InputEngine& e) {
  const int n = e.letterCount;
  if (e.keepMarksToStop || n < 1) return false;
  const EngineLetter* l = e.letters;
  // One horn on a uo pair would now spread to both letters, which changes cells this call does not
  // redraw. "tuơ" plus i must become "tươi".
  if (n >= 3 && l[n - 3].base == 'u' && l[n - 2].base == 'o' &&
      ((l[n - 3].mark == LetterMark::Horn) != (l[n - 2].mark == LetterMark::Horn)) &&
      !(n >= 4 && l[n - 4].base == 'q'))
    return false;  // the new letter completes ươ
  e.workLetters[n - 1] = l[n - 1];
  e.rendered[n - 1] = letterCodePoint(l[n - 1]);
  e.renderedCount = n;
  e.placedTone = Tone::None;
  for (int i = 0; i < e.toneKeyCount; ++i) e.keyLetter[e.toneKeys[i]] = n - 1;
  return true;
}

// Builds the shown text from scratch: copy the letters, choose how much of the word counts, spread
// the ươ horn, pick the letter that carries the tone, then look up each character.
void renderWord(InputEngine& e) {
  const int n = e.letterCount;
  EngineLetter* w = e.workLetters;
  // The horn rule below edits this copy, so letters keeps the marks as typed and the next key
  // works from those.
  std::memcpy(w, e.letters, sizeof(e.letters));

  // Length of the front part used for the horn and tone rules. Letters after it are still drawn,
  // with their own marks.
  int considered = n;
  if (e.keepMarksToStop && e.lettersAtStop >= 0 && e.lettersAtStop <= n) {
    considered = e.lettersAtStop;
  } else if (e.tone != Tone::None && n > 3) {
    int split = elongationSplit(e, n, e.tone);
    if (split > 0) considered = split;
  }

  // ươ shows once a letter follows the pair (tươi); huơ, thuở and quơ keep one horn.
  for (int p = 1; p < considered - 1; ++p) {
    if (w[p - 1].base == 'u' && w[p].base == 'o' &&
        ((w[p - 1].mark == LetterMark::Horn) != (w[p].mark == LetterMark::Horn)) &&
        !(p >= 2 && w[p - 2].base == 'q')) {
      w[p - 1].mark = LetterMark::Horn;
      w[p].mark = LetterMark::Horn;
    }
  }

  int carrier = -1;
  if (e.tone != Tone::None && considered > 0) {
    // The u of qu and the i of gi before a vowel belong to the initial consonant and cannot take
    // the tone: "già" marks the a. In "gì" no vowel follows, so the i stays eligible.
    int start = 0;
    if (considered >= 2 && w[0].base == 'q' && w[1].base == 'u' && w[1].mark == LetterMark::None) {
      start = 2;
    } else if (considered >= 3 && w[0].base == 'g' && w[1].base == 'i' && w[1].mark == LetterMark::None &&
               isVowelBase(w[2].base)) {
      start = 2;
    }
    int slots = 0;
    for (int i = start; i < considered; ++i)
      if (isVowelBase(w[i].base)) e.vowelSlots[slots++] = i;
    // No vowel is left after the initial, as in "qu" with a tone: the first vowel in the word,
    // here the u, carries it.
    if (slots == 0) {
      carrier = considered - 1;
      for (int i = 0; i < considered; ++i)
        if (isVowelBase(w[i].base)) {
          carrier = i;
          break;
        }
    } else {
      // A marked vowel outranks position, and the last one wins: in "người" that is the ơ, not the
      // ư.
      int marked = -1;
      for (int s = 0; s < slots; ++s)
        if (w[e.vowelSlots[s]].mark != LetterMark::None) marked = e.vowelSlots[s];
      if (marked >= 0) {
        carrier = marked;
      } else if (slots == 1) {
        // Without marks, position decides: a single vowel takes the tone, and of three or more the
        // second does, as in "ngoài".
        carrier = e.vowelSlots[0];
      } else if (slots >= 3) {
        carrier = e.vowelSlots[1];
      } else if (e.vowelSlots[1] != considered - 1) {
        carrier = e.vowelSlots[1];
      } else {
        carrier = e.vowelSlots[0];
        // For an open pair the first vowel is the default, as in "hóa" and "mía". The modern style
        // moves the tone to the second for oa, oe and uy: "hoá".
        if (e.options[kModernOrthography]) {
          uint8_t a = w[e.vowelSlots[0]].base, b = w[e.vowelSlots[1]].base;
          if ((a == 'o' && (b == 'a' || b == 'e')) || (a == 'u' && b == 'y')) carrier = e.vowelSlots[1];
        }
      }
    }
    Tone t = e.tone;
    // isToneBarred checked the word when the tone was typed, but letters may have followed. "càc"
    // is shown as "cac", while e.tone stays set in case a later letter makes the tone possible
    // again.
    if (t == Tone::Grave || t == Tone::HookAbove || t == Tone::Tilde) {
      uint8_t last = w[considered - 1].base;
      if (last == 'c' || last == 'k' || last == 'p' || last == 't') {
        bool horn_uk = t == Tone::Grave && last == 'k' && considered >= 2 && isHornedU(w[considered - 2]);
        if (!horn_uk) carrier = -1;
      } else if (considered > 1 && last == 'h' && w[considered - 2].base == 'c') {
        carrier = -1;
      }
    }
  }

  int carrierRow = carrier >= 0 ? vowelRow(w[carrier].base, w[carrier].mark) : -1;
  // placedTone is the tone that is really shown; it is None when e.tone is set but has no vowel to
  // sit on.
  e.placedTone = carrierRow >= 0 ? e.tone : Tone::None;
  // Ties the tone keys to the letter that shows the tone, or to the last letter when none does.
  int toneLetter = carrier >= 0 ? carrier : n - 1;
  for (int i = 0; i < e.toneKeyCount; ++i) e.keyLetter[e.toneKeys[i]] = toneLetter;

  for (int i = 0; i < n; ++i) {
    const EngineLetter& l = w[i];
    unsigned m = unsigned(l.mark);
    e.rendered[i] = kPlainLetters.cp[l.upper & 1][l.base & 127][m < 5 ? m : 0];
  }
  // Overwrites the plain carrier with its toned form. For "hoa" with an acute in the older style,
  // o is row 6, column 1, which gives ó; a capital would use row 18.
  if (carrierRow >= 0) e.rendered[carrier] = kVowelTable[carrierRow + (w[carrier].upper ? 12 : 0)][int(e.placedTone)];
  e.renderedCount = n;
}

}  // namespace sln
