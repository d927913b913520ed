// The welcome window's rows: fixed ones on top, the warnings stacked under them, buttons last.
#include "settingsui/welcome_model.h"

#include <algorithm>

namespace sln::settingsui {

// Stacks the welcome window from the top with a running y: three fixed controls, optional blocks
// that each push y down, then two buttons and a height taken from the final y. With all three
// flags set, y goes 186, 226, 290, 376, which puts the buttons at 384 and makes the client 436
// high.
WelcomeLayout welcomeLayout(bool portable, bool otherProgram, bool windowsKeyboard) {
  using K = WelcomeControlClass;
  WelcomeLayout layout;
  std::vector<WelcomeControl>& c = layout.controls;
  c.push_back({0, K::Static, 257, 24, 20, 432, 30, true});
  c.push_back({kWelcomeEditId, K::Edit, -1, 24, 60, 432, 72, false});
  c.push_back({0, K::Static, 258, 24, 142, 432, 40, false});
  int y = 186;
  if (portable) {
    c.push_back({0, K::Static, 259, 24, 186, 432, 36, false});
    y = 226;
  }
  if (otherProgram) {
    c.push_back({0, K::Static, 260, 24, y, 308, 56, false});
    c.push_back({kWelcomeResolveId, K::Button, 154, 346, y, 110, 30, false});
    y += 64;
  }
  if (windowsKeyboard) {
    c.push_back({kWelcomeRemoveNoteId, K::Static, 261, 24, y, 308, 76, false});
    c.push_back({kWelcomeRemoveId, K::Button, 266, 346, y, 110, 30, false});
    y += 86;
  }
  c.push_back({kWelcomeSettingsId, K::Button, 173, 168, y + 8, 140, 32, false});
  c.push_back({kWelcomeStartId, K::DefaultButton, 172, 316, y + 8, 140, 32, false});
  layout.clientWidth = 480;
  layout.clientHeight = y + 60;
  return layout;
}

bool hasOtherProgramKind(const std::vector<uint8_t>& kinds) {
  // The kind is unsigned, so this covers 0 to 4; kind 5 belongs to the test below and higher kinds
  // to neither.
  return std::any_of(kinds.begin(), kinds.end(), [](uint8_t k) { return k <= 4; });
}

bool hasWindowsKeyboardKind(const std::vector<uint8_t>& kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [](uint8_t k) { return k == 5; });
}

}  // namespace sln::settingsui
