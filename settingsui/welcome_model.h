// What the first-run welcome window holds: its rows, where they sit, and when it is shown.
#pragma once

#include <cstdint>
#include <vector>

namespace sln::settingsui {

enum class WelcomeControlClass : uint8_t { Static, Edit, Button, DefaultButton };

// One control in 96-dpi pixels; textId is a UiText id, or -1 for an empty text.
struct WelcomeControl {
  int id;
  WelcomeControlClass kind;
  int textId;
  int x, y, width, height;
  bool heading;  // the 20 px semibold font instead of the message font
};

struct WelcomeLayout {
  std::vector<WelcomeControl> controls;
  int clientWidth;
  int clientHeight;
};

inline constexpr int kWelcomeEditId = 100;
inline constexpr int kWelcomeResolveId = 101;
inline constexpr int kWelcomeSettingsId = 102;
inline constexpr int kWelcomeRemoveId = 103;
inline constexpr int kWelcomeRemoveNoteId = 104;
inline constexpr int kWelcomeStartId = 1;

// otherProgram: an input-method program runs (kinds 0-4); windowsKeyboard: a foreign
// Vietnamese keyboard is in the user's list (kind 5). Windows' hotkey clash shows nothing here.
WelcomeLayout welcomeLayout(bool portable, bool otherProgram, bool windowsKeyboard);

// Entry kinds of the detected list as the two conditions above.
bool hasOtherProgramKind(const std::vector<uint8_t>& kinds);
bool hasWindowsKeyboardKind(const std::vector<uint8_t>& kinds);

}  // namespace sln::settingsui
