// Adopting and replaying the text service's word in progress.
#include "direct/word_model.h"

#include "core/typed_word.h"
#include "direct/session_word.h"

namespace sln::direct {

bool ModelSink::replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) {
  // A mismatch leaves text untouched. With "tie" as text, replacing "ie" by "iê" gives "tiê".
  if (!endsWithText(text, oldText)) return false;
  text.resize(text.size() - oldText.size());
  text.append(newText);
  return true;
}

AdoptResult adoptHandoverWord(WordModel& model, uint32_t value, const KeyEvent& key, TypingSession& session) {
  // Cleared before decoding, so a handover gets one attempt whatever comes of it.
  model.pending = 0;
  std::u16string keys;
  TypedWordStatus status = decodeTypedWord(value, keys);
  if (status == TypedWordStatus::Unknown) return AdoptResult::Unknown;
  if (keys.empty() || (key.kind != KeyClass::Character && key.kind != KeyClass::Backspace)) return AdoptResult::None;
  model.rawKeys = std::move(keys);
  return replayWordModel(model, session) ? AdoptResult::Adopted : AdoptResult::Unknown;
}

bool replayWordModel(WordModel& model, TypingSession& session) {
  // The session must start without a word, or the replayed keys would be added to the old one.
  dropWord(session);
  model.active = 0;
  model.modelText.clear();
  if (model.rawKeys.empty()) return true;
  ModelSink sink;
  for (char16_t unit : model.rawKeys) {
    KeyEvent key;
    key.kind = KeyClass::Character;
    key.character = unit;
    key.numpad = 0;
    // A key the session does not want, or does not handle, would reach a real field as its plain
    // character, so the sink gets it here.
    if (!wantsKey(session, key)) {
      passKey(session, key);
      sink.text.push_back(unit);
    } else if (!processKey(session, key, sink)) {
      sink.text.push_back(unit);
    }
  }
  if (sessionHasWord(session) && sink.text == sessionShownWord(session)) {
    model.modelText = std::move(sink.text);
    // Equal texts need no screen fix, so the model stays inactive.
    model.active = model.modelText != model.rawKeys ? 1 : 0;
    return true;
  }
  dropWord(session);
  model.rawKeys.clear();
  return false;
}

void modelBackspace(WordModel& model, TypingSession& session) {
  if (!model.active) return;
  if (!model.rawKeys.empty()) model.rawKeys.pop_back();
  if (!replayWordModel(model, session)) resetHandoverAdoption(model);
}

ScreenFix takeScreenFix(WordModel& model) {
  ScreenFix fix;
  if (!model.active) return fix;
  size_t n = 0;
  while (n < model.rawKeys.size() && n < model.modelText.size() && model.rawKeys[n] == model.modelText[n]) ++n;
  fix.rawTail = model.rawKeys.substr(n);
  fix.modelTail = model.modelText.substr(n);
  model.active = 0;
  model.rawKeys.clear();
  model.modelText.clear();
  return fix;
}

void resetHandoverAdoption(WordModel& model) {
  model.pending = 0;
  model.active = 0;
  model.rawKeys.clear();
  model.modelText.clear();
}

}  // namespace sln::direct
