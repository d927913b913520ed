// The engine's calls: keys in, the edit that turns the shown word into the new one out.
#include "core/input_engine.h"

#include <cstring>
#include <new>

#include "core/english_detection.h"
#include "core/key_transform.h"
#include "core/spelling.h"
#include "core/word_history.h"

namespace sln {
namespace {

using namespace engine_option;

// Options 0, 3, 5, 7, 6 and 2, the ones that change how keys become letters.
constexpr int kSnapshotOptions[6] = {kFreeMarking, kSimpleTelex, kQuickTelex, kVni, kBracketVowels, kLiveSpellCheck};

// Kind None with both counts at zero means the key's own character is already the right one. The
// terminator leaves text readable as an empty string.
void clearEdit(EngineEdit& out) {
  out.kind = EditKind::None;
  out.deleteCount = 0;
  out.insertCount = 0;
  out.text[0] = 0;
}

// Digits count as word keys only under kVni and brackets only under kBracketVowels, so the same
// key may continue a word or be refused by feedKey depending on the options.
bool isWordKey(const InputEngine& e, uint32_t key) {
  if (isLowerAscii(key) || isUpperAscii(key)) return true;
  if (key >= '0' && key <= '9') return e.options[kVni] != 0;
  if (key == '[' || key == ']' || key == '{' || key == '}') return e.options[kBracketVowels] != 0;
  return false;
}

// The letters, tone and undo state that keys build up.
void clearLetters(InputEngine& e) {
  e.letterCount = 0;
  e.tone = Tone::None;
  e.toneKeyCount = 0;
  e.undone = 0;
  e.keysSinceTone = 0;
  e.undoKey = -1;
  e.freeUndo = 0;
  e.mixedCase = 0;
}

// Rebuilds the letters from keys[0..keyCount) alone. The stop fields are inputs here and stay as
// the caller set them, so change stopIndex or keepMarksToStop before calling. The option snapshot
// and cachedKeyCount let updateWord decide later whether it may apply just the newest key.
void replayKeys(InputEngine& e) {
  clearLetters(e);
  for (int i = 0; i < 6; ++i) e.optionSnapshot[i] = e.options[kSnapshotOptions[i]];
  e.lettersAtStop = -1;
  for (int i = 0; i < kEngineMaxKeys; ++i) e.keyLetter[i] = -1;
  for (int k = 0; k < e.keyCount; ++k) applyKey(e, k);
  e.cachedKeyCount = e.keyCount;
}

void replayWithToneCheck(InputEngine& e) {
  replayKeys(e);
  e.toneWasLiteralised = 0;
  if (e.stopIndex != kNoStop && e.tone != Tone::None && !e.keepMarksToStop) {
    // Past a stop the tone no longer belongs to a Vietnamese word: its key stands as a letter.
    e.toneLiteral = 1;
    // The first pass had to run to learn whether the keys give a tone at all. toneLiteral is
    // raised for this second pass only, so a later applyKey outside it reads tone keys normally;
    // toneWasLiteralised keeps the outcome.
    replayKeys(e);
    e.toneLiteral = 0;
    e.toneWasLiteralised = 1;
  }
}

// Compares five of the six snapshot entries. The sixth, kLiveSpellCheck, is tested on its own in
// updateWord because a change there also needs recomputeStop, not just a replay.
bool snapshotMatches(const InputEngine& e) {
  const uint8_t* s = e.optionSnapshot;
  const uint8_t* o = e.options;
  return s[0] == o[kFreeMarking] && s[1] == o[kSimpleTelex] && s[2] == o[kQuickTelex] && s[3] == o[kVni] &&
         s[4] == o[kBracketVowels];
}

// The first i keys make a word with a marked letter and a placed tone, and key i only
// added one character to it (e.rendered holds the rendering of the first i+1 keys).
bool lastKeyWasLiteral(const InputEngine& e, int i) {
  if (i < 1) return false;
  // Works on a copy, since the replay and rendering of the shorter word would otherwise overwrite
  // the caller's letters. The copy's stop is lifted so that the prefix is judged on its own keys.
  InputEngine t = e;
  t.keyCount = i;
  t.stopIndex = kNoStop;
  t.keepMarksToStop = 0;
  replayKeys(t);
  renderWord(t);
  bool marked = false;
  for (int j = 0; j < t.letterCount; ++j) marked = marked || t.letters[j].mark != LetterMark::None;
  if (!marked || t.placedTone == Tone::None || e.renderedCount != t.renderedCount + 1) return false;
  return std::memcmp(e.rendered, t.rendered, sizeof(char32_t) * size_t(t.renderedCount)) == 0;
}

// Finds the stop again by replaying growing prefixes, as if the word were being typed anew.
// keyCount serves as the prefix length meanwhile and is put back at the end, but the letters are
// left from the last replay, so call replayWithToneCheck afterwards.
void recomputeStop(InputEngine& e) {
  const int saved = e.keyCount;
  const bool live = e.options[kLiveSpellCheck] != 0;
  e.stopIndex = kNoStop;
  e.keepMarksToStop = 0;
  e.stopFromMixedCase = 0;
  e.capitalSplit = -1;
  for (int i = 0; i < saved; ++i) {
    e.keyCount = i + 1;
    replayKeys(e);
    bool checkSpelling = true;
    if (e.stopIndex != kNoStop) {
      // An earlier stop holds: later prefixes are not spell-checked again, and only the
      // English-beginning and doubled-key steps below can move or lift it.
      checkSpelling = false;
    } else if (e.mixedCase) {
      e.stopIndex = 0;
      e.stopFromMixedCase = 1;
      break;
    }
    if (checkSpelling && live && e.letterCount > 0 && !liveSpellingOk(e, e.letterCount)) {
      // The rendering must be fresh here, because lastKeyWasLiteral compares e.rendered with the
      // rendering of the prefix one key shorter.
      renderWord(e);
      if (elongationSplit(e, e.letterCount, e.tone) <= 0) {
        // Three outcomes for a prefix that fails the spelling check. With i = 4, an English prefix
        // puts the stop at 0 (the whole word), a fifth key that merely added a character puts it
        // at 4 and keeps the marks before it, and anything else puts it at 5, after the failing
        // key.
        if (isEnglishPrefix(e)) {
          e.stopIndex = 0;
        } else if (e.tone != Tone::None && lastKeyWasLiteral(e, i)) {
          e.stopIndex = i;
          e.keepMarksToStop = 1;
        } else {
          e.stopIndex = i + 1;
        }
      }
    }
    // Tested once, at the fourth key. A stop of 4, set just now after that key, is outside the
    // range; stops 1 to 3 fall inside the word and move to 0 when the four keys begin an English
    // word.
    if (e.options[kAutoRestore] && i == 3 && e.stopIndex >= 1 && e.stopIndex <= 3) {
      replayKeys(e);
      char lower[4];
      for (int j = 0; j < 4; ++j) lower[j] = toLowerAscii(e.keys[j]);
      if (isEnglishBeginningKeys(lower, 4)) e.stopIndex = 0;
    }
    if (e.stopIndex != kNoStop && i >= 1 && e.keys[i] == e.keys[i - 1]) {
      // A doubled key may make a broken word an elongated valid one (đẹppp).
      int stop = e.stopIndex;
      uint8_t keep = e.keepMarksToStop;
      // The stop has to be lifted before the replay, or the letters would still be read as a
      // broken word. If no elongation is found, the saved stop and its keep flag come back.
      e.stopIndex = kNoStop;
      replayKeys(e);
      renderWord(e);
      if (elongationSplit(e, e.letterCount, e.tone) > 0) {
        e.keepMarksToStop = 0;
      } else {
        e.stopIndex = stop;
        e.keepMarksToStop = keep;
      }
    }
  }
  e.keyCount = saved;
}

// A trailing run of capitals after a Vietnamese word is typed literally (TrườngTHPT).
bool applyCapitalSplit(InputEngine& e) {
  // Cheap way out for most words: without a split already in force, it takes at least three keys
  // and a capital first key to go on. A true result means the letters were replayed, so the caller
  // must render again.
  if (e.capitalSplit < 0 && (e.keyCount < 3 || !isUpperAscii(uint8_t(e.keys[0])))) return false;
  switch (capitalSplitChange(e)) {
    case CapitalSplitChange::Apply:
      replayWithToneCheck(e);
      return true;
    case CapitalSplitChange::Rederive:
      recomputeStop(e);
      replayWithToneCheck(e);
      return true;
    default:
      return false;
  }
}

// Keeps the common prefix and replaces the rest. Going from viet to viêt, p stops at 2, so two
// characters are deleted and the two of "êt" inserted. Equal words still give kind Edit, with both
// counts zero.
void diffWords(InputEngine& e, EngineEdit& out) {
  int p = 0;
  while (p < e.shownCount && p < e.renderedCount && e.shown[p] == e.rendered[p]) ++p;
  out.kind = EditKind::Edit;
  out.deleteCount = e.shownCount - p;
  out.insertCount = e.renderedCount - p;
  for (int i = 0; i < out.insertCount; ++i) out.text[i] = char16_t(e.rendered[p + i]);
  out.text[out.insertCount] = 0;
}

void takeRendering(InputEngine& e) {
  std::memcpy(e.shown, e.rendered, sizeof(e.shown));  // whole array: a fixed copy beats a sized one
  e.shownCount = e.renderedCount;
}

void copySeen(InputEngine& e) {
  e.undoneSeen = e.undone;
  e.undoKeySeen = e.undoKey;
  e.keysSinceToneSeen = e.keysSinceTone;
}

// Steps after a key was appended: letters, rendering, stops, edit.
void updateWord(InputEngine& e, uint32_t key, EngineEdit& out) {
  // Tries the cheapest route first: apply only the new key to the cached letters, and replay all
  // keys only when the cache or an option no longer fits. The steps after that settle the stop,
  // and the edit is computed last from shown and rendered.
  const int n = e.keyCount;
  const bool live = e.options[kLiveSpellCheck] != 0;
  bool appended = false;
  if (e.options[kLiveSpellCheck] != e.optionSnapshot[5]) {
    recomputeStop(e);
    replayWithToneCheck(e);
  } else if (e.cachedKeyCount == n - 1 && snapshotMatches(e)) {
    const int before = e.letterCount;
    const uint8_t undoneBefore = e.undone;
    const bool toneless = e.tone == Tone::None;
    applyKey(e, n - 1);
    e.cachedKeyCount = n;
    // True only if the key did nothing but add one letter at the end: no tone before or after, no
    // undo, the new letter belongs to this key, and the rendered and shown words both had one
    // character per earlier letter. A second a that turns a into â leaves letterCount unchanged
    // and fails this.
    appended = toneless && e.tone == Tone::None && e.undone == undoneBefore && e.letterCount == before + 1 &&
               e.keyLetter[n - 1] == before && e.renderedCount == before && e.shownCount == before;
  } else {
    replayWithToneCheck(e);
  }
  if (!appended || !renderAppendedLetter(e)) {
    appended = false;
    renderWord(e);
  }
  // Taken before the stop steps, whose replays begin with clearLetters and can end with different
  // undo values.
  copySeen(e);

  if (e.stopIndex == kNoStop && e.mixedCase) {
    // caS: a capital tone key after lower-case keys means the word was not Vietnamese.
    e.stopIndex = 0;
    e.stopFromMixedCase = 1;
    replayWithToneCheck(e);
    renderWord(e);
    appended = false;
  }

  // Makes the same three-way choice as recomputeStop, but for the newest key only, with n standing
  // for i + 1. When the word has no tone, the stop is just recorded after this key and the letters
  // stay as they are.
  if (live && e.stopIndex == kNoStop && !liveSpellingOk(e, e.letterCount) &&
      elongationSplit(e, e.letterCount, e.tone) < 1) {
    e.stopIndex = n;
    e.keepMarksToStop = 0;
    if (isEnglishPrefix(e)) {
      e.stopIndex = 0;
      replayWithToneCheck(e);
      renderWord(e);
      appended = false;
    } else if (e.tone != Tone::None && lastKeyWasLiteral(e, n - 1)) {
      e.stopIndex = n - 1;
      e.keepMarksToStop = 1;
      replayWithToneCheck(e);
      renderWord(e);
      appended = false;
    } else if (e.tone != Tone::None) {
      // The stop was set while a tone was in place, so the replay turns the tone key back into a
      // letter.
      replayWithToneCheck(e);
      renderWord(e);
      appended = false;
    }
  }

  if (e.options[kAutoRestore] && n == 4 && e.stopIndex >= 1 && e.stopIndex <= 3) {
    char lower[4];
    for (int j = 0; j < 4; ++j) lower[j] = toLowerAscii(e.keys[j]);
    if (isEnglishBeginningKeys(lower, 4)) {
      e.stopIndex = 0;
      replayWithToneCheck(e);
      renderWord(e);
      appended = false;
    }
  }

  // A repeated key may withdraw the stop, including one set by this very key a few lines up, so
  // this comes after those steps and works the stop out from the first key again.
  if (live && e.stopIndex != kNoStop && !e.stopFromMixedCase && n >= 2 && e.keys[n - 1] == e.keys[n - 2]) {
    recomputeStop(e);
    replayWithToneCheck(e);
    renderWord(e);
    appended = false;
  }

  if (applyCapitalSplit(e)) {
    renderWord(e);
    appended = false;
  }

  if (appended) {
    // Only one letter was added at the end: shown is the rendering without it.
    const char32_t c = e.rendered[e.shownCount];
    // When the new letter is the character of the key itself, no edit is needed; otherwise one
    // character is inserted and nothing deleted.
    if (c == key) {
      clearEdit(out);
    } else {
      out.kind = EditKind::Edit;
      out.deleteCount = 0;
      out.insertCount = 1;
      out.text[0] = char16_t(c);
      out.text[1] = 0;
    }
    e.shown[e.shownCount++] = c;
    return;
  }
  // The same shortcut for the general path: with vie shown and t typed, a rendering of viet is the
  // shown text plus the key, so the edit stays None.
  if (e.renderedCount == e.shownCount + 1 && e.rendered[e.shownCount] == key &&
      std::memcmp(e.rendered, e.shown, sizeof(char32_t) * size_t(e.shownCount)) == 0) {
    clearEdit(out);
  } else {
    diffWords(e, out);
  }
  // Must follow the diff, since it overwrites the shown word the diff compares against.
  takeRendering(e);
}

// Zero lengths are enough: restoreLastWord refuses when lastKeysLength is below 1, so the old
// array contents are not read.
void forgetLastWord(InputEngine& e) {
  e.lastKeysLength = 0;
  e.lastTextLength = 0;
}

// Clears the current word only. Sentence context, history, the remembered last word and a pending
// notice survive, which lets commitWord call this at its end; resetEngine handles those
// separately.
void resetWord(InputEngine& e) {
  clearLetters(e);
  e.keyCount = 0;
  e.shownCount = 0;
  e.renderedCount = 0;
  e.undoneSeen = 0;
  e.undoKeySeen = -1;
  e.keysSinceToneSeen = 0;
  e.stopFromMixedCase = 0;
  e.capitalSplit = -1;
  e.wordContext = 0;
  e.rawWord = 0;
  e.stopIndex = kNoStop;
  e.keepMarksToStop = 0;
  e.toneWasLiteralised = 0;
  e.toneLiteral = 0;
  e.lettersAtStop = -1;
  e.placedTone = Tone::None;
  // Zero lets the first key of the next word take the incremental path, because updateWord
  // compares this with n - 1.
  e.cachedKeyCount = 0;
  e.wordValidity = 0;
}

// The comparison respects case. Equality means the text already shows the raw keys, so giving them
// back needs no edit.
bool shownEqualsKeys(const InputEngine& e) {
  if (e.shownCount != e.keyCount) return false;
  for (int i = 0; i < e.keyCount; ++i)
    if (e.shown[i] != char32_t(uint8_t(e.keys[i]))) return false;
  return true;
}

bool isAllW(const InputEngine& e) { return isAllWWord(e); }

// A tone typed before a final c, p or t that the rendering could not place: the word
// would lose a typed key (text shows tet), so the commit gives the keys back.
bool toneDropped(const InputEngine& e) { return e.tone != Tone::None && e.placedTone == Tone::None; }

// finalLength is the length of the committed text even when the caller did not ask for finalText.
struct CommitResult {
  EngineEdit edit;
  char16_t finalText[kEngineMaxLetters * 2 + 2];
  int finalLength;
};

// finalText is filled only when wantText is set (commits of a composition).
void commitWord(InputEngine& e, bool autoRestore, uint32_t key, CommitResult& r, bool wantText) {
  // Keep is the default result: the shown word stands. It becomes Edit only when the raw keys are
  // given back or the teencode rewrite applies.
  clearEdit(r.edit);
  r.edit.kind = EditKind::Keep;
  // Drops a notice nobody took, so takeRestoreNotice cannot report an earlier word after this
  // commit.
  e.noticePending = 0;
  r.finalLength = e.shownCount;
  if (wantText)
    for (int i = 0; i < e.shownCount; ++i) r.finalText[i] = char16_t(e.shown[i]);
  // A commit without keys also forgets the last word, so after a second separator in a row
  // restoreLastWord has nothing to return to.
  if (e.keyCount == 0) {
    forgetLastWord(e);
    return;
  }
  // A raw word had more keys than the engine stores, so its text is not fully known. It is left as
  // shown, and since it cannot be classified, the history and the remembered last word are
  // dropped.
  if (e.rawWord) {
    if (e.options[kContextualEnglish]) {
      e.englishContext = 0;
      e.oneEnglishWord = 0;
      e.afterHave = 0;
    }
    forgetLastWord(e);
    dropHistory(e);
    resetWord(e);
    e.firstCharAfterWord = 0;
    return;
  }
  bool restored = false;
  bool teencodeRewrite = false;
  e.wordValidity = 1;  // resetWord ends the memo
  if (e.shownCount > 0) {
    // The first two tests apply even when autoRestore is false; only the English decision depends
    // on it.
    restored = isAllW(e) || toneDropped(e) || (autoRestore && shouldRestoreEnglish(e, key));
    if (restored) {
      if (!shownEqualsKeys(e)) {
        // Like diffWords, but the target is the typed keys. For té typed as tes, p is 1, so one
        // character is deleted and "es" inserted.
        int p = 0;
        while (p < e.shownCount && p < e.keyCount && e.shown[p] == char32_t(uint8_t(e.keys[p]))) ++p;
        r.edit.kind = EditKind::Edit;
        r.edit.deleteCount = e.shownCount - p;
        r.edit.insertCount = e.keyCount - p;
        for (int i = 0; i < r.edit.insertCount; ++i) r.edit.text[i] = char16_t(uint8_t(e.keys[p + i]));
        r.edit.text[r.edit.insertCount] = 0;
        if (wantText)
          for (int i = 0; i < e.keyCount; ++i) r.finalText[i] = char16_t(uint8_t(e.keys[i]));
        r.finalLength = e.keyCount;
      }
    } else {
      // The rewrite replaces the last shown character with two, so the final text is one character
      // longer than the shown word.
      char16_t two[2];
      if (teencodeDoubleA(e, two)) {
        teencodeRewrite = true;
        r.edit.kind = EditKind::Edit;
        r.edit.deleteCount = 1;
        r.edit.insertCount = 2;
        r.edit.text[0] = two[0];
        r.edit.text[1] = two[1];
        r.edit.text[2] = 0;
        r.finalLength = e.shownCount - 1;
        r.finalText[r.finalLength++] = two[0];
        r.finalText[r.finalLength++] = two[1];
      }
    }
  }
  // Only a word left as shown can be resumed later. After an edit, the text differs from what
  // typing the same keys again would produce.
  if (r.edit.kind == EditKind::Edit) {
    forgetLastWord(e);
  } else {
    std::memcpy(e.lastKeys, e.keys, sizeof(e.lastKeys));
    std::memcpy(e.lastText, e.shown, sizeof(e.lastText));
    e.lastKeysLength = e.keyCount;
    e.lastTextLength = e.shownCount;
    // Saved before updateEnglishContext changes these values, so restoreLastWord can return to the
    // state the word was typed in.
    e.lastContext[0] = e.englishContext;
    e.lastContext[1] = e.oneEnglishWord;
    e.lastContext[2] = e.afterHave;
  }
  noteRestore(e, restored);
  // The history does not change what classifyWord reads, so both share its answer.
  int wordClass = -1;
  if (e.options[kWordHistory] || e.historyCount > 0) updateHistory(e, restored, teencodeRewrite, wordClass);
  if (e.options[kContextualEnglish]) updateEnglishContext(e, restored, wordClass);
  // Has to come last: the restore notice, history and context updates above still work on this
  // word's state.
  resetWord(e);
  e.firstCharAfterWord = 0;
}

// Returns the insert count, so 0 covers a refused key, a key needing no edit and an edit that only
// deletes. Callers that must tell them apart need more than the return value.
int feedKey(InputEngine& e, uint32_t key, EngineEdit& out) {
  clearEdit(out);
  e.noticePending = 0;
  if (e.keyCount == 0 && e.retroPending) dropRetroOffer(e);
  if (key >= 128 || !isWordKey(e, key)) return 0;
  // The key is not stored, which keeps the keys array within bounds. rawWord records that the word
  // on screen is now longer than the engine's copy.
  if (e.keyCount >= kEngineMaxKeys) {
    e.rawWord = 1;
    return 0;
  }
  if (e.keyCount == 0) {
    forgetLastWord(e);
    // The first key of a word takes over the context collected before it and clears the source, so
    // the following word does not inherit it.
    e.wordContext = e.charContext;
    e.charContext = 0;
  }
  e.keys[e.keyCount++] = char(key);
  updateWord(e, key, out);
  return out.insertCount;
}

// Two keys and a terminator for each method. loadWord takes the first key from the folded base
// letter and reads only element 1 here.
struct KeyPair {
  char16_t letter;
  char telex[3];
  char vni[3];
};

// Marked letters as keys (lower case; the upper-case forms are folded first).
constexpr KeyPair kMarkedKeys[] = {
    {u'\u00E2', "aa", "a6"}, {u'\u0103', "aw", "a8"}, {u'\u00EA', "ee", "e6"}, {u'\u00F4', "oo", "o6"},
    {u'\u01A1', "ow", "o7"}, {u'\u01B0', "uw", "u7"}, {u'\u0111', "dd", "d9"},
};

}  // namespace

void initInputEngine(InputEngine* e) {
  if (!e) return;
  std::memset(static_cast<void*>(e), 0, sizeof(InputEngine));
  e->options[kTeencode] = 1;
  e->options[kEnglishLists] = 1;
  e->stopIndex = kNoStop;
  for (int i = 0; i < kEngineMaxKeys; ++i) e->keyLetter[i] = -1;
  // Index fields need -1 because the zero left by memset would name a real key or letter.
  e->undoKey = -1;
  e->undoKeySeen = -1;
  e->lettersAtStop = -1;
  e->capitalSplit = -1;
  e->firstCharAfterWord = 1;
}

InputEngine* createInputEngine() {
  InputEngine* e = new (std::nothrow) InputEngine;
  // A failed allocation yields null, which initInputEngine accepts, so the caller receives null
  // and must check for it.
  initInputEngine(e);
  return e;
}

void destroyInputEngine(InputEngine* e) { delete e; }

// Bit i sets option i and clear bits switch options off, including the two that initInputEngine
// turns on: a mask of 5 leaves just options 0 and 2 set. A word in progress is not redrawn here;
// updateWord compares the snapshot at the next key.
void setInputEngineOptions(InputEngine* e, EngineOptions mask) {
  if (!e) return;
  for (int i = 0; i < kCount; ++i) e->options[i] = uint8_t((mask >> i) & 1);
}

int engineKey(InputEngine* e, uint32_t key, EngineEdit* out) {
  EngineEdit local;
  EngineEdit& o = out ? *out : local;
  if (!e) {
    clearEdit(o);
    return 0;
  }
  return feedKey(*e, key, o);
}

int engineBackspace(InputEngine* e, EngineEdit* out) {
  EngineEdit local;
  EngineEdit& o = out ? *out : local;
  clearEdit(o);
  if (!e) return 0;
  // With no word in progress the deletion reaches into earlier text, so the stored history no
  // longer matches and is dropped.
  if (e->keyCount == 0) {
    dropHistory(*e);
    return 0;
  }
  if (e->rawWord) return 0;
  // keyLetter has to describe the present keys and options before it is used to pick the keys to
  // remove.
  replayWithToneCheck(*e);
  renderWord(*e);
  int kept = 0;
  if (e->letterCount > 0) {
    // The last letter goes with every key that made or marked it, and its tone keys.
    const int last = e->letterCount - 1;
    // Compacts in place, which works because kept does not overtake k. For viê typed as viee, both
    // e keys point to letter 2, so kept ends at 2 and the word becomes vi.
    for (int k = 0; k < e->keyCount; ++k)
      if (e->keyLetter[k] != last) e->keys[kept++] = e->keys[k];
  } else {
    kept = e->keyCount - 1;
  }
  e->keyCount = kept;
  // Stops depend on the keys that remain: the removed letter may have been the one that broke the
  // spelling.
  recomputeStop(*e);
  replayWithToneCheck(*e);
  applyCapitalSplit(*e);
  renderWord(*e);
  copySeen(*e);
  // The edit carries the deletion itself, with deleteCount 1 for viê to vi, unlike the None result
  // for an empty or raw word.
  diffWords(*e, o);
  takeRendering(*e);
  return o.insertCount;
}

int engineCommitWithKey(InputEngine* e, bool autoRestore, uint32_t key, EngineEdit* out) {
  EngineEdit local;
  EngineEdit& o = out ? *out : local;
  clearEdit(o);
  if (!e) return 0;
  CommitResult r;
  commitWord(*e, autoRestore, key, r, false);
  o = r.edit;
  return o.insertCount;
}

int engineCommit(InputEngine* e, bool autoRestore, EngineEdit* out) {
  return engineCommitWithKey(e, autoRestore, 0, out);
}

// Returns the full length even if the buffer is too small: six characters into a capacity of 4
// copies three and a terminator and returns 6. The word is committed and reset either way, so a
// second call cannot fetch the rest.
int engineCommitToBuffer(InputEngine* e, bool autoRestore, char16_t* buffer, int capacity, uint32_t key) {
  if (buffer && capacity > 0) buffer[0] = 0;
  if (!e) return 0;
  CommitResult r;
  commitWord(*e, autoRestore, key, r, true);
  if (buffer && capacity > 0) {
    int n = r.finalLength < capacity - 1 ? r.finalLength : capacity - 1;
    std::memcpy(buffer, r.finalText, sizeof(char16_t) * size_t(n));
    buffer[n] = 0;
  }
  return r.finalLength;
}

// Hands out a notice once. Passing null for out still consumes it.
bool takeRestoreNotice(InputEngine* e, RestoreNotice* out) {
  if (!e || !e->noticePending) return false;
  if (out) *out = e->notice;
  e->noticePending = 0;
  return true;
}

void resetEngine(InputEngine* e) {
  if (!e) return;
  // A word still in progress is abandoned without being classified; it counts as Vietnamese for
  // the sentence, and the English context is cleared.
  if (e->keyCount > 0) {
    e->vietnameseInSentence = 1;
    e->englishContext = 0;
    e->oneEnglishWord = 0;
    e->afterHave = 0;
  }
  resetWord(*e);
  e->rawWord = 0;
  e->noticePending = 0;
  forgetLastWord(*e);
  e->lastWordClass = 0;
  e->charContext = 0;
  e->firstCharAfterWord = 1;
  if (e->historyCount || e->retroPending) dropHistory(*e);
}

// Resumes the last committed word by typing its keys again, and returns its length or -1. It works
// only between words, and only if the commit left the text as shown.
int restoreLastWord(InputEngine* e, char16_t* out, int capacity) {
  if (out && capacity > 0) out[0] = 0;
  if (!e || e->keyCount > 0 || e->lastKeysLength < 1) return -1;
  char keys[kEngineMaxKeys];
  char32_t text[kEngineMaxLetters];
  uint8_t context[3];
  const int keyLength = e->lastKeysLength;
  const int textLength = e->lastTextLength;
  // Copied out first, because resetEngine and the first feedKey both forget the last word.
  std::memcpy(keys, e->lastKeys, sizeof(keys));
  std::memcpy(text, e->lastText, sizeof(text));
  std::memcpy(context, e->lastContext, sizeof(context));
  resetEngine(e);
  e->englishContext = context[0];
  e->oneEnglishWord = context[1];
  e->afterHave = context[2];
  EngineEdit scratch;
  for (int i = 0; i < keyLength; ++i) feedKey(*e, uint8_t(keys[i]), scratch);
  // Options or context may have changed since the commit. If the keys now give other text, the
  // engine would disagree with the screen, so the attempt is undone.
  if (e->keyCount != keyLength || e->shownCount != textLength ||
      std::memcmp(e->shown, text, sizeof(char32_t) * size_t(textLength)) != 0) {
    resetEngine(e);
    return -1;
  }
  if (out && capacity > 0) {
    int n = textLength < capacity - 1 ? textLength : capacity - 1;
    for (int i = 0; i < n; ++i) out[i] = char16_t(text[i]);
    out[n] = 0;
  }
  return textLength;
}

// Turns text into the keys that would type it, feeds them in, and accepts only if the rendering
// matches exactly. For việt the Telex keys are vieetj and the VNI keys vie6t5. A failure leaves
// the engine reset, with no word loaded.
bool loadWord(InputEngine* e, const char16_t* text, int length) {
  if (!e) return false;
  resetEngine(e);
  if (!text || length < 1 || length > 16) return false;
  const bool vni = e->options[kVni] != 0;
  char keys[kEngineMaxKeys * 2];
  char32_t want[16];
  int count = 0;
  Tone tone = Tone::None;
  for (int i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    // The Kelvin sign is a separate code point that looks like K. It is replaced before being
    // stored in want, so the final comparison expects a plain K.
    if (c == 0x212A) c = u'K';
    want[i] = c;
    FoldedLetter f = foldLetter(c);
    if (!f.ok) return false;
    if (f.tone != Tone::None) {
      // The tone is sent as a single key at the end, so a second toned letter cannot be expressed.
      if (tone != Tone::None) return false;
      tone = f.tone;
    }
    char first = char(f.base);
    const KeyPair* pair = nullptr;
    if (f.mark != LetterMark::None) {
      EngineLetter l{f.base, f.mark, 0};
      char16_t plain = char16_t(letterCodePoint(l));
      for (const KeyPair& p : kMarkedKeys)
        if (p.letter == plain) pair = &p;
      if (!pair) return false;
    }
    auto up = [](char k) { return isLowerAscii(uint8_t(k)) ? char(k - 32) : k; };
    keys[count++] = f.upper ? up(first) : first;
    if (pair) {
      char second = vni ? pair->vni[1] : pair->telex[1];
      // A capital Telex letter repeats the capital (Â is AA), while a VNI digit has no case (A6).
      keys[count++] = (f.upper && !vni) ? up(second) : second;
    }
  }
  // Both forms index by the tone's number: tone 1 is the digit 1 in VNI and s in Telex. The
  // leading zero byte only fills the place of Tone::None, which the condition excludes.
  if (tone != Tone::None) keys[count++] = vni ? char('0' + int(tone)) : "\0sfrxj"[int(tone)];
  if (count > kEngineMaxKeys) return false;
  EngineEdit scratch;
  for (int i = 0; i < count; ++i) feedKey(*e, uint8_t(keys[i]), scratch);
  bool same = e->shownCount == length;
  for (int i = 0; same && i < length; ++i) same = e->shown[i] == want[i];
  if (!same) {
    resetEngine(e);
    return false;
  }
  return true;
}

// Reports 1 only for a transformed word that would stay transformed. The early exits mirror
// commitWord's restore tests, so a word about to be given back as raw keys is not flagged.
int misspelledState(InputEngine* e, bool autoRestore) {
  if (!e || e->keyCount == 0 || e->rawWord || e->shownCount == 0 || shownEqualsKeys(*e)) return 0;
  if (isAllW(*e) || toneDropped(*e)) return 0;
  if (autoRestore && shouldRestoreEnglish(*e, 0)) return 0;
  return isMisspelledWord(e->shown, e->shownCount, e->options[kTeencode] != 0) ? 1 : 0;
}

}  // namespace sln
