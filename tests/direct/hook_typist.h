// Keys through the hook's session the way the key road feeds it, over a blind field.
#pragma once

#include <string>

#include "core/typing_session.h"
#include "core/utf.h"
#include "direct/recent_words.h"
#include "direct/word_model.h"
#include "tests/support/string_text_sink.h"
#include "tests/support/typing_driver.h"

namespace sln::direct::test {

// Runs keys through a typing session, a recent-word list and a word model, and keeps in a blind
// string field what an application would show. key() offers a backspace to the active model first,
// then to the reopening of a finished word, and hands the rest to the session. A key that nothing
// consumed goes to appGets(), so the field receives it once.
struct HookTypist {
  TypingSession session;
  sln::test::StringTextSink field{u"", sln::test::SinkBehaviour{.blind = true}};
  RecentWords recent;
  WordModel model;
  BackspaceReopen lastReopen = BackspaceReopen::Nothing;

  HookTypist() {
    initTypingSession(session);
    session.reEditWord = 0;  // the hook reopens words itself
  }
  ~HookTypist() { destroyTypingSession(session); }
  HookTypist(const HookTypist&) = delete;
  HookTypist& operator=(const HookTypist&) = delete;

  void appGets(const KeyEvent& key) {
    if (key.kind == KeyClass::Backspace) {
      field.backspaceByApp();
    } else if (key.kind == KeyClass::Character) {
      field.typeByApp(utf32ToUtf16(std::u32string(1, char32_t(key.character))));
    } else if (key.kind == KeyClass::TabEnterEscape) {
      // The three keys share one class, so Tab and Escape also put a line break in the field.
      field.typeByApp(u"\n");
    }
  }

  void key(const KeyEvent& key) {
    // Cleared before the early return below, or a backspace taken by the model would still show
    // the previous key's outcome.
    lastReopen = BackspaceReopen::Nothing;
    if (key.kind == KeyClass::Backspace && model.active) {
      modelBackspace(model, session);
      appGets(key);
      return;
    }
    lastReopen = onBackspaceReopenWord(recent, key, session);
    if (lastReopen == BackspaceReopen::TerminatorForgotten) passKey(session, key);
    if (lastReopen != BackspaceReopen::Nothing) {
      appGets(key);
      return;
    }
    // The fix goes into the field before the key is processed, so the session's own edit lands on
    // corrected text.
    const ScreenFix fix = takeScreenFix(model);
    if (!fix.rawTail.empty() || !fix.modelTail.empty()) field.replaceBeforeCaret(fix.rawTail, fix.modelTail);
    if (wantsKey(session, key)) {
      const bool consumed = processKey(session, key, field);
      if (!consumed) appGets(key);
      noteKeyForRecentWords(recent, key, session, true, consumed, false);
    } else {
      passKey(session, key);
      appGets(key);
      noteKeyForRecentWords(recent, key, session, false, false, false);
    }
  }

  // U+0008 Backspace, '\n' Enter; everything else a character key.
  void type(std::u32string_view keys) {
    for (char32_t c : keys) key(sln::test::keyEventFor(c));
  }

  std::u16string text() const { return field.text(); }
};

}  // namespace sln::direct::test
