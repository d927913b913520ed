// The keyboard-list decisions: strings, the override check, hotkeys and layout choices.
#include "direct/keyboard_profile.h"

#include <cstdio>

#include "core/tip_identity.h"
#include "core/utf.h"

namespace sln::direct {
namespace {

// Makes decisions from values the caller has already read, and returns strings, packed numbers or
// verdicts without keeping any state. One profile string, joined from the language id and two id
// texts, serves the input-tip strings and is also what a stored override is compared with. The
// hotkey functions share one 16-bit form: packing fills it from registry text, and the normalizing
// and clash checks take it apart again. The layout functions tell languages by the low 16 bits of
// a layout value and use 0 for no layout.
std::string narrow(const char16_t* text) { return utf16ToUtf8(text); }

std::string hex4(uint16_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof(buffer), "%04X", value);
  return buffer;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A value of exactly one digit 1-4, else 0.
uint8_t hotkeyValue(const std::optional<std::string>& value) {
  // The length test turns "" and "12" into 0, which the packing reads as no usable value.
  if (!value || value->size() != 1) return 0;
  char c = (*value)[0];
  return c >= '1' && c <= '4' ? static_cast<uint8_t>(c - '0') : 0;
}

}  // namespace

std::string tipInputString() {
  return hex4(kVietnameseLangId) + ":" + narrow(kTipClsidText) + narrow(kTipProfileGuidText);
}

std::string inputTipWithHexPrefix() { return "0x" + tipInputString(); }

std::string inputTipForPowerShell() { return tipInputString(); }

std::string powershellOverrideArguments(std::string_view inputTip) {
  // The text goes into a PowerShell string inside a quoted command line: nothing may end either.
  if (inputTip.find_first_of("'\"`$\r\n") != std::string_view::npos) return {};
  // Between apostrophes PowerShell takes the text literally, so the braces of the ids are not
  // parsed as script.
  return "-NoProfile -NonInteractive -WindowStyle Hidden -Command \"Set-WinDefaultInputMethodOverride -InputTip '" +
         std::string(inputTip) + "'\"";
}

DefaultInputMethodState compareInputMethodOverride(bool read, std::string_view value) {
  // Upper case comes first, so one "0X" test below covers both spellings: " 0x042a:{...}; " is
  // trimmed and stripped to the form of our own string.
  std::string text = upperAscii(value);
  while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
  size_t start = text.find_first_not_of(' ');
  text = start == std::string::npos ? std::string() : text.substr(start);
  // A value made only of spaces and semicolons counts as not set, like one that could not be read.
  if (!read || text.empty()) return DefaultInputMethodState::NotSet;
  if (text.size() > 2 && text.compare(0, 2, "0X") == 0) text.erase(0, 2);
  return text == upperAscii(inputTipForPowerShell()) ? DefaultInputMethodState::Ours : DefaultInputMethodState::Another;
}

uint16_t packWindowsLanguageHotkeys(const std::optional<std::string>& hotkey,
                                    const std::optional<std::string>& languageHotkey,
                                    const std::optional<std::string>& layoutHotkey) {
  uint8_t language = kHotkeyAltShift;
  // The later value wins: "Hotkey" 2 with "Language Hotkey" 1 gives 1, while an unusable "Language
  // Hotkey" keeps the 2. With all three missing the result is 1 * 1 + 2 * 256 = 0x0201.
  if (uint8_t v = hotkeyValue(hotkey)) language = v;
  if (uint8_t v = hotkeyValue(languageHotkey)) language = v;
  uint8_t layout = hotkeyValue(layoutHotkey);
  if (!layout) layout = kHotkeyCtrlShift;
  return static_cast<uint16_t>(layout * 256 + language);
}

HotkeyChange normalizeWindowsLanguageHotkeys(uint16_t packed) {
  HotkeyChange change;
  uint8_t language = languageHotkey(packed);
  uint8_t layout = layoutHotkey(packed);
  // Language is settled first because the layout is compared with its new value: 0x0102 moves
  // language from 2 to 1, which then pushes layout from 1 to 3.
  change.languageChanged = language == kHotkeyCtrlShift;
  change.newLanguage = change.languageChanged ? kHotkeyAltShift : language;
  change.newLayout = layout;
  if (layout == kHotkeyCtrlShift) {
    change.newLayout = kHotkeyNone;
    change.layoutChanged = true;
  } else if (layout == change.newLanguage) {
    change.newLayout = kHotkeyNone;
    // Two hotkeys that are both none are equal too, but nothing needs writing then.
    change.layoutChanged = layout != kHotkeyNone;
  }
  return change;
}

char hotkeyDigit(uint8_t hotkey) { return hotkey >= 1 && hotkey <= 4 ? static_cast<char>('0' + hotkey) : '3'; }

bool hotkeyClash(SwitchHotkey switchKey, uint16_t packed, bool foreignVietnameseKeyboard) {
  if (switchKey != SwitchHotkey::CtrlShift) return false;
  return languageHotkey(packed) == kHotkeyCtrlShift ||
         (layoutHotkey(packed) == kHotkeyCtrlShift && foreignVietnameseKeyboard);
}

uint64_t pickFallbackLayout(const std::vector<uint64_t>& layouts, uint64_t preferred) {
  // The preferred layout counts only while it is still in the list and is not Vietnamese.
  if (preferred != 0 && layoutLangId(preferred) != kVietnameseLangId) {
    for (uint64_t layout : layouts) {
      if (layout == preferred) return preferred;
    }
  }
  for (uint64_t layout : layouts) {
    if (layoutLangId(layout) == kEnglishUsLangId) return layout;
  }
  for (uint64_t layout : layouts) {
    // A zero entry has language 0 and would pass the language test, so it is excluded by itself.
    if (layout != 0 && layoutLangId(layout) != kVietnameseLangId) return layout;
  }
  return 0;
}

uint64_t firstVietnameseLayout(const std::vector<uint64_t>& layouts) {
  for (uint64_t layout : layouts) {
    if (layout != 0 && layoutLangId(layout) == kVietnameseLangId) return layout;
  }
  return 0;
}

bool shouldRequestVietnamese(const SwitchFromOtherKeyboard& in) {
  return in.foreground && in.switchKey == SwitchHotkey::CtrlShift && !in.suspended && !in.marked &&
         in.layoutLangId != kVietnameseLangId;
}

}  // namespace sln::direct
