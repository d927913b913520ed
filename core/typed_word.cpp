// Codes of the "Selvarine.TypedWord" value.
#include "core/typed_word.h"

namespace sln {

// The three ranges are disjoint and end at 26, 52 and 62, so the result never reaches 63, the code
// that marks a value as unknown.
uint32_t typedWordCode(uint32_t character) {
  if (character >= 'a' && character <= 'z') return character - 'a' + 1;
  if (character >= 'A' && character <= 'Z') return character - 'A' + 27;
  if (character >= '0' && character <= '9') return character - '0' + 53;
  return 0;
}

TypedWordStatus decodeTypedWord(uint32_t value, std::u16string& text) {
  text.clear();
  if ((value & kTypedWordUnknown) != 0) return TypedWordStatus::Unknown;
  constexpr uint32_t kMask = (1u << kTypedWordCodeBits) - 1;
  // A 63 anywhere in the five slots spoils the value, even behind the end code.
  for (uint32_t i = 0; i < kTypedWordMaxCharacters; ++i) {
    if (((value >> (kTypedWordCodeBits * i)) & kMask) == kMask) return TypedWordStatus::Unknown;
  }
  for (uint32_t i = 0; i < kTypedWordMaxCharacters; ++i) {
    // The first key sits in the lowest bits. For example 1793 is 1 + 28 * 64: slot 0 holds 1,
    // which gives 'a', slot 1 holds 28, which gives 'B', and slot 2 holds 0, which ends the word
    // as "aB".
    uint32_t code = (value >> (kTypedWordCodeBits * i)) & kMask;
    if (code == 0) break;
    if (code <= 26) {
      text.push_back(static_cast<char16_t>(u'a' + code - 1));
    } else if (code <= 52) {
      text.push_back(static_cast<char16_t>(u'A' + code - 27));
    } else {
      text.push_back(static_cast<char16_t>(u'0' + code - 53));
    }
  }
  // A value of 0 stops at its first slot, so it reports None rather than an empty Word.
  return text.empty() ? TypedWordStatus::None : TypedWordStatus::Word;
}

}  // namespace sln
