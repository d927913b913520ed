// Which rows each settings page shows, and what the rows become.
#include "settingsui/page_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ui_text.h"

namespace sln::settingsui {
namespace {

// Rows as "h1 s3 c1 >autoRestore": h heading, c card, s special, a switch by key; ">" inside a card.
std::string describe(const SettingsPageModel& rows) {
  std::string out;
  // A space goes in only once something is written, so the string has no leading or trailing gap
  // and a page without rows gives "", which the UnknownPage case expects.
  for (const SettingsPageRow& r : rows) {
    if (!out.empty()) out += ' ';
    if (r.indent) out += '>';
    switch (r.kind) {
      case PageRowKind::Heading: out += "h" + std::to_string(r.index); break;
      case PageRowKind::Card: out += "c" + std::to_string(r.index); break;
      case PageRowKind::Special: out += "s" + std::to_string(r.index); break;
      // The row stores a position in settingsKeyTable. Printing the key found there keeps the
      // expected strings readable, and they must change if a key is renamed.
      case PageRowKind::Switch: out += settingsKeyTable[r.key].key; break;
    }
  }
  return out;
}

// One row of the table below: setUp alters a default record and context, and rows is the expected
// page in describe's notation. The name ends up in the test name, so it must be unique and hold
// only letters and digits.
struct PageCase {
  const char* name;
  uint32_t page;
  std::function<void(SettingsRecord&, SettingsPageContext&)> setUp;
  const char* rows;
};

// Opens all cards at once: expanded holds one flag per card, indexed by the card's number. A child
// still absent after this is hidden for some reason other than a closed card.
void expandAll(SettingsPageContext& c) { c.expanded.fill(1); }

// Each case gives only its differences from the defaults, so reading a case against
// TypingCollapsed or TypingExpanded shows what one setting adds or removes. Children follow their
// card directly and carry ">", and a closed card still shows its own row.
const PageCase kPageCases[] = {
    {"TypingCollapsed", 0, [](SettingsRecord&, SettingsPageContext&) {},
     "h0 s2 c0 h1 s3 c1 h2 s4 c2 h3 liveSpellCheck underlineMisspelled"},
    {"TypingExpanded", 0, [](SettingsRecord&, SettingsPageContext& c) { expandAll(c); },
     "h0 s2 c0 >simpleTelex >freeMarking >quickTelex >modernOrthography >teencode >bracketVowels >reEditWord "
     "h1 s3 c1 >autoRestore >collisionPrefersVietnamese >contextualEnglish >retroactiveEnglish >englishByFrequency "
     "h2 s4 c2 >s5 >startEnglish >s7 h3 liveSpellCheck underlineMisspelled"},
    {"TypingNoticesFirst", 0,
     [](SettingsRecord&, SettingsPageContext& c) {
       // The three flags add three rows: s0 and s1 above the first heading, and s6 inside card 2.
       // Opening card 2 alone, as in TypingExpanded, gives just s5, startEnglish and s7.
       c.otherInputMethodFound = 1;
       c.mixedCardPending = 1;
       c.defaultInputMethodCard = 1;
       c.expanded[2] = 1;
     },
     "s0 s1 h0 s2 c0 h1 s3 c1 h2 s4 c2 >s5 >startEnglish >s6 >s7 h3 liveSpellCheck underlineMisspelled"},
    {"TypingVni", 0,
     [](SettingsRecord& s, SettingsPageContext& c) {
       // VNI removes simpleTelex, freeMarking and quickTelex from card 0 and puts s21 where s3 and
       // card 1 were. The pending flag is set on purpose: neither s0 nor s1 may appear in this
       // mode.
       s.vniMode = 1;
       c.mixedCardPending = 1;
       expandAll(c);
     },
     "h0 s2 c0 >modernOrthography >teencode >bracketVowels >reEditWord h1 s21 h2 s4 c2 >s5 >startEnglish >s7 "
     "h3 liveSpellCheck underlineMisspelled"},
    {"TypingAutoRestoreOff", 0,
     [](SettingsRecord& s, SettingsPageContext& c) {
       // With autoRestore off, collisionPrefersVietnamese and englishByFrequency go, while the
       // autoRestore switch itself stays so that it can be turned on again.
       s.autoRestore = 0;
       c.expanded[1] = 1;
     },
     "h0 s2 c0 h1 s3 c1 >autoRestore >contextualEnglish >retroactiveEnglish h2 s4 c2 h3 liveSpellCheck "
     "underlineMisspelled"},
    {"TypingContextOff", 0,
     [](SettingsRecord& s, SettingsPageContext& c) {
       // Turning contextualEnglish off removes retroactiveEnglish and englishByFrequency. Together
       // with the case before, this shows that englishByFrequency needs both parent switches on.
       s.contextualEnglish = 0;
       c.expanded[1] = 1;
     },
     "h0 s2 c0 h1 s3 c1 >autoRestore >collisionPrefersVietnamese >contextualEnglish h2 s4 c2 h3 liveSpellCheck "
     "underlineMisspelled"},
    {"TypingPortable", 0,
     [](SettingsRecord&, SettingsPageContext& c) {
       // The portable page loses retroactiveEnglish, englishByFrequency, s5 and
       // underlineMisspelled even with all cards open. The default input method flag is set as
       // well, to show that s6 stays hidden here in spite of it.
       c.portable = 1;
       c.defaultInputMethodCard = 1;
       expandAll(c);
     },
     "h0 s2 c0 >simpleTelex >freeMarking >quickTelex >modernOrthography >teencode >bracketVowels >reEditWord "
     "h1 s3 c1 >autoRestore >collisionPrefersVietnamese >contextualEnglish h2 s4 c2 >startEnglish >s7 "
     "h3 liveSpellCheck"},
    {"SuggestionsInstalled", 1, [](SettingsRecord&, SettingsPageContext&) {},
     "h4 mathResults numberChips typoHints toneHints dateHints filterSensitive learnWords s9 s8 c3"},
    {"SuggestionsTrayIconOn", 1,
     [](SettingsRecord& s, SettingsPageContext& c) {
       // Card 3 opens to textToolsInMenu and s10 with the tray icon on. Only this card is opened,
       // so the switches above it are seen to depend on no card.
       s.showTrayIcon = 1;
       c.expanded[3] = 1;
     },
     "h4 mathResults numberChips typoHints toneHints dateHints filterSensitive learnWords s9 s8 c3 "
     ">textToolsInMenu >s10"},
    {"SuggestionsPortable", 1,
     [](SettingsRecord&, SettingsPageContext& c) {
       // Heading 4, its seven switches, s9 and s8 all give way to the single row s22. Card 3
       // stays, with s10 as its only child.
       c.portable = 1;
       expandAll(c);
     },
     "s22 c3 >s10"},
    {"Shortcuts", 2, [](SettingsRecord&, SettingsPageContext& c) { expandAll(c); }, "s11"},
    {"Apps", 3, [](SettingsRecord&, SettingsPageContext& c) { expandAll(c); },
     "s12 c4 >autoOffFullscreen >gameMode >s13"},
    {"GeneralCollapsed", 4, [](SettingsRecord&, SettingsPageContext&) {},
     "s14 s15 c5 h5 s18 autoUpdateCheck h6 debugLogging h7 s19 s20"},
    {"GeneralTrayIcon", 4,
     [](SettingsRecord& s, SettingsPageContext& c) {
       // With the tray icon on, s16 and s17 stand on either side of the showTrayIcon switch.
       s.showTrayIcon = 1;
       c.expanded[5] = 1;
     },
     "s14 s15 c5 >s16 >showTrayIcon >s17 h5 s18 autoUpdateCheck h6 debugLogging h7 s19 s20"},
    {"GeneralPortable", 4,
     [](SettingsRecord&, SettingsPageContext& c) {
       // Heading 7 and s19 disappear in the portable form while s20 stays as the last row. The
       // tray icon is left at its default here, and card 5 holds only its switch.
       c.portable = 1;
       c.expanded[5] = 1;
     },
     "s14 s15 c5 >showTrayIcon h5 s18 autoUpdateCheck h6 debugLogging s20"},
    {"UnknownPage", 5, [](SettingsRecord&, SettingsPageContext& c) { expandAll(c); }, ""},
};

class PageRowsTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageRowsTest, ShowsRowsInOrder) {
  // The record and context are built anew for each case, so nothing set by one case can reach the
  // next.
  SettingsRecord settings;
  SettingsPageContext context;
  GetParam().setUp(settings, context);
  // Comparing one flat string checks the kind, number, nesting and order of the rows in a single
  // step, and a failure prints both pages in full.
  EXPECT_EQ(describe(settingsPageRows(GetParam().page, settings, context)), GetParam().rows);
}

// The case name replaces the default numeric suffix, so a failing page can be told from the test
// name and selected by a filter.
INSTANTIATE_TEST_SUITE_P(Pages, PageRowsTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageModelTest, SwitchTableNamesRecordSwitches) {
  // A switch entry joins a settings key to a label. The key must be found in the key table and the
  // label must lie below the text count, because both are used for lookups elsewhere.
  for (const SettingsSwitch& sw : settingsSwitchTable) {
    EXPECT_NE(findSettingsKey(sw.key), nullptr) << sw.key;
    EXPECT_LT(sw.label, app::kUiTextCount);
  }
  // Control ids for switches are 1000 plus this position, so startEnglish gets 1027. Inserting an
  // entry before it shifts its id and breaks this check.
  EXPECT_EQ(settingsSwitchRow("startEnglish"), 27);
  // vniMode is a field of the record but has no entry in the switch table, so the lookup gives -1
  // and not a usable position.
  EXPECT_EQ(settingsSwitchRow("vniMode"), -1);
}

// The card needs a suitable hotkey and a suitable state. Other shows it even with 0 as the last
// argument. Unset shows it for 0x0409 but not for 0x042A or 0. Ours hides it, and the hotkeys
// win-space and off hide it even where Other would show it.
TEST(PageModelTest, DefaultInputMethodCardRule) {
  using S = DefaultInputMethodState;
  EXPECT_TRUE(showDefaultInputMethodCard("ctrl-shift", S::Other, 0));
  EXPECT_TRUE(showDefaultInputMethodCard("alt-z", S::Unset, 0x0409));
  EXPECT_FALSE(showDefaultInputMethodCard("ctrl-shift", S::Unset, 0x042A));
  EXPECT_FALSE(showDefaultInputMethodCard("ctrl-shift", S::Unset, 0));
  EXPECT_FALSE(showDefaultInputMethodCard("ctrl-shift", S::Ours, 0x0409));
  EXPECT_FALSE(showDefaultInputMethodCard("win-space", S::Other, 0x0409));
  EXPECT_FALSE(showDefaultInputMethodCard("off", S::Other, 0x0409));
}

// Returns the first element with the id, or null if the page has none. The pointer leads into
// page.items, so it is valid only while that page lives and its vector is not replaced.
const SettingsPageItem* findControl(const SettingsPageItems& page, uint32_t id) {
  for (const SettingsPageItem& item : page.items) {
    if (item.controlId == id) return &item;
  }
  return nullptr;
}

// Runs both stages, rows first and then elements, with the same record and context. The two must
// match, since the second stage also reads them to choose texts, looks and disabled states.
SettingsPageItems itemsOf(uint32_t page, const SettingsRecord& s, const SettingsPageContext& c) {
  return settingsPageItems(settingsPageRows(page, s, c), s, c);
}

TEST(PageItemsTest, TypingPageElements) {
  SettingsRecord settings;
  SettingsPageContext context;
  // Closed cards yield no child elements, so the lookups of switches and combo boxes below depend
  // on this.
  context.expanded.fill(1);
  SettingsPageItems page = itemsOf(0, settings, context);

  // Heading 0, the method combo, card 0 and its first switch.
  ASSERT_GE(page.items.size(), 4u);
  // Elements come in the order of the rows, here h0 s2 c0 >simpleTelex, which is why fixed
  // positions can be used for the first four.
  EXPECT_EQ(page.items[0].kind, PageElementKind::Heading);
  EXPECT_EQ(page.items[0].label, 11u);
  EXPECT_EQ(page.items[0].description, kNoUiText);
  const SettingsPageItem& method = page.items[1];
  EXPECT_EQ(method.control, PageControlKind::ComboBox);
  EXPECT_EQ(method.controlId, 2000u);
  // A choice is either a text id with an empty string, as here, or kNoUiText with a literal
  // string. The whole list is compared, so an added or reordered choice fails.
  EXPECT_EQ(method.choices, (std::vector<ComboChoice>{{22, {}}, {23, {}}}));
  const SettingsPageItem& card = page.items[2];
  EXPECT_EQ(card.kind, PageElementKind::AdvancedCard);
  EXPECT_EQ(card.label, 242u);
  EXPECT_EQ(card.description, 243u);
  // The id is 7000 plus the card number, just as card 3 is looked up as 7003 on the suggestions
  // page.
  EXPECT_EQ(card.controlId, 7000u);
  EXPECT_EQ(card.indent, 0);
  const SettingsPageItem& simple = page.items[3];
  EXPECT_EQ(simple.kind, PageElementKind::SettingRow);
  EXPECT_EQ(simple.control, PageControlKind::Switch);
  EXPECT_EQ(simple.switchRow, 0);
  EXPECT_EQ(simple.controlId, 1000u);
  EXPECT_EQ(simple.label, 24u);
  EXPECT_EQ(simple.indent, 1);

  // Heading 1 carries its description; the presets follow with the fresh defaults' profile in use.
  const SettingsPageItem* vi = findControl(page, 5100);
  // Stops the test if the element is missing, because the lines below read through the pointer and
  // also step back from it.
  ASSERT_NE(vi, nullptr);
  // Position 0 is the preset in use, and that is the reason why its button, 5100, is disabled and
  // carries text 238.
  EXPECT_EQ(page.presetShown, 0);
  EXPECT_EQ(vi->controlText, 238u);
  EXPECT_TRUE(vi->disabled);
  EXPECT_EQ(findControl(page, 5103), nullptr);
  // Stepping back one element works because the items are contiguous and heading 1 stands directly
  // before the first preset. An element placed between them would break both checks.
  EXPECT_EQ((vi - 1)->label, 229u);
  EXPECT_EQ((vi - 1)->description, 235u);

  EXPECT_EQ(findControl(page, 1000 + settingsSwitchRow("reEditWord"))->description, 45u);
  EXPECT_EQ(findControl(page, 2001)->description, 47u);
  const SettingsPageItem* perWindow = findControl(page, 5002);
  ASSERT_NE(perWindow, nullptr);
  // These two ids belong to the state of a default context. When the state is Off, the same
  // control shows 109 and 111, as the next test checks.
  EXPECT_EQ(perWindow->description, 110u);  // unreadable
  EXPECT_EQ(perWindow->controlText, 112u);
  EXPECT_EQ(findControl(page, 2006)->choices, (std::vector<ComboChoice>{{149, {}}, {96, {}}, {97, {}}}));
}

TEST(PageItemsTest, TypingPageFollowsContext) {
  // Several settings and context fields change together here, so the ids expected below describe
  // the combination and contrast with those of the default page above.
  SettingsRecord settings;
  settings.switchHotkey = "win-space";
  settings.vniMode = 1;
  settings.reEditWord = 1;
  SettingsPageContext context;
  context.expanded.fill(1);
  context.portable = 1;
  context.otherInputMethodFound = 1;
  context.otherInputMethodText = u"Quit the other one.";
  context.otherInputMethodNames = {u"UniKey", u"EVKey"};
  context.perWindowInputMethod = PerWindowInputMethod::Off;
  SettingsPageItems page = itemsOf(0, settings, context);

  const SettingsPageItem* resolve = findControl(page, 5003);
  ASSERT_NE(resolve, nullptr);
  EXPECT_EQ(resolve->label, 152u);
  // The description is built at run time: the given text, a space, then the found names joined by
  // a comma and a space inside parentheses.
  EXPECT_EQ(resolve->overrideDescription, u"Quit the other one. (UniKey, EVKey)");
  EXPECT_EQ(resolve->look, ButtonLook::Accent);
  EXPECT_EQ(findControl(page, 2001)->description, 105u);
  EXPECT_EQ(findControl(page, 1000 + settingsSwitchRow("reEditWord"))->description, 265u);
  // No preset position applies in VNI mode, where s21 stands in for the preset rows. The value is
  // -2, not a position counted from 0.
  EXPECT_EQ(page.presetShown, -2);
  // Heading 1 is found by its label because the notice at the top shifts positions. Its
  // description is now 248, where the default page had 235.
  for (const SettingsPageItem& item : page.items) {
    if (item.label == 229u) {
      EXPECT_EQ(item.description, 248u);
    }
  }

  context.portable = 0;
  // The elements are a snapshot, so a changed context has no effect until they are built again.
  // The assignment also replaces the vector that resolve points into, so that pointer must not be
  // used from here on.
  page = itemsOf(0, settings, context);
  const SettingsPageItem* turnOn = findControl(page, 5002);
  ASSERT_NE(turnOn, nullptr);
  EXPECT_EQ(turnOn->description, 109u);
  EXPECT_EQ(turnOn->controlText, 111u);
  EXPECT_EQ(turnOn->look, ButtonLook::Accent);
}

TEST(PageItemsTest, OtherPagesElements) {
  SettingsRecord settings;
  SettingsPageContext context;
  context.expanded.fill(1);
  context.windowsSuggestionsOn = 1;

  SettingsPageItems suggestions = itemsOf(1, settings, context);
  const SettingsPageItem* note = findControl(suggestions, 5006);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->compact, 1);
  EXPECT_EQ(note->look, ButtonLook::Link);
  EXPECT_EQ(note->overrideDescription, windowsSuggestionNote(true));
  // The description of card 3 depends on the tray icon: 181 here while it is off, and 125 at the
  // end of this test once it is on.
  EXPECT_EQ(findControl(suggestions, 7003)->description, 181u);  // no tray icon
  const SettingsPageItem* addTones = findControl(suggestions, 2004);
  ASSERT_NE(addTones, nullptr);
  EXPECT_EQ(addTones->indent, 1);
  // Hotkey names are literal strings, and only the first choice uses a text id. The order has to
  // agree with addTonesHotkeyIndex, which gives 3 for win-alt-t, the last choice here.
  EXPECT_EQ(addTones->choices, (std::vector<ComboChoice>{{51, {}}, {kNoUiText, u"Ctrl+Alt+T"},
                                                          {kNoUiText, u"Ctrl+Shift+T"}, {kNoUiText, u"Win+Alt+T"}}));

  SettingsPageItems shortcuts = itemsOf(2, settings, context);
  // The whole page is one list block, and the opened card flags add nothing to it.
  ASSERT_EQ(shortcuts.items.size(), 1u);
  EXPECT_EQ(shortcuts.items[0].kind, PageElementKind::ListBlock);
  EXPECT_EQ(shortcuts.items[0].controlId, 3000u);
  EXPECT_EQ(shortcuts.items[0].listHeight, 360);

  settings.showTrayIcon = 1;
  SettingsPageItems general = itemsOf(4, settings, context);
  ASSERT_GE(general.items.size(), 3u);
  EXPECT_EQ(general.items[0].kind, PageElementKind::AboutBlock);
  // Both language names are literals, so each is written in its own language whatever the current
  // UI language is.
  EXPECT_EQ(general.items[1].choices, (std::vector<ComboChoice>{{kNoUiText, u"Tiếng Việt"}, {kNoUiText, u"English"}}));
  EXPECT_EQ(findControl(general, 6000)->kind, PageElementKind::KeyboardIconPicker);
  EXPECT_EQ(findControl(general, 2007)->indent, 1);
  EXPECT_EQ(findControl(general, 5001)->look, ButtonLook::Danger);
  EXPECT_EQ(general.items.back().kind, PageElementKind::LinksRow);
  // The page is a temporary that lives until the end of this statement, so reading through the
  // returned pointer is valid here. Keeping the pointer for later would not be.
  EXPECT_EQ(findControl(itemsOf(1, settings, context), 7003)->description, 125u);
}

TEST(PageItemsTest, SuggestionNoteInBothStates) {
  // The UI language is shared by the whole process, so the last line of the test sets it back to
  // Vietnamese. The checks between are non-fatal, so that line runs even when one fails.
  app::applyUiLanguage("en");
  EXPECT_EQ(windowsSuggestionNote(true), u"On. Selvarine follows Windows’ physical keyboard suggestions.");
  EXPECT_EQ(windowsSuggestionNote(false),
            u"Off — turn it on in Windows Settings. Selvarine follows Windows’ physical keyboard suggestions.");
  app::applyUiLanguage("vi");
}

}  // namespace
}  // namespace sln::settingsui
