// Which rows each settings page shows and what each row becomes.
#include "settingsui/page_model.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "app/app_controller.h"
#include "app/ui_text.h"
#include "core/utf.h"
#include "settingsui/typing_presets.h"

namespace sln::settingsui {

// Builds a settings page in two passes. settingsPageRows picks the rows of a page from the
// settings and the context, with a small walker that tracks the indent and whether the current
// card is open. settingsPageItems then turns those rows, in order, into elements with text ids,
// controls and control ids. A switch travels between the passes as its row in settingsKeyTable and
// is matched by key to the table below, where its position becomes part of its control id. Both
// passes read the settings and the context, so give them the same values or texts and rows can
// disagree.
const SettingsSwitch settingsSwitchTable[kSettingsSwitchCount] = {
    {"simpleTelex", 24, 25},
    {"freeMarking", 26, 27},
    {"quickTelex", 28, 29},
    {"modernOrthography", 30, 31},
    {"bracketVowels", 32, 33},
    {"autoRestore", 34, 35},
    {"liveSpellCheck", 36, 37},
    {"contextualEnglish", 38, 39},
    {"collisionPrefersVietnamese", 40, 41},
    {"teencode", 42, 43},
    {"reEditWord", 44, 45},
    {"autoUpdateCheck", 63, 64},
    {"debugLogging", 65, 66},
    {"showTrayIcon", 59, 60},
    {"textToolsInMenu", 114, 115},
    {"mathResults", 126, 127},
    {"numberChips", 128, 129},
    {"typoHints", 130, 131},
    {"toneHints", 132, 133},
    {"dateHints", 134, 135},
    {"underlineMisspelled", 138, 139},
    {"autoOffFullscreen", 141, 142},
    {"gameMode", 143, 144},
    {"filterSensitive", 136, 137},
    {"learnWords", 183, 184},
    {"retroactiveEnglish", 208, 209},
    {"englishByFrequency", 210, 211},
    {"startEnglish", 230, 231},
};

namespace {

// The Windows language id for Vietnamese in Vietnam: primary language 0x2A with sublanguage 1 in
// the bits above it. It is compared as a whole.
constexpr uint16_t kVietnameseLangId = 0x042A;

// Linear search by exact key text. An unknown key gives -1; toggle still stores that row, and
// settingsPageItems drops it later, so a misspelt key makes a switch vanish without an error.
int64_t keyRow(std::string_view key) {
  for (size_t i = 0; i < kSettingsKeyCount; ++i) {
    if (key == settingsKeyTable[i].key) return static_cast<int64_t>(i);
  }
  return -1;
}

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (key == k) return true;
  }
  return false;
}

// The rules are independent and one match is enough to hide a switch. A key listed under two rules
// needs both settings on: englishByFrequency shows only while autoRestore and contextualEnglish
// are both set.
bool switchHidden(std::string_view key, const SettingsRecord& s, const SettingsPageContext& c) {
  if (s.vniMode && isOneOf(key, {"vniMode", "simpleTelex", "freeMarking", "quickTelex"})) return true;
  if (!s.autoRestore && isOneOf(key, {"collisionPrefersVietnamese", "englishByFrequency"})) return true;
  if (!s.contextualEnglish && isOneOf(key, {"retroactiveEnglish", "englishByFrequency"})) return true;
  if (!s.showTrayIcon && key == "textToolsInMenu") return true;
  // Page 1 already skips its whole list of switches in portable mode, so on the pages built below
  // this rule takes effect for the page 0 keys: underlineMisspelled, retroactiveEnglish and
  // englishByFrequency.
  if (c.portable && isOneOf(key, {"mathResults", "numberChips", "typoHints", "toneHints", "dateHints",
                                  "filterSensitive", "learnWords", "retroactiveEnglish", "englishByFrequency",
                                  "underlineMisspelled"})) {
    return true;
  }
  return false;
}

// Walks a page: a heading closes the card before it; rows after a collapsed card are left out.
class RowWalk {
 public:
  // Keeps references, not copies, so the settings and the context must outlive the walk.
  RowWalk(const SettingsRecord& s, const SettingsPageContext& c) : settings_(s), context_(c) {}

  // Resets both the indent and the collapsed state, so rows after a heading show even when the
  // card before it is closed.
  void heading(uint32_t n) {
    indent_ = 0;
    expanded_ = true;
    rows_.push_back({PageRowKind::Heading, n, -1, 0});
  }
  // The card's own row is added before its state is applied, so a collapsed card still appears and
  // can be opened again. Rows that follow get indent 1 until the next heading. A second card
  // without a heading in between would itself be indented.
  void card(uint32_t n) {
    rows_.push_back({PageRowKind::Card, n, -1, indent_});
    indent_ = 1;
    // The range test comes first because n indexes the fixed array; a card number outside it
    // counts as collapsed.
    expanded_ = n < kAdvancedCardCount && context_.expanded[n] != 0;
  }
  // Stores the row in settingsKeyTable, not the one in the switch table; settingsPageItems does
  // the second lookup.
  void toggle(std::string_view key) {
    if (!expanded_ || switchHidden(key, settings_, context_)) return;
    rows_.push_back({PageRowKind::Switch, 0, keyRow(key), indent_});
  }
  void toggles(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) toggle(key);
  }
  // Unlike toggle, this checks nothing but the open card, so conditions for a special row belong
  // at the call in settingsPageRows.
  void special(uint32_t s) {
    if (expanded_) rows_.push_back({PageRowKind::Special, s, -1, indent_});
  }
  // Moves the rows out, which leaves the walker spent; call it last. Without the move, returning a
  // member would copy the vector.
  SettingsPageModel take() { return std::move(rows_); }

 private:
  const SettingsRecord& settings_;
  const SettingsPageContext& context_;
  SettingsPageModel rows_;
  bool expanded_ = true;
  int32_t indent_ = 0;
};

}  // namespace

// With Win+Space or no switch hotkey the answer is no, whatever the state. When no default is set,
// the input language decides: 0x0409 gives true, while 0x042A and the unreadable 0 give false.
bool showDefaultInputMethodCard(std::string_view switchHotkey, DefaultInputMethodState state,
                                uint16_t defaultLangId) {
  SwitchHotkey hotkey = parseSwitchHotkey(switchHotkey);
  if (hotkey == SwitchHotkey::WinSpace || hotkey == SwitchHotkey::Off) return false;
  switch (state) {
    case DefaultInputMethodState::Other: return true;
    case DefaultInputMethodState::Unset: return defaultLangId != 0 && defaultLangId != kVietnameseLangId;
    case DefaultInputMethodState::Ours: return false;
  }
  // Reached only by a state value outside the enumerators, which then hides the card.
  return false;
}

// Position matters to callers: the result is added to kSwitchControlBase to form the control id,
// so moving an entry in the table changes the ids of the switches it passes.
int32_t settingsSwitchRow(std::string_view key) {
  for (size_t i = 0; i < kSettingsSwitchCount; ++i) {
    if (key == settingsSwitchTable[i].key) return static_cast<int32_t>(i);
  }
  return -1;
}

// The order of calls is the order on the page, and a heading or card call governs the rows after
// it until the next one. Moving a row across such a call changes its indent and whether it can be
// collapsed.
SettingsPageModel settingsPageRows(uint32_t page, const SettingsRecord& s, const SettingsPageContext& c) {
  RowWalk w(s, c);
  const bool installed = !c.portable;
  switch (page) {
    case 0:
      if (c.otherInputMethodFound) w.special(0);
      // Special 1 is left out in VNI mode, as are the presets and the card 1 switches further
      // down.
      if (c.mixedCardPending && !s.vniMode) w.special(1);
      w.heading(0);
      w.special(2);
      w.card(0);
      w.toggles({"simpleTelex", "freeMarking", "quickTelex", "modernOrthography", "teencode", "bracketVowels",
                 "reEditWord"});
      w.heading(1);
      if (!s.vniMode) {
        w.special(3);
        w.card(1);
        w.toggles({"autoRestore", "collisionPrefersVietnamese", "contextualEnglish", "retroactiveEnglish",
                   "englishByFrequency"});
      } else {
        // Adds no element of its own: addSpecial rewrites the description of the heading just
        // before it. It must therefore stay directly after heading(1), with nothing that makes an
        // element in between.
        w.special(21);
      }
      w.heading(2);
      w.special(4);
      w.card(2);
      if (installed) w.special(5);
      w.toggle("startEnglish");
      if (c.defaultInputMethodCard && installed) w.special(6);
      w.special(7);
      // This heading also ends card 2, so the two switches below stay visible when that card is
      // collapsed.
      w.heading(3);
      w.toggles({"liveSpellCheck", "underlineMisspelled"});
      break;
    case 1:
      // A portable copy gets a single note instead of the heading, the switches and the two
      // buttons. Card 3 follows in both cases.
      if (!installed) {
        w.special(22);
      } else {
        w.heading(4);
        w.toggles({"mathResults", "numberChips", "typoHints", "toneHints", "dateHints", "filterSensitive",
                   "learnWords"});
        w.special(9);
        w.special(8);
      }
      w.card(3);
      w.toggle("textToolsInMenu");
      // Not tied to showTrayIcon, so it stays in the open card when the switch above it is hidden.
      w.special(10);
      break;
    case 2:
      w.special(11);
      break;
    case 3:
      w.special(12);
      w.card(4);
      w.toggles({"autoOffFullscreen", "gameMode"});
      w.special(13);
      break;
    case 4:
      w.special(14);
      w.special(15);
      w.card(5);
      if (installed) w.special(16);
      w.toggle("showTrayIcon");
      // Follows the switch above it: turning the tray icon off removes this choice the next time
      // the rows are built.
      if (s.showTrayIcon) w.special(17);
      w.heading(5);
      w.special(18);
      w.toggle("autoUpdateCheck");
      w.heading(6);
      w.toggle("debugLogging");
      if (installed) {
        w.heading(7);
        w.special(19);
      }
      // Whichever heading came last has already closed card 5, so this row shows without indent
      // and regardless of that card.
      w.special(20);
      break;
    default:
      break;
  }
  return w.take();
}

// Text 190 or 191 gives the state and text 192 is appended after a space. The joined string has no
// text id, which is why the row that uses it needs overrideDescription.
std::u16string windowsSuggestionNote(bool on) {
  std::u16string note = app::uiText(on ? 190 : 191);
  note += u' ';
  note += app::uiText(192);
  return note;
}

namespace {

// Indexed by the heading number passed to RowWalk::heading, so the order here must follow the
// numbers used in settingsPageRows.
constexpr uint32_t kHeadingLabels[] = {11, 229, 12, 14, 180, 17, 18, 19};
struct CardText {
  uint32_t label;
  uint32_t description;
};
// Indexed by card number, the same number that selects the entry in SettingsPageContext::expanded
// and the control id.
constexpr CardText kCardTexts[kAdvancedCardCount] = {{242, 243}, {242, 244}, {242, 245},
                                                     {113, 125}, {140, 246}, {13, 247}};

// The starting point for the other builders. It leaves the control at None, so a row used as it
// comes is plain text.
SettingsPageItem row(uint32_t label, uint32_t description) {
  SettingsPageItem item;
  item.kind = PageElementKind::SettingRow;
  item.label = label;
  item.description = description;
  return item;
}

// A description built at run time is passed as kNoUiText here and set by the caller in
// overrideDescription.
SettingsPageItem buttonRow(uint32_t label, uint32_t description, uint32_t id, uint32_t text, ButtonLook look) {
  SettingsPageItem item = row(label, description);
  item.control = PageControlKind::Button;
  item.controlId = id;
  item.controlText = text;
  item.look = look;
  return item;
}

// Carries the entries but not the selected one; nothing here records which choice is current.
SettingsPageItem comboRow(uint32_t label, uint32_t description, uint32_t id, std::vector<ComboChoice> choices) {
  SettingsPageItem item = row(label, description);
  item.control = PageControlKind::ComboBox;
  item.controlId = id;
  item.choices = std::move(choices);
  return item;
}

ComboChoice text(uint32_t id) { return {id, {}}; }
// The kNoUiText id is what marks an entry as literal, so the string is used in place of a text
// lookup.
ComboChoice literal(std::u16string_view value) { return {kNoUiText, std::u16string(value)}; }

uint32_t perWindowText(PerWindowInputMethod state, uint32_t on, uint32_t off, uint32_t unreadable) {
  switch (state) {
    case PerWindowInputMethod::On: return on;
    case PerWindowInputMethod::Off: return off;
    case PerWindowInputMethod::Unreadable: return unreadable;
  }
  return unreadable;
}

// Joins the names in the order found: names A and B after the text T give "T (A, B)".
std::u16string otherInputMethodDescription(const SettingsPageContext& c) {
  std::u16string text = c.otherInputMethodText;
  text += u" (";
  for (size_t i = 0; i < c.otherInputMethodNames.size(); ++i) {
    if (i) text += u", ";
    text += c.otherInputMethodNames[i];
  }
  text += u')';
  return text;
}

// Appends the elements for one special number. Most numbers give one element, but 3 adds as many
// as presetItems returns and 21 adds none, so callers must not assume one element per row.
void addSpecial(uint32_t s, const SettingsRecord& settings, const SettingsPageContext& c,
                SettingsPageItems& out) {
  std::vector<SettingsPageItem>& items = out.items;
  switch (s) {
    case 0: {
      SettingsPageItem item = buttonRow(152, kNoUiText, 5003, 154, ButtonLook::Accent);
      item.overrideDescription = otherInputMethodDescription(c);
      items.push_back(std::move(item));
      break;
    }
    case 1: items.push_back(buttonRow(232, 233, 5007, 234, ButtonLook::Accent)); break;
    case 2: items.push_back(comboRow(20, 21, 2000, {text(22), text(23)})); break;
    case 3: {
      // Besides returning the rows, this call receives presetShown to fill in. On a page without
      // special 3 the field keeps its initial -2.
      std::vector<SettingsPageItem> presets = presetItems(settings, c.onboardingProfile, out.presetShown);
      for (SettingsPageItem& item : presets) items.push_back(std::move(item));
      break;
    }
    case 4: {
      SwitchHotkey hotkey = parseSwitchHotkey(settings.switchHotkey);
      // With these two hotkey values the description reports Windows' per-window setting; with the
      // others it is the fixed text 47.
      uint32_t description = (hotkey == SwitchHotkey::WinSpace || hotkey == SwitchHotkey::Off)
                                 ? perWindowText(c.perWindowInputMethod, 104, 105, 106)
                                 : 47;
      items.push_back(comboRow(46, description, 2001, {text(48), text(49), text(50), text(51)}));
      break;
    }
    case 5:
      // Off is the state that gets the accent button and its own button text. Both branches use
      // control id 5002, so the id alone does not tell which button was shown.
      if (c.perWindowInputMethod == PerWindowInputMethod::Off) {
        items.push_back(buttonRow(107, 109, 5002, 111, ButtonLook::Accent));
      } else {
        items.push_back(buttonRow(107, perWindowText(c.perWindowInputMethod, 108, 109, 110), 5002, 112,
                                  ButtonLook::Plain));
      }
      break;
    case 6: items.push_back(buttonRow(177, 178, 5004, 179, ButtonLook::Accent)); break;
    case 7: items.push_back(comboRow(147, 148, 2006, {text(149), text(96), text(97)})); break;
    case 8: {
      SettingsPageItem item = buttonRow(189, kNoUiText, 5006, 193, ButtonLook::Link);
      item.overrideDescription = windowsSuggestionNote(c.windowsSuggestionsOn != 0);
      item.compact = 1;
      items.push_back(std::move(item));
      break;
    }
    case 9: items.push_back(buttonRow(185, 186, 5005, 187, ButtonLook::Plain)); break;
    case 10: {
      // Text 51 comes first, followed by the three hotkeys in this order. Their labels come from
      // the hotkey lookup, not from the text table, so they are stored as literals.
      std::vector<ComboChoice> choices{text(51)};
      for (const char* value : {"ctrl-alt-t", "ctrl-shift-t", "win-alt-t"}) {
        const char* label = app::findAddTonesHotkey(value).label;
        choices.push_back(literal(utf8ToUtf16(label)));
      }
      items.push_back(comboRow(116, 117, 2004, std::move(choices)));
      break;
    }
    case 11:
    case 12: {
      SettingsPageItem item = s == 11 ? row(15, 74) : row(16, 81);
      item.kind = PageElementKind::ListBlock;
      item.controlId = s == 11 ? 3000 : 4000;
      // listBlockPlacement measures up from the bottom of the block with its own 360, so the two
      // values must change together.
      item.listHeight = 360;
      items.push_back(std::move(item));
      break;
    }
    case 13:
      items.push_back(comboRow(145, 146, 2005, {text(51), literal(u"Ctrl+Alt+G"), literal(u"Ctrl+Shift+Alt+G")}));
      break;
    case 14: {
      SettingsPageItem item = row(0, 91);
      item.kind = PageElementKind::AboutBlock;
      items.push_back(std::move(item));
      break;
    }
    case 15:
      items.push_back(comboRow(61, 62, 2003, {literal(u"Tiếng Việt"), literal(u"English")}));
      break;
    case 16: {
      SettingsPageItem item = row(52, 53);
      item.kind = PageElementKind::KeyboardIconPicker;
      item.control = PageControlKind::Button;
      item.controlId = 6000;  // the first of five tiles, 6000 to 6004
      items.push_back(std::move(item));
      break;
    }
    case 17: items.push_back(comboRow(194, 195, 2007, {text(196), text(197)})); break;
    case 18: items.push_back(buttonRow(67, 68, 5000, 69, ButtonLook::Plain)); break;
    case 19: items.push_back(buttonRow(70, 71, 5001, 72, ButtonLook::Danger)); break;
    case 20: {
      SettingsPageItem item = row(kNoUiText, kNoUiText);
      item.kind = PageElementKind::LinksRow;
      items.push_back(std::move(item));
      break;
    }
    case 21:
      // The kind test keeps an ordinary row from having its description replaced if the order of
      // rows changes. The heading carried 235 until this point.
      if (!items.empty() && items.back().kind == PageElementKind::Heading) items.back().description = 248;
      break;
    case 22: {
      SettingsPageItem item = row(264, kNoUiText);
      item.compact = 1;
      items.push_back(std::move(item));
      break;
    }
    default: break;
  }
}

}  // namespace

// Turns rows into elements one by one. A row with an index or key out of range yields nothing
// instead of failing, so the result can be shorter than the input.
SettingsPageItems settingsPageItems(const SettingsPageModel& rows, const SettingsRecord& settings,
                                    const SettingsPageContext& context) {
  SettingsPageItems out;
  for (const SettingsPageRow& r : rows) {
    // Remembers where this row's elements start, so that the loop at the end can indent all of
    // them, however many were added.
    size_t first = out.items.size();
    switch (r.kind) {
      case PageRowKind::Heading: {
        SettingsPageItem item;
        item.kind = PageElementKind::Heading;
        item.label = r.index < std::size(kHeadingLabels) ? kHeadingLabels[r.index] : kNoUiText;
        if (r.index == 1) item.description = 235;
        out.items.push_back(std::move(item));
        break;
      }
      case PageRowKind::Card: {
        if (r.index >= kAdvancedCardCount) break;
        SettingsPageItem item;
        item.kind = PageElementKind::AdvancedCard;
        item.label = kCardTexts[r.index].label;
        item.description = kCardTexts[r.index].description;
        // With the tray icon hidden, card 3 loses its textToolsInMenu switch, and its description
        // changes to match.
        if (r.index == 3 && !settings.showTrayIcon) item.description = 181;
        item.control = PageControlKind::Button;
        item.controlId = kCardControlBase + r.index;
        item.controlText = item.label;
        item.look = ButtonLook::Card;
        out.items.push_back(std::move(item));
        break;
      }
      case PageRowKind::Switch: {
        if (r.key < 0 || r.key >= static_cast<int64_t>(kSettingsKeyCount)) break;
        // Goes from one table to the other through the key text, because the two have separate row
        // numbers. For startEnglish, the last of 28 entries, the switch row is 27 and the control
        // id 1027.
        int32_t switchRow = settingsSwitchRow(settingsKeyTable[r.key].key);
        if (switchRow < 0) break;
        const SettingsSwitch& sw = settingsSwitchTable[switchRow];
        SettingsPageItem item = row(sw.label, sw.description);
        // Compared with strcmp because the key is a plain char pointer; == would compare
        // addresses.
        if (context.portable && std::strcmp(sw.key, "reEditWord") == 0) item.description = 265;
        item.control = PageControlKind::Switch;
        item.switchRow = switchRow;
        item.controlId = kSwitchControlBase + static_cast<uint32_t>(switchRow);
        out.items.push_back(std::move(item));
        break;
      }
      case PageRowKind::Special: addSpecial(r.index, settings, context, out); break;
    }
    // For special 21 the range is empty, so the heading it edited keeps its own indent.
    for (size_t i = first; i < out.items.size(); ++i) out.items[i].indent = r.indent;
  }
  return out;
}

}  // namespace sln::settingsui
