// Onset and rime automata built at compile time from the lists of Vietnamese onsets and rimes.
#include "core/spelling.h"

#include <cstddef>

#include "core/key_transform.h"

namespace sln {
namespace {

using engine_option::kTeencode;

// Table notation: a-z as themselves, A â, B ă, E ê, O ô, P ơ, U ư, D đ.
struct Spelling {
  const char* text;
  uint8_t tones;  // bit t allows Tone t; bit 0 no tone
};

constexpr uint8_t kAllTones = 0x3F;
// 0x22 sets bits 1 and 5. Bit 0 stays clear, so cac without a tone is no complete syllable, though
// it still passes the prefix checks, which ignore tones.
constexpr uint8_t kStopTones = 0x22;  // acute, dot below

// These are matched whole: the path to uyEn runs through uyE, but uyE has no row of its own and so
// does not end a syllable.
constexpr Spelling kRimes[] = {
    {"a", kAllTones}, {"e", kAllTones}, {"i", kAllTones}, {"o", kAllTones}, {"u", kAllTones},
    {"y", kAllTones}, {"A", kAllTones}, {"B", kAllTones}, {"E", kAllTones}, {"O", kAllTones},
    {"P", kAllTones}, {"U", kAllTones}, {"ai", kAllTones}, {"am", kAllTones}, {"an", kAllTones},
    {"ao", kAllTones}, {"au", kAllTones}, {"ay", kAllTones}, {"em", kAllTones}, {"en", kAllTones},
    {"eo", kAllTones}, {"ia", kAllTones}, {"im", kAllTones}, {"in", kAllTones}, {"iu", kAllTones},
    {"iE", kAllTones}, {"oa", kAllTones}, {"oe", kAllTones}, {"oi", kAllTones}, {"om", kAllTones},
    {"on", kAllTones}, {"oo", kAllTones}, {"oB", kAllTones}, {"ua", kAllTones}, {"ui", kAllTones},
    {"um", kAllTones}, {"un", kAllTones}, {"uy", kAllTones}, {"uA", kAllTones}, {"uE", kAllTones},
    {"uO", kAllTones}, {"uP", kAllTones}, {"yE", kAllTones}, {"Am", kAllTones}, {"An", kAllTones},
    {"Au", kAllTones}, {"Ay", kAllTones}, {"Bm", kAllTones}, {"Bn", kAllTones}, {"Em", kAllTones},
    {"En", kAllTones}, {"Eu", kAllTones}, {"Oi", kAllTones}, {"Om", kAllTones}, {"On", kAllTones},
    {"Pi", kAllTones}, {"Pm", kAllTones}, {"Pn", kAllTones}, {"Ua", kAllTones}, {"Ui", kAllTones},
    {"Um", kAllTones}, {"Un", kAllTones}, {"Uu", kAllTones}, {"UP", kAllTones}, {"ang", kAllTones},
    {"anh", kAllTones}, {"eng", kAllTones}, {"inh", kAllTones}, {"iEm", kAllTones}, {"iEn", kAllTones},
    {"iEu", kAllTones}, {"oai", kAllTones}, {"oam", kAllTones}, {"oan", kAllTones}, {"oao", kAllTones},
    {"oay", kAllTones}, {"oem", kAllTones}, {"oen", kAllTones}, {"oeo", kAllTones}, {"ong", kAllTones},
    {"oBm", kAllTones}, {"oBn", kAllTones}, {"ung", kAllTones}, {"uya", kAllTones}, {"uyn", kAllTones},
    {"uyu", kAllTones}, {"uAn", kAllTones}, {"uAy", kAllTones}, {"uEn", kAllTones}, {"uOi", kAllTones},
    {"uOm", kAllTones}, {"uOn", kAllTones}, {"yEm", kAllTones}, {"yEn", kAllTones}, {"yEu", kAllTones},
    {"Ang", kAllTones}, {"Bng", kAllTones}, {"Eng", kAllTones}, {"Enh", kAllTones}, {"Ong", kAllTones},
    {"Ung", kAllTones}, {"UPi", kAllTones}, {"UPm", kAllTones}, {"UPn", kAllTones}, {"UPu", kAllTones},
    {"iEng", kAllTones}, {"oang", kAllTones}, {"oanh", kAllTones}, {"oong", kAllTones}, {"oBng", kAllTones},
    {"uynh", kAllTones}, {"uyEn", kAllTones}, {"uAng", kAllTones}, {"uEnh", kAllTones}, {"uOng", kAllTones},
    {"yEng", kAllTones}, {"UPng", kAllTones},
    // Rimes closed by c, ch, k, p or t take only the acute and the dot below.
    {"ac", kStopTones}, {"ak", kStopTones}, {"ap", kStopTones}, {"at", kStopTones}, {"ec", kStopTones},
    {"ep", kStopTones}, {"et", kStopTones}, {"ip", kStopTones}, {"it", kStopTones}, {"oc", kStopTones},
    {"op", kStopTones}, {"ot", kStopTones}, {"uc", kStopTones}, {"up", kStopTones}, {"ut", kStopTones},
    {"Ac", kStopTones}, {"Ap", kStopTones}, {"At", kStopTones}, {"Bc", kStopTones}, {"Bk", kStopTones},
    {"Bp", kStopTones}, {"Bt", kStopTones}, {"Ep", kStopTones}, {"Et", kStopTones}, {"Oc", kStopTones},
    {"Op", kStopTones}, {"Ot", kStopTones}, {"Pp", kStopTones}, {"Pt", kStopTones}, {"Uc", kStopTones},
    {"Ut", kStopTones}, {"ach", kStopTones}, {"ich", kStopTones}, {"iEc", kStopTones}, {"iEp", kStopTones},
    {"iEt", kStopTones}, {"oac", kStopTones}, {"oap", kStopTones}, {"oat", kStopTones}, {"oet", kStopTones},
    {"ooc", kStopTones}, {"oBc", kStopTones}, {"oBt", kStopTones}, {"uyt", kStopTones}, {"uAt", kStopTones},
    {"uOc", kStopTones}, {"uOt", kStopTones}, {"yEt", kStopTones}, {"Ech", kStopTones}, {"UPc", kStopTones},
    {"UPp", kStopTones}, {"UPt", kStopTones}, {"oach", kStopTones}, {"uych", kStopTones}, {"uyEt", kStopTones},
    {"uEch", kStopTones},
};
// 117 rimes that take all tones and 56 closed by a stop. A row added or lost fails to compile
// until the count is adjusted.
static_assert(sizeof(kRimes) / sizeof(kRimes[0]) == 117 + 56);

// 0x27 sets bits 0, 1, 2 and 5, so ưk may also stand without a tone or with the grave.
// isValidPrefixWithTone makes the matching exception for the grave.
constexpr Spelling kTeencodeRimes[] = {{"ie", kAllTones}, {"ik", kStopTones}, {"Uk", 0x27}};

// The tone byte serves only as an "onset is complete" flag here. q has no row without its u; the
// readings where that u belongs to the rime are handled in isValidSyllable and prefixOfIndexes.
constexpr Spelling kOnsets[] = {
    {"b", 1}, {"c", 1}, {"ch", 1}, {"d", 1}, {"D", 1}, {"g", 1}, {"gh", 1}, {"gi", 1}, {"h", 1},
    {"k", 1}, {"kh", 1}, {"kr", 1}, {"l", 1}, {"m", 1}, {"n", 1}, {"ng", 1}, {"ngh", 1}, {"nh", 1},
    {"p", 1}, {"ph", 1}, {"qu", 1}, {"r", 1}, {"s", 1}, {"t", 1}, {"th", 1}, {"tr", 1}, {"v", 1},
    {"x", 1},
};
constexpr Spelling kTeencodeOnsets[] = {{"z", 1}, {"dz", 1}};

// Rimes without marks, every prefix accepted: the live check on what is typed so far.
constexpr Spelling kPrefixRimes[] = {
    {"ach", 1}, {"ai", 1}, {"ak", 1}, {"am", 1}, {"ang", 1}, {"anh", 1}, {"ao", 1}, {"ap", 1},
    {"at", 1}, {"au", 1}, {"ay", 1}, {"ech", 1}, {"em", 1}, {"eng", 1}, {"enh", 1}, {"eo", 1},
    {"ep", 1}, {"et", 1}, {"eu", 1}, {"ia", 1}, {"ich", 1}, {"iec", 1}, {"iem", 1}, {"ieng", 1},
    {"iep", 1}, {"iet", 1}, {"ieu", 1}, {"im", 1}, {"inh", 1}, {"ip", 1}, {"it", 1}, {"iu", 1},
    {"oach", 1}, {"oai", 1}, {"oam", 1}, {"oang", 1}, {"oanh", 1}, {"oao", 1}, {"oap", 1}, {"oat", 1},
    {"oay", 1}, {"oc", 1}, {"oem", 1}, {"oen", 1}, {"oeo", 1}, {"oet", 1}, {"oi", 1}, {"om", 1},
    {"ong", 1}, {"ooc", 1}, {"oong", 1}, {"op", 1}, {"ot", 1}, {"uang", 1}, {"uat", 1}, {"uay", 1},
    {"uc", 1}, {"uech", 1}, {"uenh", 1}, {"ui", 1}, {"um", 1}, {"ung", 1}, {"uoc", 1}, {"uoi", 1},
    {"uom", 1}, {"uong", 1}, {"uop", 1}, {"uot", 1}, {"uou", 1}, {"up", 1}, {"ut", 1}, {"uu", 1},
    {"uya", 1}, {"uych", 1}, {"uyen", 1}, {"uyet", 1}, {"uynh", 1}, {"uyt", 1}, {"uyu", 1}, {"yem", 1},
    {"yeng", 1}, {"yet", 1}, {"yeu", 1},
};
constexpr Spelling kTeencodePrefixRimes[] = {{"ik", 1}, {"uk", 1}};

// Must give the same numbers as engineSymbol, because the automata are built with these columns
// and walked with those symbols: P (ơ) is 30 in both. a to z take 0 to 25.
constexpr int notationSymbol(char c) {
  switch (c) {
    case 'A': return 26;
    case 'B': return 27;
    case 'E': return 28;
    case 'O': return 29;
    case 'P': return 30;
    case 'U': return 31;
    case 'D': return 32;
    default: return c - 'a';
  }
}

// A trie held as a table: next[s][c] is the state after symbol c, or -1 when no listed word goes
// on that way. State 0 is the start, and states is also the next free number.
template <int kStates, int kColumns>
struct Automaton {
  int16_t next[kStates][kColumns];
  uint8_t accept[kStates];  // tone set of a rime, 1 for an onset; 0 not final
  int states;
};

// Words share the states of their common beginning: after an, adding ang reuses two states and
// creates one.
template <int kStates, int kColumns>
constexpr void addWord(Automaton<kStates, kColumns>& a, const Spelling& w, bool ascii, bool prefixes) {
  int s = 0;
  for (const char* p = w.text; *p; ++p) {
    // A capital of the notation in a list built with ascii would give a negative column, which
    // constant evaluation refuses at compile time.
    int c = ascii ? *p - 'a' : notationSymbol(*p);
    if (a.next[s][c] < 0) {
      // A table with too few rows also stops the build, since constant evaluation does not allow
      // an index past the end.
      a.next[s][c] = int16_t(a.states);
      ++a.states;
    }
    s = a.next[s][c];
    // With prefixes set, each state on the way accepts, so an unfinished rime passes as well.
    if (prefixes) a.accept[s] = 1;
  }
  // Or-ing keeps what an earlier word gave this state; the same rime in both lists would get the
  // tones of both.
  a.accept[s] |= w.tones;
}

// The extra list goes into the same trie as the base list, so one walk covers both.
template <int kStates, int kColumns, std::size_t kA, std::size_t kB>
constexpr Automaton<kStates, kColumns> buildAutomaton(const Spelling (&base)[kA], const Spelling (&extra)[kB],
                                                      bool withExtra, bool ascii, bool prefixes, bool emptyFinal) {
  Automaton<kStates, kColumns> a{};
  // The zero from initialisation would mean a step back to the start state, so empty cells need
  // -1.
  for (auto& row : a.next)
    for (auto& cell : row) cell = -1;
  a.states = 1;
  // For onsets this admits words that begin with a vowel, such as an. The full rime automaton
  // leaves it off, because a syllable needs a rime.
  if (emptyFinal) a.accept[0] = 1;
  for (const auto& w : base) addWord(a, w, ascii, prefixes);
  if (withExtra)
    for (const auto& w : extra) addWord(a, w, ascii, prefixes);
  return a;
}

using RimeAutomaton = Automaton<216, kSymbolCount>;
using OnsetAutomaton = Automaton<48, kSymbolCount>;
using PrefixRimeAutomaton = Automaton<124, 26>;
using PrefixOnsetAutomaton = Automaton<48, 26>;

// The ASCII onsets: đ written as d.
constexpr Spelling kAsciiOnsets[] = {
    {"b", 1}, {"c", 1}, {"ch", 1}, {"d", 1}, {"g", 1}, {"gh", 1}, {"gi", 1}, {"h", 1}, {"k", 1},
    {"kh", 1}, {"kr", 1}, {"l", 1}, {"m", 1}, {"n", 1}, {"ng", 1}, {"ngh", 1}, {"nh", 1}, {"p", 1},
    {"ph", 1}, {"qu", 1}, {"r", 1}, {"s", 1}, {"t", 1}, {"th", 1}, {"tr", 1}, {"v", 1}, {"x", 1},
};

// Indexed by the teencode flag: entry 0 has the standard rimes, entry 1 adds the teencode ones.
// The three pairs below follow the same scheme.
constexpr RimeAutomaton kRimeAutomaton[2] = {
    buildAutomaton<216, kSymbolCount>(kRimes, kTeencodeRimes, false, false, false, false),
    buildAutomaton<216, kSymbolCount>(kRimes, kTeencodeRimes, true, false, false, false)};
constexpr OnsetAutomaton kOnsetAutomaton[2] = {
    buildAutomaton<48, kSymbolCount>(kOnsets, kTeencodeOnsets, false, false, false, true),
    buildAutomaton<48, kSymbolCount>(kOnsets, kTeencodeOnsets, true, false, false, true)};
constexpr PrefixRimeAutomaton kPrefixRimeAutomaton[2] = {
    buildAutomaton<124, 26>(kPrefixRimes, kTeencodePrefixRimes, false, true, true, true),
    buildAutomaton<124, 26>(kPrefixRimes, kTeencodePrefixRimes, true, true, true, true)};
// Built without prefixes, so the state after q is alive but not complete; a vowel after q is left
// to the special readings.
constexpr PrefixOnsetAutomaton kPrefixOnsetAutomaton[2] = {
    buildAutomaton<48, 26>(kAsciiOnsets, kTeencodeOnsets, false, true, false, true),
    buildAutomaton<48, 26>(kAsciiOnsets, kTeencodeOnsets, true, true, false, true)};
// Entry 1 holds all the words of entry 0 and more, so checking it covers both.
static_assert(kRimeAutomaton[1].states <= 216 && kOnsetAutomaton[1].states <= 48);
static_assert(kPrefixRimeAutomaton[1].states <= 124 && kPrefixOnsetAutomaton[1].states <= 48);

// The common reading of the live check as one table: onset states, then rime states
// entered at the first vowel after a complete onset. Every live state accepts.
struct LiveAutomaton {
  int16_t next[48 + 124][26];
};

// Joins the two tries: onset states keep their numbers, rime states move up by 48. The step from
// one part to the other happens at a vowel, and no rime state leads back to an onset.
constexpr LiveAutomaton buildLiveAutomaton(const PrefixOnsetAutomaton& onsets, const PrefixRimeAutomaton& rimes) {
  LiveAutomaton a{};
  constexpr int kRimeBase = 48;
  for (int s = 0; s < 48 + 124; ++s)
    for (int x = 0; x < 26; ++x) {
      const bool vowel = x == 0 || x == 4 || x == 8 || x == 14 || x == 20 || x == 24;
      int to = -1;
      if (s >= kRimeBase) {
        int r = rimes.next[s - kRimeBase][x];
        if (r >= 0) to = kRimeBase + r;
      } else if (!vowel) {
        // A consonant stays in the onset part, whose states are all below 48 and need no shift.
        to = onsets.next[s][x];
      } else if (onsets.accept[s]) {
        // The vowel is looked up from the rime start and the result shifted by 48. After an
        // incomplete onset such as q the cell stays -1, which sends liveSpellingOk to its slower
        // check.
        int r = rimes.next[0][x];
        if (r >= 0) to = kRimeBase + r;
      }
      a.next[s][x] = int16_t(to);
    }
  return a;
}

constexpr LiveAutomaton kLiveAutomaton[2] = {buildLiveAutomaton(kPrefixOnsetAutomaton[0], kPrefixRimeAutomaton[0]),
                                             buildLiveAutomaton(kPrefixOnsetAutomaton[1], kPrefixRimeAutomaton[1])};

// The numbers of notationSymbol; kSymE6 is ê and kSymDd is đ.
constexpr int kSymA = 0, kSymC = 2, kSymD = 3, kSymE = 4, kSymG = 6, kSymH = 7, kSymI = 8, kSymK = 10,
              kSymO = 14, kSymQ = 16, kSymR = 17, kSymU = 20, kSymY = 24, kSymZ = 25, kSymE6 = 28,
              kSymDd = 32;

// 26 to 31 are the marked vowels; 32 is đ and stays out.
constexpr bool isVowelSymbol(int s) {
  return s == kSymA || s == kSymE || s == kSymI || s == kSymO || s == kSymU || s == kSymY || (s >= 26 && s <= 31);
}

// Gives the state after n symbols, or -1 from the first missing step on. No symbols give the start
// state, so an empty onset depends on emptyFinal. Symbols must be below the automaton's column
// count, as nothing is checked here.
template <class A>
int walk(const A& a, const uint8_t* s, int n) {
  int state = 0;
  for (int i = 0; i < n && state >= 0; ++i) state = a.next[state][s[i]];
  return state;
}

bool onsetFinal(const uint8_t* s, int n, bool teen) {
  int st = walk(kOnsetAutomaton[teen], s, n);
  return st >= 0 && kOnsetAutomaton[teen].accept[st];
}

// Shifts the tone's bit down to bit 0. For ac the set is 0x22: the acute gives 0x22 >> 1 = 0x11
// and passes, no tone gives 0x22 and fails.
bool rimeAllows(const uint8_t* s, int n, Tone tone, bool teen) {
  if (n <= 0) return false;
  int st = walk(kRimeAutomaton[teen], s, n);
  return st >= 0 && (kRimeAutomaton[teen].accept[st] >> int(tone) & 1);
}

// Judges one division of the word: o symbols of onset, the rest rime. onsetQ skips the onset test,
// because q alone is not in the list but is needed for words like quynh.
bool splitValid(const uint8_t* s, int n, int o, Tone tone, bool teen, bool onsetQ) {
  if (!onsetQ && !onsetFinal(s, o, teen)) return false;
  // A lone k may stand only before e, ê, i or y; kh and kr have o == 2 and are not concerned.
  // Teencode lifts the rule.
  if (!teen && o == 1 && s[0] == kSymK) {
    int first = o < n ? s[o] : -1;
    if (first != kSymE && first != kSymE6 && first != kSymI && first != kSymY) return false;
  }
  return rimeAllows(s + o, n - o, tone, teen);
}

// oy is in neither rime list, so the teencode tests recognise it by the last two symbols.
bool endsOy(const uint8_t* s, int n) { return n >= 2 && s[n - 2] == kSymO && s[n - 1] == kSymY; }


// Bit i set for the vowel a + i.
constexpr uint32_t kVowelIndexes = 1u << 0 | 1u << 4 | 1u << 8 | 1u << 14 | 1u << 20 | 1u << 24;
// i must be below 32 for the shift to be defined; the callers pass 0 to 25.
inline bool vowelIndex(uint8_t i) { return (kVowelIndexes >> i) & 1; }

// Letters as 0..25. One pass walks the onset up to the first vowel and the rime after it;
// the other readings (qu, gi, teencode shapes) are tried only when that fails.
bool prefixOfIndexes(const uint8_t* l, int n, bool teen) {
  const PrefixOnsetAutomaton& onsets = kPrefixOnsetAutomaton[teen];
  const PrefixRimeAutomaton& rimes = kPrefixRimeAutomaton[teen];
  int state = 0;
  int pos = 0;
  for (; pos < n && !vowelIndex(l[pos]); ++pos) {
    state = onsets.next[state][l[pos]];
    if (state < 0) return false;
  }
  // Consonants alone are a fine start while the onset walk is alive, and so is an empty word.
  if (pos == n) return true;
  if (onsets.accept[state] && walk(rimes, l + pos, n - pos) >= 0) return true;
  // Checks the upper bound only, so tests that use n - 2 must first make sure of n >= 2.
  auto is = [&](int i, char c) { return i < n && l[i] == c - 'a'; };
  if (teen) {
    // These shapes are whole words, hence the exact lengths. Tones are unknown here;
    // isValidSyllable is stricter and asks for the grave when an onset stands before oy.
    bool oy = n >= 2 && is(n - 2, 'o') && is(n - 1, 'y');
    if (oy && n == 2) return true;
    if (oy && n == 3 && (is(0, 'd') || is(0, 'g') || is(0, 'h') || is(0, 'r') || is(0, 'z'))) return true;
    if (oy && n == 4 && ((is(0, 'c') && is(1, 'h')) || (is(0, 'd') && is(1, 'z')))) return true;
    if (n == 3 && is(0, 'd') && is(1, 'o') && is(2, 'u')) return true;
  }
  if (pos == 1 && is(0, 'q') && is(1, 'u')) {
    // qu with nothing after it yet is a fine start (quá is on its way).
    if (walk(rimes, l + 2, n - 2) >= 0) return true;
    // The u may belong to the rime: in quynh the rest ynh starts no rime, but uynh does.
    if (n >= 3 && vowelIndex(l[2]) && walk(rimes, l + 1, n - 1) >= 0) return true;
  }
  // In giang the reading g + iang has already failed; gi + ang succeeds here.
  if (pos == 1 && n >= 3 && is(0, 'g') && is(1, 'i') && vowelIndex(l[2]) &&
      walk(rimes, l + 2, n - 2) >= 0)
    return true;
  return false;
}

// Tells how a teencode onset is to be read: 1 for w as qu, 2 for z as d, 3 for dz as d, 0 for
// none. A marked first letter is not taken for teencode.
int teencodeOnsetKind(const InputEngine& e, int n) {
  if (!e.options[kTeencode] || n < 1 || e.workLetters[0].mark != LetterMark::None) return 0;
  uint8_t b = e.workLetters[0].base;
  if (b == 'w') return 1;
  if (b == 'z') return 2;
  if (b == 'd' && n >= 2 && e.workLetters[1].base == 'z' && e.workLetters[1].mark == LetterMark::None) return 3;
  return 0;
}

// The symbols of the work letters with a teencode onset read as qu or d; false when not possible.
bool teencodeReading(const InputEngine& e, int n, int kind, uint8_t* out, int* outLength) {
  // The number of letters the teencode onset occupies. wen becomes q u e n, one symbol longer than
  // the word, so out needs room for n + 1.
  int skip = kind == 3 ? 2 : 1;
  int m = 0;
  if (kind == 1) {
    out[m++] = kSymQ;
    out[m++] = kSymU;
  } else {
    out[m++] = kSymD;
  }
  for (int i = skip; i < n; ++i) {
    int s = engineSymbol(e.workLetters[i]);
    if (s < 0) return false;
    out[m++] = uint8_t(s);
  }
  *outLength = m;
  return true;
}

// On false, out is partly filled and must not be used.
bool symbolsOf(const EngineLetter* letters, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    int s = engineSymbol(letters[i]);
    if (s < 0) return false;
    out[i] = uint8_t(s);
  }
  return true;
}

struct FoldedWord {
  bool ok;        // every code point a Vietnamese letter
  bool twoTones;  // a second toned vowel
  Tone tone;
  int length;
  uint8_t symbols[64];
  uint8_t ascii[64];  // base letter, bit 7 for a mark
};

// Leaves ok false on a null pointer, a bad length or the first foreign character, so the callers
// test ok before they use the symbols.
void foldWord(const char32_t* word, int n, FoldedWord& f) {
  f.ok = false;
  f.twoTones = false;
  f.tone = Tone::None;
  f.length = 0;
  if (!word || n < 0 || n > 64) return;
  for (int i = 0; i < n; ++i) {
    FoldedLetter l = foldLetter(word[i]);
    if (!l.ok) return;
    if (l.tone != Tone::None) {
      // The later tone replaces the earlier one, so tone is meaningful only while twoTones is
      // false.
      if (f.tone != Tone::None) f.twoTones = true;
      f.tone = l.tone;
    }
    EngineLetter el{l.base, l.mark, 0};
    f.symbols[i] = uint8_t(engineSymbol(el));
    // Bit 7 records the mark without disturbing the base letter; isSyllablePrefix masks it off.
    f.ascii[i] = uint8_t(l.base | (l.mark != LetterMark::None ? 0x80 : 0));
  }
  f.length = n;
  f.ok = true;
}

}  // namespace

// Numbers a letter for the automata, or gives -1 when its base is not a to z. Callers must test
// for -1 before they narrow the result to a byte, where it would turn into 255.
int engineSymbol(const EngineLetter& l) {
  if (!isLowerAscii(l.base)) return -1;
  switch (l.mark) {
    case LetterMark::Circumflex:
      if (l.base == 'a') return 26;
      if (l.base == 'e') return 28;
      if (l.base == 'o') return 29;
      break;
    case LetterMark::Breve:
      if (l.base == 'a') return 27;
      break;
    case LetterMark::Horn:
      if (l.base == 'o') return 30;
      if (l.base == 'u') return 31;
      break;
    case LetterMark::Stroke:
      if (l.base == 'd') return 32;
      break;
    default:
      break;
  }
  // A mark the base cannot carry is dropped: i with a circumflex gives 8, the same as plain i.
  return l.base - 'a';
}

// Decides on a complete syllable by trying the possible divisions into onset and rime until one is
// valid. The tone takes part, because each rime has its own tone set.
bool isValidSyllable(const uint8_t* s, int n, Tone tone, bool teen) {
  if (!s || n <= 0) return false;
  if (teen) {
    // Shapes outside the rime lists. Bare oy passes with any tone, an onset before oy requires the
    // grave, and đou passes only without a tone.
    if (n == 2 && endsOy(s, n)) return true;
    if (tone == Tone::Grave && n >= 3 && endsOy(s, n)) {
      if (n == 4 && ((s[0] == kSymC && s[1] == kSymH) || (s[0] == kSymD && s[1] == kSymZ))) return true;
      if (n == 3 && (s[0] == kSymG || s[0] == kSymH || s[0] == kSymR || s[0] == kSymZ)) return true;
    }
    if (tone == Tone::None && n == 3 && s[0] == kSymDd && s[1] == kSymO && s[2] == kSymU) return true;
  }
  int pos = 0;
  while (pos < n && !isVowelSymbol(s[pos])) ++pos;
  int o = pos;
  bool quVowel = n >= 3 && s[0] == kSymQ && s[1] == kSymU && isVowelSymbol(s[2]);
  // Before another vowel, the i of gi and the u of qu count as part of the onset. For gi at the
  // end of a word o stays 1, and it reads as g + i.
  if (quVowel || (n >= 3 && s[0] == kSymG && s[1] == kSymI && isVowelSymbol(s[2]))) o = 2;
  if (splitValid(s, n, o, tone, teen, false)) return true;
  // qu before a vowel also reads as q + a rime from the u (quynh, quyt, quyết).
  if (quVowel && splitValid(s, n, 1, tone, teen, true)) return true;
  // The i may belong to the rime after all: giếc fails as gi + êc, which is not listed, and passes
  // as g + iêc. When o equals pos this division was already tried.
  return o != pos && splitValid(s, n, pos, tone, teen, false);
}

// Takes base letters in either case, with or without the mark bit, and turns them into 0 to 25 for
// the walk.
bool isSyllablePrefix(const uint8_t* letters, int n, bool teen) {
  if (!letters || n < 0 || n > 64) return false;
  uint8_t l[64];
  for (int i = 0; i < n; ++i) {
    uint8_t c = letters[i] & 0x7F;
    if (isUpperAscii(c)) c = uint8_t(c + 32);
    if (!isLowerAscii(c)) return false;
    l[i] = uint8_t(c - 'a');
  }
  return prefixOfIndexes(l, n, teen);
}

bool isValidSyllableText(const char32_t* word, int n, bool teen) {
  if (n < 1 || n > 64) return false;
  FoldedWord f;
  foldWord(word, n, f);
  if (!f.ok || f.twoTones) return false;
  return isValidSyllable(f.symbols, f.length, f.tone, teen);
}

bool isSyllablePrefixText(const char32_t* word, int n, bool teen) {
  // Answered before the fold, which would reject a null pointer even for an empty word.
  if (n == 0) return true;
  if (n < 0 || n > 64) return false;
  FoldedWord f;
  foldWord(word, n, f);
  return f.ok && isSyllablePrefix(f.ascii, f.length, teen);
}

// Reports only words that no further typing is expected to mend. Foreign characters and unfinished
// but possible beginnings are not reported, so cac without its tone passes.
bool isMisspelledWord(const char32_t* word, int n, bool teen) {
  if (n < 1 || n > 64) return false;
  FoldedWord f;
  foldWord(word, n, f);
  if (!f.ok) return false;
  if (f.twoTones) return true;
  if (isValidSyllable(f.symbols, n, f.tone, teen)) return false;
  if (!isSyllablePrefix(f.ascii, n, teen)) return true;
  // The prefix tables accept k before every vowel, so ka gets this far and must be caught by the
  // rule that splitValid applies.
  if (!teen && n >= 2 && f.symbols[0] == kSymK && isVowelSymbol(f.symbols[1]) && f.symbols[1] != kSymE &&
      f.symbols[1] != kSymE6 && f.symbols[1] != kSymI && f.symbols[1] != kSymY)
    return true;
  // Valid with the acute but not with its own tone means a rime closed by a stop under a wrong
  // tone: càc is reported because các is valid.
  if ((f.tone == Tone::Grave || f.tone == Tone::HookAbove || f.tone == Tone::Tilde) &&
      isValidSyllable(f.symbols, n, Tone::Acute, teen))
    return true;
  return false;
}

// The live check's letters as 0..25 with a teencode onset read as Vietnamese; -1 when a
// letter is no ASCII letter.
int liveLetters(const EngineLetter* l, int n, bool teen, uint8_t* out, int* from) {
  // Writes only the replaced onset to out and returns its length; *from tells how many letters it
  // stands for. For wen, out holds q and u and *from is 1. The caller continues with the remaining
  // letters.
  int m = 0;
  *from = 0;
  if (teen && n >= 1 && n <= 30 && l[0].mark == LetterMark::None) {
    if (l[0].base == 'w') {
      out[m++] = 'q' - 'a';
      out[m++] = 'u' - 'a';
      *from = 1;
    } else if (l[0].base == 'z') {
      out[m++] = 'd' - 'a';
      *from = 1;
    } else if (l[0].base == 'd' && n >= 2 && l[1].base == 'z' && l[1].mark == LetterMark::None) {
      out[m++] = 'd' - 'a';
      *from = 2;
    }
  }
  return m;
}

// Works on e.letters, while the validity checks below read e.workLetters. A word of no letters is
// fine.
bool liveSpellingOk(const InputEngine& e, int n) {
  if (n < 0 || n > kEngineMaxLetters) return false;
  const EngineLetter* l = e.letters;
  const bool teen = e.options[kTeencode] != 0;
  uint8_t buf[kEngineMaxLetters + 2];
  int from = 0;
  int m = liveLetters(l, n, teen, buf, &from);
  // The common reading is one table walk; the other readings are tried only when it
  // dies. Marks do not matter here.
  const LiveAutomaton& live = kLiveAutomaton[teen];
  int state = 0;
  // A dead state can arise only at the last step here, at the u after q, so -1 is not used as an
  // index. Words starting with w thus go to the second check.
  for (int i = 0; i < m; ++i) state = live.next[state][buf[i]];
  int i = from;
  for (; i < n && state >= 0; ++i) {
    // The subtraction is unsigned, so a character below a wraps to a large number and one
    // comparison rejects both sides.
    unsigned x = unsigned(l[i].base) - 'a';
    if (x >= 26) return false;
    state = live.next[state][x];
  }
  if (state >= 0) return true;
  // Starts again at from, since the walk may have died before it had seen, and checked, all the
  // letters.
  for (int j = from; j < n; ++j) {
    unsigned x = unsigned(l[j].base) - 'a';
    if (x >= 26) return false;
    buf[m++] = uint8_t(x);
  }
  return prefixOfIndexes(buf, m, teen);
}

// Judges the first n work letters as a complete syllable under the given tone, not as an
// unfinished start. lastUnmarked reads the final letter without its mark.
bool isValidPrefixWithTone(const InputEngine& e, int n, Tone tone, bool lastUnmarked) {
  if (n < 1 || n > kEngineMaxLetters) return false;
  const EngineLetter* w = e.workLetters;
  const bool teen = e.options[kTeencode] != 0;
  if (tone == Tone::Grave || tone == Tone::HookAbove || tone == Tone::Tilde) {
    uint8_t last = w[n - 1].base;
    bool hornUk = tone == Tone::Grave && last == 'k' && n >= 2 && w[n - 2].base == 'u' &&
                  w[n - 2].mark == LetterMark::Horn;
    // A rime closed by c, ch, k, p or t cannot carry these three tones, so it is judged as
    // toneless. ư + k keeps the grave, which its teencode row allows.
    if (((last == 'c' || last == 'k' || last == 'p' || last == 't') && !hornUk) ||
        (n >= 2 && last == 'h' && w[n - 2].base == 'c'))
      tone = Tone::None;
  }
  uint8_t s[kEngineMaxLetters + 2];
  int kind = teencodeOnsetKind(e, n);
  if (kind) {
    int m = 0;
    if (teencodeReading(e, n, kind, s, &m)) {
      // The reading can be longer or shorter than the letters, so its last symbol is at m - 1, not
      // n - 1.
      if (lastUnmarked && n > 1) s[m - 1] = uint8_t(w[n - 1].base - 'a');
      if (isValidSyllable(s, m, tone, teen)) return true;
    }
  }
  // Also reached when the teencode reading fails: z and dz are teencode onsets themselves and may
  // pass as they stand.
  if (!symbolsOf(w, n, s)) return false;
  // A final ô, symbol 29, is tried as plain o, symbol 14.
  if (lastUnmarked) s[n - 1] = uint8_t(w[n - 1].base - 'a');
  return isValidSyllable(s, n, tone, teen);
}

namespace {

// Accepts abbreviations with đ first, then a teencode reading, and last the letters as they stand,
// the latter two with the placed tone.
bool spellsValidWord(const InputEngine& e) {
  const int n = e.letterCount;
  if (n < 1 || n > kEngineMaxLetters) return false;
  const EngineLetter* w = e.workLetters;
  const bool teen = e.options[kTeencode] != 0;
  auto isConsonant = [](const EngineLetter& l) { return isLowerAscii(l.base) && !isVowelBase(l.base); };
  // đ alone, or followed by unmarked consonants only as in đc, counts as a word.
  if (e.placedTone == Tone::None && w[0].base == 'd' && w[0].mark == LetterMark::Stroke) {
    bool plain = true;
    for (int i = 1; i < n && plain; ++i) plain = isConsonant(w[i]) && w[i].mark == LetterMark::None;
    if (plain) return true;
  }
  // A word of consonants with a đ anywhere, such as VNĐ, counts when its keys do not mix capitals
  // and small letters. Keys that are not letters do not affect the case test.
  if (e.keyCount > 1) {
    bool firstUpper = isUpperAscii(uint8_t(e.keys[0]));
    bool sameCase = true, consonants = true, stroke = false;
    for (int i = 0; i < e.keyCount; ++i) {
      uint8_t c = uint8_t(e.keys[i]);
      if ((firstUpper && isLowerAscii(c)) || (!firstUpper && isUpperAscii(c))) sameCase = false;
    }
    for (int i = 0; i < n; ++i) {
      if (!isConsonant(w[i])) consonants = false;
      if (w[i].base == 'd' && w[i].mark == LetterMark::Stroke) stroke = true;
    }
    if (sameCase && consonants && stroke) return true;
  }
  uint8_t s[kEngineMaxLetters + 2];
  int kind = teencodeOnsetKind(e, n);
  if (kind) {
    int skip = kind == 3 ? 2 : 1;
    // Plain ie is a teencode rime, so without this test wie would pass as quie. zie and dzie still
    // pass below by their own letters.
    bool restIe = n - skip == 2 && w[skip].base == 'i' && w[skip].mark == LetterMark::None &&
                  w[skip + 1].base == 'e' && w[skip + 1].mark == LetterMark::None;
    int m = 0;
    if (!restIe && teencodeReading(e, n, kind, s, &m) && isValidSyllable(s, m, e.placedTone, teen)) return true;
  }
  return symbolsOf(w, n, s) && isValidSyllable(s, n, e.placedTone, teen);
}

}  // namespace

bool isValidVietnameseWord(const InputEngine& e) {
  // wordValidity is a cache: 0 means do not keep the answer, 1 not yet known, 2 invalid, 3 valid.
  // Code that changes the letters, keys, tone or teencode option must put it back to 1 or 0, or an
  // old answer is returned.
  if (e.wordValidity == 0) return spellsValidWord(e);
  if (e.wordValidity == 1) e.wordValidity = spellsValidWord(e) ? 3 : 2;
  return e.wordValidity == 3;
}

// Finds where a word drawn out by repeating its last letter really ends, and returns the length of
// that word, or -1. It takes three equal letters at the end and at least one before them.
int elongationSplit(const InputEngine& e, int n, Tone tone) {
  if (n <= 3 || n > kEngineMaxLetters) return -1;
  const EngineLetter* w = e.workLetters;
  const EngineLetter& last = w[n - 1];
  auto same = [&](const EngineLetter& l) { return l.base == last.base && l.mark == last.mark; };
  if (!same(w[n - 2]) || !same(w[n - 3])) return -1;
  // Moves j back to the first letter of the repeated run.
  int j = n - 3;
  while (j > 0 && same(w[j - 1])) --j;
  // Tries the shortest word first and leaves at least three letters as the tail. For thíchhhh with
  // the acute, n is 8 and j is 4: thíc fails because ic is no rime, then thích passes and 5 is
  // returned. In aaaa the run starts at 0, so k starts at 1.
  for (int k = j < 1 ? 1 : j; k <= n - 3; ++k)
    if (isValidPrefixWithTone(e, k, tone, false)) return k;
  return -1;
}

}  // namespace sln
