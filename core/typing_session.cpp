// The typing session: word keys and Backspace in place or composed, field checks and downgrades.
#include "core/typing_session.h"

#include <algorithm>
#include <cstdio>

#include "core/debug_log.h"
#include "core/typing_session_internal.h"

namespace sln {

namespace session_detail {

void log(const TypingSession& s, const char* message) {
  if (s.logSink && debugLogEnabled()) s.logSink(message);
}

// Only the two lengths are written, so neither the field's text nor the word reaches the log.
// snprintf cuts a line that would not fit.
void logReadWord(const TypingSession& s, const char* message, size_t read) {
  if (!s.logSink || !debugLogEnabled()) return;
  char line[320];
  std::snprintf(line, sizeof line, "%s (read %zu, word %zu)", message, read, s.wordInField.size());
  s.logSink(line);
}

void logLength(const TypingSession& s, const char* head, size_t length, const char* tail) {
  if (!s.logSink || !debugLogEnabled()) return;
  char line[320];
  std::snprintf(line, sizeof line, "%s%zu%s", head, length, tail);
  s.logSink(line);
}

// A raw word counts as in progress whatever the key count, so the keys after it keep coming to
// processKey until a boundary, Backspace or reset ends it.
bool wordInProgress(const TypingSession& s) { return s.engine && (s.engine->keyCount > 0 || s.rawWord); }

void shownText(const InputEngine& e, std::u16string& out) {
  out.resize(size_t(e.shownCount));
  for (int i = 0; i < e.shownCount; ++i) out[size_t(i)] = char16_t(e.shown[i]);
}

bool shownEquals(const InputEngine& e, std::u16string_view text) {
  if (size_t(e.shownCount) != text.size()) return false;
  for (int i = 0; i < e.shownCount; ++i)
    if (char16_t(e.shown[i]) != text[size_t(i)]) return false;
  return true;
}

bool shownPrefixEquals(const InputEngine& e, std::u16string_view text) {
  if (size_t(e.shownCount) < text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (char16_t(e.shown[i]) != text[i]) return false;
  return true;
}

// One read of this length serves both checkWordBeforeCaret and checkReplaceUndone, because each
// compares the end of the same text with one of these three strings.
size_t longestCheckLength(const TypingSession& s) {
  return std::max({s.wordInField.size(), s.lastInserted.size(), s.wordBeforeReplace.size()});
}

// With a lagging store the downgrade goes into inPlaceOff, otherwise into compositionForField. The
// message is logged only when the flag changes. asyncStoreLogged survives resetTypingSession, so
// the line about the whole app is not repeated for each field.
void noteDowngrade(TypingSession& s, const char* message) {
  if (s.asyncStore) {
    if (!s.inPlaceOff) log(s, message);
    s.inPlaceOff = 1;
    if (!s.asyncStoreLogged) {
      log(s, "in-place: this app's web store lags -> its web fields compose from now on");
      s.asyncStoreLogged = 1;
    }
    return;
  }
  if (!s.compositionForField) log(s, message);
  s.compositionForField = 1;
}

bool misspelledFlag(const TypingSession& s, InputEngine& e) {
  return s.underlineMisspelled && misspelledState(&e, s.autoRestore != 0) != 0;
}

// Called when no word is in progress, so a word normally keeps one mode from start to end. A blind
// sink cannot be checked and stays in place if that is allowed. A sink that is not blind but
// cannot read is downgraded before its first edit.
void chooseInPlace(TypingSession& s, TextSink& sink) {
  const bool downgraded = s.compositionOnlyContext || s.compositionForField || s.inPlaceOff;
  s.inPlaceWord = downgraded ? 0 : s.inPlaceAllowed;
  if (s.inPlaceWord && !sink.isBlind() && !sink.canReadText()) {
    noteDowngrade(s, "in-place: cannot read the text around the caret -> composition for this field");
    s.inPlaceWord = 0;
  }
}

void addToTypedTail(TypingSession& s, char16_t c) {
  if (isSeparator(c)) {
    s.typedTail.clear();
    s.tailAfterSeparator = 1;
    return;
  }
  if (s.typedTail.size() >= kTypedTailUnits) {
    // At 64 units this keeps the last 63, and the push below makes 64 again. The tail then no
    // longer starts right after a separator, so that flag has to go as well.
    s.typedTail.erase(0, s.typedTail.size() - (kTypedTailUnits - 1));
    s.tailAfterSeparator = 0;
  }
  s.typedTail.push_back(c);
}

void clearTypedTail(TypingSession& s) {
  s.typedTail.clear();
  s.tailAfterSeparator = 0;
}

// Replaces the last deleteCount units of the word by the edit's text; false when the
// tail cannot be taken or the host refuses. On success the word and the check strings follow.
bool replaceTail(TypingSession& s, TextSink& sink, const EngineEdit& edit) {
  // A negative count turns into a huge size here. The test on the next line rejects it before the
  // value is used.
  const size_t del = size_t(edit.deleteCount);
  if (edit.deleteCount < 0 || del > s.wordInField.size()) return false;
  const std::u16string_view oldTail = std::u16string_view(s.wordInField).substr(s.wordInField.size() - del);
  const std::u16string_view newText(edit.text, size_t(std::clamp(edit.insertCount, 0, kEngineEditUnits)));
  if (!sink.replaceBeforeCaret(oldTail, newText)) return false;
  // If "vie" loses 1 unit and gains "ê", lastInserted becomes "vieê": what the field shows when
  // the app keeps the insertion but ignores the deletion. With nothing deleted that text would
  // equal the new word and prove nothing, so it is left empty.
  if (del > 0) {
    s.lastInserted.assign(s.wordInField);
    s.lastInserted.append(newText);
  } else {
    s.lastInserted.clear();
  }
  // Both check strings are built from the old word, so they must be filled before shownText
  // overwrites wordInField.
  s.wordBeforeReplace.assign(s.wordInField);
  shownText(*s.engine, s.wordInField);
  return true;
}

}  // namespace session_detail

using namespace session_detail;

void logSessionToDebugLog(std::string_view message) {
  if (debugLogEnabled()) logLine("tip", message);
}

void initTypingSession(TypingSession& s) {
  s = TypingSession();
  s.engine = createInputEngine();
  setSessionOptions(s, 0);
}

void destroyTypingSession(TypingSession& s) {
  destroyInputEngine(s.engine);
  s = TypingSession();
  s.engine = nullptr;
}

// Bits outside kAll are dropped first, so the session and the engine hold the same value.
void setSessionOptions(TypingSession& s, EngineOptions options) {
  s.options = options & option_bits::kAll;
  setInputEngineOptions(s.engine, s.options);
}

void applySessionSettings(TypingSession& s, const SettingsRecord& settings) {
  setSessionOptions(s, engineOptionBits(settings));
  s.autoRestore = settings.autoRestore;
  s.reEditWord = settings.reEditWord;
  s.underlineMisspelled = settings.underlineMisspelled;
  s.retroAsHint = settings.contextualEnglish && !settings.retroactiveEnglish;
  // The session keeps a pointer, not a copy, so the settings record must outlive its use here. An
  // empty table becomes null, which lets the abbreviation checks stop early.
  s.shortcuts = settings.shortcuts.empty() ? nullptr : &settings.shortcuts;
  s.verbose = settings.debugLogging;
}

// The flag is reduced to 0 or 1 before the comparison, so an unchanged mode keeps the word. A real
// change drops it, since a word begun in one mode cannot go on in the other. Downgrades of the
// field still win over the new setting.
void setInPlaceMode(TypingSession& s, uint8_t inPlace) {
  inPlace = inPlace ? 1 : 0;
  if (inPlace == s.inPlaceAllowed) return;
  dropWord(s);
  s.inPlaceAllowed = inPlace;
  const bool downgraded = s.compositionForField || s.compositionOnlyContext || s.inPlaceOff;
  s.inPlaceWord = downgraded ? 0 : inPlace;
}

// Forgets the word without touching the field: text already there stays, and an open composition
// is neither committed nor ended. Callers that want the composed text kept must commit it first,
// because wordInField is emptied here. Downgrades such as inPlaceOff, passThrough and asTyped
// survive.
void dropWord(TypingSession& s) {
  resetEngine(s.engine);
  s.wordInField.clear();
  s.lastInserted.clear();
  s.wordBeforeReplace.clear();
  s.fieldResetting = 0;
  s.rawWord = 0;
  s.reentryArmed = 0;
  s.retroUndoPair.present = 0;
  s.retroHint.display.clear();
  s.retroHint.wordCount = 0;
  clearTypedTail(s);
}

// Brings back the state for a fresh field while options, shortcuts and log sink stay. It also
// clears flags the host sets, such as asyncStore, appGetsKeys and compositionOnlyContext, so the
// host has to set them after this call, not before.
void resetTypingSession(TypingSession& s) {
  dropWord(s);
  s.immHost = 0;
  s.appGetsKeys = 0;
  s.passThrough = 0;
  s.checkCompositionStore = 0;
  s.misses = 0;
  s.misreadLogged = 0;
  s.asTyped = 0;
  s.compositionForField = 0;
  s.compositionOnlyContext = 0;
  s.inPlaceOff = 0;
  s.asyncStore = 0;
  if (InputEngine* e = s.engine) {
    // Context and history from the earlier text must not influence words typed after the reset.
    e->englishContext = e->oneEnglishWord = e->afterHave = e->vietnameseInSentence = 0;
    e->historyCount = 0;
    e->spacesAfterWord = 0;
    e->retroPending = 0;
    e->retroWordCount = 0;
  }
  s.inPlaceWord = s.inPlaceAllowed;
}

// True only if the field has lost the new word and shows the old one again. After "vie" became
// "viê", a field ending in "vie" counts as undone. With a lagging store the old text may just be a
// late view, so that case is excluded.
bool checkReplaceUndone(TypingSession& s, std::u16string_view text) {
  if (s.asyncStore || s.wordBeforeReplace.empty()) return false;
  return !endsWithText(text, s.wordInField) && endsWithText(text, s.wordBeforeReplace);
}

// Returns true for a mismatch, not for a match. It also recognises a replace whose deletion was
// dropped and then turns in-place editing off, but it leaves the word itself to the caller.
bool checkWordBeforeCaret(TypingSession& s, std::u16string_view text) {
  if (endsWithText(text, s.wordInField)) return false;
  if (!s.lastInserted.empty() && endsWithText(text, s.lastInserted)) {
    if (!s.inPlaceOff)
      log(s, "in-place: the app dropped the deletion of a replace -> composition for this field");
    s.inPlaceOff = 1;
    // The host is told only when the store does not lag, since a late view is no proof that the
    // edit failed.
    if (!s.asyncStore) s.inPlaceFailed = 1;
  }
  return true;
}

// Decides from session state alone, without reading the field. A key refused here goes to passKey,
// so each state that processKey has to end or use must be covered: a word, an armed re-entry, an
// undo pair or a pending symbol abbreviation.
bool wantsKey(TypingSession& s, const KeyEvent& key) {
  if (!s.engine || s.passThrough) return false;
  const bool wordKey = isWordKey(key, s.options);
  if (s.asTyped && wordKey) return false;
  const bool inProgress = wordInProgress(s);
  switch (key.kind) {
    case KeyClass::TabEnterEscape:
    case KeyClass::Navigation:
    case KeyClass::Chord:
      if (inProgress || s.reentryArmed || s.retroUndoPair.present) return true;
      return key.kind == KeyClass::TabEnterEscape && symbolShortcutPending(s);
    case KeyClass::Backspace:
      if (inProgress || s.retroUndoPair.present) return true;
      // Re-entry needs a finished word the engine still remembers. Without one, Backspace is left
      // to the application.
      return s.reEditWord && s.reentryArmed && s.engine->lastKeysLength > 0;
    case KeyClass::Character:
      if (wordKey || inProgress || s.reentryArmed) return true;
      return isSeparator(key.character) && symbolShortcutPending(s);
    default:
      return false;
  }
}

// Keeps the engine's context and the typed tail in step with keys the session did not handle. The
// hint and the undo pair end even at a lone modifier, but the tail and the engine are left alone
// then.
void passKey(TypingSession& s, const KeyEvent& key) {
  const bool quiet = key.kind == KeyClass::ModifierAlone || key.kind == KeyClass::NotTyped;
  if (s.asTyped) {
    // While a word passes as typed, its keys and lone modifiers change nothing. The first other
    // key ends that state and is then noted as usual.
    if (quiet || isWordKey(key, s.options)) return;
    s.asTyped = 0;
  }
  s.retroHint.display.clear();
  s.retroHint.wordCount = 0;
  s.retroWordCount = 0;
  s.retroUndoPair.present = 0;
  if (key.kind == KeyClass::Character) {
    const char32_t c = key.character;
    // The tail stores single UTF-16 units. A character above 0xFFFF is therefore reported to the
    // engine as a line break and empties the tail.
    const bool unit = c >= 1 && c <= 0xFFFF;
    noteCharAfterWord(s.engine, unit ? uint32_t(c) : uint32_t('\n'));
    if (unit) {
      addToTypedTail(s, char16_t(c));
    } else {
      clearTypedTail(s);
    }
  } else if (!quiet) {
    noteCharAfterWord(s.engine, '\n');
    clearTypedTail(s);
  }
}

namespace {

// In place, a Backspace inside the word.
bool backspaceInPlace(TypingSession& s, TextSink& sink) {
  // With a selection, Backspace removes the selected text and not the word's last character, so
  // the tracked word would no longer be right.
  if (sink.hasSelection()) {
    dropWord(s);
    return false;
  }
  EngineEdit edit;
  engineBackspace(s.engine, &edit);
  // The engine took the key without needing a change in the field. Returning true keeps the
  // application from deleting a character as well.
  if (edit.kind == EditKind::Keep) {
    shownText(*s.engine, s.wordInField);
    return true;
  }
  if (edit.kind == EditKind::Edit) {
    if (!replaceTail(s, sink, edit)) {
      dropWord(s);
      return false;
    }
    if (s.wordInField.empty()) dropWord(s);
    return true;
  }
  // The application deletes the last character itself, so both strings lose one unit to match the
  // field at the next check: "ban" becomes "ba".
  if (!s.wordInField.empty()) s.wordInField.pop_back();
  if (!s.wordBeforeReplace.empty()) s.wordBeforeReplace.pop_back();
  return false;
}

bool backspaceComposed(TypingSession& s, TextSink& sink) {
  if (!sink.hasComposition()) {
    dropWord(s);
    return false;
  }
  EngineEdit edit;
  engineBackspace(s.engine, &edit);
  // The engine has no edit for this key. Committing the word first turns it into plain text, from
  // which the application's own Backspace then removes a character.
  if (edit.kind == EditKind::None) {
    sink.commitText(s.wordInField);
    dropWord(s);
    return false;
  }
  shownText(*s.engine, s.scratchShown);
  // The last character is gone. Committing an empty text closes the composition, and the key is
  // consumed so that nothing in front of it is deleted.
  if (s.scratchShown.empty()) {
    sink.commitText(u"");
    dropWord(s);
    return true;
  }
  if (!sink.setComposition(s.scratchShown, 0, misspelledFlag(s, *s.engine))) {
    dropWord(s);
    return false;
  }
  s.wordInField.assign(s.scratchShown);
  return true;
}

bool processBackspace(TypingSession& s, TextSink& sink, bool undoTaken) {
  clearTypedTail(s);
  // A word in progress has priority over the undo offer. If the undo cannot be verified or is
  // refused, the key goes on to the re-entry test below.
  if (undoTaken && !wordInProgress(s) && undoByBackspace(s, sink)) return true;
  if (wordInProgress(s)) {
    if (s.rawWord) {
      dropWord(s);
      return false;
    }
    return s.inPlaceWord ? backspaceInPlace(s, sink) : backspaceComposed(s, sink);
  }
  // reenterByBackspace reads inPlaceWord, so the mode has to be chosen before it runs.
  chooseInPlace(s, sink);
  const bool armed = s.reentryArmed;
  // Re-entry is good for one Backspace only. It is disarmed even when the conditions below do not
  // let it happen.
  s.reentryArmed = 0;
  if (s.reEditWord && !s.compositionOnlyContext && !s.immHost && armed) return reenterByBackspace(s, sink);
  return false;
}

// Steps 3a-3e: the field must still end with the word before the next key edits it.
// Returns false when the key must pass as typed; cover receives the characters a
// composition takes over.
bool verifyInPlace(TypingSession& s, TextSink& sink, char16_t key, size_t& cover) {
  s.scratchText = sink.textBeforeCaret(longestCheckLength(s));
  const std::u16string& text = s.scratchText;
  const bool resetting = s.fieldResetting != 0;
  // The host's mark covers one check only. It is copied before being cleared because a later
  // branch needs it.
  s.fieldResetting = 0;
  const bool mismatch = checkWordBeforeCaret(s, text);
  if (!mismatch) {
    s.misses = 0;
    return true;
  }
  // With a lagging store a mismatch may only mean a late view, so this branch comes before those
  // that read it as an undo or a reset. The downgrade takes effect from the next word.
  if (s.asyncStore) {
    noteDowngrade(s, "in-place: the store lags the page -> composition for this field");
    if (s.lastInserted.empty() || !endsWithText(text, s.lastInserted)) {
      // The key is tried on a copy, so the real engine moves only if the application can type the
      // key itself. For "ban" and 'g' the copy shows "bang", which is the word plus the key, so
      // the word is kept and the key passes.
      InputEngine trial = *s.engine;
      EngineEdit edit;
      engineKey(&trial, key, &edit);
      if (edit.kind == EditKind::None && !trial.rawWord && size_t(trial.shownCount) == s.wordInField.size() + 1 &&
          char16_t(trial.shown[trial.shownCount - 1]) == key && shownPrefixEquals(trial, s.wordInField)) {
        *s.engine = trial;
        s.wordInField.push_back(key);
        log(s, "in-place (async store): view behind the page, key only appends -> word kept");
        return false;
      }
    }
    logReadWord(s, "in-place (async store): view behind the page, key needs an edit -> as typed, word dropped",
                text.size());
    dropWord(s);
    return false;
  }
  if (checkReplaceUndone(s, text)) {
    if (!s.inPlaceOff)
      log(s,
          "in-place: the field undid our last replace (it shows the word as before it) -> word re-taken into a "
          "composition, composition for this field");
    s.inPlaceOff = 1;
    s.inPlaceFailed = 1;
    s.inPlaceWord = 0;
    // The old text is still in the field. The caller hands this length to setComposition, which
    // takes those characters over instead of adding the word a second time: 3 for "vie".
    cover = s.wordBeforeReplace.size();
    return true;
  }
  if (resetting) {
    logReadWord(s, "in-place: the field re-set its text to something else -> word dropped, this key starts a new word",
                text.size());
    // With the word dropped the key count is back to 0, so returning true makes the caller start a
    // new word with this same key.
    dropWord(s);
    return true;
  }
  // The window proves that the typed text is there and only the store is wrong. Edits based on the
  // store would hit the wrong text, so the rest of the word goes through as typed.
  if (!s.wordInField.empty() && !s.immHost && sink.windowShowsText(s.wordInField) == 1) {
    if (!s.misreadLogged)
      log(s,
          "in-place: the store does not show the typed text, the app's window does -> the store misreads this "
          "field, word goes on as typed");
    s.misreadLogged = 1;
    dropWord(s);
    s.asTyped = 1;
    return false;
  }
  if (text.empty() && !s.wordInField.empty()) {
    if (!s.appGetsKeys || s.immHost) {
      noteDowngrade(s, "in-place: the field shows none of the typed text -> composition for this field");
      if (!s.immHost) log(s, "in-place: letters let through never reached the app (IMM host) -> composing them");
      s.immHost = 1;
      // The engine keeps its keys and cover stays 0, so the composition opened by this key holds
      // the whole word from its first letter.
      s.inPlaceWord = 0;
      return true;
    }
    // The first miss costs only this word. A second without a match in between sets passThrough,
    // after which no key is wanted until resetTypingSession.
    ++s.misses;
    if (s.misses == 1) {
      log(s, "in-place: the store shows none of the typed keys although the app got them -> word as typed");
    } else {
      log(s, "in-place: the store never shows the keys the app gets -> not a text field, keys pass through");
      s.passThrough = 1;
    }
    dropWord(s);
    return false;
  }
  logReadWord(s, "in-place: text before the caret no longer ends with the word -> word dropped, this key starts a new word",
              text.size());
  dropWord(s);
  return true;
}

bool processWordKey(TypingSession& s, TextSink& sink, char16_t key) {
  s.reentryArmed = 0;
  InputEngine& e = *s.engine;
  if (s.rawWord) {
    // The engine still follows the keys of a raw word, but no edit is requested because the
    // application types them.
    engineKey(&e, key, nullptr);
    return false;
  }
  const bool blind = sink.isBlind();
  // A composition left open without a word would otherwise be taken for the new word's own and be
  // overwritten by it.
  if (e.keyCount == 0 && sink.hasComposition()) sink.endComposition();
  size_t cover = 0;
  if (e.keyCount > 0 && !blind) {
    if (s.inPlaceWord) {
      if (!verifyInPlace(s, sink, key, cover)) return false;
    } else if (!sink.hasComposition()) {
      log(s, "composition: ended outside the TIP -> word dropped, this key starts a new word");
      dropWord(s);
    }
  }
  // lastInserted describes only the replace of the previous key. It must be cleared after the
  // check that uses it and before this key's own replace.
  s.lastInserted.clear();
  if (e.keyCount == 0) {
    s.wordBeforeReplace.clear();
    chooseInPlace(s, sink);
    if (tryReEditByToneKey(s, sink, key)) return true;
  }

  // Read before setComposition, since afterwards it could not be told whether this key opened the
  // composition. Only an opening one takes over text through cover and has its store checked.
  const bool composing = sink.hasComposition();
  EngineEdit edit;
  engineKey(&e, key, &edit);
  // True if the engine's text is just the old word plus this key, so letting the application type
  // it gives the same result. Any other text without an edit cannot be reached that way, and the
  // word turns raw.
  const bool appendsOnly = size_t(e.shownCount) == s.wordInField.size() + 1 &&
                           char16_t(e.shown[e.shownCount - 1]) == key && shownPrefixEquals(e, s.wordInField);
  if ((edit.kind == EditKind::None && !appendsOnly) || e.rawWord) {
    s.rawWord = 1;
    // What was composed so far is committed before the raw key reaches the application, so the
    // letters stay in order.
    if (composing) sink.commitText(s.wordInField);
    s.wordInField.clear();
    s.wordBeforeReplace.clear();
    return false;
  }

  if (!s.inPlaceWord) {
    shownText(e, s.scratchShown);
    if (sink.setComposition(s.scratchShown, composing ? 0 : cover, misspelledFlag(s, e))) {
      s.wordInField.assign(s.scratchShown);
      if (s.checkCompositionStore && !composing) {
        std::u16string stored;
        // Only the first key of a composition is checked. A store that reads back empty straight
        // after it was set cannot hold text, so later keys are not tried at all.
        if (sink.compositionText(stored) && stored.empty()) {
          sink.endComposition();
          s.passThrough = 1;
          s.immHost = 0;
          log(s, "composition: the store holds none of it -> not a text field, keys pass through");
          dropWord(s);
          return false;
        }
      }
      return true;
    }
    log(s, "composition: the field refused it -> word dropped, key as typed");
    dropWord(s);
    return false;
  }

  if (edit.kind == EditKind::Edit) {
    if (replaceTail(s, sink, edit)) return true;
    noteDowngrade(s, "in-place: text before the caret did not verify -> composition for this field");
    dropWord(s);
    return false;
  }
  // The application types this key, so the strings are extended here. After "vie" became "viê", a
  // 't' gives "viêt" and "viet", and an undo by the field can still be recognised.
  s.wordInField.push_back(key);
  if (!s.wordBeforeReplace.empty()) s.wordBeforeReplace.push_back(key);
  return false;
}

}  // namespace

bool processKey(TypingSession& s, const KeyEvent& key, TextSink& sink) {
  // These results last for one key only. The host has to read them before it sends the next one.
  s.lastCommitted.keys.clear();
  s.lastCommitted.text.clear();
  s.lastCommitted.finalText.clear();
  s.retroWordCount = 0;
  s.retroHint.display.clear();
  s.retroHint.wordCount = 0;
  // The offer ends with each key, so its flag is saved before it is cleared. The pair's strings
  // stay, and processBackspace can still use them.
  const bool undoTaken = s.retroUndoPair.present != 0;
  s.retroUndoPair.present = 0;
  if (!s.engine || s.passThrough) return false;
  const bool wordKey = isWordKey(key, s.options);
  if (s.asTyped) {
    if (wordKey) return false;
    if (key.kind != KeyClass::ModifierAlone && key.kind != KeyClass::NotTyped) s.asTyped = 0;
  }
  switch (key.kind) {
    case KeyClass::TabEnterEscape:
    case KeyClass::Navigation:
    case KeyClass::Chord:
      return handleWordBoundary(s, sink, key.kind, 0);
    case KeyClass::Backspace:
      return processBackspace(s, sink, undoTaken);
    case KeyClass::Character:
      if (wordKey) return processWordKey(s, sink, char16_t(key.character));
      return handleWordBoundary(s, sink, KeyClass::Character, key.character);
    default:
      return false;
  }
}

// Loads a finished word back into the engine without reading or editing the field, so the caller
// must know that the shown text stands there. Only in-place fields qualify, and on false the
// session is as it was before the call.
bool reopenWord(TypingSession& s, const char16_t* keys, int n, const char16_t* shown, int m) {
  if (!s.engine || s.passThrough || s.rawWord || s.engine->keyCount > 0) return false;
  if (n < 1 || n > 64 || m < 1 || m > 64 || !keys || !shown) return false;
  if (s.compositionForField || s.compositionOnlyContext || s.inPlaceOff || !s.inPlaceAllowed) return false;
  const std::u16string_view wantKeys(keys, size_t(n)), wantShown(shown, size_t(m));
  auto keysMatch = [&](const InputEngine& e) {
    if (e.keyCount != n) return false;
    for (int i = 0; i < n; ++i)
      if (char16_t(uint8_t(e.keys[i])) != wantKeys[size_t(i)]) return false;
    return true;
  };
  InputEngine trial = *s.engine;
  bool ok = false;
  if (trial.lastKeysLength > 0) {
    // The engine's own last word is tried first. Both the shown text and the keys must agree,
    // since different keys can lead to the same text.
    ok = restoreLastWord(&trial, nullptr, 0) >= 0 && shownEquals(trial, wantShown) && keysMatch(trial);
  }
  if (!ok) {
    trial = *s.engine;
    resetEngine(&trial);
    for (int i = 0; i < n && !trial.rawWord; ++i) {
      // Stopping at a key outside ASCII leaves the copy with fewer than n keys, so keysMatch fails
      // below and the word is refused.
      if (keys[i] >= 128) break;
      engineKey(&trial, keys[i], nullptr);
    }
    ok = !trial.rawWord && shownEquals(trial, wantShown) && keysMatch(trial);
  }
  if (!ok) return false;
  *s.engine = trial;
  s.wordInField.assign(wantShown);
  // The downgrade flags were ruled out above, so the word can go on in place whatever mode the
  // previous one used.
  s.inPlaceWord = 1;
  s.lastInserted.clear();
  s.reentryArmed = 0;
  s.retroUndoPair.present = 0;
  s.retroHint.display.clear();
  s.retroHint.wordCount = 0;
  clearTypedTail(s);
  return true;
}

}  // namespace sln
