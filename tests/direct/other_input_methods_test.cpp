// Other Vietnamese input methods: verdicts, texts and the dialog's links.
#include "direct/other_input_methods.h"

#include <gtest/gtest.h>

#include "app/ui_text.h"

namespace sln::direct {
namespace {

// Covers the way from detection to dialog: executable names and keyboard records become a list of
// entries, and the list yields the joined names, the description, the links and the action behind
// each link. The helpers build enabled Vietnamese keyboards unless told otherwise. The fixture
// switches the interface texts to English and collects the log lines that detection writes.
constexpr char kOurs[] = "{A93425B6-980D-4BB2-83C4-2DA555A30D85}";

KeyboardRecord tip(const char* clsid, bool enabled = true, uint16_t lang = 0x042A) {
  KeyboardRecord r;
  r.langId = lang;
  r.isTip = true;
  r.enabled = enabled;
  r.clsid = clsid;
  // The lower-case tail lets the id tests see that the profile part is turned to upper case as
  // well.
  r.profile = "{11111111-2222-3333-4444-55555555aaaa}";
  return r;
}

KeyboardRecord layout(uint64_t hkl, bool enabled = true) {
  KeyboardRecord r;
  // The language is the low word of the handle, so 0xF0C0042A yields 0x042A just as 0x042A042A
  // does.
  r.langId = static_cast<uint16_t>(hkl & 0xFFFF);
  r.enabled = enabled;
  r.layout = hkl;
  return r;
}

class OtherInputMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override { app::uiEnglish = true; }
  // The language flag is global, so it is put back for the tests that run after this fixture.
  void TearDown() override { app::uiEnglish = false; }
  std::vector<std::string> lines;
  // Appends to the lines of this same fixture object, so a test that detects twice has to clear
  // them in between.
  std::function<void(const std::string&)> log = [this](const std::string& l) { lines.push_back(l); };
};

TEST_F(OtherInputMethodsTest, ExecutableNamesMatchExactly) {
  EXPECT_EQ(otherImeKindForExe("unikeynt.exe"), OtherInputMethodKind::UniKey);
  EXPECT_EQ(otherImeKindForExe("evkey32.exe"), OtherInputMethodKind::EVKey);
  EXPECT_EQ(otherImeKindForExe("openkey.exe"), OtherInputMethodKind::OpenKey);
  EXPECT_EQ(otherImeKindForExe("vkey.exe"), OtherInputMethodKind::VKey);
  EXPECT_EQ(otherImeKindForExe("gotiengviet.exe"), OtherInputMethodKind::GoTiengViet);
  EXPECT_FALSE(otherImeKindForExe("UniKey.exe"));  // callers lower the name first
  EXPECT_FALSE(otherImeKindForExe("unikey.exe.bak"));
  EXPECT_FALSE(otherImeKindForExe("myunikey.exe"));
}

TEST_F(OtherInputMethodsTest, ForeignKeyboardsAndTheirIds) {
  // The class id matches kOurs apart from letter case and so is not foreign. Being disabled,
  // having another language or having an empty class id also rules a record out.
  EXPECT_FALSE(isForeignVietnameseKeyboard(tip("{a93425b6-980d-4bb2-83c4-2da555a30d85}"), kOurs));
  EXPECT_TRUE(isForeignVietnameseKeyboard(tip("{B0000000-0000-0000-0000-000000000001}"), kOurs));
  EXPECT_FALSE(isForeignVietnameseKeyboard(tip("{B0000000-0000-0000-0000-000000000001}", false), kOurs));
  EXPECT_FALSE(isForeignVietnameseKeyboard(tip("{B0000000-0000-0000-0000-000000000001}", true, 0x0409), kOurs));
  EXPECT_FALSE(isForeignVietnameseKeyboard(tip(""), kOurs));
  EXPECT_TRUE(isForeignVietnameseKeyboard(layout(0x042A042A), kOurs));

  EXPECT_EQ(keyboardEntryId(layout(0x042A042A)), "042A:0000042A");
  EXPECT_EQ(keyboardEntryId(layout(0xF0C0042A)), "");  // a layout variant has no such id
  EXPECT_EQ(keyboardEntryId(tip("{b0000000-0000-0000-0000-00000000000a}")),
            "042A:{B0000000-0000-0000-0000-00000000000A}{11111111-2222-3333-4444-55555555AAAA}");
  // A class id without the full GUID shape gives an empty id instead of a malformed one.
  EXPECT_EQ(keyboardEntryId(tip("{short}")), "");

  // Five records give two ids: our own entry is left out, the repeated layout counts once, and the
  // variant layout has no id to offer. The order of first appearance is kept.
  std::vector<KeyboardRecord> records = {layout(0x042A042A), tip(kOurs), layout(0x042A042A),
                                         tip("{B0000000-0000-0000-0000-000000000001}"), layout(0xF0C0042A)};
  EXPECT_EQ(foreignVietnameseKeyboardIds(records, kOurs),
            (std::vector<std::string>{"042A:0000042A",
                                      "042A:{B0000000-0000-0000-0000-000000000001}{11111111-2222-3333-4444-55555555AAAA}"}));
}

TEST_F(OtherInputMethodsTest, DetectionListsEachProgramOnceThenKeyboardsThenTheHotkey) {
  // Both UniKey programs fall into one entry, which keeps the path of the first. The names come in
  // mixed case although the matcher wants lower case, so collecting has to lower them.
  std::vector<RunningProgram> programs = {{u"explorer.exe", u"C:\\Windows\\explorer.exe"},
                                          {u"UniKey.exe", u"C:\\UniKey\\UniKey.exe"},
                                          {u"EVKey64.exe", u""},
                                          {u"unikey64.exe", u"C:\\UniKey\\unikey64.exe"}};
  KeyboardRecord described = tip("{B0000000-0000-0000-0000-000000000001}");
  // A description becomes the entry's name; the plain layout without one is listed as
  // "Vietnamese".
  described.description = u"Other Telex";
  std::vector<KeyboardRecord> keyboards = {tip(kOurs), layout(0x042A042A), described};
  auto list = collectOtherInputMethods(programs, keyboards, 0x0202, SwitchHotkey::CtrlShift, log);
  // Two programs, two foreign keyboards and the hotkey, in that order; the entry for the hotkey
  // comes from language digit 2 in 0x0202.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].name, u"UniKey");
  EXPECT_EQ(list[0].exePath, u"C:\\UniKey\\UniKey.exe");
  EXPECT_EQ(list[1].kind, OtherInputMethodKind::EVKey);
  EXPECT_EQ(list[2].name, u"Vietnamese");
  EXPECT_EQ(list[3].name, u"Other Telex");
  EXPECT_EQ(list[4].kind, OtherInputMethodKind::WindowsHotkey);
  EXPECT_EQ(list[4].name, u"Windows' Ctrl+Shift hotkey");
  EXPECT_EQ(lines, (std::vector<std::string>{"Windows input hotkeys: language 2, layout 2 -> clashes with Ctrl+Shift",
                                             "other Vietnamese input methods found: 5"}));
  EXPECT_EQ(joinOtherInputMethodNames(list),
            u"UniKey, EVKey, Vietnamese, Other Telex, Windows' Ctrl+Shift hotkey");

  lines.clear();
  // The same packed hotkeys with another switch key give neither an entry nor the clash note in
  // the log.
  auto none = collectOtherInputMethods({}, {}, 0x0202, SwitchHotkey::AltZ, log);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(lines[0], "Windows input hotkeys: language 2, layout 2");
}

TEST_F(OtherInputMethodsTest, DescriptionFollowsTheKinds) {
  std::u16string twice = app::uiText(153), hotkey = app::uiText(203);
  OtherInputMethodEntry program{OtherInputMethodKind::VKey, u"VKey", {}, {}};
  OtherInputMethodEntry clash{OtherInputMethodKind::WindowsHotkey, u"x", {}, {}};
  // An empty list still gets the general text. The hotkey text stands alone only when the clash is
  // the sole entry, and follows the general text after a space when a program is present too.
  EXPECT_EQ(describeOtherInputMethods({}), twice);
  EXPECT_EQ(describeOtherInputMethods({program}), twice);
  EXPECT_EQ(describeOtherInputMethods({clash}), hotkey);
  EXPECT_EQ(describeOtherInputMethods({program, clash}), twice + u" " + hotkey);
}

TEST_F(OtherInputMethodsTest, TemplatesFillTheirPlaces) {
  EXPECT_EQ(formatUiTemplate(u"Open the folder of %s", u"UniKey"), u"Open the folder of UniKey");
  EXPECT_EQ(formatUiTemplate(u"%s and %s, 100%%", u"a", u"b"), u"a and b, 100%");
  // Arguments fill the %s places from left to right, and a place without an argument becomes
  // empty, which leaves the trailing space.
  EXPECT_EQ(formatUiTemplate(u"%s %s %s", u"a", u"b"), u"a b ");
  EXPECT_EQ(formatUiTemplate(u"%d stays", u"a"), u"%d stays");
  // Long results are cut at 1023 UTF-16 units.
  EXPECT_EQ(formatUiTemplate(u"%s", std::u16string(5000, u'x')).size(), 1023u);
  // This text names the program in two places, so the name has to be passed twice.
  std::u16string howTo = formatUiTemplate(app::uiText(158), u"EVKey", u"EVKey");
  EXPECT_NE(howTo.find(u"Right-click the EVKey icon"), std::u16string::npos);
  EXPECT_NE(howTo.find(u"option in EVKey"), std::u16string::npos);
}

TEST_F(OtherInputMethodsTest, DialogOffersOneRemoveLinkAndFolderOnlyWithAPath) {
  std::vector<OtherInputMethodEntry> list = {
      {OtherInputMethodKind::UniKey, u"UniKey", u"C:\\UniKey\\UniKey.exe", {}},
      {OtherInputMethodKind::EVKey, u"EVKey", u"", {}},
      {OtherInputMethodKind::VietnameseKeyboard, u"Vietnamese", {}, layout(0x042A042A)},
      {OtherInputMethodKind::VietnameseKeyboard, u"Other", {}, tip("{B0000000-0000-0000-0000-000000000001}")},
      {OtherInputMethodKind::WindowsHotkey, u"hotkey", {}, {}},
  };
  auto links = otherInputMethodLinks(list);
  std::vector<int> ids;
  for (const auto& l : links) ids.push_back(l.id);
  // Folder links are 100 plus the entry's index and quitting links 200 plus it. EVKey at index 1
  // has no path, so 201 appears without 101. Both keyboards share the single link 300, and 400 for
  // the language settings comes last.
  EXPECT_EQ(ids, (std::vector<int>{100, 200, 201, 300, 500, 400}));
  EXPECT_EQ(links[0].text, u"Open the folder of UniKey");
  EXPECT_EQ(links[2].text, u"How to quit EVKey");
  EXPECT_EQ(links[3].text, std::u16string(app::uiText(159)) + u"\n" + app::uiText(160));

  // The choice reverses the numbering: 201 is entry 1 of the quitting links. It also consults the
  // list, so an id that this list would not offer gives None, as 101 does here and 300 does for an
  // empty list.
  EXPECT_EQ(dialogChoice(list, 201).action, DialogAction::HowToQuit);
  EXPECT_EQ(dialogChoice(list, 201).index, 1u);
  EXPECT_EQ(dialogChoice(list, 100).action, DialogAction::OpenFolder);
  EXPECT_EQ(dialogChoice(list, 101).action, DialogAction::None);  // no path: not offered
  EXPECT_EQ(dialogChoice(list, 300).action, DialogAction::RemoveKeyboards);
  EXPECT_EQ(dialogChoice(list, 500).action, DialogAction::TakeHotkey);
  EXPECT_EQ(dialogChoice(list, 400).action, DialogAction::LanguageSettings);
  EXPECT_EQ(dialogChoice(list, 2).action, DialogAction::None);  // Close
  EXPECT_EQ(dialogChoice({}, 300).action, DialogAction::None);

  EXPECT_EQ(selectInExplorerParameters(u"C:\\UniKey\\UniKey.exe"), u"/select,\"C:\\UniKey\\UniKey.exe\"");
  // A quote inside the path would end the quoted argument early, so the result is empty.
  EXPECT_EQ(selectInExplorerParameters(u"C:\\a\" /x"), u"");
}

}  // namespace
}  // namespace sln::direct
