// English detection: word-list tests on the engine's keys, the restore decision at a commit,
// the capital split while typing and the English context of the sentence.
#include "core/english_detection.h"

#include <cstring>

#include "core/english_lists.h"
#include "core/key_transform.h"
#include "core/spelling.h"
#include "core/word_history.h"

namespace sln {
namespace {

using namespace engine_option;

// Decides whether keys typed through the Vietnamese engine were meant as English, by looking the
// lower-cased keys up in word lists and judging the word the engine made of them.
// shouldRestoreEnglish gives the answer for a finished word, chiefly through looksEnglish, whose
// tests run in a fixed order and stop at the first that settles the matter. updateEnglishContext
// then leaves flags in the engine, such as englishContext and afterHave, which those tests read
// for the next word. The capital split works on the keys typed so far, and once it is set
// looksEnglish answers no.
bool inList(const WordList& list, const char* w, int n) { return n > 0 && findInWordList(list, w, size_t(n)) >= 0; }

// Lower-cased keys of the word, or empty when one is no letter.
struct Keys {
  // Has no terminator and is filled only up to the first key that is no letter, so read it
  // together with length and after testing letters.
  char text[kEngineMaxKeys];
  int length = 0;
  bool letters = false;
  explicit Keys(const InputEngine& e) {
    length = e.keyCount;
    letters = lowerLetterKeys(e, text);
  }
  // maxLength is compared first, so a word with too many keys costs no search.
  bool in(const WordList& list, int maxLength) const { return letters && length <= maxLength && inList(list, text, length); }
};

// In Telex the keys "as" show one character, so the counts already differ. With equal counts a
// single differing character is enough.
bool transformed(const InputEngine& e) {
  if (e.keyCount != e.shownCount) return true;
  for (int i = 0; i < e.keyCount; ++i)
    if (char32_t(uint8_t(e.keys[i])) != e.shown[i]) return true;
  return false;
}

// Tones are not marks: a word with an acute accent and no circumflex, breve, horn or stroke gives
// false.
bool anyMark(const InputEngine& e) {
  for (int i = 0; i < e.letterCount; ++i)
    if (e.letters[i].mark != LetterMark::None) return true;
  return false;
}

// True for a word without keys, so callers check keyCount first. A digit makes it false.
bool allKeysUpper(const InputEngine& e) {
  for (int i = 0; i < e.keyCount; ++i)
    if (!isUpperAscii(uint8_t(e.keys[i]))) return false;
  return true;
}

// These are the Telex tone keys; callers turn VNI away before asking, since its tones are digits.
bool isToneKeyChar(char c) {
  c = toLowerAscii(c);
  return c == 's' || c == 'f' || c == 'r' || c == 'x' || c == 'j';
}

// Letter i is a horned u that a lone w key made (its first key is the w).
bool hornedUFromW(const InputEngine& e, int i) {
  // Typing "uw" also gives a horned u, but there the first key of the letter is the u, so the
  // answer is false. The search stops at the first key that belongs to letter i.
  const EngineLetter& l = e.letters[i];
  if (l.base != 'u' || l.mark != LetterMark::Horn) return false;
  for (int k = 0; k < e.keyCount; ++k)
    if (e.keyLetter[k] == i) return e.keys[k] == 'w' || e.keys[k] == 'W';
  return false;
}

bool anyHornedUFromW(const InputEngine& e) {
  for (int i = 0; i < e.letterCount; ++i)
    if (hornedUFromW(e, i)) return true;
  return false;
}

bool isInterjection(const InputEngine& e, bool withInterjections) {
  Keys k(e);
  return k.in(kCommonWordList, 10) || (withInterjections && k.in(kInterjectionWordList, 9));
}

bool isTechWord(const InputEngine& e) { return Keys(e).in(kTechWordList, 10); }

bool isEnglishWordKeys(const InputEngine& e) {
  Keys k(e);
  return k.in(kDisturbedWordList, 12) || k.in(kCommonWordList, 10);
}

// Unlike the whole-word tests, this accepts keys that merely begin like an English word. For
// "cheese" it would look up "chee", "chees" and "cheese" in turn, after the whole-word lists.
bool hasEnglishPrefix(const InputEngine& e) {
  if (isInterjection(e, true) || isTechWord(e)) return true;
  Keys k(e);
  if (!k.letters) return false;
  if (k.in(kDisturbedWordList, 12)) return true;
  int top = k.length < 9 ? k.length : 9;
  for (int n = 4; n <= top; ++n)
    if (inList(kBeginningWordList, k.text, n)) return true;
  return false;
}

bool isCapsAcronym(const InputEngine& e) {
  // Asks for a transformed word, because keys that show unchanged have nothing to restore.
  if (e.options[kVni] || e.keyCount < 3 || e.keyCount > 5 || !allKeysUpper(e) || !transformed(e)) return false;
  return Keys(e).in(kAcronymWordList, 5);
}

bool isCapsWord(const InputEngine& e) {
  if (e.keyCount < 2 || !allKeysUpper(e)) return false;
  // A placed tone counts like a letter: one letter with a tone makes 2 and passes, one letter with
  // just a mark makes 1 and fails.
  return e.letterCount + (e.placedTone != Tone::None ? 1 : 0) >= 2;
}

bool isTelexSyllable(const InputEngine& e, int letterCount) {
  // Two characters for each letter and its mark, and one for the tone.
  char spelled[kEngineMaxLetters * 2 + 1];
  int n = spellLettersAsTelex(e, letterCount, spelled, int(sizeof spelled));
  return n > 0 && inList(kTelexSyllableList, spelled, n);
}

bool isAllCapsWord(const InputEngine& e) {
  if (e.options[kVni] || e.keyCount < 2 || !allKeysUpper(e) || !transformed(e)) return false;
  bool vowel = false;
  for (int i = 0; i < e.letterCount; ++i) vowel = vowel || isVowelBase(e.letters[i].base);
  // The word must show a Vietnamese letter and be valid; the tests below then look for signs that
  // capitals were meant literally.
  if (!vowel || !showsVietnameseLetter(e) || !isValidVietnameseWord(e)) return false;
  const bool englishKeys = isEnglishWordKeys(e);
  const bool toneLast = isToneKeyChar(e.keys[e.keyCount - 1]);
  // A tone key typed before the end suggests deliberate Vietnamese, so such a word goes on only
  // with more than two keys that form a listed English word.
  if (!(e.placedTone == Tone::None || toneLast || (e.keyCount > 2 && englishKeys))) return false;
  // Up to three keys can pass on their shape; from four on the keys must be a listed word.
  if (!(e.keyCount < 4 || englishKeys)) return false;
  // A syllable in the Telex list stays Vietnamese whatever the tests above found.
  return !isTelexSyllable(e, e.letterCount);
}

bool isVietnameseWithStrayFinal(const InputEngine& e) {
  const int n = e.letterCount;
  if (e.options[kVni] || n < 3 || e.keyCount < 3) return false;
  // The last letter must be an unmarked consonant in the same case as the one before it, or it is
  // not taken for a slip at the end.
  const EngineLetter& last = e.letters[n - 1];
  const EngineLetter& before = e.letters[n - 2];
  if (isVowelBase(last.base) || !isLowerAscii(last.base) || last.mark != LetterMark::None || last.upper != before.upper)
    return false;
  // Counts runs of vowel keys, with w as a vowel because it marks one: "uow" is one run, "omo" is
  // two and is refused.
  int groups = 0;
  bool inGroup = false;
  for (int i = 0; i < e.keyCount; ++i) {
    char c = toLowerAscii(e.keys[i]);
    bool v = isVowelBase(uint8_t(c)) || c == 'w';
    if (v && !inGroup) ++groups;
    inGroup = v;
  }
  if (groups != 1) return false;
  // A mark must stand before the final letter, and a horned u from a lone w does not count, since
  // English words have that w as well.
  bool marked = false;
  for (int i = 0; i < n - 1; ++i)
    marked = marked || (e.letters[i].mark != LetterMark::None && !hornedUFromW(e, i));
  // The letters without the last one must spell a listed syllable, and the next test makes sure
  // that all of them together do not pass the spelling check.
  if (!marked || !isTelexSyllable(e, n - 1)) return false;
  if (liveSpellingOk(e, n)) return false;
  return !hasEnglishPrefix(e);
}

// Covers a vowel, its mark key and a consonant, such as "oon" for ôn, all in one case. It keeps
// such a short word Vietnamese even when the validity test fails.
bool isDoubledVowelWord(const InputEngine& e) {
  if (e.options[kVni] || e.keyCount != 3 || e.letterCount != 2 || e.tone != Tone::None) return false;
  const bool upper = isUpperAscii(uint8_t(e.keys[0]));
  for (int i = 0; i < 3; ++i)
    if (isUpperAscii(uint8_t(e.keys[i])) != upper) return false;
  const char k0 = toLowerAscii(e.keys[0]), k1 = toLowerAscii(e.keys[1]), k2 = toLowerAscii(e.keys[2]);
  if (!isVowelBase(uint8_t(k0))) return false;
  // The mark key is either the same vowel again, for a circumflex, or w after a, o or u.
  bool second = (k1 == k0 && (k0 == 'a' || k0 == 'e' || k0 == 'o')) ||
                (k1 == 'w' && (k0 == 'a' || k0 == 'o' || k0 == 'u'));
  if (!second || isVowelBase(uint8_t(k2)) || !isLowerAscii(uint8_t(k2))) return false;
  // k2 is known to be a letter here, so strchr cannot match the string's terminating zero.
  if (std::strchr("fjwzckptgq", k2)) return false;
  // Checks that the engine really made this shape, as the keys alone do not prove it.
  if (e.letters[0].mark == LetterMark::None || e.letters[1].base != uint8_t(k2) || e.letters[1].mark != LetterMark::None)
    return false;
  if (Keys(e).in(kDoubledVowelExceptionWordList, 3)) return false;
  return !isCapsAcronym(e) && !isEnglishListWord(e) && !hasEnglishPrefix(e);
}

// True for all words but "been", and for "been" too when the word before was a form of have. In
// looksEnglish it holds back a restore that rests on context alone.
bool notBeenAfterHave(const InputEngine& e) {
  Keys k(e);
  // The length is tested before the compare, because bytes past it are not set.
  return !(k.letters && k.length == 4 && std::memcmp(k.text, "been", 4) == 0 && !e.afterHave);
}

bool isHaveForm(const InputEngine& e) { return Keys(e).in(kHaveFormWordList, 6); }

// Accepts the straight apostrophe and the curly U+2019.
bool endsInApostrophe(uint32_t key) { return key == 0x27 || key == 0x2019; }

bool isContraction(const InputEngine& e) {
  Keys k(e);
  if (!k.letters || k.length < 1 || k.length > 12) return false;
  if (k.in(kStemWordList, 6)) return true;
  // For "didn" before an apostrophe the part "did" is looked up, so a stem need not be listed a
  // second time with its n.
  return k.length <= 7 && k.length >= 2 && k.text[k.length - 1] == 'n' && inList(kStemWordList, k.text, k.length - 1) &&
         k.length - 1 <= 6;
}

// The shown word is plain ASCII and one of the 772 or the 400 common words.
bool shownIsEnglishWord(const InputEngine& e) {
  // The upper bound also keeps the loop inside the 12-character array.
  if (e.shownCount < 2 || e.shownCount > 12) return false;
  char shown[12];
  for (int i = 0; i < e.shownCount; ++i) {
    char32_t c = e.shown[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    shown[i] = toLowerAscii(char(c));
  }
  return inList(kDisturbedWordList, shown, e.shownCount) ||
         (e.shownCount <= 10 && inList(kCommonWordList, shown, e.shownCount));
}

// The previous word was restored by frequency, the two read as a Vietnamese pair, and this
// word is Vietnamese: the previous one was Vietnamese after all.
bool vietnamesePairAfterFrequencyRestore(InputEngine& e) {
  const WordHistoryEntry* previous = previousHistoryWord(e);
  if (!previous || !isValidVietnameseWord(e) || !showsVietnameseLetter(e)) return false;
  return isVietnamesePair(e, *previous, false);
}

// The first i keys alone, with no stop: a marked, valid and not English Vietnamese word.
bool capitalSplitHolds(const InputEngine& e, int i) {
  // A private copy in which the first i keys are replayed; the caller's engine stays as it is.
  // Options and keys are kept, while the derived fields are reset so the letters build up from
  // nothing.
  InputEngine t;
  std::memcpy(static_cast<void*>(&t), &e, sizeof t);
  t.keyCount = i;
  t.stopIndex = kNoStop;
  t.keepMarksToStop = 0;
  t.toneLiteral = 0;
  t.letterCount = 0;
  t.tone = Tone::None;
  t.toneKeyCount = 0;
  t.undone = 0;
  t.undoKey = -1;
  t.freeUndo = 0;
  t.mixedCase = 0;
  t.lettersAtStop = -1;
  t.wordValidity = 0;
  for (int k = 0; k < kEngineMaxKeys; ++k) t.keyLetter[k] = -1;
  // The keys go in typing order, because a later key may mark or undo an earlier letter, and the
  // result is rendered once at the end.
  for (int k = 0; k < i; ++k) applyKey(t, k);
  renderWord(t);
  if (t.undone || t.mixedCase) return false;
  // Without a mark or a tone the first part is plain text, and there is nothing to protect from
  // the capitals.
  if (!anyMark(t) && t.placedTone == Tone::None) return false;
  if (!isValidVietnameseWord(t)) return false;
  char lower[kEngineMaxKeys];
  if (!lowerLetterKeys(t, lower)) return false;
  return !(inList(kDisturbedWordList, lower, i) || (i <= 10 && inList(kCommonWordList, lower, i)) ||
           inList(kWExceptionWordList, lower, i));
}

}  // namespace

// Needs room for keyCount characters and writes no terminator. On false, out may be partly filled;
// a word without keys gives true.
bool lowerLetterKeys(const InputEngine& e, char* out) {
  for (int i = 0; i < e.keyCount; ++i) {
    char c = toLowerAscii(e.keys[i]);
    if (!isLowerAscii(uint8_t(c))) return false;
    out[i] = c;
  }
  return true;
}

bool showsVietnameseLetter(const InputEngine& e) {
  for (int i = 0; i < e.shownCount; ++i)
    if (e.shown[i] >= 0x80) return true;
  return false;
}

// Writes each mark right after its letter and the tone last, whatever order the keys came in: a,
// circumflex and n with tone s give "aans". Returns -1 when a base is no ASCII letter or the
// buffer is too small.
int spellLettersAsTelex(const InputEngine& e, int letterCount, char* out, int capacity) {
  int n = 0;
  for (int i = 0; i < letterCount; ++i) {
    const EngineLetter& l = e.letters[i];
    // Room for two characters is asked for even when the letter has no mark, so the switch needs
    // no check of its own.
    if (!isLowerAscii(l.base) || n + 2 > capacity) return -1;
    out[n++] = char(l.base);
    switch (l.mark) {
      case LetterMark::Circumflex: out[n++] = char(l.base); break;
      case LetterMark::Breve:
      case LetterMark::Horn: out[n++] = 'w'; break;
      case LetterMark::Stroke: out[n++] = 'd'; break;
      default: break;
    }
  }
  if (e.placedTone != Tone::None) {
    if (n + 1 > capacity) return -1;
    // Indexed by the tone's number; the zero at index 0 only fills the place of no tone, which the
    // test above excludes.
    out[n++] = "\0sfrxj"[int(e.placedTone)];
  }
  return n;
}

bool englishFrequency(const char* lowerKeys, int length, uint8_t* english, uint8_t* vietnamese) {
  if (length < 1) return false;
  const WordListBlock* block = nullptr;
  int i = findInWordList(kScoredWordList, lowerKeys, size_t(length), &block);
  // Scores lie in pairs, English first, at twice the index of the word in its block. On false both
  // outputs keep their old values.
  if (i < 0 || !block->scores) return false;
  *english = block->scores[2 * i];
  *vietnamese = block->scores[2 * i + 1];
  return true;
}

bool isAllWWord(const InputEngine& e) {
  if (e.keyCount < 3 || !transformed(e)) return false;
  for (int i = 0; i < e.keyCount; ++i)
    if (e.keys[i] != 'w' && e.keys[i] != 'W') return false;
  return true;
}

// Expects lower-cased keys, and uses the same range of 4 to 9 as the prefix search in
// hasEnglishPrefix.
bool isEnglishBeginningKeys(const char* keys, int length) {
  return length >= 4 && length <= 9 && inList(kBeginningWordList, keys, length);
}

bool isEnglishPrefix(const InputEngine& e) {
  // The limit of 9 keys also keeps the copy below inside its array.
  if (!e.options[kAutoRestore] || e.options[kVni] || e.undone || e.keyCount < 4 || e.keyCount > 9) return false;
  bool differs = e.renderedCount != e.keyCount;
  for (int i = 0; !differs && i < e.keyCount; ++i) differs = char32_t(uint8_t(e.keys[i])) != e.rendered[i];
  if (!differs) return false;
  char lower[9];
  for (int i = 0; i < e.keyCount; ++i) lower[i] = toLowerAscii(e.keys[i]);
  return isEnglishBeginningKeys(lower, e.keyCount);
}

bool isEnglishListWord(const InputEngine& e) {
  if (e.keyCount < 2 || e.keyCount > 12 || !transformed(e)) return false;
  // A word beginning with w counts only if that w became a horned u, that is, if the engine
  // changed the start of the word.
  if ((e.keys[0] == 'w' || e.keys[0] == 'W') &&
      !(e.letterCount > 0 && e.letters[0].base == 'u' && e.letters[0].mark == LetterMark::Horn))
    return false;
  return Keys(e).in(kDisturbedWordList, 12);
}

bool isWException(const InputEngine& e) {
  if (e.keyCount > 5) return false;  // longer than any of its words: skip lower-casing the keys
  Keys k(e);
  if (!k.in(kWExceptionWordList, 5)) return false;
  // As in isEnglishListWord, a leading w must have turned into a horned u; for other first keys
  // being in the list is enough.
  if (k.text[0] != 'w') return true;
  return e.letterCount > 0 && e.letters[0].base == 'u' && e.letters[0].mark == LetterMark::Horn;
}

bool isCommonEnglishWord(const char* word, int length) {
  return word && length >= 1 && length <= 10 && inList(kCommonWordList, word, length);
}

bool englishByFrequencyHolds(const InputEngine& e) {
  // All three options must be on, and the next line lets a single Vietnamese word in the sentence
  // rule the frequency test out.
  if (!e.options[kEnglishByFrequency] || !e.options[kWordHistory] || !e.options[kContextualEnglish]) return false;
  if (e.options[kVni] || e.options[kTeencode] || e.rawWord || e.vietnameseInSentence) return false;
  if (!transformed(e) || !isValidVietnameseWord(e)) return false;
  Keys k(e);
  if (!k.letters || k.length < 1 || k.length > 14) return false;
  uint8_t english = 0, vietnamese = 0;
  if (!englishFrequency(k.text, k.length, &english, &vietnamese)) return false;
  // With a Vietnamese score of 100 the English one must reach 145. Scores of 0 and from 140 up
  // never pass, so a frequent Vietnamese word is kept however common the English one is.
  return vietnamese >= 1 && vietnamese <= 139 && english >= vietnamese + 45;
}

bool looksEnglish(InputEngine& e) {
  // The part before the split has already been tested as Vietnamese, so the word is not given back
  // to English as a whole.
  if (e.capitalSplit >= 0) return false;
  if (isCapsAcronym(e)) return true;
  // A word with an undone mark or tone is settled entirely inside this block; the tests after it
  // see words without an undo.
  if (e.undoneSeen) {
    if (isValidVietnameseWord(e)) return false;
    if (e.keysSinceToneSeen < 2) {
      const bool listWord = isEnglishListWord(e);
      // The undo came before the last key and the keys are a listed word, so the typing went on as
      // English.
      if (e.undoKeySeen != e.keyCount - 1 && listWord) return true;
      // guess, boss, kiss: a doubled last key gives the literal letter, but when what is left
      // is no English word (unlike of from off) the keys were the English word.
      if (listWord && !shownIsEnglishWord(e)) return true;
      // borrow, cheese, kissed: what is left after the undo is neither Vietnamese nor an
      // English word, and the keys begin an English word.
      if (!shownIsEnglishWord(e) && hasEnglishPrefix(e)) return true;
      if (e.freeUndo && listWord) return true;
      // A word drawn out by repeated letters is kept before the remaining tone and mark tests can
      // claim it as English.
      if (elongationSplit(e, e.letterCount, e.tone) > 0) return false;
      if (e.toneWasLiteralised && e.undoKeySeen < 0) return true;
      if (e.tone != Tone::None) return true;
      if (e.letterCount == 0) return false;
      return anyMark(e);
    }
    // With two or more keys since, the shown word decides: if it is no English word the keys are
    // restored, and if it is one they are restored only when they form a common word themselves.
    return shownIsEnglishWord(e) ? isInterjection(e, false) : true;
  }
  // Stands before the list tests, because it has to win over a listed English word.
  if (e.options[kEnglishByFrequency] && vietnamesePairAfterFrequencyRestore(e)) return false;
  // With wordContext 1 a tone without marks is enough for English, with 2 a horned u made by a
  // lone w.
  if (e.wordContext != 0 && !e.options[kVni] && showsVietnameseLetter(e)) {
    if (e.wordContext == 1 && !anyMark(e)) return true;
    if (e.wordContext == 2 && anyHornedUFromW(e)) return true;
  }
  const bool valid = isValidVietnameseWord(e);
  if (isEnglishListWord(e)) {
    // With kPreferVietnamese on, a valid word is not restored for being listed. It falls through
    // to the final k test and then to the context test below.
    if (!e.options[kPreferVietnamese] || !valid) return true;
    if (e.letterCount > 0 && e.letters[e.letterCount - 1].base == 'k') return true;
  }
  // A word that reads as Vietnamese, or nearly so, is kept unless its capitals or an English
  // sentence speak against it. Mixed case and the w exceptions skip this protection and are
  // restored.
  if (!e.mixedCase && !isWException(e) &&
      (valid || elongationSplit(e, e.letterCount, e.tone) > 0 || isVietnameseWithStrayFinal(e) ||
       isDoubledVowelWord(e))) {
    if (isAllCapsWord(e)) return true;
    return e.options[kContextualEnglish] && e.englishContext &&
           (isInterjection(e, true) || (e.options[kPreferVietnamese] && isEnglishListWord(e))) && notBeenAfterHave(e);
  }
  // Neither valid nor one of the tolerated shapes, so the keys stand.
  return true;
}

bool shouldRestoreEnglish(InputEngine& e, uint32_t key) {
  if (looksEnglish(e)) return true;
  // key is the key that ends the word. An apostrophe after a stem points to a contraction, so it
  // can restore a word that looksEnglish took for Vietnamese.
  if (endsInApostrophe(key)) {
    if (!transformed(e)) return englishByFrequencyHolds(e);
    if (isContraction(e)) return true;
  }
  return e.options[kEnglishByFrequency] && englishByFrequencyHolds(e);
}

// Returns the index where the closing run of capitals starts, or -1. "VieetNAM" has eight keys and
// a run of three, which gives 5 unless "nam" is a listed abbreviation.
int findCapitalSplit(const InputEngine& e) {
  const int n = e.keyCount;
  if (n < 3 || !isUpperAscii(uint8_t(e.keys[0])) || !isUpperAscii(uint8_t(e.keys[n - 1]))) return -1;
  // The walk back stops at 1, so the word's first capital never belongs to the run.
  int start = n;
  while (start > 1 && isUpperAscii(uint8_t(e.keys[start - 1]))) --start;
  const int run = n - start;
  // One capital may be a slip, and more than four are not taken for an added abbreviation. The
  // limit also fits tail.
  if (run < 2 || run > 4) return -1;
  const bool vni = e.options[kVni] != 0;
  bool lower = false;
  // Between the first capital and the run stand lower-case letters, digits in VNI, or the second D
  // of a Telex "DD" at the start. Anything else means no split.
  for (int i = 1; i < start; ++i) {
    uint8_t c = uint8_t(e.keys[i]);
    if (isLowerAscii(c)) {
      lower = true;
    } else if (vni && c >= '0' && c <= '9') {
    } else if (!vni && i == 1 && c == 'D' && e.keys[0] == 'D') {
    } else {
      return -1;
    }
  }
  // Refuses words in capitals throughout: "ABC" has a run of two after its first letter but
  // nothing lower in between.
  if (!lower) return -1;
  char tail[4];
  for (int i = 0; i < run; ++i) tail[i] = toLowerAscii(e.keys[start + i]);
  if (inList(kTechAbbreviationWordList, tail, run)) return -1;
  return start;
}

CapitalSplitChange capitalSplitChange(InputEngine& e) {
  const int split = findCapitalSplit(e);
  if (split >= 0) {
    // A split that is already set gives None, so further capitals in the same run do not apply it
    // again.
    if (split == e.capitalSplit || !capitalSplitHolds(e, split)) return CapitalSplitChange::None;
    // The stop keeps the capitals from changing the letters before it, and keepMarksToStop goes
    // with it so their marks stay.
    e.stopIndex = split;
    e.keepMarksToStop = 1;
    e.capitalSplit = split;
    return CapitalSplitChange::Apply;
  }
  if (e.capitalSplit < 0) return CapitalSplitChange::None;
  // The split is gone, for example when a lower-case key follows the capitals, as in "VieetNAm".
  // The caller learns from the result that the word must be derived again.
  e.capitalSplit = -1;
  return CapitalSplitChange::Rederive;
}

// Handles an a typed again after its tone: "masa" would show a circumflex, and this gives "máa"
// instead. replacement receives two units for the last shown character and is written only on
// true.
bool teencodeDoubleA(const InputEngine& e, char16_t* replacement) {
  if (!e.options[kTeencode] || e.options[kVni] || e.undoneSeen || e.rawWord) return false;
  const int n = e.letterCount, last = e.keyCount - 1;
  if (n < 2 || e.keyCount < 3 || e.placedTone == Tone::None) return false;
  const EngineLetter& l = e.letters[n - 1];
  if (l.base != 'a' || l.mark != LetterMark::Circumflex) return false;
  if ((e.keys[last] != 'a' && e.keys[last] != 'A') || e.keyLetter[last] != n - 1) return false;
  // Adding 12 moves to the upper-case rows of the vowel table.
  const int row = vowelRow('a', LetterMark::Circumflex) + (l.upper ? 12 : 0);
  // The replacement stands for the last shown character, so that character must be exactly the one
  // expected.
  if (e.shownCount < 1 || e.shown[e.shownCount - 1] != char32_t(vowelCell(row, e.placedTone))) return false;
  int k = last - 1, tones = 0;
  auto isWordTone = [&](int key) {
    for (int i = 0; i < e.toneKeyCount; ++i)
      if (e.toneKeys[i] == key) return true;
    return false;
  };
  // Walks back over the tone keys before the final a, counting just those the engine took as
  // tones. The test after the loop needs at least one, so a plain "maa" keeps its circumflex.
  while (k >= 0 && isToneKeyChar(e.keys[k]) && isWordTone(k)) {
    --k;
    ++tones;
  }
  if (tones < 1 || k < 0 || (e.keys[k] != 'a' && e.keys[k] != 'A') || e.keyLetter[k] != n - 1) return false;
  uint8_t symbols[kEngineMaxLetters];
  for (int i = 0; i < n; ++i) {
    EngineLetter x = e.letters[i];
    // The syllable is checked as it would be with a plain a, since that is what remains after the
    // replacement.
    if (i == n - 1) x.mark = LetterMark::None;
    int s = engineSymbol(x);
    if (s < 0) return false;
    symbols[i] = uint8_t(s);
  }
  if (!isValidSyllable(symbols, n, e.placedTone, true)) return false;
  replacement[0] = vowelCell(vowelRow('a', LetterMark::None) + (l.upper ? 12 : 0), e.placedTone);
  replacement[1] = char16_t(uint8_t(e.keys[last]));
  return true;
}

// The result steers updateEnglishContext: 0 turns the English context on at once, 1 needs a second
// such word, 2 means Vietnamese and 3 leaves the context as it was.
int classifyWord(const InputEngine& e, bool restored) {
  // A visible Vietnamese letter decides before the lists are asked, except that a listed short
  // word inside an English context stays neutral.
  if (!restored && showsVietnameseLetter(e))
    return e.englishContext && Keys(e).in(kShortWordList, 6) ? 3 : 2;
  Keys k(e);
  const bool functionKeys = k.in(kFunctionWordList, 10);
  if (isInterjection(e, false) || isEnglishListWord(e) || isWException(e)) return functionKeys ? 0 : 1;
  // What went into the field: the keys when restored, else the shown word.
  char text[kEngineMaxKeys];
  int length = restored ? e.keyCount : e.shownCount;
  // Twelve is the longest length looked up in the lists below; a longer word skips them.
  bool ascii = length >= 1 && length <= 12;
  for (int i = 0; ascii && i < length; ++i) {
    char32_t c = restored ? char32_t(uint8_t(e.keys[i])) : e.shown[i];
    ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    text[i] = ascii ? toLowerAscii(char(c)) : 0;
  }
  if (ascii) {
    const bool tech = inList(kTechWordList, text, length) && length <= 10;
    const bool function = length <= 10 && inList(kFunctionWordList, text, length);
    // A technical word that is also a common one stays neutral, because it turns up in Vietnamese
    // sentences too.
    if (length <= 10 && inList(kCommonWordList, text, length)) return tech ? 3 : function ? 0 : 1;
    if (inList(kDisturbedWordList, text, length)) return tech ? 3 : length > 10 ? 1 : function ? 0 : 1;
    if (tech) return 3;
  }
  if (isTechWord(e) || k.in(kInterjectionWordList, 9)) return 3;
  if (k.in(kShortExceptionWordList, 2)) return 3;
  // Comes after the lists, so an unaccented word that exists in both languages counts as English
  // first.
  if (!restored && isValidVietnameseWord(e)) return 2;
  // What is left counts as English from three keys on, unless it is in capitals; shorter words say
  // too little.
  if (e.keyCount > 2) return isCapsWord(e) ? 3 : 1;
  return 3;
}

void noteRestore(InputEngine& e, bool restored) {
  bool firstCapital = e.keyCount > 0 && isUpperAscii(uint8_t(e.keys[0]));
  // A capital at the start counts as Vietnamese here even when the word was restored.
  bool vietnamese = firstCapital || e.wordContext == 2;
  if (!restored) vietnamese = vietnamese || showsVietnameseLetter(e) || isValidVietnameseWord(e);
  e.lastWordClass = vietnamese ? 1 : 2;
  // A notice is due only when the restore replaced a visible Vietnamese letter; the next line also
  // demands a valid or drawn-out word.
  if (!restored || e.wordContext != 0 || !transformed(e) || !showsVietnameseLetter(e)) return;
  if (!isValidVietnameseWord(e) && elongationSplit(e, e.letterCount, e.tone) <= 0) return;
  RestoreNotice& n = e.notice;
  // At most 63 units, which leaves the last place for the closing zero at index 63. The shown word
  // is cut in the same way.
  n.keysLength = e.keyCount < 63 ? e.keyCount : 63;
  for (int i = 0; i < n.keysLength; ++i) n.keys[i] = char16_t(uint8_t(e.keys[i]));
  n.keys[n.keysLength] = 0;
  n.vietnameseLength = e.shownCount < 63 ? e.shownCount : 63;
  for (int i = 0; i < n.vietnameseLength; ++i) n.vietnamese[i] = char16_t(e.shown[i]);
  n.vietnamese[n.vietnameseLength] = 0;
  e.noticePending = 1;
}

void updateEnglishContext(InputEngine& e, bool restored, int& wordClass) {
  if (!e.options[kContextualEnglish] || e.keyCount == 0) return;
  // A negative value asks for classification, and the answer goes back through the reference so
  // the caller can use it again. A value already known is not worked out anew.
  if (wordClass < 0) wordClass = classifyWord(e, restored);
  switch (wordClass) {
    case 0:
      e.englishContext = 1;
      e.oneEnglishWord = 0;
      break;
    case 1:
      if (!e.englishContext) {
        // The first word of class 1 is just remembered, and the second turns the context on. A
        // neutral word between them does not reset the count.
        if (e.oneEnglishWord) e.englishContext = 1; else e.oneEnglishWord = 1;
      }
      break;
    case 2:
      e.englishContext = 0;
      e.oneEnglishWord = 0;
      e.afterHave = 0;
      e.vietnameseInSentence = 1;
      // Leaves early, as afterHave is already cleared and the Vietnamese flag must survive.
      return;
    default:
      break;
  }
  // Once the sentence counts as English, an earlier Vietnamese word no longer blocks
  // englishByFrequencyHolds.
  if (e.englishContext) e.vietnameseInSentence = 0;
  // Set anew for each word that gets here, so the permission for "been" reaches no further than
  // the following word.
  e.afterHave = isHaveForm(e) ? 1 : 0;
}

}  // namespace sln
