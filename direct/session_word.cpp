// Reading the hook session's word in progress.
#include "direct/session_word.h"

#include "core/utf.h"

namespace sln::direct {

// Reads the session's word without changing it. A missing engine counts as no word and an empty
// text, and a negative shownCount is read as zero.
bool sessionHasWord(const TypingSession& session) {
  return session.engine && (session.engine->keyCount > 0 || session.rawWord != 0 || session.engine->rawWord != 0);
}

std::u16string sessionShownWord(const TypingSession& session) {
  if (!session.engine) return {};
  const InputEngine& e = *session.engine;
  return utf32ToUtf16(std::u32string_view(e.shown, size_t(e.shownCount > 0 ? e.shownCount : 0)));
}

// Counts UTF-16 units after conversion, so a character beyond U+FFFF counts as two.
size_t sessionShownLength(const TypingSession& session) { return sessionShownWord(session).size(); }

}  // namespace sln::direct
