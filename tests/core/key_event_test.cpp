// Key classes, the US-layout character table and the session's key tests.
#include "core/key_event.h"

#include <gtest/gtest.h>

namespace sln {
namespace {

// One row gives classifyKey its key code and modifiers, and the last three fields are what the
// returned KeyEvent must hold. The name is only printed when a check fails. Keys that type nothing
// carry 0 in both character and numpad.
struct KeyCase {
  const char* name;
  uint32_t vk;
  KeyModifiers mods;
  KeyClass kind;
  char32_t character;
  uint8_t numpad;
};

// These initializers fill KeyModifiers by position, in the order shift, ctrl, alt, win, caps.
// Reordering its members would change what the constants mean.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{1, 0, 0, 0, 0};
constexpr KeyModifiers kCtrl{0, 1, 0, 0, 0};
constexpr KeyModifiers kAlt{0, 0, 1, 0, 0};
constexpr KeyModifiers kWin{0, 0, 0, 1, 0};
constexpr KeyModifiers kCaps{0, 0, 0, 0, 1};
constexpr KeyModifiers kShiftCaps{1, 0, 0, 0, 1};
constexpr KeyModifiers kCtrlShift{1, 1, 0, 0, 0};

// Several rows fix which rule wins. A modifier key stays ModifierAlone even while its own modifier
// is held, and 0xE5 stays NotTyped under Ctrl. Otherwise Ctrl, Alt or Win makes a Chord even of
// Backspace, Enter or an arrow, while Shift does not. The numpad flag is 1 for the numpad digits
// but 0 for the numpad operators.
const KeyCase kKeyCases[] = {
    {"letter", 'A', kNone, KeyClass::Character, U'a', 0},
    {"shifted letter", 'A', kShift, KeyClass::Character, U'A', 0},
    {"caps letter", 'Z', kCaps, KeyClass::Character, U'Z', 0},
    {"caps and shift lower", 'Q', kShiftCaps, KeyClass::Character, U'q', 0},
    {"digit", '7', kNone, KeyClass::Character, U'7', 0},
    {"shift 2 is at", '2', kShift, KeyClass::Character, U'@', 0},
    {"shift 0 is paren", '0', kShift, KeyClass::Character, U')', 0},
    {"shift 9 is paren", '9', kShift, KeyClass::Character, U'(', 0},
    {"caps leaves digits", '1', kCaps, KeyClass::Character, U'1', 0},
    {"space", vk::kSpace, kNone, KeyClass::Character, U' ', 0},
    {"numpad 5", 0x65, kNone, KeyClass::Character, U'5', 1},
    {"numpad 0 shifted", 0x60, kShift, KeyClass::Character, U'0', 1},
    {"numpad star", 0x6A, kNone, KeyClass::Character, U'*', 0},
    {"numpad plus", 0x6B, kNone, KeyClass::Character, U'+', 0},
    {"numpad minus", 0x6D, kNone, KeyClass::Character, U'-', 0},
    {"numpad point", 0x6E, kNone, KeyClass::Character, U'.', 0},
    {"numpad slash", 0x6F, kNone, KeyClass::Character, U'/', 0},
    {"numpad separator", 0x6C, kNone, KeyClass::NotTyped, 0, 0},
    {"semicolon", 0xBA, kNone, KeyClass::Character, U';', 0},
    {"colon", 0xBA, kShift, KeyClass::Character, U':', 0},
    {"equals", 0xBB, kNone, KeyClass::Character, U'=', 0},
    {"plus", 0xBB, kShift, KeyClass::Character, U'+', 0},
    {"less than", 0xBC, kShift, KeyClass::Character, U'<', 0},
    {"underscore", 0xBD, kShift, KeyClass::Character, U'_', 0},
    {"full stop", 0xBE, kNone, KeyClass::Character, U'.', 0},
    {"question", 0xBF, kShift, KeyClass::Character, U'?', 0},
    {"tilde", 0xC0, kShift, KeyClass::Character, U'~', 0},
    {"open bracket", 0xDB, kNone, KeyClass::Character, U'[', 0},
    {"open brace", 0xDB, kShift, KeyClass::Character, U'{', 0},
    {"backslash", 0xDC, kNone, KeyClass::Character, U'\\', 0},
    {"102nd key bar", 0xE2, kShift, KeyClass::Character, U'|', 0},
    {"close brace", 0xDD, kShift, KeyClass::Character, U'}', 0},
    {"quote", 0xDE, kNone, KeyClass::Character, U'\'', 0},
    {"double quote", 0xDE, kShift, KeyClass::Character, U'"', 0},
    {"backspace", vk::kBack, kNone, KeyClass::Backspace, 0, 0},
    {"shift backspace", vk::kBack, kShift, KeyClass::Backspace, 0, 0},
    {"tab", vk::kTab, kNone, KeyClass::TabEnterEscape, 0, 0},
    {"enter", vk::kReturn, kShift, KeyClass::TabEnterEscape, 0, 0},
    {"escape", vk::kEscape, kNone, KeyClass::TabEnterEscape, 0, 0},
    {"page up", 0x21, kNone, KeyClass::Navigation, 0, 0},
    {"down", 0x28, kShift, KeyClass::Navigation, 0, 0},
    {"insert", 0x2D, kNone, KeyClass::Navigation, 0, 0},
    {"delete", 0x2E, kNone, KeyClass::Navigation, 0, 0},
    {"ctrl a is a chord", 'A', kCtrl, KeyClass::Chord, 0, 0},
    {"alt digit", '1', kAlt, KeyClass::Chord, 0, 0},
    {"win space", vk::kSpace, kWin, KeyClass::Chord, 0, 0},
    {"ctrl backspace", vk::kBack, kCtrl, KeyClass::Chord, 0, 0},
    {"ctrl left", 0x25, kCtrlShift, KeyClass::Chord, 0, 0},
    {"ctrl enter", vk::kReturn, kCtrl, KeyClass::Chord, 0, 0},
    {"shift alone", vk::kShift, kShift, KeyClass::ModifierAlone, 0, 0},
    {"right ctrl with ctrl", 0xA3, kCtrl, KeyClass::ModifierAlone, 0, 0},
    {"left alt", 0xA4, kAlt, KeyClass::ModifierAlone, 0, 0},
    {"generic alt", 0x12, kNone, KeyClass::ModifierAlone, 0, 0},
    {"caps lock", 0x14, kNone, KeyClass::ModifierAlone, 0, 0},
    {"left win", 0x5B, kWin, KeyClass::ModifierAlone, 0, 0},
    {"right win", 0x5C, kNone, KeyClass::ModifierAlone, 0, 0},
    {"process key even with ctrl", 0xE5, kCtrl, KeyClass::NotTyped, 0, 0},
    {"packet", 0xE7, kNone, KeyClass::NotTyped, 0, 0},
    {"function key", 0x70, kNone, KeyClass::NotTyped, 0, 0},
    {"apps key", 0x5D, kNone, KeyClass::NotTyped, 0, 0},
};

// EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every wrong
// row by name.
TEST(KeyEventTest, ClassifiesKeys) {
  for (const KeyCase& c : kKeyCases) {
    const KeyEvent e = classifyKey(c.vk, c.mods);
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_EQ(e.character, static_cast<uint32_t>(c.character)) << c.name;
    EXPECT_EQ(e.numpad, c.numpad) << c.name;
  }
}

TEST(KeyEventTest, EveryLetterFollowsShiftAndCaps) {
  for (uint32_t v = 'A'; v <= 'Z'; ++v) {
    // Key codes for letters equal the ASCII capitals, so 'C' (0x43) gives U'a' + 2, which is U'c'
    // (0x63), and taking off 0x20 gives 0x43 again. Shift and Caps Lock cancel each other: both or
    // neither means lower case, exactly one means upper case.
    const char32_t lower = U'a' + (v - 'A');
    EXPECT_EQ(vkToChar(v, false, false), lower);
    EXPECT_EQ(vkToChar(v, true, true), lower);
    EXPECT_EQ(vkToChar(v, true, false), lower - 0x20);
    EXPECT_EQ(vkToChar(v, false, true), lower - 0x20);
  }
}

// Builds the event directly, so isWordKey is checked apart from classifyKey and can be given
// characters that the key table above never yields, such as U+0111.
KeyEvent character(char32_t c, uint8_t numpad = 0) { return KeyEvent{KeyClass::Character, c, numpad}; }

TEST(KeyEventTest, WordKeysDependOnTheConvention) {
  // Telex is the absence of the VNI bit, so its option value is 0. The other two are flags that
  // can be combined with |.
  const uint32_t telex = 0, vni = option_bits::kVni, brackets = option_bits::kBracketVowels;
  EXPECT_TRUE(isWordKey(character(U'w'), telex));
  EXPECT_TRUE(isWordKey(character(U'W'), telex));
  EXPECT_FALSE(isWordKey(character(U'5'), telex));
  EXPECT_TRUE(isWordKey(character(U'5'), vni));
  EXPECT_TRUE(isWordKey(character(U'0'), vni));
  // The same '5' was accepted under VNI with the numpad flag at 0, so the flag alone decides here.
  EXPECT_FALSE(isWordKey(character(U'5', 1), vni | brackets)) << "numpad digits never";
  // Brackets depend on their own option; the VNI bit does not let them in.
  EXPECT_FALSE(isWordKey(character(U'['), vni));
  for (char32_t c : {U'[', U']', U'{', U'}'}) EXPECT_TRUE(isWordKey(character(c), brackets));
  // An already composed letter is no word key under either option, although isFieldLetter accepts
  // the same U+0111 below.
  EXPECT_FALSE(isWordKey(character(U'\u0111'), vni | brackets));
  EXPECT_FALSE(isWordKey(KeyEvent{KeyClass::Chord, 0, 0}, vni));
  // The event's kind counts before its character: a Backspace carrying U'a' is still refused.
  EXPECT_FALSE(isWordKey(KeyEvent{KeyClass::Backspace, U'a', 0}, telex));
}

TEST(KeyEventTest, SeparatorsAndFieldLetters) {
  // Separators are a fixed set, not all Unicode white space: the no-break space and the
  // ideographic space belong to it, while the vertical tab and U+2003 do not.
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u00A0', U'\u3000'}) EXPECT_TRUE(isSeparator(c));
  for (char32_t c : {U'a', U'.', U'\v', U'\u2003', U'\0'}) EXPECT_FALSE(isSeparator(c));

  // The samples include the edges of the accepted ranges: U+00C0, U+024F, U+1EA0 and U+1EF9.
  for (char32_t c : {U'a', U'Z', U'\u00C0', U'\u00E2', U'\u0111', U'\u01B0', U'\u024F', U'\u1EA0',
                     U'\u1EC7', U'\u1EF9'}) {
    EXPECT_TRUE(isFieldLetter(c)) << static_cast<uint32_t>(c);
  }
  // U+00BF, U+0250, U+1E9F and U+1EFA lie one step outside those edges. U+00D7 and U+00F7 are the
  // multiplication and division signs, which sit among the accented Latin letters and must be left
  // out. U+0301 is a combining accent, so a mark on its own is not a letter.
  for (char32_t c : {U'1', U'@', U'\u00BF', U'\u00D7', U'\u00F7', U'\u0250', U'\u1E9F', U'\u1EFA',
                     U'\u0301'}) {
    EXPECT_FALSE(isFieldLetter(c)) << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace sln
