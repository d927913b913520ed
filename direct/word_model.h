// The word in progress that the text service hands over with a field: the hook replays its keys
// through its own session to know what the word should look like, and fixes the screen with
// the next key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_event.h"
#include "core/text_sink.h"
#include "core/typing_session.h"

namespace sln::direct {

struct WordModel {
  uint8_t pending = 0;      // a handed-over word waits for adoption
  uint8_t active = 0;       // the model differs from the keys on screen
  std::u16string rawKeys;   // the keys as typed, which the screen shows
  std::u16string modelText; // the word as the session composes it
};

// A field that is only the model's text: every edit lands at its end, nothing can be read.
class ModelSink : public TextSink {
 public:
  std::u16string text;

  std::u16string textBeforeCaret(size_t) override { return {}; }
  char16_t charAfterCaret() override { return 0; }
  bool hasSelection() override { return false; }
  bool replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) override;
  bool hasComposition() override { return false; }
  bool setComposition(std::u16string_view, size_t, bool) override { return false; }
  void commitText(std::u16string_view) override {}
  void endComposition() override {}
  bool isBlind() override { return true; }
};

enum class AdoptResult : uint8_t {
  Adopted = 0,
  None = 1,     // no word: typing starts from this key
  Unknown = 2,  // a word the hook cannot know: wait for a boundary
};

// Takes the "Selvarine.TypedWord" value at the first character or Backspace after a handover.
AdoptResult adoptHandoverWord(WordModel& model, uint32_t value, const KeyEvent& key, TypingSession& session);
// Replays rawKeys into the session; false (word and keys dropped) when the session does not
// end up showing what the replay typed.
bool replayWordModel(WordModel& model, TypingSession& session);
// While active: the last raw key goes, and the rest is replayed (the hook passes the Backspace).
void modelBackspace(WordModel& model, TypingSession& session);

struct ScreenFix {
  std::u16string rawTail;    // what the screen shows beyond the common start
  std::u16string modelTail;  // what it should show there
};

// While active: the differing tails, once; the model is then inactive and empty.
ScreenFix takeScreenFix(WordModel& model);
void resetHandoverAdoption(WordModel& model);

}  // namespace sln::direct
