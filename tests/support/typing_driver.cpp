// The host side of typing into the string sink: ask the session, then let the application type the rest.
#include "tests/support/typing_driver.h"

#include "core/utf.h"

namespace sln::test {

// Feeds code points to a typing session as key events and applies to the sink what the session
// leaves over. typeKey asks wantsKey first: a wanted key goes to processKey, whose result says
// whether it was consumed, and an unwanted one goes to passKey. typeKeys finishes each key in the
// sink before offering the next, so the session meets the text as it then stands.
KeyEvent keyEventFor(char32_t c) {
  KeyEvent key;
  switch (c) {
    case 0x08:
      key.kind = KeyClass::Backspace;
      break;
    case u'\t':
    case u'\n':
    case 0x1B:
      key.kind = KeyClass::TabEnterEscape;
      break;
    default:
      key.kind = KeyClass::Character;
      key.character = c;
      break;
  }
  return key;
}

namespace {

void typeByApp(StringTextSink& sink, char32_t c) {
  if (c == 0x08) {
    sink.backspaceByApp();
  } else if (c == 0x1B) {
    sink.endCompositionOutside();
  } else if (c < 0x10000) {
    const char16_t unit = char16_t(c);
    sink.typeByApp(std::u16string_view(&unit, 1));
  } else {
    // Splits a code point above U+FFFF into surrogates: U+1F600 leaves 0xF600, which gives 0xD83D
    // and 0xDE00.
    const char16_t pair[2] = {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
    sink.typeByApp(std::u16string_view(pair, 2));
  }
}

}  // namespace

bool typeKey(TypingSession& session, StringTextSink& sink, const KeyEvent& key) {
  if (wantsKey(session, key)) return processKey(session, key, sink);
  passKey(session, key);
  return false;
}

void typeKeys(TypingSession& session, StringTextSink& sink, std::u32string_view keys) {
  for (char32_t c : keys) {
    if (!typeKey(session, sink, keyEventFor(c))) typeByApp(sink, c);
  }
}

std::u32string unescapeKeys(std::string_view utf8) {
  const std::u32string raw = utf8ToUtf32(utf8);
  std::u32string keys;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash before any other character, or at the very end, stays as it is.
    if (raw[i] == U'\\' && i + 1 < raw.size() && (raw[i + 1] == U'b' || raw[i + 1] == U'\\')) {
      keys.push_back(raw[++i] == U'b' ? U'\b' : U'\\');
    } else {
      keys.push_back(raw[i]);
    }
  }
  return keys;
}

void typeKeys(TypingSession& session, StringTextSink& sink, std::string_view keys) {
  typeKeys(session, sink, std::u32string_view(utf8ToUtf32(keys)));
}

}  // namespace sln::test
