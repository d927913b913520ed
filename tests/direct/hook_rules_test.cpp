// The hook thread's decisions: the Ctrl+Shift chord, wanted hooks, the watchdog, the foreground verdict.
#include "direct/hook_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/option_bits.h"

namespace sln::direct {
namespace {

constexpr uint32_t kCtrl = 0xA2, kShift = 0xA0, kAlt = 0xA4, kKeyA = 0x41;

struct Key {
  uint32_t vk;
  bool down;
  // mouse and suspended hold for this one key event, so a row can set them on just the release.
  bool mouse = false;
  bool suspended = false;
};

// Plays the keys with the held modifiers tracked as the system would; counts the posts.
int switchPosts(const std::vector<Key>& keys, int* rechecks = nullptr) {
  uint8_t armed = 0, held = 0;
  int posts = 0, changes = 0;
  for (const Key& k : keys) {
    // held has the modifiers from before this key, so it is updated after the call. armed is
    // carried from one key to the next by watchChord itself.
    ChordEvent e{k.vk, k.down, held, k.mouse, k.suspended};
    ChordStep step = watchChord(armed, kSwitchChordMask, e);
    EXPECT_EQ(step.passKey, !k.down);
    posts += step.postSwitch;
    changes += step.armedChanged;
    uint8_t bit = modifierBitForKey(k.vk);
    held = k.down ? (held | bit) : (held & ~bit);
  }
  if (rechecks) *rechecks = changes;
  return posts;
}

TEST(ChordWatcher, OnlyALoneCtrlShiftReleasePostsTheSwitch) {
  int rechecks = 0;
  // The first release of the armed pair posts; the second finds the chord disarmed, which keeps
  // the count at 1.
  EXPECT_EQ(switchPosts({{kCtrl, true}, {kShift, true}, {kShift, false}, {kCtrl, false}}, &rechecks), 1);
  EXPECT_EQ(rechecks, 2);  // armed, disarmed: the mouse hook follows
  EXPECT_EQ(switchPosts({{kShift, true}, {kCtrl, true}, {kCtrl, false}, {kShift, false}}), 1);
  // Auto-repeat of the held keys keeps the chord armed.
  EXPECT_EQ(switchPosts({{kCtrl, true}, {kShift, true}, {kShift, true}, {kCtrl, true}, {kCtrl, false}}), 1);

  struct Case {
    const char* name;
    std::vector<Key> keys;
  } none[] = {
      {"Ctrl+Shift+A", {{kCtrl, true}, {kShift, true}, {kKeyA, true}, {kKeyA, false}, {kShift, false}, {kCtrl, false}}},
      {"Ctrl+Alt+Shift", {{kCtrl, true}, {kShift, true}, {kAlt, true}, {kAlt, false}, {kShift, false}, {kCtrl, false}}},
      {"Alt held through", {{kAlt, true}, {kCtrl, true}, {kShift, true}, {kShift, false}, {kCtrl, false}, {kAlt, false}}},
      {"mouse button held", {{kCtrl, true}, {kShift, true}, {kShift, false, true}, {kCtrl, false}}},
      {"suspended", {{kCtrl, true}, {kShift, true}, {kShift, false, false, true}, {kCtrl, false}}},
      {"Ctrl alone", {{kCtrl, true}, {kCtrl, false}}},
  };
  // In these rows a third key, an Alt held from before, a mouse button or the suspension stops the
  // post, and a lone Ctrl is not the chord.
  for (const Case& c : none) EXPECT_EQ(switchPosts(c.keys), 0) << c.name;
}

TEST(ChordWatcher, ModifierBitsCoverGenericLeftAndRightKeys) {
  struct Row {
    uint32_t vk;
    uint8_t bit;
  } rows[] = {{0x11, 1}, {0xA2, 1}, {0xA3, 1}, {0x10, 2}, {0xA0, 2}, {0xA1, 2}, {0x12, 4}, {0xA4, 4},
              {0xA5, 4}, {0x5B, 8}, {0x5C, 8}, {0x14, 0}, {0x41, 0}, {0x5D, 0}};
  // Caps Lock (0x14) and the menu key (0x5D) give 0 just as A does, so they do not count as held
  // modifiers.
  for (const Row& r : rows) EXPECT_EQ(modifierBitForKey(r.vk), r.bit) << r.vk;
}

TEST(HookRules, WantedHooksWatchdogAndOptions) {
  struct Row {
    bool suspended, direct, watcher, armed, keyboard, mouse;
  } rows[] = {
      {false, false, false, false, false, false}, {false, true, false, false, true, true},
      {false, false, true, false, true, false},   {false, false, true, true, true, true},
      {true, true, true, true, false, false},
  };
  // Suspension overrides the rest. Direct typing wants both hooks. The chord watcher wants the
  // keyboard hook, and the mouse hook only while armed, when a held button can still cancel the
  // switch.
  for (const Row& r : rows) {
    HooksWanted w = hooksWanted(r.suspended, r.direct, r.watcher, r.armed);
    EXPECT_EQ(w.keyboard, r.keyboard);
    EXPECT_EQ(w.mouse, r.mouse);
  }
  // An age of 999 ms is under the limit and 1000 ms reaches it, so the limit itself trips.
  EXPECT_FALSE(watchdogShouldReinstall(5000, 5999, 1000));
  EXPECT_TRUE(watchdogShouldReinstall(5000, 6000, 1000));
  // As unsigned numbers 6000 - 7000 would wrap to a huge age, hence the separate case.
  EXPECT_FALSE(watchdogShouldReinstall(7000, 6000, 1000));  // a tick from after "now" never trips

  SettingsRecord s;
  s.retroactiveEnglish = 1;
  s.contextualEnglish = 1;
  // Without this the next line would also hold when the bit was never set, and would show nothing
  // about its removal.
  ASSERT_NE(engineOptionBits(s) & option_bits::kWordHistory, 0u);
  EXPECT_EQ(hookEngineOptions(s), engineOptionBits(s) & ~option_bits::kWordHistory);
  EXPECT_TRUE(watcherWanted(s));
  s.switchHotkey = "alt-z";
  EXPECT_FALSE(watcherWanted(s));
}

// f is a copy, so the caller's facts stay unchanged. With an unreadable target the integrity check
// would refuse the hook in rows meant to test something else.
ForegroundFacts readable(ForegroundFacts f, uint32_t target = 0x2000) {
  f.target = {true, target};
  return f;
}

TEST(ForegroundVerdict, InstalledCopyRules) {
  struct Row {
    const char* name;
    ForegroundFacts facts;
    bool hook, verify, warn;
    const char* reason;
  };
  ForegroundFacts direct = readable({});
  direct.mode = AppMode::Direct;
  // The variants are copied from a base and changed by one fact, so a row shows the effect of that
  // fact alone.
  ForegroundFacts noDirectFocus = direct;
  noDirectFocus.focusNoDirect = true;
  ForegroundFacts noDirectRoot = direct;
  noDirectRoot.foregroundNoDirect = true;
  ForegroundFacts handover = readable({});
  handover.tipHandoverRequested = true;
  ForegroundFacts fallback = readable({});
  fallback.mode = AppMode::HookFallback;
  ForegroundFacts elevated = fallback;
  elevated.target.rid = 0x3000;
  ForegroundFacts elevatedDirect = direct;
  elevatedDirect.target.rid = 0x3000;
  ForegroundFacts unreadable = fallback;
  unreadable.target = {};
  ForegroundFacts inPlace = readable({});
  Row rows[] = {
      {"direct", direct, true, true, false, "rule/handover"},
      {"NoDirect focus", noDirectFocus, false, true, false, "field marked NoDirect"},
      {"NoDirect root", noDirectRoot, false, true, false, "field marked NoDirect"},
      {"handover", handover, true, true, false, "rule/handover"},
      {"hookFallback", fallback, true, false, false, "rule/handover"},
      {"elevated fallback", elevated, false, false, true, "target integrity higher (UIPI)"},
      {"elevated direct", elevatedDirect, false, true, false, "target integrity higher (UIPI)"},
      {"unreadable", unreadable, false, false, true, "target integrity unreadable"},
      {"inPlace", inPlace, false, false, false, "no hook rule"},
  };
  // verify follows the direct rule or the handover, even in rows where the hook is refused. The
  // warning comes with a hookFallback app refused for its integrity; the elevated direct row is
  // refused without one.
  for (const Row& r : rows) {
    ForegroundVerdict v = decideForeground(r.facts);
    EXPECT_EQ(v.hook, r.hook) << r.name;
    EXPECT_EQ(v.verify, r.verify) << r.name;
    EXPECT_EQ(v.warnRefusedApp, r.warn) << r.name;
    EXPECT_STREQ(v.reason, r.reason) << r.name;
  }
}

TEST(ForegroundVerdict, PortableCopyRules) {
  ForegroundFacts base = readable({});
  base.portable = true;
  // Each call starts from a fresh copy of base, so changes do not add up.
  auto with = [&](auto change) {
    ForegroundFacts f = base;
    change(f);
    return decideForeground(f);
  };
  EXPECT_STREQ(with([](ForegroundFacts& f) { f.langMark = 2; }).reason, "Vietnamese keyboard active (yield)");
  // Two reasons apply at once here; the active keyboard is reported before the password field.
  EXPECT_STREQ(with([](ForegroundFacts& f) { f.vietnameseLayout = true; f.passwordField = true; }).reason,
               "Vietnamese keyboard active (yield)");
  EXPECT_STREQ(with([](ForegroundFacts& f) { f.passwordField = true; }).reason, "password field");
  EXPECT_STREQ(with([](ForegroundFacts& f) { f.mode = AppMode::Off; }).reason, "always English");
  ForegroundVerdict plain = with([](ForegroundFacts&) {});
  EXPECT_TRUE(plain.hook);
  EXPECT_FALSE(plain.verify);
  EXPECT_STREQ(plain.reason, "portable");
  // Direct mode means nothing to the portable copy: it types everywhere, without echo checks.
  EXPECT_FALSE(with([](ForegroundFacts& f) { f.mode = AppMode::Direct; }).verify);
  // 0x4000 is above our own integrity level, so even the portable copy cannot hook, and it warns
  // as it does for a refused hookFallback app.
  ForegroundVerdict high = with([](ForegroundFacts& f) { f.target.rid = 0x4000; });
  EXPECT_FALSE(high.hook);
  EXPECT_TRUE(high.warnRefusedApp);
}

TEST(ForegroundVerdict, LogLines) {
  ForegroundFacts f = readable({});
  f.mode = AppMode::Direct;
  // The exe name is lowered and the class kept as it is. Rule 4 is the number of AppMode::Direct,
  // and the integrity pair gives the target first, then our own level.
  EXPECT_EQ(foregroundLogLine(f, decideForeground(f), u"Notepad++.EXE", "Notepad++", true),
            "foreground notepad++.exe class Notepad++ rule 4 -> DIRECT (hook types) (rule/handover) "
            "integrity 0x2000/0x2000");
  f.mode = AppMode::HookFallback;
  f.tipHandoverRequested = true;
  f.target.rid = 0x3000;
  // ì is outside ASCII and becomes an underscore. The false argument adds the mid-focus note. The
  // handover is still shown although the higher target integrity decides the verdict.
  EXPECT_EQ(foregroundLogLine(f, decideForeground(f), u"tr\u00ecnh.exe", "C", false),
            "foreground tr_nh.exe class C rule 2 +tip-handover -> no hook (target integrity higher (UIPI)) "
            "integrity 0x3000/0x2000 [mid-focus]");
  f.mode = AppMode::HookFallback;
  f.tipHandoverRequested = false;
  f.target.rid = 0x2000;
  EXPECT_EQ(foregroundLogLine(f, decideForeground(f), u"a.exe", "C", true),
            "foreground a.exe class C rule 2 -> hookFallback (rule/handover) integrity 0x2000/0x2000");
  ForegroundFacts p = readable({});
  p.portable = true;
  // The portable line leaves out the rule and the integrity pair.
  EXPECT_EQ(foregroundLogLine(p, decideForeground(p), u"a.exe", "Edit", false),
            "portable foreground a.exe class Edit -> hook (portable) [mid-focus]");
}

}  // namespace
}  // namespace sln::direct
