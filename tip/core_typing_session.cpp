// The core typing session behind the text service's session seam.
#include "tip/core_typing_session.h"

namespace sln::tip {

// Answers the text service's word queries from the core session and copies its settings in.
// Without an engine there is no word and the key count is 0; rawWord marks a word in progress even
// at keyCount 0.
bool CoreTypingSession::wordInProgress() const {
  return session_.engine != nullptr && (session_.engine->keyCount > 0 || session_.rawWord);
}

size_t CoreTypingSession::wordKeyCount() const {
  return session_.engine != nullptr ? static_cast<size_t>(session_.engine->keyCount) : 0;
}

void CoreTypingSession::applySettings(const SessionSettings& settings) {
  setSessionOptions(session_, settings.optionBits);
  session_.autoRestore = settings.autoRestore;
  session_.reEditWord = settings.reEditWord;
  session_.underlineMisspelled = settings.underlineMisspelled;
  session_.retroAsHint = settings.retroAsHint;
  session_.verbose = settings.verbose;
  // An empty shortcut table is stored as null, the same as no table.
  session_.shortcuts = settings.shortcuts != nullptr && !settings.shortcuts->empty() ? settings.shortcuts : nullptr;
  session_.logSink = settings.log;
}

}  // namespace sln::tip
