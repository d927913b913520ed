// Word history of the current run, the characters typed between words and the retroactive
// rewrite of earlier words back to Vietnamese or to English.
#include "core/word_history.h"

#include <cstring>

#include "core/english_detection.h"
#include "core/english_lists.h"
#include "core/key_transform.h"
#include "core/spelling.h"

namespace sln {
namespace {

using namespace engine_option;

// Class bits of function words.
constexpr uint8_t kSubject = 1, kObject = 2, kDeterminer = 4, kAuxiliary = 8, kPreposition = 16,
                  kConjunction = 32, kDid = 64;

bool historyOn(const InputEngine& e) {
  return e.options[kWordHistory] && e.options[kContextualEnglish] && !e.options[kVni];
}

// A restored word shows its plain keys, so e.shown, which still holds the Vietnamese form, is not
// consulted.
bool textIsAscii(const InputEngine& e, bool restored) {
  if (restored) return true;
  for (int i = 0; i < e.shownCount; ++i)
    if (e.shown[i] >= 0x80) return false;
  return true;
}

// Appends an entry's text or keys as UTF-16; false at the cap.
bool appendCodePoints(char16_t* to, int& length, const char32_t* from, int n) {
  for (int i = 0; i < n; ++i) {
    // Text copied before the cap is hit stays in the buffer, but buildRetroOffer then fails and no
    // offer becomes pending.
    if (length >= kRetroTextUnits - 1) return false;
    to[length++] = char16_t(from[i]);
  }
  return true;
}

bool appendKeys(char16_t* to, int& length, const char* keys, int n) {
  for (int i = 0; i < n; ++i) {
    if (length >= kRetroTextUnits - 1) return false;
    // Through uint8_t so that a byte from 0x80 up isn't sign-extended: FF stays 00FF instead of
    // FFFF.
    to[length++] = char16_t(uint8_t(keys[i]));
  }
  return true;
}

// Subject, determiner and preposition words ask for certain words after them.
bool grammarAllows(uint8_t word, uint8_t next) {
  // A class of 0 is a word outside the function list. The tests run in order, so a word with
  // several bits is judged by the first that matches. A word that is both subject and preposition
  // may also precede a subject, object or determiner; a pure subject may not.
  if (word & kSubject) {
    if ((next & kAuxiliary) || next == 0) return true;
    return (word & kPreposition) && (next & (kSubject | kObject | kDeterminer));
  }
  if (word & kDeterminer) return next == 0;
  if (word & kPreposition) return next == 0 || (next & (kSubject | kObject | kDeterminer));
  return true;
}

// To English: earlier Vietnamese-looking words whose keys read as an English phrase with
// the English words after them.
void offerToEnglish(InputEngine& e) {
  // Runs right after updateHistory has added an entry, so h[last] is the word just finished.
  WordHistoryEntry* h = e.history;
  const int last = e.historyCount - 1;
  if (last < 1 || !h[last].englishFlag || h[last].spacesBefore < 1) return;
  const bool previousEnglish = h[last - 1].englishFlag != 0;
  int start = last;
  if (!previousEnglish) {
    // One English word is proof enough only when it is a strong one; otherwise the word before it
    // must be English too.
    if (!h[last].strongEnglish) return;
  } else {
    start = last - 1;
    if (start == 0) return;
  }
  // Moves back to the first of the unbroken English words. What may be rewritten lies before run.
  int run = start;
  while (run > 0 && h[run - 1].englishFlag && h[run].spacesBefore >= 1) --run;
  if (run == 0) return;
  // Goes at most three words further back, through listed or English words joined by spaces. With
  // run at 4, g can reach 1.
  int g = run;
  for (int steps = 0; steps < 3 && g > 0 && h[g].spacesBefore >= 1 && (h[g - 1].listed || h[g - 1].englishFlag);
       ++steps)
    --g;
  if (g == run) return;
  // Starts with the longest phrase and shortens it from the left. The first start that passes all
  // the tests settles the matter, even when its offer doesn't fit the buffer.
  for (int j = g; j < run; ++j) {
    int candidates[kEngineHistoryWords];
    int count = 0;
    // Only listed words are rewritten; English words inside the phrase already show their keys.
    for (int c = j; c < run; ++c)
      if (h[c].listed) candidates[count++] = c;
    // With two English words behind the phrase one rewrite is enough; with a single strong one,
    // two are needed.
    if (count < (previousEnglish ? 1 : 2)) continue;
    const uint8_t fc = h[j].functionClass;
    // A phrase may also open with a listed auxiliary before a subject, as in a question, if no
    // counted spaces precede it. Failing that, it may open with an unlisted English word, but then
    // each word to rewrite must be an auxiliary without the kDid bit.
    if (!(fc & (kSubject | kDeterminer | kPreposition | kConjunction))) {
      if ((fc & kAuxiliary) && h[j].listed) {
        if (j == last || !(h[j + 1].functionClass & kSubject) || h[j].spacesBefore != 0) continue;
      } else {
        if (!h[j].englishFlag || h[j].listed) continue;
        bool auxiliaries = true;
        for (int c = 0; c < count; ++c) {
          uint8_t cc = h[candidates[c]].functionClass;
          auxiliaries = auxiliaries && (cc & kAuxiliary) && !(cc & kDid);
        }
        if (!auxiliaries) continue;
      }
    }
    bool grammar = true;
    // Checks each neighbouring pair from j up to the one starting at run, so the join between the
    // rewritten words and the English ones is covered too.
    for (int w = j; w <= run && w < last && grammar; ++w)
      grammar = grammarAllows(h[w].functionClass, h[w + 1].functionClass);
    if (!grammar) continue;
    bool been = true;
    for (int c = 0; c < count; ++c) {
      int i = candidates[c];
      // Inside the phrase "been" needs a form of "have" right before it. Since i is above j here,
      // h[i - 1] exists.
      if (h[i].isBeen && i != j && !h[i - 1].haveForm) been = false;
    }
    if (!been) continue;
    // A lone rewrite at the head of the phrase, right after a word that isn't English, has English
    // on one side only and is refused.
    if (count == 1 && candidates[0] == j && h[j].afterNonEnglish) continue;
    if (buildRetroOffer(e, candidates, count, 0)) {
      e.retroPending = 1;
      for (int c = 0; c < count; ++c) e.retroWords[c] = candidates[c];
      e.retroWordCount = count;
    }
    return;
  }
}

}  // namespace

// The texts in e.offer stay behind; retroPending alone says whether they count.
void dropRetroOffer(InputEngine& e) {
  e.retroPending = 0;
  e.retroWordCount = 0;
}

void dropHistory(InputEngine& e) {
  e.historyCount = 0;
  e.spacesAfterWord = 0;
  dropRetroOffer(e);
}

// An empty or unknown word gives 0, the class grammarAllows treats as an ordinary word.
uint8_t functionWordClass(const char* lowerKeys, int length) {
  const WordListBlock* block = nullptr;
  int i = length > 0 ? findInWordList(kFunctionClassWordList, lowerKeys, size_t(length), &block) : -1;
  return i < 0 ? 0 : block->scores[i];
}

// Gives the last finished word only if it was restored by frequency and one or two spaces follow
// it. The pointer goes into e.history, so use it before updateHistory shifts the entries.
const WordHistoryEntry* previousHistoryWord(const InputEngine& e) {
  if (!e.options[kEnglishByFrequency] || !historyOn(e) || e.historyCount < 1) return nullptr;
  if (e.spacesAfterWord < 1 || e.spacesAfterWord > 2) return nullptr;
  const WordHistoryEntry& h = e.history[e.historyCount - 1];
  return h.frequencyRestored ? &h : nullptr;
}

bool isVietnamesePair(const InputEngine& e, const WordHistoryEntry& previous, bool onlySame) {
  // At most 31 keys plus the '>' leave 16 of the 48 bytes for the spelling of the current word.
  char pair[48];
  int n = previous.keysLength < 31 ? previous.keysLength : 31;
  for (int i = 0; i < n; ++i) pair[i] = toLowerAscii(previous.keys[i]);
  // The same keys typed twice count as a pair without a list lookup.
  if (n == e.keyCount) {
    bool same = true;
    for (int i = 0; i < n && same; ++i) same = pair[i] == toLowerAscii(e.keys[i]);
    if (same) return true;
  }
  if (onlySame) return false;
  pair[n++] = '>';
  int spelled = spellLettersAsTelex(e, e.letterCount, pair + n, int(sizeof pair) - n);
  if (spelled < 1) return false;
  n += spelled;
  // The lookup key is the earlier word's keys, '>' and this word's spelling: "an" before "com"
  // gives "an>com", n = 6.
  return n >= 3 && n <= 15 && findInWordList(kVietnamesePairList, pair, size_t(n)) >= 0;
}

// Indexes must ascend, because they are matched in step with the walk through the history. The
// texts run from the first rewritten word to the end of the history, as everything after that word
// has to be deleted and typed again.
bool buildRetroOffer(InputEngine& e, const int* indexes, int count, uint8_t direction) {
  if (count < 1) return false;
  RetroOffer& o = e.offer;
  int oldLength = 0, newLength = 0;
  int next = 0;
  for (int i = indexes[0]; i < e.historyCount; ++i) {
    const WordHistoryEntry& h = e.history[i];
    if (i > indexes[0]) {
      for (int s = 0; s < h.spacesBefore; ++s) {
        if (oldLength >= kRetroTextUnits - 1 || newLength >= kRetroTextUnits - 1) return false;
        o.oldText[oldLength++] = u' ';
        o.newText[newLength++] = u' ';
      }
    }
    if (!appendCodePoints(o.oldText, oldLength, h.text, h.textLength)) return false;
    const bool rewritten = next < count && indexes[next] == i;
    bool ok;
    if (!rewritten) {
      ok = appendCodePoints(o.newText, newLength, h.text, h.textLength);
    } else if (direction == 1) {
      // This text is filled in only for entries with frequencyRestored set, which updateHistory
      // checks before it asks for direction 1.
      ok = appendCodePoints(o.newText, newLength, h.vietnameseText, h.vietnameseLength);
    } else {
      ok = appendKeys(o.newText, newLength, h.keys, h.keysLength);
    }
    if (!ok) return false;
    if (rewritten) ++next;
  }
  // Leaves room for at least one more unit, which noteCharAfterWord may add.
  if (oldLength >= kRetroTextUnits - 1 || newLength >= kRetroTextUnits - 1) return false;
  // Drops the shared beginning so that less is retyped. Old "lá the" and new "las the" share the
  // 'l': 5 units are deleted and 6 typed.
  int p = 0;
  while (p < oldLength && p < newLength && o.oldText[p] == o.newText[p]) ++p;
  std::memmove(o.oldText, o.oldText + p, sizeof(char16_t) * size_t(oldLength - p));
  std::memmove(o.newText, o.newText + p, sizeof(char16_t) * size_t(newLength - p));
  o.oldLength = oldLength - p;
  o.newLength = newLength - p;
  o.deleteCount = o.oldLength;
  o.wordCount = count;
  o.direction = direction;
  return true;
}

// Must run while e still holds the finished word's keys and letters. A negative wordClass means
// not classified yet, and the result is handed back through it.
void updateHistory(InputEngine& e, bool restored, bool teencodeRewrite, int& wordClass) {
  // An offer not taken by the end of the next word is void. This also keeps retroWords from
  // pointing at wrong entries after the shift below.
  dropRetroOffer(e);
  if (!e.options[kWordHistory] || !e.options[kContextualEnglish] || e.options[kVni] || e.keyCount == 0) {
    e.historyCount = 0;
    e.spacesAfterWord = 0;
    return;
  }
  // How many entries before the new one lies the word to turn back to Vietnamese; 0 for none. It
  // is worked out before the shift and before spacesAfterWord is cleared, as both tests rely on
  // them.
  int back = 0;
  if (!restored && !teencodeRewrite && isValidVietnameseWord(e)) {
    if (const WordHistoryEntry* previous = previousHistoryWord(e)) {
      if (isVietnamesePair(e, *previous, false)) back = 1;
    } else if (showsVietnameseLetter(e) && e.historyCount >= 2 && e.spacesAfterWord >= 1 && e.spacesAfterWord <= 2) {
      const WordHistoryEntry& twoBack = e.history[e.historyCount - 2];
      const WordHistoryEntry& between = e.history[e.historyCount - 1];
      // Across a word in between, only a repeat of the same keys counts, and that word must not be
      // English.
      if (twoBack.frequencyRestored && isVietnamesePair(e, twoBack, true) && between.spacesBefore >= 1 &&
          !between.englishFlag)
        back = 2;
    }
  }
  if (e.historyCount == kEngineHistoryWords) {
    std::memmove(e.history, e.history + 1, sizeof(WordHistoryEntry) * (kEngineHistoryWords - 1));
    --e.historyCount;
  }
  const bool previousEnglish = e.historyCount > 0 && e.history[e.historyCount - 1].englishFlag;
  WordHistoryEntry& h = e.history[e.historyCount];
  std::memset(static_cast<void*>(&h), 0, sizeof h);
  std::memcpy(h.keys, e.keys, sizeof h.keys);
  h.keysLength = e.keyCount;
  if (restored) {
    for (int i = 0; i < e.keyCount; ++i) h.text[i] = char32_t(uint8_t(e.keys[i]));
    h.textLength = e.keyCount;
  } else {
    std::memcpy(h.text, e.shown, sizeof(char32_t) * size_t(e.shownCount));
    h.textLength = e.shownCount;
    char16_t two[2];
    // The last letter becomes two units, so the entry is one longer than e.shown.
    if (teencodeRewrite && h.textLength > 0 && teencodeDoubleA(e, two)) {
      h.text[h.textLength - 1] = two[0];
      if (h.textLength < kEngineMaxLetters) h.text[h.textLength++] = two[1];
    }
  }
  // Three or more spaces are stored as 0, the same as no word before, and so cut the phrase here.
  h.spacesBefore = e.spacesAfterWord >= 1 && e.spacesAfterWord <= 2 ? e.spacesAfterWord : 0;
  h.afterNonEnglish = h.spacesBefore > 0 && !previousEnglish;
  char lower[kEngineMaxKeys];
  const bool letters = lowerLetterKeys(e, lower);
  const int n = e.keyCount;
  if (wordClass < 0) wordClass = classifyWord(e, restored);
  const bool ascii = textIsAscii(e, restored);
  // The single key 'a' counts as English whatever its class.
  h.englishFlag = (ascii && (wordClass == 0 || wordClass == 1)) || (letters && n == 1 && lower[0] == 'a');
  // Only a word that shows a Vietnamese letter can be listed, since otherwise rewriting it to its
  // keys would bring nothing.
  if (!restored && showsVietnameseLetter(e) && letters) {
    h.listed = (n <= 12 && findInWordList(kDisturbedWordList, lower, size_t(n)) >= 0) ||
               (n <= 10 && findInWordList(kCommonWordList, lower, size_t(n)) >= 0) ||
               (n <= 6 && findInWordList(kShortWordList, lower, size_t(n)) >= 0) || isWException(e);
  }
  if (letters) {
    h.functionClass = functionWordClass(lower, n);
    h.isBeen = n == 4 && std::memcmp(lower, "been", 4) == 0;
    h.haveForm = findInWordList(kHaveFormWordList, lower, size_t(n)) >= 0;
    uint8_t english = 0, vietnamese = 0;
    // A score of 150 passes and 149 doesn't, and any Vietnamese score rules the word out. This is
    // the flag that lets one word alone trigger offerToEnglish.
    h.strongEnglish = ascii && n <= 12 && wordClass == 1 && englishFrequency(lower, n, &english, &vietnamese) &&
                      english > 149 && vietnamese == 0;
  }
  h.frequencyRestored = restored && !teencodeRewrite && !isAllWWord(e) && englishByFrequencyHolds(e) && !looksEnglish(e);
  // Kept because the entry's own text now holds the keys; without it the word couldn't be turned
  // back later.
  if (h.frequencyRestored) {
    std::memcpy(h.vietnameseText, e.shown, sizeof(char32_t) * size_t(e.shownCount));
    h.vietnameseLength = e.shownCount;
  }
  // Counted before the offers are built, so that their texts include this word.
  ++e.historyCount;
  e.spacesAfterWord = 0;

  if (back) {
    // Counted from the end, so the shift above doesn't matter: with 5 entries and back 2 the index
    // is 2.
    int index = e.historyCount - 1 - back;
    if (e.history[index].frequencyRestored && buildRetroOffer(e, &index, 1, 1)) {
      e.retroPending = 1;
      e.retroWords[0] = index;
      e.retroWordCount = 1;
      // A rewrite to Vietnamese wins; the English one is tried only when none was built.
      return;
    }
  }
  offerToEnglish(e);
}

// Hands an offer out once and updates the history as if the edit were already made, so a caller
// that takes it has to carry it out. A null out still accepts the offer.
bool takeRetroOffer(InputEngine* e, RetroOffer* out) {
  if (!e || !e->retroPending) return false;
  if (out) *out = e->offer;
  for (int i = 0; i < e->retroWordCount; ++i) {
    WordHistoryEntry& h = e->history[e->retroWords[i]];
    if (e->offer.direction == 1) {
      std::memcpy(h.text, h.vietnameseText, sizeof h.text);
      h.textLength = h.vietnameseLength;
      // The word no longer supports an English phrase, and a later pair can't turn it back a
      // second time.
      h.englishFlag = 0;
      h.frequencyRestored = 0;
    } else {
      for (int k = 0; k < h.keysLength; ++k) h.text[k] = char32_t(uint8_t(h.keys[k]));
      h.textLength = h.keysLength;
      // The word now counts as English for the words that follow, and with listed cleared it can't
      // be picked for rewriting again.
      h.englishFlag = 1;
      h.listed = 0;
    }
  }
  e->retroPending = 0;
  e->retroWordCount = 0;
  return true;
}

void noteCharAfterWord(InputEngine* e, uint32_t ch) {
  if (!e) return;
  // Read before the flag is set: '.' or '/' gives context 1 only as the first character after a
  // word of class 2, so in "./" the slash gives 0.
  bool first = e->firstCharAfterWord == 0;
  e->firstCharAfterWord = 1;
  if (ch >= 128) e->charContext = 0;
  else if (ch == '_') e->charContext = 1;
  else if (ch == '.' || ch == '/') e->charContext = (first && e->lastWordClass == 2) ? 1 : 0;
  else if (ch >= '0' && ch <= '9') e->charContext = 2;
  else e->charContext = 0;

  if (e->vietnameseInSentence && (ch == '\n' || ch == '\r' || ch == '!' || ch == '.' || ch == '?'))
    e->vietnameseInSentence = 0;

  if (!e->options[kWordHistory]) {
    if (e->historyCount || e->retroPending) dropHistory(*e);
    return;
  }
  // Requires that no word is in progress and that the character fits one UTF-16 unit; otherwise
  // the history is dropped at the end.
  if (e->options[kContextualEnglish] && !e->options[kVni] && ch <= 0xFFFF && e->keyCount == 0) {
    if (e->retroPending) {
      RetroOffer& o = e->offer;
      if (o.oldLength >= kRetroTextUnits - 1 || o.newLength >= kRetroTextUnits - 1) {
        dropRetroOffer(*e);
      } else {
        // The character now stands after the old text, so it joins both texts and one more unit is
        // deleted: 5 deleted and 6 typed become 6 and 7.
        o.oldText[o.oldLength++] = char16_t(ch);
        o.newText[o.newLength++] = char16_t(ch);
        ++o.deleteCount;
      }
    }
    if (ch == ' ') {
      ++e->spacesAfterWord;
    } else {
      // Any other character ends the run of words, but a pending offer stays valid. With
      // retroWordCount at 0, takeRetroOffer still gives out its text and leaves the discarded
      // entries alone.
      e->historyCount = 0;
      e->retroWordCount = 0;
    }
    return;
  }
  dropHistory(*e);
}

}  // namespace sln
