// The typing session around a word: commit, abbreviations, undo and re-entry by Backspace, re-edit, retro rewrite.
#include <algorithm>
#include <cstdio>

#include "core/shortcut_lookup.h"
#include "core/typing_session_internal.h"

namespace sln {

namespace session_detail {

namespace {

// With the VNI option only digits count. Otherwise bit 0x20 folds upper case to lower, so 'S'
// (0x53) is tested as 's' (0x73).
bool isToneOrMarkKey(char16_t c, bool vni) {
  if (vni) return c >= u'0' && c <= u'9';
  switch (c | 0x20) {
    case u'f': case u'j': case u'r': case u's': case u'w': case u'x': case u'z':
      return c < 128;
    default:
      return false;
  }
}

// A word right after one of these is not re-edited, so a tone key typed after "#ban" starts a new
// word instead of changing the tag.
bool isTagCharacter(char16_t c) { return c == u'#' || c == u'@' || c == u'/' || (c >= u'0' && c <= u'9'); }

void assignPair(RetroUndoPair& pair, std::u16string_view shown, std::u16string_view restore, char16_t boundary,
                UndoKind kind) {
  pair.shown.assign(shown);
  pair.restore.assign(restore);
  // By the time Backspace comes, the boundary character stands behind the word. It belongs to both
  // texts, so the undo changes the word and keeps the character: "test " goes back to "tét ".
  if (boundary) {
    pair.shown.push_back(boundary);
    pair.restore.push_back(boundary);
  }
  pair.kind = kind;
  pair.present = 1;
}

// The changed part of the new text, widened to whole words, for the hint's label.
bool buildRetroHint(TypingSession& s, std::u16string_view read, std::u16string_view oldText,
                    std::u16string_view newText, char16_t key, uint32_t wordCount) {
  RetroHint& hint = s.retroHint;
  hint.display.clear();
  hint.wordCount = 0;
  // The hint is offered only for a boundary that is a single unit, a real change, and a field that
  // still ends with the old text.
  if (!key || oldText == newText || !endsWithText(read, oldText)) return false;
  size_t prefix = 0;
  while (prefix < oldText.size() && prefix < newText.size() && oldText[prefix] == newText[prefix]) ++prefix;
  size_t suffix = 0;
  // The suffix may not reach into the prefix. For "aa" and "aaa" the prefix is 2 and the suffix
  // has to stay 0, which leaves the third 'a' as the changed part.
  while (suffix < oldText.size() - prefix && suffix < newText.size() - prefix &&
         oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix]) {
    ++suffix;
  }
  size_t start = prefix, end = newText.size() - suffix;
  while (start > 0 && !isSeparator(newText[start - 1])) --start;
  while (end < newText.size() && !isSeparator(newText[end])) ++end;
  // The change reaches the start of the new text, so letters standing directly before it belong to
  // the same word. They are added from the field, 64 units at most.
  if (start == 0) {
    const std::u16string_view before = read.substr(0, read.size() - oldText.size());
    size_t from = before.size();
    while (from > 0 && !isSeparator(before[from - 1]) && before.size() - from < 64) --from;
    hint.display.assign(before.substr(from));
  }
  hint.display.append(newText.substr(start, end - start));
  // A longer label is cut to 63 units plus the ellipsis, 64 in all.
  if (hint.display.size() > 64) {
    hint.display.resize(63);
    hint.display.push_back(u'\u2026');
  }
  if (hint.display.empty()) return false;
  hint.oldText.assign(oldText);
  // The boundary key is typed after this call, so both texts include it to match the field as it
  // will be when the hint is used.
  hint.oldText.push_back(key);
  hint.newText.assign(newText);
  hint.newText.push_back(key);
  hint.wordCount = wordCount;
  return true;
}

// Symbol abbreviation at a separator or Tab/Enter/Escape. True when the word in progress was
// dealt with here (expanded, or committed before a refused expansion) and is not committed again.
bool trySymbolShortcut(TypingSession& s, TextSink& sink) {
  if (!s.shortcuts || s.shortcuts->empty() || s.typedTail.empty()) return false;
  const bool wordPart = s.engine->keyCount > 0 && !s.rawWord;
  std::u16string& candidate = s.scratchCandidate;
  candidate.assign(s.typedTail);
  // An abbreviation may begin with earlier characters and end in the current word, so the lookup
  // sees the tail and the shown word together.
  if (wordPart) candidate.append(s.wordInField);
  if (!lookupSymbolShortcut(*s.shortcuts, candidate, s.scratchExpansion)) return false;
  const bool composing = wordPart && !s.inPlaceWord;
  bool committedFirst = false;
  if (sink.isBlind()) {
    // Nothing can be read here, so the tail itself must be known to start after a separator. A
    // composition cannot be handled this way.
    if (composing || !s.tailAfterSeparator) return false;
  } else {
    if (s.compositionOnlyContext || s.immHost || !sink.canReadText() || sink.hasSelection()) return false;
    // While composing, only the tail is compared with the text before the caret. The word still
    // belongs to the composition and is added once it is committed.
    const std::u16string_view check = composing ? std::u16string_view(s.typedTail) : std::u16string_view(candidate);
    // One extra unit is read to see what stands in front. If it comes back it is at index 0 and
    // must be a separator; a shorter read has nothing in front to test.
    s.scratchText = sink.textBeforeCaret(check.size() + 1);
    if (!endsWithText(s.scratchText, check)) return false;
    if (s.scratchText.size() > check.size() && !isSeparator(s.scratchText[0])) return false;
    if (composing) {
      // The word has to become plain text first, so that one replace can cover the tail and the
      // word together.
      sink.commitText(s.wordInField);
      committedFirst = true;
    }
  }
  const bool ok = sink.replaceBeforeCaret(candidate, s.scratchExpansion);
  log(s, ok ? "shortcut: symbol key expanded" : "shortcut: the field refused the symbol key");
  // Once the word is committed the caller must not commit it again, so true is returned even if
  // the field then refused the expansion.
  if (ok || committedFirst) {
    dropWord(s);
    return true;
  }
  return false;
}

}  // namespace

// Looks at the tail alone, without a word in progress, and overwrites scratchExpansion as a side
// effect.
bool symbolShortcutPending(TypingSession& s) {
  return s.shortcuts && !s.typedTail.empty() && lookupSymbolShortcut(*s.shortcuts, s.typedTail, s.scratchExpansion);
}

// Swaps the shown text for the restored one only if the field still ends with it, boundary
// character included. On false nothing was changed and the Backspace is still to be handled.
bool undoByBackspace(TypingSession& s, TextSink& sink) {
  RetroUndoPair& pair = s.retroUndoPair;
  if (!isVerifiable(readFieldView(sink, s.compositionOnlyContext))) return false;
  s.scratchText = sink.textBeforeCaret(pair.shown.size());
  if (!endsWithText(s.scratchText, pair.shown)) return false;
  if (!sink.replaceBeforeCaret(pair.shown, pair.restore)) return false;
  if (pair.kind == UndoKind::RestoreUndo) {
    log(s, "restore undo: Vietnamese put back by backspace");
    ++s.restoreUndoCount;
    dropWord(s);
    resetEngine(s.engine);
    // The user has just rejected the English reading, so the context that supports it is cleared
    // too.
    s.engine->englishContext = s.engine->oneEnglishWord = s.engine->afterHave = 0;
  } else {
    log(s, "retro: reverted by backspace");
    dropWord(s);
    noteCharAfterWord(s.engine, '\n');
  }
  return true;
}

bool reenterByBackspace(TypingSession& s, TextSink& sink) {
  // The word is restored on a copy. The real engine takes it over only after the field has
  // accepted the edits.
  InputEngine trial = *s.engine;
  char16_t word[65];
  const int n = restoreLastWord(&trial, word, 65);
  if (n > 0 && n < 65 && !sink.isBlind()) {
    const std::u16string_view text(word, size_t(n));
    // The read covers the word and the one character typed after it. For "viêt" it asks for 5
    // units, compares the first 4 and deletes the fifth.
    s.scratchText = sink.textBeforeCaret(size_t(n) + 1);
    if (s.scratchText.size() == size_t(n) + 1 && s.scratchText.compare(0, size_t(n), text) == 0 &&
        !sink.hasSelection() && !sink.hasComposition() &&
        sink.replaceBeforeCaret(std::u16string_view(s.scratchText).substr(size_t(n)), u"")) {
      if (!s.inPlaceWord && !sink.setComposition(text, size_t(n), misspelledFlag(s, trial))) {
        // The boundary character is already deleted. Passing the Backspace on as well would remove
        // a letter of the word, so the key is consumed even though the composition failed.
        dropWord(s);
        return true;
      }
      *s.engine = trial;
      s.wordInField.assign(text);
      s.wordBeforeReplace.clear();
      s.lastInserted.clear();
      return true;
    }
  }
  // The remembered word does not stand before the caret as expected, so it is forgotten and the
  // application handles the Backspace.
  resetEngine(s.engine);
  return false;
}

// Lets a tone or mark key change a finished word directly before the caret, even one the session
// did not type. On false the engine is unchanged and the key starts a new word in processWordKey.
bool tryReEditByToneKey(TypingSession& s, TextSink& sink, char16_t key) {
  if (!s.reEditWord || !isToneOrMarkKey(key, (s.options & option_bits::kVni) != 0) || sink.isBlind()) return false;
  const char* reason = nullptr;
  // A field that just failed to show the keys the app got is behind them too: the word
  // before its caret is stale.
  if (s.asyncStore || s.misses > 0) {
    reason = "async store";
  } else if (s.compositionOnlyContext) {
    reason = "composition-only context";
  } else if (s.immHost) {
    reason = "IMM host";
  } else if (sink.hasSelection() || (!s.inPlaceWord && sink.hasComposition())) {
    reason = "selection / composition open";
  }
  if (reason) {
    // The field is read here only for the log, and only in verbose mode. The outcome is a new word
    // either way.
    if (s.verbose && s.logSink) {
      s.scratchText = sink.textBeforeCaret(1);
      if (!s.scratchText.empty() && isFieldLetter(s.scratchText.back())) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "re-edit: a tone key right after a word, reaching back is off here (%s) -> new word", reason);
        log(s, line);
      }
    }
    return false;
  }
  // A letter behind the caret means the caret is inside a word, and what stands before it is only
  // a part.
  if (isFieldLetter(sink.charAfterCaret())) return false;
  // Most words start after a separator: one unit tells, without a longer read.
  s.scratchText = sink.textBeforeCaret(1);
  if (s.scratchText.empty() || !isFieldLetter(s.scratchText.back())) return false;
  // Up to 12 letters are accepted. The thirteenth unit shows whether the word is longer or has a
  // tag character in front.
  s.scratchText = sink.textBeforeCaret(13);
  const std::u16string& t = s.scratchText;
  size_t letters = 0;
  while (letters < t.size() && isFieldLetter(t[t.size() - 1 - letters])) ++letters;
  if (letters == 0 || letters > 12) return false;
  if (letters < t.size() && isTagCharacter(t[t.size() - 1 - letters])) return false;
  // This view points into scratchText, which must not be reassigned while the word is still used
  // below.
  const std::u16string_view word = std::u16string_view(t).substr(t.size() - letters);

  InputEngine trial = *s.engine;
  // The word must be one the engine can rebuild exactly from keys. Otherwise an edit worked out
  // from it would not fit the text in the field.
  if (!loadWord(&trial, word.data(), int(word.size()))) {
    logLength(s, "re-edit: the word before the caret does not round-trip (len ", word.size(), ") -> new word");
    return false;
  }
  EngineEdit edit;
  engineKey(&trial, key, &edit);
  if (edit.kind == EditKind::None || trial.rawWord) return false;
  shownText(trial, s.scratchShown);
  bool ok;
  if (!s.inPlaceWord) {
    // The composition takes over the whole word from the field, so its length is passed as the
    // part to cover.
    ok = sink.setComposition(s.scratchShown, word.size(), misspelledFlag(s, trial));
  } else {
    const size_t del = size_t(std::max(edit.deleteCount, 0));
    // The length test comes first, because the substr after it would start far beyond the word if
    // more were to be deleted than it holds.
    ok = del <= word.size() &&
         sink.replaceBeforeCaret(word.substr(word.size() - del),
                                 std::u16string_view(edit.text, size_t(std::clamp(edit.insertCount, 0, kEngineEditUnits))));
    if (ok) {
      // The same two check strings as in replaceTail are set, so the next key can notice if this
      // edit was undone or only half applied.
      s.wordBeforeReplace.assign(word);
      if (del > 0) {
        s.lastInserted.assign(word);
        s.lastInserted.append(edit.text, size_t(std::clamp(edit.insertCount, 0, kEngineEditUnits)));
      }
    }
  }
  if (!ok) {
    log(s, "re-edit: the field refused the edit -> new word");
    return false;
  }
  const size_t length = word.size();
  *s.engine = trial;
  s.wordInField.assign(s.scratchShown);
  if (s.verbose) logLength(s, "re-edit: a tone key reached back into the word before the caret (len ", length, ")");
  return true;
}

}  // namespace session_detail

using namespace session_detail;

// Ends the word in numbered steps: check the field, commit or expand, update the tail, offer a
// rewrite, then prepare an undo. The result is true only if an IMM host's commit already contains
// the boundary character; otherwise the key still goes to the application.
bool handleWordBoundary(TypingSession& s, TextSink& sink, KeyClass kind, char32_t c) {
  if (!s.engine) return false;
  InputEngine& e = *s.engine;
  bool consumed = false;
  bool skipCommit = false;
  const bool charKey = kind == KeyClass::Character;
  const bool unitChar = charKey && c >= 1 && c <= 0xFFFF;
  // 0 stands for no usable boundary unit: a key that types nothing, or a character above 0xFFFF.
  const char16_t boundary = unitChar ? char16_t(c) : 0;
  const uint32_t commitKey = charKey ? uint32_t(c) : 0;

  // 1. A field that undid or re-set our last in-place edit.
  if (s.inPlaceWord && !s.rawWord && !s.asyncStore && wordInProgress(s) && !sink.isBlind() &&
      (!s.wordBeforeReplace.empty() || s.fieldResetting)) {
    s.scratchText = sink.textBeforeCaret(longestCheckLength(s));
    if (checkWordBeforeCaret(s, s.scratchText)) {
      if (checkReplaceUndone(s, s.scratchText)) {
        if (!s.inPlaceOff)
          log(s,
              "in-place: the field undid our last replace (it shows the word as before it) -> word re-taken into "
              "a composition, composition for this field");
        s.inPlaceOff = 1;
        s.inPlaceFailed = 1;
        // The composition covers the old text and shows the corrected word. If it opens,
        // inPlaceWord becomes 0 and the commit below takes the composed path.
        if (sink.setComposition(s.wordInField, s.wordBeforeReplace.size(), misspelledFlag(s, e))) {
          s.inPlaceWord = 0;
        }
      } else if (s.fieldResetting) {
        logReadWord(s, "in-place: the field re-set its text to something else -> word dropped", s.scratchText.size());
        dropWord(s);
        skipCommit = true;
      }
    }
    s.fieldResetting = 0;
    s.wordBeforeReplace.clear();
  }

  // 2. Only an IMM host composing takes the boundary character into the commit.
  const bool imm = s.immHost && !s.inPlaceWord && unitChar;
  const bool separatorKey = (charKey && isSeparator(c)) || kind == KeyClass::TabEnterEscape;
  bool forgetAtEnd = false;
  bool committed = false;
  // This is a reference, so each change to finalText below also changes what the host sees in
  // lastCommitted.text.
  std::u16string& finalText = s.lastCommitted.text;  // cleared by processKey; kept for kind 0 only
  finalText.clear();

  if (skipCommit) {
    // The word is gone already.
  } else if (s.rawWord) {
    // 3.
    engineCommit(&e, false, nullptr);
    resetEngine(&e);
    s.rawWord = 0;
    s.wordInField.clear();
    s.reentryArmed = 0;
    clearTypedTail(s);
  } else if (e.keyCount == 0) {
    // 4.
    if (!s.inPlaceWord && sink.hasComposition()) sink.endComposition();
    s.reentryArmed = 0;
    // The result is not needed, as there is no word to commit. The separator itself still reaches
    // the field, behind the expansion.
    if (separatorKey) trySymbolShortcut(s, sink);
  } else if ((s.inPlaceWord && kind != KeyClass::Chord) || (!s.inPlaceWord && sink.hasComposition())) {
    // 5. Commit, unless an abbreviation takes the word.
    bool handled = false;
    // The keys as typed, kept past the commit for lastCommitted.
    char16_t keyUnits[kEngineMaxKeys];
    const int keyCount = std::clamp(e.keyCount, 0, kEngineMaxKeys);
    // Copied before the commit, because the engine's key buffer may no longer hold this word
    // afterwards.
    for (int i = 0; i < keyCount; ++i) keyUnits[i] = char16_t(uint8_t(e.keys[i]));
    const std::u16string_view typedKeys(keyUnits, size_t(keyCount));

    if ((charKey || kind == KeyClass::TabEnterEscape) && s.shortcuts && !s.shortcuts->empty()) {
      // The unit in front of the word, or 0 if there is none or it cannot be read. A composition
      // is not part of the text read, so one unit is enough. In place the word itself is read too:
      // for 3 letters, 4 units with the wanted one at index 0.
      char16_t before = 0;
      if (!sink.isBlind()) {
        if (!s.inPlaceWord) {
          s.scratchText = sink.textBeforeCaret(1);
          if (!s.scratchText.empty()) before = s.scratchText.back();
        } else {
          const size_t n = s.wordInField.size() + 1;
          s.scratchText = sink.textBeforeCaret(n);
          if (s.scratchText.size() == n) before = s.scratchText[0];
        }
      }
      if (lookupWordShortcut(*s.shortcuts, s.wordInField, typedKeys, before, s.scratchExpansion)) {
        if (!s.inPlaceWord) {
          if (imm) {
            // The boundary goes into the committed text and the key is consumed, so it appears
            // once and after the expansion.
            s.scratchExpansion.push_back(boundary);
            consumed = true;
          }
          sink.commitText(s.scratchExpansion);
          handled = true;
        } else if (sink.replaceBeforeCaret(s.wordInField, s.scratchExpansion)) {
          handled = true;
        }
        // A refused replace falls through to the normal commit, so a restore is not lost.
        if (handled) dropWord(s);
      }
    }
    if (!handled && separatorKey) handled = trySymbolShortcut(s, sink);

    if (!handled) {
      if (!s.inPlaceWord) {
        char16_t buffer[65];
        const int n = engineCommitToBuffer(&e, s.autoRestore != 0, buffer, 65, commitKey);
        finalText.assign(buffer, size_t(std::clamp(n, 0, 64)));
        if (imm) {
          s.scratchText.assign(finalText);
          s.scratchText.push_back(boundary);
          sink.commitText(s.scratchText);
          consumed = true;
        } else {
          sink.commitText(finalText);
        }
        committed = true;
      } else {
        EngineEdit edit;
        engineCommitWithKey(&e, s.autoRestore != 0, commitKey, &edit);
        if (edit.kind == EditKind::Edit) {
          // The commit may still change the word. If "tét" loses 2 units and gains "est", the kept
          // "t" and the insertion give the final text "test".
          const size_t del = size_t(std::max(edit.deleteCount, 0));
          const std::u16string_view inserted(edit.text, size_t(std::clamp(edit.insertCount, 0, kEngineEditUnits)));
          if (del <= s.wordInField.size() &&
              sink.replaceBeforeCaret(std::u16string_view(s.wordInField).substr(s.wordInField.size() - del), inserted)) {
            finalText.assign(s.wordInField, 0, s.wordInField.size() - del);
            finalText.append(inserted);
            committed = true;
          } else {
            // The field keeps the word as shown, but the engine has already moved on. It is reset,
            // and committed stays false, so no final text is reported and the tail is cleared.
            resetEngine(&e);
          }
        } else {
          finalText.assign(s.wordInField);
          committed = true;
        }
      }
      if (committed) {
        if (charKey) {
          s.lastCommitted.keys.assign(typedKeys);
          // The finished word joins the tail, so a symbol abbreviation can later reach back over
          // it.
          for (char16_t u : finalText) addToTypedTail(s, u);
        }
        if (charKey || kind == KeyClass::TabEnterEscape) s.lastCommitted.finalText.assign(finalText);
      } else {
        clearTypedTail(s);
      }
      s.wordInField.clear();
      s.wordBeforeReplace.clear();
      if (charKey) {
        s.reentryArmed = s.immHost ? 0 : 1;
      } else if (kind == KeyClass::TabEnterEscape) {
        s.reentryArmed = 0;
        // The reset waits until the end, because the retro offer and the restore notice still have
        // to be taken from the engine.
        forgetAtEnd = true;
      } else {
        s.reentryArmed = 0;
        resetEngine(&e);
      }
    }
  } else {
    // Reached for a chord in place, or if the composition has already ended. The text in the field
    // stays as it is.
    dropWord(s);
  }
  // The word's text is reported only for character keys. After Tab, Enter or Escape the host finds
  // it in lastCommitted.finalText instead.
  if (!charKey) finalText.clear();

  // 6.
  if (unitChar) {
    addToTypedTail(s, boundary);
  } else {
    clearTypedTail(s);
  }

  // 7. A rewrite of earlier words the engine proposes now.
  RetroOffer offer;
  if ((s.options & option_bits::kWordHistory) && takeRetroOffer(&e, &offer)) {
    const bool toEnglish = offer.direction == 0;
    const size_t oldLength = size_t(std::clamp(offer.oldLength, 0, kRetroTextUnits - 1));
    const size_t newLength = size_t(std::clamp(offer.newLength, 0, kRetroTextUnits - 1));
    const std::u16string_view oldText(offer.oldText, oldLength), newText(offer.newText, newLength);
    const bool verifiable = isVerifiable(readFieldView(sink, s.compositionOnlyContext));
    // A rewrite to English needs a character key. The way back to Vietnamese may also happen at
    // Tab, Enter or Escape.
    const bool usable = charKey || (kind == KeyClass::TabEnterEscape && !toEnglish);
    // A hint gets 24 more units, so that its label can show the beginning of a word the change
    // cuts into.
    if (verifiable && usable) s.scratchText = sink.textBeforeCaret(oldLength + (toEnglish && s.retroAsHint ? 24 : 0));
    bool tellLf = true;
    if (!usable || !verifiable) {
      log(s, "retro: field not verifiable -> skipped");
    } else if (size_t(offer.deleteCount) != oldLength || oldLength == 0 || newLength == 0 ||
               !endsWithText(s.scratchText, oldText)) {
      log(s, "retro: text before the caret differs -> skipped");
    } else if (toEnglish && s.retroAsHint) {
      const std::u16string read = s.scratchText;
      log(s, buildRetroHint(s, read, oldText, newText, boundary, uint32_t(std::max(offer.wordCount, 0)))
                 ? "retro: offered"
                 : "retro: nothing to offer");
    } else if (sink.replaceBeforeCaret(oldText, newText)) {
      if (!toEnglish) log(s, "retro: flip-back applied");
      // The rewrite is done before the boundary key arrives, so the replaced text does not contain
      // it. The undo pair does, because the key is in the field by the time of the next Backspace.
      s.retroWordCount = uint32_t(std::max(offer.wordCount, 0));
      if (charKey) assignPair(s.retroUndoPair, newText, oldText, boundary, UndoKind::RetroRewrite);
      s.reentryArmed = 0;
      // The engine's last word no longer matches the field after the rewrite. Clearing it together
      // with reentryArmed keeps Backspace from bringing it back.
      resetEngine(&e);
      tellLf = false;
    } else {
      log(s, "retro: the field refused the rewrite");
    }
    // An offer not applied is followed by a line break for the engine, before the real boundary is
    // noted below.
    if (tellLf) noteCharAfterWord(&e, '\n');
  }

  // 8.
  noteCharAfterWord(&e, unitChar ? uint32_t(c) : uint32_t('\n'));

  // 9. A word restored to its keys may come back as Vietnamese by the next Backspace.
  RestoreNotice notice;
  // The notice is taken first, so it is used up even if the other conditions fail. The final text
  // must equal the restored keys, and a retro rewrite made at this same key keeps its own undo
  // pair.
  if (takeRestoreNotice(&e, &notice) && committed && unitChar && c != u'\t' && c != u'\n' && c != u'\r' &&
      !s.retroUndoPair.present &&
      std::u16string_view(finalText) ==
          std::u16string_view(notice.keys, size_t(std::clamp(notice.keysLength, 0, 63)))) {
    assignPair(s.retroUndoPair, finalText,
               std::u16string_view(notice.vietnamese, size_t(std::clamp(notice.vietnameseLength, 0, 63))), boundary,
               UndoKind::RestoreUndo);
  }
  // Runs last, so that after Tab, Enter or Escape no remembered word is left for a later
  // Backspace.
  if (forgetAtEnd) resetEngine(&e);
  return consumed;
}

}  // namespace sln
