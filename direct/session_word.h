// What the hook's word models read of the hook's typing session: whether a word is in progress
// and what the session shows of it.
#pragma once

#include <cstddef>
#include <string>

#include "core/typing_session.h"

namespace sln::direct {

// An engine holding keys, or in the raw-word state.
bool sessionHasWord(const TypingSession& session);
// The engine's shown word, in UTF-16 (empty without an engine).
std::u16string sessionShownWord(const TypingSession& session);
size_t sessionShownLength(const TypingSession& session);

}  // namespace sln::direct
