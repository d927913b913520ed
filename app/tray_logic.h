// Decisions behind the notification-area icon: the tray state, the tooltip, the menu as data
// and the choice of icon, all without Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/keyboard_list.h"

namespace sln::app {

enum TrayState : uint32_t {
  kTrayVietnamese = 0,
  kTrayEnglish = 1,
  kTrayInactive = 2,  // the app's keyboard is not the one in charge of the foreground window
};

// mark: the text service's "Selvarine.Lang" on the window (1 Vietnamese, 2 English, 0 none);
// langId: the language of the window thread's keyboard layout (0 unknown).
TrayState trayStateFor(bool portable, uint32_t mark, bool console, uint16_t langId,
                       bool rememberedVietnamese, bool modeOff);

// A password edit or rich edit: ES_PASSWORD (0x20) on an "edit" or "richedit..." class.
bool isPasswordField(std::u16string_view className, uint32_t style);

// Product name, ": ", then the state, cut to the shell's 127 characters.
std::u16string trayTooltip(bool portable, TrayState state, bool vietnameseShown);

// Menu command ids.
enum TrayMenuId : uint32_t {
  kMenuDismissed = 0,
  kMenuSettings = 1,
  kMenuCheckUpdates = 2,
  kMenuAbout = 3,
  kMenuHideIcon = 4,
  kMenuGameMode = 5,
  kMenuQuit = 6,
  kMenuAutostart = 7,
  kMenuTextToolFirst = 100,
  kMenuTextToolLast = 105,
};

struct TrayMenuItem {
  enum Kind : uint8_t { Command, Separator, Submenu };
  Kind kind = Command;
  uint32_t id = 0;
  std::u16string text;
  bool checked = false;
  std::vector<TrayMenuItem> children;  // Submenu only
};

struct TrayMenuInputs {
  bool portable = false;
  bool textToolsInMenu = true;
  bool gameMode = false;
  bool autostartOn = false;         // portable: the Run value is the own command
  std::u16string addTonesLabel;     // "Ctrl+Alt+T" and the like; empty when the hotkey is off
};

// The menu in display order, texts in the current UI language.
std::vector<TrayMenuItem> buildTrayMenu(const TrayMenuInputs& in);

// What the icon is made of. Letter: V/E on a coloured square; Text: "VI"/"EN" in textColor;
// Resource: an icon group of the module, faded to resourceFade when that is above 0.
struct TrayIconChoice {
  enum Kind : uint8_t { Letter, Text, Resource };
  Kind kind = Letter;
  bool v = true;
  int resourceId = 0;
  double resourceFade = 0;
  uint32_t textColor = 0;   // 0x00BBGGRR
  double fade = 0;          // faded as a whole (the inactive state) when above 0
};

inline constexpr double kInactiveFade = 0.35;
inline constexpr double kLogoEnglishFade = 0.4;

// The keyboard style's icon for menuIcon ("sl", "star", "flag", "logo", "vi"; anything else "sl").
TrayIconChoice keyboardIconChoice(std::string_view menuIcon, bool v, bool lightTheme);

// The icon for the tray: trayIconStyle "keyboard" exactly picks the keyboard style, else the letter.
TrayIconChoice trayIconChoice(std::string_view trayIconStyle, std::string_view menuIcon,
                              TrayState state, bool vietnameseShown, bool lightTheme);

// The tray state's word in the log: "vi", "en", "off".
const char* trayStateWord(uint32_t state);

}  // namespace sln::app
