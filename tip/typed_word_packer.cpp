// Packing the word in progress for the app's hook.
#include "tip/typed_word_packer.h"

namespace sln::tip {

void TypedWordPacker::add(const KeyEvent& key) {
  switch (key.kind) {
    case KeyClass::Character: {
      uint32_t code = key.numpad != 0 ? 0 : codeOf(key.character);
      if (code != 0) {
        if (unknown_ != 0) return;
        if (count_ >= kMaxCharacters) {
          markUnknown();
          return;
        }
        value_ |= code << (kTypedWordCodeBits * count_);
        ++count_;
        return;
      }
      if (key.numpad == 0 && (key.character == '[' || key.character == ']' || key.character == '{' ||
                              key.character == '}')) {
        markUnknown();
        return;
      }
      clear();
      return;
    }
    case KeyClass::Backspace:
      if (unknown_ != 0) return;
      if (count_ == 0) {
        // Something before the word is being erased: what the field holds is no longer
        // known, and the count must not wrap.
        markUnknown();
        return;
      }
      --count_;
      value_ &= ~(uint32_t{0x3F} << (kTypedWordCodeBits * count_));
      return;
    case KeyClass::ModifierAlone:
      return;
    default:
      clear();
      return;
  }
}

void TypedWordPacker::clear() {
  value_ = 0;
  count_ = 0;
  unknown_ = 0;
}

void TypedWordPacker::markUnknown() {
  value_ = 0;
  count_ = 0;
  unknown_ = 1;
}

}  // namespace sln::tip
