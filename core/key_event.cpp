// Key classification and the US-layout key-to-character table.
#include "core/key_event.h"

namespace sln {

namespace {

bool isModifierKey(uint32_t v) {
  switch (v) {
    case vk::kShift: case vk::kControl: case vk::kMenu: case vk::kCapital:
    case vk::kLShift: case vk::kRShift: case vk::kLControl: case vk::kRControl:
    case vk::kLMenu: case vk::kRMenu: case vk::kLWin: case vk::kRWin:
      return true;
    default:
      return false;
  }
}

// The range test relies on codes 0x21 to 0x28 being one unbroken run: Page Up, Page Down, End,
// Home and the four arrows.
bool isNavigationKey(uint32_t v) {
  return (v >= vk::kPrior && v <= vk::kDown) || v == vk::kInsert || v == vk::kDelete;
}

struct OemKey {
  uint32_t vk;
  char plain;
  char shifted;
};

// The backslash pair is listed for both kOem5 and kOem102, so either physical key gives the same
// characters.
constexpr OemKey kOemKeys[] = {
    {vk::kOem1, ';', ':'},      {vk::kOemPlus, '=', '+'},  {vk::kOemComma, ',', '<'},
    {vk::kOemMinus, '-', '_'},  {vk::kOemPeriod, '.', '>'}, {vk::kOem2, '/', '?'},
    {vk::kOem3, '`', '~'},      {vk::kOem4, '[', '{'},     {vk::kOem5, '\\', '|'},
    {vk::kOem102, '\\', '|'},   {vk::kOem6, ']', '}'},     {vk::kOem7, '\'', '"'},
};

}  // namespace

char32_t vkToChar(uint32_t v, bool shift, bool capsLock) {
  if (v >= vk::kA && v <= vk::kZ) {
    const char32_t lower = U'a' + (v - vk::kA);
    // Shift and Caps Lock cancel out: with both or neither the letter is small, with just one it
    // is the capital, 0x20 below. Caps Lock has no effect on the digit and punctuation keys
    // further down.
    return shift == capsLock ? lower : lower - 0x20;
  }
  if (v >= vk::k0 && v <= vk::k9) {
    // Indexed by the digit itself, so Shift+2 reads index 2 and gives '@'.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    return shift ? static_cast<char32_t>(kShiftedDigits[v - vk::k0]) : U'0' + (v - vk::k0);
  }
  if (v == vk::kSpace) return U' ';
  if (v >= vk::kNumpad0 && v <= vk::kNumpad9) return U'0' + (v - vk::kNumpad0);
  switch (v) {
    case vk::kMultiply: return U'*';
    case vk::kAdd: return U'+';
    case vk::kSubtract: return U'-';
    case vk::kDecimal: return U'.';
    case vk::kDivide: return U'/';
    default: break;
  }
  for (const OemKey& k : kOemKeys) {
    if (k.vk == v) return static_cast<char32_t>(shift ? k.shifted : k.plain);
  }
  // classifyKey reads this 0 as "no character" and reports NotTyped.
  return 0;
}

// The order of the tests decides the class. Ctrl pressed by itself is ModifierAlone even when
// m.ctrl is already set, and Ctrl+Left is a Chord rather than Navigation because the modifiers are
// looked at first.
KeyEvent classifyKey(uint32_t v, const KeyModifiers& m) {
  KeyEvent e;
  if (isModifierKey(v)) {
    e.kind = KeyClass::ModifierAlone;
  } else if (v == vk::kProcessKey || v == vk::kPacket) {
    e.kind = KeyClass::NotTyped;
  } else if (m.ctrl || m.alt || m.win) {
    e.kind = KeyClass::Chord;
  } else if (isNavigationKey(v)) {
    e.kind = KeyClass::Navigation;
  } else if (v == vk::kTab || v == vk::kReturn || v == vk::kEscape) {
    e.kind = KeyClass::TabEnterEscape;
  } else if (v == vk::kBack) {
    e.kind = KeyClass::Backspace;
  } else if (char32_t c = vkToChar(v, m.shift != 0, m.capsLock != 0)) {
    e.kind = KeyClass::Character;
    e.character = c;
    // Marks the pad digits, which give the same characters as the top row, so that isWordKey can
    // refuse them under VNI.
    e.numpad = (v >= vk::kNumpad0 && v <= vk::kNumpad9) ? 1 : 0;
  } else {
    e.kind = KeyClass::NotTyped;
  }
  return e;
}

bool isWordKey(const KeyEvent& key, uint32_t engineOptions) {
  if (key.kind != KeyClass::Character || key.numpad) return false;
  const char32_t c = key.character;
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  // The test is on the character, not the key: Shift+1 arrives as '!' and is no word key even with
  // VNI on.
  if ((engineOptions & option_bits::kVni) && c >= U'0' && c <= U'9') return true;
  if ((engineOptions & option_bits::kBracketVowels) &&
      (c == U'[' || c == U']' || c == U'{' || c == U'}')) {
    return true;
  }
  return false;
}

bool isSeparator(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x3000;
}

bool isFieldLetter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return c >= 0x1EA0 && c <= 0x1EF9;
}

}  // namespace sln
