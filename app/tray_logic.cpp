// Decisions behind the notification-area icon.
#include "app/tray_logic.h"

#include "app/ui_text.h"

namespace sln::app {

// Turns plain values into the tray state, tooltip, menu and icon choice, keeping nothing between
// calls. The state from trayStateFor feeds trayTooltip and trayIconChoice. Its tests run in order
// of strength: when not portable, a window mark beats the console flag, the layout language and
// the app's mode, so mark 1 gives Vietnamese even with modeOff. The remembered language decides
// only when nothing before it did.
TrayState trayStateFor(bool portable, uint32_t mark, bool console, uint16_t langId,
                       bool rememberedVietnamese, bool modeOff) {
  if (portable) {
    // The installed text service or another Vietnamese keyboard is in charge there.
    if (mark != 0 || langId == kVietnameseLangId) return kTrayInactive;
  } else {
    if (mark == 1) return kTrayVietnamese;
    if (mark == 2 || console) return kTrayEnglish;
    if (langId != 0 && langId != kVietnameseLangId) return kTrayInactive;
  }
  if (modeOff) return kTrayEnglish;
  return rememberedVietnamese ? kTrayVietnamese : kTrayEnglish;
}

bool isPasswordField(std::u16string_view className, uint32_t style) {
  if ((style & 0x20u) == 0) return false;
  std::u16string lower(className);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  // Rich edit class names carry a version suffix, as in "RichEdit20W", so a prefix is enough
  // there, while "edit" must match whole.
  return lower == u"edit" || lower.starts_with(u"richedit");
}

std::u16string trayTooltip(bool portable, TrayState state, bool vietnameseShown) {
  std::u16string tip = uiText(portable ? 256 : 1);
  tip += u": ";
  if (state == kTrayInactive) {
    tip += uiText(portable ? 255 : 254);
  } else {
    tip += uiText(vietnameseShown ? 198 : 199);
  }
  if (tip.size() > 127) {
    size_t cut = 127;
    // Never leave half a surrogate pair at the end.
    if (tip[cut - 1] >= 0xD800 && tip[cut - 1] <= 0xDBFF) --cut;
    tip.resize(cut);
  }
  return tip;
}

std::vector<TrayMenuItem> buildTrayMenu(const TrayMenuInputs& in) {
  std::vector<TrayMenuItem> menu;
  auto command = [&](uint32_t id, size_t text, bool checked = false) {
    menu.push_back({TrayMenuItem::Command, id, uiText(text), checked, {}});
  };
  auto separator = [&] { menu.push_back({TrayMenuItem::Separator, 0, {}, false, {}}); };

  if (in.textToolsInMenu) {
    TrayMenuItem tools{TrayMenuItem::Submenu, 0, uiText(118), false, {}};
    for (uint32_t tool = 0; tool < 6; ++tool) {
      std::u16string text = uiText(119 + tool);
      // Windows menus align the text after a tab at the right, where shortcuts stand.
      if (tool == 0 && !in.addTonesLabel.empty()) text += u"\t" + in.addTonesLabel;
      // Ids and texts run in step with the tool number: tool 5 has id 105 and text 124. A new
      // order must change both, as runMenuCommand gets the tool back by subtracting 100.
      tools.children.push_back({TrayMenuItem::Command, kMenuTextToolFirst + tool, text, false, {}});
    }
    menu.push_back(std::move(tools));
    separator();
  }
  command(kMenuGameMode, 182, in.gameMode);
  separator();
  command(kMenuSettings, 2);
  command(kMenuCheckUpdates, 3);
  command(kMenuAbout, 4);
  if (in.portable) command(kMenuAutostart, 253, in.autostartOn);
  separator();
  command(kMenuHideIcon, 5);
  command(kMenuQuit, 252);
  return menu;
}

TrayIconChoice keyboardIconChoice(std::string_view menuIcon, bool v, bool lightTheme) {
  TrayIconChoice c;
  c.v = v;
  if (menuIcon == "vi") {
    c.kind = TrayIconChoice::Text;
    c.textColor = lightTheme ? 0x001B1B1Bu : 0x00FFFFFFu;
    return c;
  }
  c.kind = TrayIconChoice::Resource;
  if (menuIcon == "logo") {
    // The logo has one picture for both languages, so English is told apart by fading.
    c.resourceId = 1;
    c.resourceFade = v ? 0 : kLogoEnglishFade;
    return c;
  }
  int base = menuIcon == "star" ? 104 : menuIcon == "flag" ? 108 : 100;
  // Each set has four icons in a row: Vietnamese dark and light, then English dark and light. An
  // English star on a light theme is 104 + 2 + 1 = 107.
  c.resourceId = base + (v ? 0 : 2) + (lightTheme ? 1 : 0);
  return c;
}

TrayIconChoice trayIconChoice(std::string_view trayIconStyle, std::string_view menuIcon,
                              TrayState state, bool vietnameseShown, bool lightTheme) {
  // The inactive state draws a faded V.
  bool v = state == kTrayInactive || vietnameseShown;
  TrayIconChoice c;
  if (trayIconStyle == "keyboard") {
    c = keyboardIconChoice(menuIcon, v, lightTheme);
  } else {
    c.kind = TrayIconChoice::Letter;
    c.v = v;
  }
  // Set after both branches, since the keyboard branch replaces the whole choice. An inactive logo
  // has v true, so resourceFade stays 0 and the two fades do not add up.
  if (state == kTrayInactive) c.fade = kInactiveFade;
  return c;
}

const char* trayStateWord(uint32_t state) {
  // Values above 1 all read "off".
  return state == 0 ? "vi" : state == 1 ? "en" : "off";
}

}  // namespace sln::app
