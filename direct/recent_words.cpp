// Reopening the hook's last finished words by Backspace.
#include "direct/recent_words.h"

#include "direct/session_word.h"

namespace sln::direct {

// Keeps up to three finished words so that Backspace typed right after one can reopen it.
// onBackspaceReopenWord runs before the session sees a key and stores wordBefore and lengthBefore;
// noteKeyForRecentWords runs after it and compares them with the session's new state to decide
// whether the entries still match what was typed last. While followingWord is set, a later or
// reopened word stands after the entries and blocks reopening. A key that breaks this chain
// empties the list.
bool isRecentWordTerminator(uint32_t c) {
  return c == u' ' || c == u'!' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

void forgetRecentWords(RecentWords& recent) {
  recent.count = 0;
  recent.followingWord = 0;
}

void recordRecentWord(RecentWords& recent, const char16_t* raw, size_t rawLength, const char16_t* text,
                      size_t textLength, char16_t terminator) {
  if (!raw || !text || rawLength == 0 || rawLength > kRecentWordUnits || textLength == 0 ||
      textLength > kRecentWordUnits) {
    return;
  }
  if (recent.count >= kRecentWordsKept) {
    // When full, entries 1 and 2 move to 0 and 1, and count drops to 2 so that the new word lands
    // in slot 2. The assign calls below give that moved-from slot a defined value again.
    for (size_t i = 1; i < kRecentWordsKept; ++i) recent.entries[i - 1] = std::move(recent.entries[i]);
    recent.count = kRecentWordsKept - 1;
  }
  RecentWord& entry = recent.entries[recent.count];
  entry.raw.assign(raw, rawLength);
  entry.text.assign(text, textLength);
  entry.terminators.assign(1, terminator);
  ++recent.count;
}

BackspaceReopen onBackspaceReopenWord(RecentWords& recent, const KeyEvent& key, TypingSession& session) {
  if (!recent.enabled) return BackspaceReopen::Nothing;
  const bool wordNow = sessionHasWord(session);
  recent.wordBefore = wordNow ? 1 : 0;
  recent.lengthBefore = sessionShownLength(session);
  // Characters are judged after the session has handled them, in noteKeyForRecentWords, so the
  // entries stay for now. Other keys except Backspace end the chain at once.
  if (key.kind == KeyClass::Character) return BackspaceReopen::Nothing;
  if (key.kind != KeyClass::Backspace) {
    forgetRecentWords(recent);
    return BackspaceReopen::Nothing;
  }
  if (wordNow || recent.count == 0) return BackspaceReopen::Nothing;
  if (recent.followingWord == 0 && !session.retroUndoPair.present) {
    RecentWord& last = recent.entries[recent.count - 1];
    // With ". " recorded, Backspace takes only the space off the record; with "." alone it deletes
    // the last character after the word, so the word itself is reopened.
    if (last.terminators.size() > 1) {
      last.terminators.pop_back();
      return BackspaceReopen::TerminatorForgotten;
    }
    if (reopenWord(session, last.raw.data(), int(last.raw.size()), last.text.data(), int(last.text.size()))) {
      --recent.count;
      recent.followingWord = 1;
      return BackspaceReopen::WordReopened;
    }
  }
  forgetRecentWords(recent);
  return BackspaceReopen::Nothing;
}

void noteKeyForRecentWords(RecentWords& recent, const KeyEvent& key, const TypingSession& session,
                           bool wentThroughSession, bool consumed, bool injected) {
  if (!recent.enabled) return;
  const bool now = sessionHasWord(session);
  switch (key.kind) {
    case KeyClass::Backspace:
      if (now && recent.wordBefore) return;
      // Example: one letter was typed after the entries, so lengthBefore is 1 and this Backspace
      // removes it.
      if (recent.wordBefore && recent.followingWord && recent.lengthBefore == 1) {
        // The following word's last letter went: the entries before it are usable again.
        recent.followingWord = 0;
        return;
      }
      forgetRecentWords(recent);
      return;
    case KeyClass::Character:
      break;
    default:
      forgetRecentWords(recent);
      return;
  }
  const bool terminator = isRecentWordTerminator(key.character);
  if (now) {
    if (recent.wordBefore) return;
    if (recent.followingWord == 0) {
      if (recent.count > 0) recent.followingWord = 1;
      return;
    }
    forgetRecentWords(recent);  // a second word after the entries
    return;
  }
  if (!recent.wordBefore) {
    // Punctuation typed after the last word extends its terminators. A fifth one no longer fits
    // and clears the list, since the record would no longer match the text.
    if (recent.count > 0 && !consumed && !injected && recent.followingWord == 0 && terminator) {
      RecentWord& last = recent.entries[recent.count - 1];
      if (last.terminators.size() < kRecentTerminatorUnits) {
        last.terminators.push_back(char16_t(key.character));
        return;
      }
    }
    forgetRecentWords(recent);
    return;
  }
  const LastCommitted& word = session.lastCommitted;
  // The key ended a word. The size limits of recordRecentWord are checked here too, so
  // followingWord is cleared only when the word is really stored; otherwise a gap would separate
  // the older entries from the text.
  if (wentThroughSession && !consumed && terminator && !word.keys.empty() && word.keys.size() <= kRecentWordUnits &&
      !word.text.empty() && word.text.size() <= kRecentWordUnits) {
    recent.followingWord = 0;
    recordRecentWord(recent, word.keys.data(), word.keys.size(), word.text.data(), word.text.size(),
                     char16_t(key.character));
    return;
  }
  forgetRecentWords(recent);
}

}  // namespace sln::direct
