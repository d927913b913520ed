// Types keys into a TypingSession over the string sink the way a host would, letting through what the session does not consume.
#pragma once

#include <string>
#include <string_view>

#include "core/typing_session.h"
#include "tests/support/string_text_sink.h"

namespace sln::test {

// U+0008 is Backspace, '\t' Tab, '\n' Enter, U+001B Escape; every other code point is a
// character key (case as given, never from the numeric pad).
KeyEvent keyEventFor(char32_t c);

// Offers one key to the session (wantsKey, then processKey or passKey); true when consumed.
bool typeKey(TypingSession& session, StringTextSink& sink, const KeyEvent& key);
// Each key the session does not consume reaches the application, which types it into the
// sink (Tab and Enter as their characters, Escape ends a composition).
void typeKeys(TypingSession& session, StringTextSink& sink, std::u32string_view keys);
// sln-type's escapes: the two characters \b are one Backspace (U+0008), \\ is one backslash.
std::u32string unescapeKeys(std::string_view utf8);
// UTF-8 keys.
void typeKeys(TypingSession& session, StringTextSink& sink, std::string_view keys);

}  // namespace sln::test
