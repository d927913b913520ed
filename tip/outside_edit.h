// The typing session's checks that only the text service runs: after an edit it did not
// make, and the raw keys of the word in progress.
#pragma once

#include <string>

#include "core/text_sink.h"
#include "core/typing_session.h"

namespace sln::tip {

// The field changed without a key of ours: keep, re-take, wait for or drop the word.
void recheckAfterOutsideEdit(TypingSession& session, TextSink& sink);

// One unit per key of the engine's word, at most 64; empty without an engine or a key.
std::u16string composingWordText(const TypingSession& session);

}  // namespace sln::tip
