// Edits of the hook's session as key events: each down step of the encoding gives a down and an up.
#include "direct/input_event_sink.h"

#include "core/key_event.h"

namespace sln::direct {

std::u16string InputEventSink::textBeforeCaret(size_t count) {
  (void)count;
  return {};
}

bool InputEventSink::setComposition(std::u16string_view text, size_t coverCount, bool misspelled) {
  (void)text;
  (void)coverCount;
  (void)misspelled;
  // Returning false agrees with hasComposition(): edits leave this sink as key events through
  // replaceBeforeCaret.
  return false;
}

bool InputEventSink::replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) {
  for (const KeyStep& step : buildReplaceKeySteps(uint32_t(oldText.size()), newText)) {
    // The down step below already pushes both halves of the key, so handling the up step as well
    // would release it twice.
    if (step.keyUp) continue;
    if (step.unicode) {
      // The UTF-16 unit sits in the upper half of the code: 0x1EA10000 gives 0x1EA1.
      pushUnicodeUnit(char16_t(step.code >> 16));
    } else {
      events_.push_back({uint16_t(vk::kBack), backspaceScan_, 0});
      events_.push_back({uint16_t(vk::kBack), backspaceScan_, key_flags::kKeyUp});
    }
  }
  // The counters hold text units, not events: replacing one unit by one adds 1 to each.
  backspaces_ += uint32_t(oldText.size());
  units_ += uint32_t(newText.size());
  return true;
}

void InputEventSink::pushUnicodeUnit(char16_t unit) {
  // For Unicode input SendInput expects virtual key 0 and the unit in the scan field.
  events_.push_back({0, uint16_t(unit), key_flags::kUnicode});
  events_.push_back({0, uint16_t(unit), key_flags::kUnicode | key_flags::kKeyUp});
}

void InputEventSink::pushPressedKey(const PressedKey& key) {
  const uint32_t flags = key.extended ? key_flags::kExtendedKey : 0;
  events_.push_back({key.virtualKey, key.scan, flags});
  events_.push_back({key.virtualKey, key.scan, flags | key_flags::kKeyUp});
}

void InputEventSink::pushKeyPair(uint32_t firstCode, uint32_t firstFlags, uint32_t secondCode,
                                 uint32_t secondFlags) {
  // The low half is the virtual key and the high half the scan code: 0x001E0041 splits into 0x41
  // and 0x1E.
  events_.push_back({uint16_t(firstCode & 0xFFFF), uint16_t(firstCode >> 16), firstFlags});
  events_.push_back({uint16_t(secondCode & 0xFFFF), uint16_t(secondCode >> 16), secondFlags});
}

void InputEventSink::pushCharacterKey(char32_t character) {
  if (character >= 0x10000 && character <= 0x10FFFF) {
    // U+1F600 leaves 0xF600, which gives the pair 0xD83D, 0xDE00.
    const char32_t v = character - 0x10000;
    pushUnicodeUnit(char16_t(0xD800 + (v >> 10)));
    pushUnicodeUnit(char16_t(0xDC00 + (v & 0x3FF)));
  } else {
    // A value past the Unicode range becomes the replacement character, where a plain cast would
    // cut it down to some unrelated unit.
    pushUnicodeUnit(character > 0x10FFFF ? u'\uFFFD' : char16_t(character));
  }
}

}  // namespace sln::direct
