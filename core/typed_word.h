// The "Selvarine.TypedWord" value: the text service's word in progress in 32 bits, packed by
// the text service and replayed by the app's hook when it takes a field over.
#pragma once

#include <cstdint>
#include <string>

namespace sln {

// Up to five 6-bit codes, the first in bits 0-5: 1-26 a-z, 27-52 A-Z, 53-62 0-9; code 0
// ends the word, 63 makes it unknown. Bit 30 alone says the word could not be packed.
inline constexpr uint32_t kTypedWordUnknown = 0x40000000;
inline constexpr uint32_t kTypedWordMaxCharacters = 5;
inline constexpr uint32_t kTypedWordCodeBits = 6;

// The code of a packable character, 0 for any other.
uint32_t typedWordCode(uint32_t character);

enum class TypedWordStatus : uint8_t {
  Word = 0,     // text holds the keys
  None = 1,     // no word (no mark, or a first code 0)
  Unknown = 2,  // a word exists but its keys are not known
};

// Decodes a mark value; text is emptied first and holds the keys only for Word.
TypedWordStatus decodeTypedWord(uint32_t value, std::u16string& text);

}  // namespace sln
