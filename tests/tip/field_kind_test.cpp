// Field classification: the kind table, the host tests, the context line, the class ring
// and the per-field switches the decision sets.
#include "tip/field_kind.h"

#include <gtest/gtest.h>

namespace sln::tip {
namespace {

// editControl starts as 1 in a new ContextFlags, so it is cleared here; otherwise each test built
// on this would describe an edit control.
ContextFlags ordinary() {
  ContextFlags f;
  f.hasContext = 1;
  f.editControl = 0;
  return f;
}

struct KindCase {
  const char* name;
  ContextFlags flags;
  bool parentUnusable;
  FieldKind want;
};

// Takes a plain function pointer, so the lambdas in the table cannot capture. Each call starts
// from a fresh ordinary(), which keeps one row's flags out of the next.
ContextFlags with(void (*change)(ContextFlags&)) {
  ContextFlags f = ordinary();
  change(f);
  return f;
}

TEST(FieldKindTable, EveryRowOfTheTable) {
  // The rows also fix which rule wins. Read-only beats transitory, even after the parent was given
  // up. parentTransitory starts as 1, so transitory with hasParent gives CompositionOnly until a
  // row clears it, which gives ParentEdits. Transitory alone is Ordinary, but turns into
  // CompositionOnly once parentUnusable is true.
  const KindCase cases[] = {
      {"ordinary", ordinary(), false, FieldKind::Ordinary},
      {"no context", ContextFlags{}, false, FieldKind::NoContext},
      {"read-only and transitory", with([](ContextFlags& f) { f.readOnly = f.transitory = 1; }), false,
       FieldKind::NoTyping},
      {"keyboard disabled", with([](ContextFlags& f) { f.disabled = 1; }), false, FieldKind::NoTyping},
      {"not Unicode", with([](ContextFlags& f) { f.unicodeWindow = 0; }), false, FieldKind::NoTyping},
      {"console", with([](ContextFlags& f) { f.console = 1; }), false, FieldKind::CompositionOnly},
      {"non-transitory parent",
       with([](ContextFlags& f) { f.transitory = f.hasParent = 1, f.parentTransitory = 0; }), false,
       FieldKind::ParentEdits},
      {"transitory parent", with([](ContextFlags& f) { f.transitory = f.hasParent = 1; }), false,
       FieldKind::CompositionOnly},
      {"unreadable parent keeps the default", with([](ContextFlags& f) { f.transitory = f.hasParent = 1; }), false,
       FieldKind::CompositionOnly},
      {"CUAS without a parent", with([](ContextFlags& f) { f.transitory = f.cuasEmulated = 1; }), false,
       FieldKind::CompositionOnly},
      {"transitory without parent", with([](ContextFlags& f) { f.transitory = 1; }), false, FieldKind::Ordinary},
      // Once given up, the parent is not read again; the field must not return to in-place.
      {"parent given up", with([](ContextFlags& f) { f.transitory = 1; }), true, FieldKind::CompositionOnly},
      {"parent given up, read-only wins", with([](ContextFlags& f) { f.transitory = f.readOnly = 1; }), true,
       FieldKind::NoTyping},
  };
  for (const KindCase& c : cases) EXPECT_EQ(fieldKindOf(c.flags, c.parentUnusable), c.want) << c.name;
}

TEST(FieldHostTests, NamesAsTheyAreMatched) {
  EXPECT_TRUE(classLooksLikeEdit(u"EDIT", u"Foo"));
  // Either of the two names is enough, and part of a name will do, as "RichEdit20W" shows below.
  EXPECT_TRUE(classLooksLikeEdit(u"", u"TMemo"));
  EXPECT_TRUE(classLooksLikeEdit(u"RichEdit20W", u""));
  EXPECT_FALSE(classLooksLikeEdit(u"Static", u"Chrome_WidgetWin_1"));
  // The names are searched one at a time; joined they would read "Edit" and match by accident.
  EXPECT_FALSE(classLooksLikeEdit(u"Edi", u"t"));

  EXPECT_TRUE(isWpfWindowClass(u"HwndWrapper[app.exe;;1234]"));
  // Something has to follow the bracket, and the prefix is compared with its capitals as written.
  EXPECT_FALSE(isWpfWindowClass(u"HwndWrapper["));
  EXPECT_FALSE(isWpfWindowClass(u"hwndwrapper[x]"));

  EXPECT_TRUE(isChromiumBrowser("chrome.exe"));
  EXPECT_TRUE(isChromiumBrowser("thorium.exe"));
  EXPECT_FALSE(isChromiumBrowser("firefox.exe"));
  // The whole exe name has to match, not just its beginning.
  EXPECT_FALSE(isChromiumBrowser("chrome.ex"));

  EXPECT_TRUE(isWindowsSearchHost("searchhost.exe", true));
  EXPECT_FALSE(isWindowsSearchHost("searchhost.exe", false));
  EXPECT_FALSE(isWindowsSearchHost("notepad.exe", true));

  EXPECT_TRUE(isWordRibbonBox("winword.exe", u"NetUIHWND", false));
  // All three inputs must agree: the exe, the class with exact capitals, and a false last
  // argument. Each of these three lines breaks one of them.
  EXPECT_FALSE(isWordRibbonBox("winword.exe", u"NetUIHWND", true));
  EXPECT_FALSE(isWordRibbonBox("excel.exe", u"NetUIHWND", false));
  EXPECT_FALSE(isWordRibbonBox("winword.exe", u"netuihwnd", false));
}

TEST(FieldContextLine, ShowsEveryFlagKindAndClass) {
  // Only hasContext is set, so the ones printed for parentTransitory and editControl are the
  // defaults of ContextFlags.
  ContextFlags edit;
  edit.hasContext = 1;
  EXPECT_EQ(describeContext(edit, FieldKind::Ordinary, u"Edit"),
            "context: transitory 0 hasParent 0 parentTransitory 1 editControl 1 wpf 0 cuasEmulated 0 readOnly 0 "
            "host 0 class Edit");
  // Without a context the line says "none", and an empty class prints as "-" so that the last
  // column is still filled.
  EXPECT_EQ(describeContext(ContextFlags{}, FieldKind::NoContext, u""),
            "context: none transitory 0 hasParent 0 parentTransitory 1 editControl 1 wpf 0 cuasEmulated 0 "
            "readOnly 0 host 4 class -");
  EXPECT_EQ(describeContext(edit, FieldKind::Ordinary, u"A\u00e9\tB"),
            "context: transitory 0 hasParent 0 parentTransitory 1 editControl 1 wpf 0 cuasEmulated 0 readOnly 0 "
            "host 0 class A??B");
}

TEST(FieldFailureRing, NinthClassOverwritesTheFirst) {
  InPlaceFailureRing ring;
  // remember returns true when it stores a new name. An empty name is refused, and so is one
  // already held, such as C3 below.
  EXPECT_FALSE(ring.remember(u""));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(ring.remember(std::u16string(u"C") + char16_t(u'0' + i)));
  EXPECT_FALSE(ring.remember(u"C3"));
  EXPECT_EQ(ring.count(), 8u);
  // C0 to C7 fill the eight places. C8 takes the place of C0, the oldest, and C9 that of C1, while
  // the count stays at 8.
  EXPECT_TRUE(ring.remember(u"C8"));
  EXPECT_FALSE(ring.contains(u"C0"));
  EXPECT_TRUE(ring.contains(u"C1"));
  EXPECT_TRUE(ring.contains(u"C8"));
  EXPECT_EQ(ring.count(), 8u);
  EXPECT_TRUE(ring.remember(u"C9"));
  EXPECT_FALSE(ring.contains(u"C1"));
}

// exeKey and effectiveAppName are separate inputs even when equal: the search box rule below
// reacts to effectiveAppName, the Word ribbon rule to exeKey. A test for one rule has to set the
// right one.
FieldInputs inputs(ContextFlags flags) {
  FieldInputs in;
  in.flags = flags;
  in.exeKey = "app.exe";
  in.effectiveAppName = "app.exe";
  return in;
}

TEST(FieldDecisionTest, OrdinaryFieldTypesInPlaceAndTheAppGetsKeys) {
  FieldDecision d = decideField(inputs(ordinary()));
  EXPECT_EQ(d.kind, FieldKind::Ordinary);
  EXPECT_FALSE(d.composeFromFirstLetter);
  EXPECT_TRUE(d.appGetsKeys);
  EXPECT_FALSE(d.asyncStore);
  EXPECT_EQ(d.handover, HandoverAsk::None);
  // setInPlaceWord says whether the decision writes the switch at all, and inPlaceWord is the
  // value to write. Both have to be read together.
  EXPECT_TRUE(d.setInPlaceWord && d.inPlaceWord);
  EXPECT_FALSE(d.compositionOnlyContext);
}

TEST(FieldDecisionTest, TransitoryWithoutParentIsAnAsyncStore) {
  ContextFlags f = ordinary();
  f.transitory = 1;
  FieldInputs in = inputs(f);
  FieldDecision d = decideField(in);
  EXPECT_TRUE(d.asyncStore);
  EXPECT_FALSE(d.appGetsKeys);
  EXPECT_FALSE(d.composeFromFirstLetter);
  // A store that lagged before in this app composes from the first letter.
  in.session.asyncStoreLogged = 1;
  // The same field now composes, because the session remembers the lag; the flags have not
  // changed.
  d = decideField(in);
  EXPECT_TRUE(d.composeFromFirstLetter);
  EXPECT_FALSE(d.inPlaceWord);
  // The search box rule holds only for asynchronous stores.
  in.session.asyncStoreLogged = 0;
  in.effectiveAppName = "searchhost.exe";
  d = decideField(in);
  EXPECT_EQ(d.composeReason, kLogSearchBox);
  // Without transitory the store is no longer asynchronous, so the search host's name alone
  // changes nothing.
  in.flags.transitory = 0;
  EXPECT_FALSE(decideField(in).composeFromFirstLetter);
}

TEST(FieldDecisionTest, WordRibbonAndTheRingComposeFromTheFirstLetter) {
  FieldInputs in = inputs(ordinary());
  in.exeKey = "winword.exe";
  in.className = u"NetUIHWND";
  FieldDecision d = decideField(in);
  EXPECT_EQ(d.composeReason, kLogWordRibbon);
  EXPECT_FALSE(d.inPlaceWord);
  // The class is still the ribbon's, so both rules apply, and the reason logged is the ring's.
  in.classInFailureRing = true;
  EXPECT_EQ(decideField(in).composeReason, kLogRingCompose);
  // Nothing to decide when in-place is off already or not allowed.
  in.session.inPlaceOff = 1;
  EXPECT_FALSE(decideField(in).composeFromFirstLetter);
  // Switched back on so that the next check depends on inPlaceAllowed alone.
  in.session.inPlaceOff = 0;
  in.session.inPlaceAllowed = 0;
  EXPECT_FALSE(decideField(in).composeFromFirstLetter);
}

TEST(FieldDecisionTest, WpfDefaultStorePassesKeysAndHandsOverWithTheWord) {
  ContextFlags f = ordinary();
  f.transitory = f.hasParent = 1;
  // Has to be cleared by hand, since the default of 1 would make this CompositionOnly instead of
  // ParentEdits.
  f.parentTransitory = 0;
  f.wpf = 1;
  FieldInputs in = inputs(f);
  FieldDecision d = decideField(in);
  EXPECT_EQ(d.kind, FieldKind::ParentEdits);
  EXPECT_TRUE(d.wpfDefaultStore);
  EXPECT_TRUE(d.startPassThrough);
  EXPECT_TRUE(d.publishTypedWord);
  EXPECT_EQ(d.handover, HandoverAsk::WpfDefaultStore);
  EXPECT_FALSE(d.applyCompositionOnly);
  // Pass-through already runs in this session, so the decision must not ask to start it a second
  // time.
  in.session.passThrough = 1;
  EXPECT_FALSE(decideField(in).startPassThrough);
  // With an edit-control class the parent takes the edits; the app does not get keys.
  in.flags.editControl = 1;
  d = decideField(in);
  EXPECT_FALSE(d.wpfDefaultStore);
  EXPECT_FALSE(d.appGetsKeys);
  EXPECT_TRUE(d.keepParent);
  EXPECT_TRUE(d.editWindow);
}

TEST(FieldDecisionTest, WpfTextFieldComposesAndClaimsKeys) {
  ContextFlags f = ordinary();
  f.wpf = 1;
  FieldInputs in = inputs(f);
  in.session.asTyped = 1;
  FieldDecision d = decideField(in);
  EXPECT_TRUE(d.wpfTextField);
  EXPECT_EQ(d.composeReason, kLogWpfTextField);
  EXPECT_FALSE(d.appGetsKeys);
  EXPECT_FALSE(d.inPlaceWord);
  EXPECT_TRUE(d.publishTypedWord);
  // A session that passes keys through is no longer treated as a WPF text field, though the flags
  // are the same.
  in.session.passThrough = 1;
  EXPECT_FALSE(decideField(in).wpfTextField);
}

TEST(FieldDecisionTest, CompositionOnlyFieldsAskForTheHook) {
  ContextFlags f = ordinary();
  f.console = 1;
  FieldDecision d = decideField(inputs(f));
  EXPECT_EQ(d.kind, FieldKind::CompositionOnly);
  EXPECT_EQ(d.handover, HandoverAsk::NoSurroundingText);
  EXPECT_TRUE(d.compositionOnlyContext);
  EXPECT_FALSE(d.inPlaceWord);
  EXPECT_FALSE(d.appGetsKeys);

  f = ordinary();
  // Unlike the console, this pair of flags also asks for setImmHost, while the kind comes out the
  // same.
  f.transitory = f.cuasEmulated = 1;
  d = decideField(inputs(f));
  EXPECT_TRUE(d.setImmHost);
  EXPECT_EQ(d.kind, FieldKind::CompositionOnly);

  // A word in progress keeps its in-place switch.
  FieldInputs in = inputs(f);
  // Writing the switch now would change the way of typing in the middle of a word, so the decision
  // leaves it alone.
  in.session.wordInProgress = 1;
  EXPECT_FALSE(decideField(in).setInPlaceWord);
}

TEST(FieldDecisionTest, FieldKeepsCompositionForTheFieldOnNewWords) {
  FieldInputs in = inputs(ordinary());
  // The switch is still written, but as off: the field stays ordinary and new words are composed.
  in.session.compositionForField = 1;
  FieldDecision d = decideField(in);
  EXPECT_TRUE(d.setInPlaceWord);
  EXPECT_FALSE(d.inPlaceWord);
}

}  // namespace
}  // namespace sln::tip
