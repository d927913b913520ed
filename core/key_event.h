// What the typing session sees of a key: its class, character and modifiers, from a virtual key.
#pragma once

#include <cstdint>

#include "core/option_bits.h"

namespace sln {

// Virtual-key codes the core needs, with the values Windows gives them, so the core
// never includes windows.h.
namespace vk {
inline constexpr uint32_t kBack = 0x08;
inline constexpr uint32_t kTab = 0x09;
inline constexpr uint32_t kReturn = 0x0D;
inline constexpr uint32_t kShift = 0x10;
inline constexpr uint32_t kControl = 0x11;
inline constexpr uint32_t kMenu = 0x12;  // Alt
inline constexpr uint32_t kCapital = 0x14;
inline constexpr uint32_t kEscape = 0x1B;
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kPrior = 0x21;  // Page Up
inline constexpr uint32_t kNext = 0x22;   // Page Down
inline constexpr uint32_t kEnd = 0x23;
inline constexpr uint32_t kHome = 0x24;
inline constexpr uint32_t kLeft = 0x25;
inline constexpr uint32_t kUp = 0x26;
inline constexpr uint32_t kRight = 0x27;
inline constexpr uint32_t kDown = 0x28;
inline constexpr uint32_t kInsert = 0x2D;
inline constexpr uint32_t kDelete = 0x2E;
inline constexpr uint32_t k0 = 0x30;
inline constexpr uint32_t k9 = 0x39;
inline constexpr uint32_t kA = 0x41;
inline constexpr uint32_t kZ = 0x5A;
inline constexpr uint32_t kLWin = 0x5B;
inline constexpr uint32_t kRWin = 0x5C;
inline constexpr uint32_t kNumpad0 = 0x60;
inline constexpr uint32_t kNumpad9 = 0x69;
inline constexpr uint32_t kMultiply = 0x6A;
inline constexpr uint32_t kAdd = 0x6B;
inline constexpr uint32_t kSubtract = 0x6D;
inline constexpr uint32_t kDecimal = 0x6E;
inline constexpr uint32_t kDivide = 0x6F;
inline constexpr uint32_t kLShift = 0xA0;
inline constexpr uint32_t kRShift = 0xA1;
inline constexpr uint32_t kLControl = 0xA2;
inline constexpr uint32_t kRControl = 0xA3;
inline constexpr uint32_t kLMenu = 0xA4;
inline constexpr uint32_t kRMenu = 0xA5;
inline constexpr uint32_t kOem1 = 0xBA;       // ; :
inline constexpr uint32_t kOemPlus = 0xBB;    // = +
inline constexpr uint32_t kOemComma = 0xBC;   // , <
inline constexpr uint32_t kOemMinus = 0xBD;   // - _
inline constexpr uint32_t kOemPeriod = 0xBE;  // . >
inline constexpr uint32_t kOem2 = 0xBF;       // / ?
inline constexpr uint32_t kOem3 = 0xC0;       // ` ~
inline constexpr uint32_t kOem4 = 0xDB;       // [ {
inline constexpr uint32_t kOem5 = 0xDC;       // \ |
inline constexpr uint32_t kOem6 = 0xDD;       // ] }
inline constexpr uint32_t kOem7 = 0xDE;       // ' "
inline constexpr uint32_t kOem102 = 0xE2;     // \ | on the 102nd key
inline constexpr uint32_t kProcessKey = 0xE5;
inline constexpr uint32_t kPacket = 0xE7;
}  // namespace vk

struct KeyModifiers {
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;
  uint8_t win = 0;
  uint8_t capsLock = 0;  // toggled on
};

enum class KeyClass : uint8_t {
  Character = 0,
  Backspace = 1,
  TabEnterEscape = 2,
  Navigation = 3,
  Chord = 4,          // any key while Ctrl, Alt or Win is held
  ModifierAlone = 5,
  NotTyped = 6,       // IME-processed, packet, or no character
};

struct KeyEvent {
  KeyClass kind = KeyClass::NotTyped;
  uint32_t character = 0;  // only for KeyClass::Character
  uint8_t numpad = 0;      // 1 for the numeric-pad digits
};

// US layout whatever the active layout, so shortcuts and Telex keys sit where the
// user's fingers expect them. 0 when the key gives no character.
char32_t vkToChar(uint32_t virtualKey, bool shift, bool capsLock);

KeyEvent classifyKey(uint32_t virtualKey, const KeyModifiers& modifiers);

// A key that can be part of a word: an ASCII letter; with VNI (option_bits::kVni) also a digit, with
// bracket vowels also [ ] { }. Numeric-pad digits never are, so number entry stays plain.
bool isWordKey(const KeyEvent& key, uint32_t engineOptions);

// Tab, LF, CR, space, no-break space, ideographic space.
bool isSeparator(char32_t c);

// Letters as the session reads them in the field: ASCII letters, Latin-1 to Latin
// Extended-B without the multiplication and division signs, and the Vietnamese
// precomposed letters U+1EA0-U+1EF9.
bool isFieldLetter(char32_t c);

}  // namespace sln
