// The keyboard-list decisions: input strings, the override check, hotkeys, layouts, the switch.
#include "direct/keyboard_profile.h"

#include <gtest/gtest.h>

namespace sln::direct {
namespace {

// Checks the decisions about the Vietnamese keyboard profile with plain values as input: the
// strings that name it, the default override, the language hotkeys, the fallback layout and the
// request to switch. The hotkey tests share one packed number, with the language digit in the low
// byte and the layout digit in the high byte. Packing produces it, and normalizing and the clash
// check read it.
TEST(KeyboardProfileTest, InputStringsAndKeysNameOurProfile) {
  const std::string tip = "042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}";
  EXPECT_EQ(tipInputString(), tip);
  EXPECT_EQ(inputTipWithHexPrefix(), "0x" + tip);
  EXPECT_EQ(inputTipForPowerShell(), tip);
  EXPECT_EQ(powershellOverrideArguments(tip),
            "-NoProfile -NonInteractive -WindowStyle Hidden -Command \"Set-WinDefaultInputMethodOverride -InputTip '" +
                tip + "'\"");
  // Nothing that could end the quoted string or the command line gets into it.
  EXPECT_EQ(powershellOverrideArguments("042A:x'; Remove-Item *"), "");
  EXPECT_EQ(powershellOverrideArguments("042A:x\" & calc"), "");
}

// Letter case, a leading 0x and surrounding spaces or semicolons do not count. A value left with
// nothing but separators is NotSet, while a bare "0x" is already Another. A failed read is NotSet
// even when the text would match.
TEST(KeyboardProfileTest, OverrideValueIsComparedLoosely) {
  const std::string ours = "042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}";
  std::string lower = "0x042a:{a93425b6-980d-4bb2-83c4-2da555a30d85}{a4d93021-292f-4c97-97a1-45f50d970649}";
  struct Case {
    bool read;
    std::string value;
    DefaultInputMethodState want;
  } cases[] = {
      {true, " " + lower + "; ", DefaultInputMethodState::Ours},
      {true, ours, DefaultInputMethodState::Ours},
      {false, ours, DefaultInputMethodState::NotSet},
      {true, "", DefaultInputMethodState::NotSet},
      {true, " ;; ", DefaultInputMethodState::NotSet},
      {true, "0409:00000409", DefaultInputMethodState::Another},
      {true, "0x", DefaultInputMethodState::Another},
  };
  for (const Case& c : cases) EXPECT_EQ(compareInputMethodOverride(c.read, c.value), c.want) << c.value;
}

TEST(KeyboardProfileTest, HotkeysPackWithWindowsDefaults) {
  using V = std::optional<std::string>;
  // Missing values default to language 1 and layout 2, hence 0x0201. The arguments are the general
  // hotkey, the language hotkey and the layout hotkey; the second outranks the first, but only
  // when it is a single digit from 1 to 4. So "2", "22", "5" gives language 2 from the first and
  // the default layout 2, 0x0202.
  EXPECT_EQ(packWindowsLanguageHotkeys(std::nullopt, std::nullopt, std::nullopt), 0x0201);
  EXPECT_EQ(packWindowsLanguageHotkeys(std::nullopt, V("2"), std::nullopt), 0x0202);
  EXPECT_EQ(packWindowsLanguageHotkeys(V("4"), std::nullopt, V("3")), 0x0304);
  EXPECT_EQ(packWindowsLanguageHotkeys(V("4"), V("2"), V("1")), 0x0102);  // "Language Hotkey" wins
  EXPECT_EQ(packWindowsLanguageHotkeys(V("2"), V("22"), V("5")), 0x0202);  // not one digit 1-4
  EXPECT_EQ(packWindowsLanguageHotkeys(V(""), V("0"), V("")), 0x0201);
}

// Digit 2 is Ctrl+Shift and 3 is off. For 0x0202 the language moves from 2 to 1 and the layout
// from 2 to 3. For 0x0102 the language also becomes 1, which the layout already holds, so the
// layout is turned off to keep the two apart.
TEST(KeyboardProfileTest, NormalizingTakesCtrlShiftOffBothHotkeys) {
  struct Case {
    uint16_t packed;
    HotkeyChange want;
  } cases[] = {
      {0x0202, {true, 1, true, 3}},
      {0x0101, {false, 1, true, 3}},   // layout equal to the language: off
      {0x0303, {false, 3, false, 3}},  // both off already
      {0x0301, {false, 1, false, 3}},
      {0x0402, {true, 1, false, 4}},
      {0x0102, {true, 1, true, 3}},    // the language moves onto the layout's chord
  };
  for (const Case& c : cases) {
    HotkeyChange got = normalizeWindowsLanguageHotkeys(c.packed);
    EXPECT_EQ(got.languageChanged, c.want.languageChanged) << c.packed;
    EXPECT_EQ(got.newLanguage, c.want.newLanguage) << c.packed;
    EXPECT_EQ(got.layoutChanged, c.want.layoutChanged) << c.packed;
    EXPECT_EQ(got.newLayout, c.want.newLayout) << c.packed;
  }
  EXPECT_EQ(hotkeyDigit(2), '2');
  // Digits out of range become '3', so a bad number turns a hotkey off and does not assign a
  // chord.
  EXPECT_EQ(hotkeyDigit(0), '3');
  EXPECT_EQ(hotkeyDigit(9), '3');
}

TEST(KeyboardProfileTest, ClashOnlyWithCtrlShiftSwitchKey) {
  // A language digit of 2 clashes whatever the last argument says; a layout digit of 2 clashes
  // only when that argument is true.
  EXPECT_TRUE(hotkeyClash(SwitchHotkey::CtrlShift, 0x0302, false));
  EXPECT_FALSE(hotkeyClash(SwitchHotkey::AltZ, 0x0202, true));
  EXPECT_FALSE(hotkeyClash(SwitchHotkey::CtrlShift, 0x0201, false));  // layout chord, nothing to switch to
  EXPECT_TRUE(hotkeyClash(SwitchHotkey::CtrlShift, 0x0201, true));
  EXPECT_FALSE(hotkeyClash(SwitchHotkey::CtrlShift, 0x0301, true));
}

TEST(KeyboardProfileTest, FallbackLayoutPrefersTheRememberedThenUsEnglish) {
  // The low 16 bits carry the language, which is why 0xF0C0042A below still counts as Vietnamese.
  // A zero entry in the list is skipped, and 0 as the result means that no layout fits.
  const uint64_t vi = 0x042A042A, us = 0x04090409, fr = 0x040C040C;
  EXPECT_EQ(pickFallbackLayout({vi, us}, 0), us);
  EXPECT_EQ(pickFallbackLayout({vi, fr, us}, fr), fr);
  EXPECT_EQ(pickFallbackLayout({vi, fr, us}, 0x04070407), us);  // not in the list
  EXPECT_EQ(pickFallbackLayout({vi, fr, us}, vi), us);          // never Vietnamese
  EXPECT_EQ(pickFallbackLayout({vi, 0, fr}, 0), fr);
  EXPECT_EQ(pickFallbackLayout({vi}, 0), 0u);
  EXPECT_EQ(firstVietnameseLayout({us, 0xF0C0042A, vi}), 0xF0C0042Au);
  EXPECT_EQ(firstVietnameseLayout({us}), 0u);
}

TEST(KeyboardProfileTest, SwitchAsksForVietnameseOnlyFromAnotherKeyboard) {
  SwitchFromOtherKeyboard base;
  base.foreground = true;
  base.layoutLangId = 0x0409;
  EXPECT_TRUE(shouldRequestVietnamese(base));
  // Each check alters one field of a copy of the accepted base, so a false result can have only
  // that one cause.
  auto with = [&](auto change) {
    SwitchFromOtherKeyboard in = base;
    change(in);
    return shouldRequestVietnamese(in);
  };
  EXPECT_FALSE(with([](auto& in) { in.layoutLangId = 0x042A; }));  // already Vietnamese
  EXPECT_FALSE(with([](auto& in) { in.marked = true; }));
  EXPECT_FALSE(with([](auto& in) { in.suspended = true; }));
  EXPECT_FALSE(with([](auto& in) { in.foreground = false; }));
  EXPECT_FALSE(with([](auto& in) { in.switchKey = SwitchHotkey::AltZ; }));
}

}  // namespace
}  // namespace sln::direct
