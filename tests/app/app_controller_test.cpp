// The app window's decisions over a recording host.
#include <gtest/gtest.h>

#include "app/app_controller.h"
#include "tests/support/fake_app_host.h"

namespace sln::app {
namespace {

using Calls = std::vector<std::string>;

// With "on", states 3 and 4 silence the toast, but only if the query succeeded: the row with
// queryOk false and state 3 still expects one. With "auto" the toast stands in for a hidden icon.
// "On" with the icon visible expects none, so the setting is matched by exact case.
TEST(ToastRule, Table) {
  struct Case { const char* indicator; bool suspended; bool queryOk; uint32_t state; bool icon; bool toast; };
  const Case cases[] = {
      {"on", false, true, 2, true, true},     {"on", true, true, 2, false, false},
      {"on", false, true, 3, false, false},   {"on", false, true, 4, false, false},
      {"on", false, false, 3, true, true},    {"off", false, true, 2, false, false},
      {"auto", false, true, 2, true, false},  {"auto", false, true, 2, false, true},
      {"", false, true, 5, false, true},      {"On", false, true, 2, true, false},
  };
  for (const auto& c : cases) {
    ToastInputs in{c.indicator, c.suspended, c.queryOk, c.state, c.icon};
    EXPECT_EQ(toastRule(in), c.toast) << c.indicator << " " << c.suspended << c.queryOk << c.state << c.icon;
  }
}

// Feeds whole callback sequences rather than single events, because the risk is acting twice on
// one click. With version 4 a left click brings three callbacks and only one may act, and without
// it the same click ends at button up, so one of those two must act.
TEST(TrayClicks, EachClickActsOnce) {
  // The callbacks one click produces, with and without version 4.
  struct Case { bool v4; std::vector<uint16_t> events; TrayAction once; };
  const Case cases[] = {
      {true, {0x0201, 0x0202, 0x0400}, TrayAction::Click},      // left: down, up, NIN_SELECT
      {false, {0x0201, 0x0202}, TrayAction::Click},
      {true, {0x0204, 0x0205, 0x007B}, TrayAction::Menu},       // right: down, up, WM_CONTEXTMENU
      {false, {0x0204, 0x0205}, TrayAction::Menu},
      {true, {0x0401}, TrayAction::Click},
  };
  for (const auto& c : cases) {
    // Counting the actions catches both a click that does nothing and one that acts twice. Which
    // event of the sequence acts is left open.
    int acted = 0;
    TrayAction last = TrayAction::None;
    for (uint16_t e : c.events) {
      TrayAction a = trayCallbackAction(e, c.v4);
      if (a != TrayAction::None) { ++acted; last = a; }
    }
    EXPECT_EQ(acted, 1) << c.v4;
    EXPECT_EQ(last, c.once);
  }
  // A double click is checked apart from the table and opens the settings with either callback
  // version.
  EXPECT_EQ(trayCallbackAction(0x0203, true), TrayAction::OpenSettings);
  EXPECT_EQ(trayCallbackAction(0x0203, false), TrayAction::OpenSettings);
}

TEST(CommandSources, TextServiceAndSecondCopyCarryTheirOwnCommands) {
  // The two ranges do not overlap: 1 to 5 belong to a second copy and 6 to 10 to the text service.
  // The loop also covers 0, 11 and 12, which neither source may send.
  for (uint64_t c = 0; c <= 12; ++c) {
    EXPECT_EQ(commandAllowedFrom(CommandSource::SecondInstance, c), c >= 1 && c <= 5) << c;
    EXPECT_EQ(commandAllowedFrom(CommandSource::TextService, c), c >= 6 && c <= 10) << c;
  }
  // The low 32 bits here are 1, an allowed command, so a check that narrowed the value to 32 bits
  // would wrongly let it through.
  EXPECT_FALSE(commandAllowedFrom(CommandSource::SecondInstance, (1ull << 32) | 1));

  test::FakeAppHost host;
  AppController app(host, false);
  // Three commands from the wrong source must leave no trace in the host. Command 1 is then
  // accepted from the second copy, which shows that the source decided it and not the command.
  app.onCommandMessage(CommandSource::TextService, 1, 0);  // a page opened from a lower-integrity process
  app.onCommandMessage(CommandSource::TextService, 3, 0);
  app.onCommandMessage(CommandSource::SecondInstance, 10, 1);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(host.values.vniMode);
  app.onCommandMessage(CommandSource::SecondInstance, 1, 0);
  EXPECT_EQ(host.calls, Calls{"openSettings 0"});
}

// Command 4 selects VNI and command 3 turns it off again. The exact list fixes the order: settings
// are saved before anything is applied, and the open settings window is refreshed last.
TEST(AppCommands, SwitchInputMethodSavesAndApplies) {
  test::FakeAppHost host;
  host.values.addTonesHotkey = "ctrl-shift-t";
  host.values.startEnglish = true;
  host.values.uiLanguage = "en";
  AppController app(host, false);
  app.runAppCommand(4, 0);
  EXPECT_TRUE(host.values.vniMode);
  // 16390 is 0x4006: the no-repeat flag 0x4000 plus Ctrl (2) and Shift (4), as RegisterHotKey
  // takes them. 84 is the key code of T.
  EXPECT_EQ(host.calls, (Calls{"saveSettings", "defaultAppLanguage en", "updateTrayIcon", "uiEnglish 1",
                               "publishSettings", "releaseModel", "registerHotkey 21324 16390 84",
                               "applyGameMode", "refreshSettings"}));
  host.calls.clear();
  // The first command left the hotkey registered. Now it is released and cannot be taken again, so
  // the controller logs the reason and must not go on believing that it holds the key.
  host.hotkeyFree = false;
  app.runAppCommand(3, 0);
  EXPECT_FALSE(host.values.vniMode);
  EXPECT_TRUE(host.called("unregisterHotkey 21324"));
  EXPECT_TRUE(host.called("log text: add-tones hotkey ctrl-shift-t: taken by another app"));
  EXPECT_FALSE(app.addTonesRegistered);
}

// Commands 6 and 10 both carry the language, but only 10 shows a toast in these steps. An
// unchanged state with command 6 touches nothing, not even the icon.
TEST(AppCommands, LanguageStateAndToggle) {
  test::FakeAppHost host;
  AppController app(host, false);
  app.iconAdded = true;
  app.runAppCommand(6, 1);  // already Vietnamese: nothing at all
  EXPECT_TRUE(host.calls.empty());
  app.runAppCommand(6, 0);
  EXPECT_EQ(app.trayState, 1u);
  EXPECT_FALSE(app.vietnameseShown);
  EXPECT_EQ(host.calls, Calls{"updateTrayIcon"});

  host.calls.clear();
  app.runAppCommand(10, 0);  // same state, auto indicator, icon shown: no toast
  EXPECT_TRUE(host.calls.empty());
  app.iconAdded = false;
  app.runAppCommand(10, 0);  // same state, icon hidden: the toast stands in
  EXPECT_EQ(host.calls, Calls{"toast E"});
  host.calls.clear();
  // 5 counts as Vietnamese just as 1 does. The icon is still hidden from the step before, so the
  // toast follows the icon update.
  app.runAppCommand(10, 5);
  EXPECT_EQ(host.calls, (Calls{"updateTrayIcon", "toast V"}));
  host.calls.clear();
  // Suspension silences the toast only, and the language change still reaches the icon.
  host.suspended = true;
  app.runAppCommand(10, 0);
  EXPECT_EQ(host.calls, Calls{"updateTrayIcon"});
}

// The parameter packs three things: the sender's process id in the upper 32 bits, bit 1 for "the
// app must store it" and bit 0 for Vietnamese. So 2 stores English and 3 stores Vietnamese.
TEST(AppCommands, StoreLanguageForTheSendingProcess) {
  test::FakeAppHost host;
  host.processKeys[4242] = "winword.exe";
  AppController app(host, false);
  app.runAppCommand(8, (4242ull << 32) | 2);  // English, the app must store it
  EXPECT_EQ(host.calls, (Calls{"store winword.exe en", "log app: applang stored for winword.exe (TIP could not): en",
                               "exportAppLanguage", "updateTrayIcon"}));
  host.calls.clear();
  app.runAppCommand(8, 3);  // no process id: the foreground window's application
  EXPECT_EQ(host.calls, (Calls{"store foreground.exe vi", "log app: applang stored for foreground.exe (TIP could not): vi",
                               "exportAppLanguage", "updateTrayIcon"}));
  host.calls.clear();
  app.runAppCommand(8, 1);  // bit 1 clear: nothing stored, list still written
  EXPECT_EQ(host.calls, Calls{"exportAppLanguage"});
  host.calls.clear();
  // The fake host knows no process 77, so there is no name to store under. The foreground
  // application must not be used instead, since that fallback is only for a missing id.
  app.runAppCommand(8, (77ull << 32) | 2);  // a process that is gone
  EXPECT_EQ(host.calls, (Calls{"exportAppLanguage", "updateTrayIcon"}));
}

TEST(AppCommands, OthersAndUnknown) {
  test::FakeAppHost host;
  AppController app(host, false);
  app.runAppCommand(1, 0);
  app.runAppCommand(2, 0);
  app.runAppCommand(5, 0);
  // Command 7 splits its parameter into two flags, so 3 gives "11" and 0 gives "00". Command 9
  // passes its value on whole, 0x35 being 53.
  app.runAppCommand(7, 3);
  app.runAppCommand(7, 0);
  app.runAppCommand(9, 0x35);
  EXPECT_EQ(host.calls, (Calls{"openSettings 0", "updateCheck", "openSettings 4", "handover 11", "handover 00",
                               "textToolStatus 53"}));
  host.calls.clear();
  // 1 << 40 has zero in its low 32 bits, and 11 is the first number after the known commands. All
  // four must be ignored without a call.
  for (uint64_t c : {0ull, 11ull, 0x8056ull, 1ull << 40}) app.runAppCommand(c, 1);
  EXPECT_TRUE(host.calls.empty());
}

TEST(SwitchKey, InstalledAndPortable) {
  test::FakeAppHost host;
  AppController installed(host, false);
  installed.trayState = 1;
  // Command 0 is unknown and must leave trayState at 1, so the switch that follows goes from
  // English to Vietnamese.
  installed.runAppCommand(0, 0);
  installed.onSwitchKey();
  EXPECT_EQ(host.calls, (Calls{"switchKeyboard ctrl-shift", "updateTrayIcon", "toast V"}));
  host.calls.clear();
  // When the host cannot switch the keyboard, neither the icon nor a toast may claim that it did.
  host.keyboardSwitched = false;
  installed.onSwitchKey();
  EXPECT_EQ(host.calls, Calls{"switchKeyboard ctrl-shift"});

  host.calls.clear();
  // The portable copy switches no Windows keyboard. It stores the language for the foreground
  // application, and as its icon is shown no toast is expected.
  AppController portable(host, true);
  portable.iconAdded = true;
  portable.onSwitchKey();  // notepad starts Vietnamese by default; flips to English
  EXPECT_EQ(host.calls, (Calls{"store notepad.exe en", "updateTrayIcon", "log app: portable Ctrl+Shift: en"}));
  host.calls.clear();
  portable.onSwitchKey();
  EXPECT_EQ(host.calls, (Calls{"store notepad.exe vi", "updateTrayIcon", "log app: portable Ctrl+Shift: vi"}));
  host.calls.clear();
  host.foreground.mark = 1;
  portable.onSwitchKey();
  EXPECT_EQ(host.calls, Calls{"log app: portable Ctrl+Shift ignored: installed Selvarine keyboard active in notepad.exe (lang 1033)"});
  host.calls.clear();
  // The mark is cleared so that only the language can cause the refusal. The log prints it in
  // decimal: 0x042A is 1066.
  host.foreground.mark = 0;
  host.foreground.langId = 0x042A;
  portable.onSwitchKey();
  EXPECT_EQ(host.calls, Calls{"log app: portable Ctrl+Shift ignored: a Vietnamese keyboard is selected in notepad.exe (lang 1066)"});
}

TEST(AppWindow, ShutdownOrderAndTaskbarRestart) {
  test::FakeAppHost host;
  host.values.addTonesHotkey = "win-alt-t";
  AppController app(host, false);
  app.applyAddTonesHotkey();
  app.logActive = true;
  app.iconAdded = true;
  host.calls.clear();
  // The order is the point here: the log is flushed first, and quit comes only after the hotkey,
  // the learned words and the hook are dealt with.
  app.onDestroy();
  EXPECT_EQ(host.calls, (Calls{"flushLog", "endGameMode", "destroyToast", "removeTrayIcon", "unregisterHotkey 21324",
                               "saveLearnedWords", "unwatchPrediction", "stopHook", "quit 0"}));
  host.calls.clear();
  app.logActive = true;
  EXPECT_FALSE(app.onEndSession(false));
  EXPECT_TRUE(app.logActive);
  EXPECT_TRUE(app.onEndSession(true));  // logging off: no repeat line
  app.onDestroy();
  // The list was not cleared after onEndSession(true), so this front entry shows two things:
  // ending the session recorded no call, and onDestroy then skipped flushLog.
  EXPECT_EQ(host.calls.front(), "endGameMode");
  host.calls.clear();
  // A restarted taskbar has lost its icons, so iconAdded must drop to false for the icon to be
  // added again.
  app.onTaskbarCreated();
  EXPECT_FALSE(app.iconAdded);
  EXPECT_EQ(host.calls, Calls{"updateTrayIcon"});
}

// The retry counter belongs to the caller and is changed through the reference. Stop sets it back
// from 5 to 0, and the loop then gets exactly 60 rearms before another result ends it and the
// counter is 0 again.
TEST(IdleTrim, TrimsWhenQuietAndGivesUpAfterSixtyRetries) {
  uint32_t retries = 5;
  EXPECT_EQ(idleTrimStep(true, false, false, retries), IdleTrimStep::Stop);
  EXPECT_EQ(retries, 0u);
  EXPECT_EQ(idleTrimStep(false, false, false, retries), IdleTrimStep::Trim);
  int rearmed = 0;
  while (idleTrimStep(false, false, true, retries) == IdleTrimStep::Rearm) ++rearmed;
  EXPECT_EQ(rearmed, 60);
  EXPECT_EQ(retries, 0u);
  EXPECT_EQ(idleTrimStep(false, true, false, retries), IdleTrimStep::Rearm);
  EXPECT_EQ(retries, 1u);
}

TEST(AddTonesHotkey, Table) {
  // The modifiers are RegisterHotKey's bits: Ctrl 2 + Alt 1 = 3, and Win 8 + Alt 1 = 9. An unknown
  // name, including a known one in other letter case, gives key 0.
  EXPECT_EQ(findAddTonesHotkey("ctrl-alt-t").modifiers, 3u);
  EXPECT_EQ(findAddTonesHotkey("win-alt-t").modifiers, 9u);
  EXPECT_STREQ(findAddTonesHotkey("ctrl-shift-t").label, "Ctrl+Shift+T");
  EXPECT_EQ(findAddTonesHotkey("Ctrl-Alt-T").key, 0u);
  test::FakeAppHost host;
  host.values.addTonesHotkey = "bogus";
  AppController app(host, false);
  app.applyAddTonesHotkey();
  EXPECT_EQ(host.calls, Calls{"releaseModel"});
  // Without a window even a valid hotkey is not registered. The calls were not cleared, so the
  // second releaseModel is the only thing this step added.
  host.window = false;
  host.values.addTonesHotkey = "ctrl-alt-t";
  app.applyAddTonesHotkey();
  EXPECT_EQ(host.calls, (Calls{"releaseModel", "releaseModel"}));
}

}  // namespace
}  // namespace sln::app
