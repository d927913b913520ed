// The word in progress packed into 32 bits for the "Selvarine.TypedWord" window mark, so the
// app's hook can replay it when it takes a field over.
#pragma once

#include <cstdint>

#include "core/key_event.h"
#include "core/typed_word.h"

namespace sln::tip {

// Up to five characters of 6 bits each, the first in bits 0-5: codes 1-26 a-z, 27-52 A-Z,
// 53-62 0-9. A word that cannot be packed is published as kUnknownWord instead.
class TypedWordPacker {
 public:
  static constexpr uint32_t kUnknownWord = kTypedWordUnknown;
  static constexpr uint32_t kMaxCharacters = kTypedWordMaxCharacters;

  // One key of the key test. Letters and digits pack; [ ] { } (bracket-vowel word keys)
  // make the word unknown; any other character, a numeric-pad digit, Tab / Enter / Esc,
  // navigation, chords and untyped keys end the word; a modifier alone changes nothing.
  void add(const KeyEvent& key);
  // The word is gone and nothing is known (focus change).
  void clear();
  // Keys reached the field that we did not see as typed (injected ones): nothing known.
  void markUnknown();

  uint32_t value() const { return value_; }
  uint32_t count() const { return count_; }
  bool unknown() const { return unknown_ != 0; }
  // What the mark carries: kUnknownWord, or the packed value (0 for no word).
  uint32_t markValue() const { return unknown_ != 0 ? kUnknownWord : value_; }

  // The 6-bit code of a packable character, 0 for any other.
  static uint32_t codeOf(uint32_t character) { return typedWordCode(character); }

 private:
  uint32_t value_ = 0;
  uint32_t count_ = 0;
  uint8_t unknown_ = 0;
};

}  // namespace sln::tip
