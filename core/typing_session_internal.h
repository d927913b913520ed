// Helpers shared by the typing session's per-key half and its word-boundary half.
#pragma once

#include <string>
#include <string_view>

#include "core/typing_session.h"

namespace sln::session_detail {

void log(const TypingSession& s, const char* message);
// message, then " (read n, word m)".
void logReadWord(const TypingSession& s, const char* message, size_t read);
// head, the length, tail.
void logLength(const TypingSession& s, const char* head, size_t length, const char* tail);

bool wordInProgress(const TypingSession& s);
void shownText(const InputEngine& e, std::u16string& out);
bool shownEquals(const InputEngine& e, std::u16string_view text);
bool shownPrefixEquals(const InputEngine& e, std::u16string_view text);
size_t longestCheckLength(const TypingSession& s);
void noteDowngrade(TypingSession& s, const char* message);
bool misspelledFlag(const TypingSession& s, InputEngine& e);
// inPlaceWord for a new word, with the cannot-read downgrade.
void chooseInPlace(TypingSession& s, TextSink& sink);
void addToTypedTail(TypingSession& s, char16_t c);
void clearTypedTail(TypingSession& s);
bool replaceTail(TypingSession& s, TextSink& sink, const EngineEdit& edit);

// The word-boundary half.
bool symbolShortcutPending(TypingSession& s);
bool undoByBackspace(TypingSession& s, TextSink& sink);
bool reenterByBackspace(TypingSession& s, TextSink& sink);
bool tryReEditByToneKey(TypingSession& s, TextSink& sink, char16_t key);

}  // namespace sln::session_detail
