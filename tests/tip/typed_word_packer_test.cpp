// The typed-word packer: codes, the five-character cap, Backspace, what ends a word, and the hook's decoding of its value.
#include "tip/typed_word_packer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/typed_word.h"

namespace sln::tip {
namespace {

// Builds a key event that carries a character; the numpad flag matters because a numpad digit ends
// a word where a main-row digit extends it.
KeyEvent character(char32_t c, bool numpad = false) {
  KeyEvent key;
  key.kind = KeyClass::Character;
  key.character = c;
  key.numpad = numpad ? 1 : 0;
  return key;
}

KeyEvent ofKind(KeyClass kind) {
  KeyEvent key;
  key.kind = kind;
  return key;
}

const KeyEvent kBackspace = ofKind(KeyClass::Backspace);

// Feeds the text one key at a time, without a key that ends the word, so the packer is left in the
// middle of it.
void type(TypedWordPacker& packer, const std::u32string& text) {
  for (char32_t c : text) packer.add(character(c));
}

TEST(TypedWordPackerTest, VietPacksFourCodesInTheLowBits) {
  TypedWordPacker packer;
  type(packer, U"Viet");
  // The first letter sits in the lowest six bits and each later one six bits higher. V is 27 + 21
  // = 48, i is 9, e is 5 and t is 20.
  EXPECT_EQ(packer.value(), 48u | 9u << 6 | 5u << 12 | 20u << 18);
  EXPECT_EQ(packer.count(), 4u);
  EXPECT_EQ(packer.markValue(), packer.value());
  // Lower case takes 1 to 26, upper case 27 to 52 and digits 53 to 62. Code 0 stays free, so an
  // empty position cannot be taken for a letter.
  EXPECT_EQ(TypedWordPacker::codeOf('z'), 26u);
  EXPECT_EQ(TypedWordPacker::codeOf('A'), 27u);
  EXPECT_EQ(TypedWordPacker::codeOf('Z'), 52u);
  EXPECT_EQ(TypedWordPacker::codeOf('0'), 53u);
  EXPECT_EQ(TypedWordPacker::codeOf('9'), 62u);
}

// Five codes fill 30 bits, so a sixth has no room in 32. The unknown state then survives more
// letters and Backspace, since the lost letter cannot be recovered; the space ends it.
TEST(TypedWordPackerTest, SixthLetterMakesTheWordUnknownUntilItEnds) {
  TypedWordPacker packer;
  type(packer, U"trong");
  EXPECT_EQ(packer.count(), 5u);
  packer.add(character('g'));
  EXPECT_TRUE(packer.unknown());
  EXPECT_EQ(packer.markValue(), TypedWordPacker::kUnknownWord);
  type(packer, U"ab");
  packer.add(kBackspace);
  EXPECT_EQ(packer.markValue(), TypedWordPacker::kUnknownWord);
  packer.add(character(' '));
  EXPECT_FALSE(packer.unknown());
  EXPECT_EQ(packer.markValue(), 0u);
  type(packer, U"a");
  EXPECT_EQ(packer.value(), 1u);
}

TEST(TypedWordPackerTest, BackspaceAfterFiveLettersGivesBackFour) {
  TypedWordPacker four;
  type(four, U"vie9t");
  four.add(kBackspace);
  TypedWordPacker typed;
  type(typed, U"vie9");
  // Taking back the fifth letter must clear its bits as well as lower the count, or this
  // comparison with a word typed short would fail.
  EXPECT_EQ(four.value(), typed.value());
  EXPECT_EQ(four.count(), 4u);
}

TEST(TypedWordPackerTest, BackspaceAtCountZeroMarksUnknownAndNeverWraps) {
  TypedWordPacker packer;
  // With no letter counted, Backspace deletes text the packer has not seen, so what now stands
  // before the caret is unknown.
  packer.add(kBackspace);
  EXPECT_EQ(packer.count(), 0u);
  EXPECT_TRUE(packer.unknown());
  type(packer, U"abcdef");  // would shift past 32 bits after a wrap
  EXPECT_EQ(packer.count(), 0u);
  EXPECT_EQ(packer.markValue(), TypedWordPacker::kUnknownWord);

  TypedWordPacker one;
  type(one, U"a");
  // Deleting the one packed letter is different: the word is known to be empty. The next Backspace
  // goes beyond it.
  one.add(kBackspace);
  EXPECT_EQ(one.count(), 0u);
  EXPECT_FALSE(one.unknown());
  one.add(kBackspace);
  EXPECT_TRUE(one.unknown());
}

// Each key follows "ab" and must drop both letters. The four brackets also leave the word unknown,
// while the other rows leave a clean start for the next word.
TEST(TypedWordPackerTest, WhatEndsOrSpoilsTheWord) {
  struct Case {
    const char* name;
    KeyEvent key;
    bool unknown;
  } cases[] = {
      {"[", character('['), true},
      {"]", character(']'), true},
      {"{", character('{'), true},
      {"}", character('}'), true},
      {"numpad digit", character('5', true), false},
      {"space", character(' '), false},
      {"comma", character(','), false},
      {"accented", character(U'\u00E2'), false},
      {"enter", ofKind(KeyClass::TabEnterEscape), false},
      {"arrow", ofKind(KeyClass::Navigation), false},
      {"chord", ofKind(KeyClass::Chord), false},
      {"not typed", ofKind(KeyClass::NotTyped), false},
  };
  for (const Case& c : cases) {
    TypedWordPacker packer;
    type(packer, U"ab");
    packer.add(c.key);
    EXPECT_EQ(packer.value(), 0u) << c.name;
    EXPECT_EQ(packer.count(), 0u) << c.name;
    EXPECT_EQ(packer.unknown(), c.unknown) << c.name;
  }
  TypedWordPacker packer;
  type(packer, U"ab");
  // A modifier pressed by itself, such as Shift before a capital, changes no text and leaves the
  // word as it was.
  packer.add(ofKind(KeyClass::ModifierAlone));
  EXPECT_EQ(packer.count(), 2u);
}

TEST(TypedWordPackerTest, MarkUnknownAndClear) {
  TypedWordPacker packer;
  type(packer, U"ab");
  packer.markUnknown();
  EXPECT_EQ(packer.markValue(), TypedWordPacker::kUnknownWord);
  // Marking the word unknown also discards its letters; clear is what returns the packer to a
  // known empty word.
  EXPECT_EQ(packer.count(), 0u);
  packer.clear();
  EXPECT_EQ(packer.markValue(), 0u);
  EXPECT_FALSE(packer.unknown());
}

// Sends each word through markValue and back through decodeTypedWord, so packer and decoder must
// agree on codes and bit order. Unknown and None are separate answers, and both leave the decoded
// text empty.
TEST(TypedWordPackerTest, TheHookDecodesWhatWasPacked) {
  struct Case {
    std::u32string keys;
    TypedWordStatus status;
    std::u16string decoded;
  } cases[] = {
      {U"Viet", TypedWordStatus::Word, u"Viet"},
      {U"zZ09a", TypedWordStatus::Word, u"zZ09a"},
      {U"vieetj", TypedWordStatus::Unknown, u""},  // six keys do not fit
      {U"ab\b", TypedWordStatus::Word, u"a"},      // \b: Backspace
      {U"a\b", TypedWordStatus::None, u""},
      {U"a[", TypedWordStatus::Unknown, u""},
      {U"ab-", TypedWordStatus::None, u""},
  };
  for (const Case& c : cases) {
    TypedWordPacker packer;
    for (char32_t k : c.keys) packer.add(k == U'\b' ? kBackspace : character(k));
    std::u16string decoded;
    EXPECT_EQ(decodeTypedWord(packer.markValue(), decoded), c.status);
    EXPECT_EQ(decoded, c.decoded);
  }
}

}  // namespace
}  // namespace sln::tip
