// Game mode and the fullscreen suspension: the hotkey rows, the fullscreen rule and the suspend state.
#include "direct/game_mode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sln::direct {
namespace {

TEST(GameModeRules, HotkeyRows) {
  struct Case {
    const char* value;
    size_t index;
    uint32_t modifiers;
    const char* label;
  } cases[] = {
      {"off", 0, 0, nullptr},
      {"ctrl-alt-g", 1, 2 | 1, "Ctrl+Alt+G"},
      {"ctrl-shift-alt-g", 2, 2 | 4 | 1, "Ctrl+Shift+Alt+G"},
      {"Ctrl-Alt-G", 0, 0, nullptr},
      {"", 0, 0, nullptr},
      {"ctrl-alt-t", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // The value must match exactly: other casing, an empty string or an unknown name gives index
    // 0, the off row.
    size_t index = gameModeHotkeyIndex(c.value);
    EXPECT_EQ(index, c.index) << c.value;
    const GameModeHotkeyRow& row = gameModeHotkeyRow(index);
    // Alt is 1, Ctrl 2 and Shift 4, so ctrl-shift-alt-g gives 7. The off row has neither modifiers
    // nor key.
    EXPECT_EQ(row.modifiers, c.modifiers) << c.value;
    EXPECT_EQ(row.key, c.index ? uint32_t('G') : 0u) << c.value;
    // EXPECT_STREQ accepts two null pointers as equal, which the rows without a label need.
    EXPECT_STREQ(row.label, c.label) << c.value;
  }
  EXPECT_STREQ(gameModeHotkeyRow(99).value, "off");
}

TEST(GameModeRules, FullscreenFacts) {
  const ScreenRect monitor{0, 0, 1920, 1080};
  struct Cover {
    ScreenRect window;
    ScreenRect monitor;
    bool covers;
  } covers[] = {
      {{0, 0, 1920, 1080}, monitor, true},
      {{-8, -8, 1928, 1088}, monitor, true},  // a maximised window's hidden frame passes the edges
      {{0, 0, 1920, 1040}, monitor, false},   // the taskbar stays visible
      {{1, 0, 1920, 1080}, monitor, false},
      {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, true},
      {{0, 0, 100, 100}, {0, 0, 0, 0}, false},  // an empty monitor never counts
      {{-10, -10, 10, 10}, {0, 0, 0, 0}, false},
  };
  for (const Cover& c : covers) {
    // A window covers when each edge reaches or passes the monitor's: a left edge of 1 against 0
    // fails, -8 passes. An empty monitor is refused even if the window surrounds it.
    EXPECT_EQ(coversMonitor(c.window, c.monitor), c.covers) << c.window.left << "," << c.window.right;
  }

  for (const char16_t* cls : {u"Progman", u"WorkerW", u"Shell_TrayWnd", u"Shell_SecondaryTrayWnd"}) {
    EXPECT_TRUE(isShellWindowClass(cls));
  }
  EXPECT_FALSE(isShellWindowClass(u"progman"));
  EXPECT_FALSE(isShellWindowClass(u"UnityWndClass"));

  struct Suspend {
    const char* name;
    FullscreenFacts facts;
    uint32_t state;
    bool autoOff;
    bool suspends;
  } suspends[] = {
      {"Direct3D exclusive", {}, 3, true, true},
      {"Direct3D, setting off", {}, 3, false, false},
      {"Direct3D shell", {true, false, false, false}, 3, true, false},
      {"Direct3D own window", {false, true, true, false}, 3, true, false},
      {"slideshow", {false, false, true, false}, 4, true, true},
      {"presentation with caption", {false, false, true, true}, 4, true, false},
      {"presentation not covering", {false, false, false, false}, 4, true, false},
      {"busy state", {false, false, true, false}, 2, true, false},
      {"failed query", {false, false, true, false}, 0, true, false},
  };
  // The facts are in the order shell, own, covers, captioned. State 3 suspends even without
  // covering, but not for shell or own windows and not with the setting off. State 4 also needs a
  // covering window with no caption.
  for (const Suspend& c : suspends) EXPECT_EQ(suspendsTyping(c.facts, c.state, c.autoOff), c.suspends) << c.name;

  EXPECT_TRUE(mayBecomeFullscreen({false, false, true, false}, true, false));
  // Starting from the passing call above, each of these four changes one input: the last flag, the
  // middle flag, covering, and ownership.
  EXPECT_FALSE(mayBecomeFullscreen({false, false, true, false}, true, true));
  EXPECT_FALSE(mayBecomeFullscreen({false, false, true, false}, false, false));
  EXPECT_FALSE(mayBecomeFullscreen({false, false, false, false}, true, false));
  EXPECT_FALSE(mayBecomeFullscreen({false, true, true, false}, true, false));
}

// Records every window call as a line; windows are numbers, a root is the window itself.
class FakePort final : public GameModePort {
 public:
  SettingsRecord s;
  bool appWindow = true;
  bool hotkeyFree = true;
  bool watched = false;
  GameWindow foreground = 0;
  std::map<GameWindow, FullscreenFacts> facts;
  std::map<GameWindow, bool> closed;
  std::map<GameWindow, GameWindow> roots;
  uint32_t state = 0;
  bool stateOk = true;
  std::vector<std::string> calls;
  std::vector<std::string> logs;

  SettingsRecord& settings() override { return s; }
  bool hasAppWindow() override { return appWindow; }
  bool registerHotkey(uint32_t modifiers, uint32_t key) override {
    calls.push_back("hotkey " + std::to_string(modifiers) + " " + std::string(1, static_cast<char>(key)));
    return hotkeyFree;
  }
  void unregisterHotkey() override { calls.push_back("unhotkey"); }
  bool foregroundWatched() override { return watched; }
  void watchForeground(bool on) override {
    // Only a change is recorded, so applying the settings twice shows no second watch line.
    if (on != watched) calls.push_back(on ? "watch" : "unwatch");
    watched = on;
  }
  GameWindow foregroundWindow() override { return foreground; }
  // The count() test makes a window that is not listed its own root; a bare lookup would add a
  // zero root for it.
  GameWindow rootOf(GameWindow w) override { return roots.count(w) ? roots[w] : w; }
  bool isWindow(GameWindow w) override { return w && !closed[w]; }
  FullscreenFacts factsOf(GameWindow root) override { return facts[root]; }
  bool notificationState(uint32_t& out) override {
    out = state;
    return stateOk;
  }
  void setSuspendMark(GameWindow w, bool on) override {
    calls.push_back((on ? "mark " : "unmark ") + std::to_string(w));
  }
  void notifyTextServiceWindows(GameWindow w, uint32_t wParam) override {
    if (w) calls.push_back("tip " + std::to_string(w) + " " + std::to_string(wParam));
  }
  void postHookSuspend(bool suspended) override { calls.push_back(suspended ? "hook 1" : "hook 0"); }
  void startRecheckTimer(uint32_t delayMs) override { calls.push_back("timer " + std::to_string(delayMs)); }
  // Not recorded, so the expected call lists say nothing about when the timer is stopped.
  void killRecheckTimer() override {}
  // Records only: it does not call back into GameMode, so a test applies the settings itself after
  // a toggle.
  void saveAndApplySettings() override { calls.push_back("save"); }
  void refreshSettingsWindow() override { calls.push_back("refresh"); }
  void showToast(uint32_t id) override { calls.push_back("toast " + std::to_string(id)); }
  bool logEnabled() override { return true; }
  void log(std::string_view text) override { logs.emplace_back(text); }

  std::vector<std::string> take() {
    std::vector<std::string> out;
    // The swap empties calls, so each expectation covers just what happened since the previous
    // take.
    out.swap(calls);
    return out;
  }
};

using Calls = std::vector<std::string>;

struct GameModeFixture : ::testing::Test {
  FakePort port;
  // port must be declared first: it is then built before game and destroyed after it.
  GameMode game{port};
  // 7: a borderless window that covers its monitor; 8: an ordinary window.
  void SetUp() override {
    port.facts[7] = {false, false, true, false};
    port.facts[8] = {};
    port.facts[9] = {false, true, true, false};  // the app's own window
    port.facts[10] = {true, false, true, false};  // the desktop
  }
  void bringToFront(GameWindow w) {
    // The foreground is set before the check because the game mode also asks the port which window
    // is in front, beyond the one passed in.
    port.foreground = w;
    game.checkFullscreenForeground(w, true);
  }
};

TEST_F(GameModeFixture, ExclusiveFullscreenSuspendsUntilItLeaves) {
  game.applyGameModeSettings();
  EXPECT_EQ(port.take(), (Calls{"watch"}));
  port.state = kNotificationD3dFullScreen;
  bringToFront(7);
  // The window mark comes first, then the text service, then the hook; leaving undoes them in the
  // same order with zeros.
  EXPECT_EQ(port.take(), (Calls{"mark 7", "tip 7 1", "hook 1"}));
  EXPECT_TRUE(game.isTypingSuspended());
  // The same window again changes nothing and posts nothing.
  game.checkFullscreenForeground(7, true);
  EXPECT_EQ(port.take(), Calls{});

  port.state = 0;
  bringToFront(8);
  EXPECT_EQ(port.take(), (Calls{"unmark 7", "tip 7 0", "hook 0"}));
  EXPECT_FALSE(game.isTypingSuspended());
  EXPECT_EQ(port.logs, (std::vector<std::string>{"exclusive fullscreen / slideshow in front: keys pass through",
                                                 "fullscreen app left the foreground / exclusive mode: typing back on"}));
}

TEST_F(GameModeFixture, ChildOfTheSuspendedWindowCountsAsIt) {
  game.applyGameModeSettings();
  port.state = kNotificationD3dFullScreen;
  port.roots[70] = 7;
  bringToFront(70);
  EXPECT_EQ(game.suspendedWindow(), 7u);
  EXPECT_TRUE(game.isTypingSuspended());
  port.foreground = 8;  // the watch has not run yet: the suspended window is not in front
  // isTypingSuspended resolves the window in front at the moment of the call and compares its root
  // with the suspended one. That made child 70 count as 7 above, and makes 8 count as not
  // suspended before a check has run.
  EXPECT_FALSE(game.isTypingSuspended());
}

TEST_F(GameModeFixture, CoveringWindowIsLookedAtAgainThreeTimes) {
  game.applyGameModeSettings();
  port.take();
  bringToFront(7);
  // State 0 does not suspend, but a covering window may turn exclusive a little later, so a first
  // new look is planned after 300 ms. The three delays add up to 4000 ms, after which the series
  // is used up.
  EXPECT_EQ(port.take(), (Calls{"timer 300"}));
  game.onRecheckTimer();
  EXPECT_EQ(port.take(), (Calls{"timer 1200"}));
  game.onRecheckTimer();
  EXPECT_EQ(port.take(), (Calls{"timer 2500"}));
  game.onRecheckTimer();
  EXPECT_EQ(port.take(), Calls{});
  EXPECT_EQ(game.recheckPosition(), 3);

  // A new foreground change starts the series again; the first check that sees state 3 suspends.
  bringToFront(8);
  bringToFront(7);
  EXPECT_EQ(port.take(), (Calls{"timer 300"}));
  port.state = kNotificationD3dFullScreen;
  game.onRecheckTimer();
  // Suspending ends the series: no 1200 ms timer follows.
  EXPECT_EQ(port.take(), (Calls{"mark 7", "tip 7 1", "hook 1"}));

  // A re-check for a window no longer in front does nothing.
  bringToFront(8);
  port.take();
  port.state = 0;
  bringToFront(7);
  port.foreground = 8;
  port.take();
  game.onRecheckTimer();
  EXPECT_EQ(port.take(), Calls{});
}

TEST_F(GameModeFixture, ShellOwnAndCaptionedWindowsNeverSuspend) {
  game.applyGameModeSettings();
  port.take();
  port.state = kNotificationD3dFullScreen;
  bringToFront(9);
  // Windows 9 and 10 both cover the monitor and the state is 3, so only their own and shell flags
  // hold them back.
  bringToFront(10);
  EXPECT_EQ(port.take(), Calls{});  // no re-checks either
  port.state = kNotificationPresentation;
  port.facts[8] = {false, false, true, true};
  bringToFront(8);
  // The caption blocks the suspension in this state but not the re-check.
  EXPECT_EQ(port.take(), (Calls{"timer 300"}));
  bringToFront(7);
  EXPECT_EQ(port.take(), (Calls{"mark 7", "tip 7 1", "hook 1"}));
}

TEST_F(GameModeFixture, SwitchingTheWatchOffResumesTyping) {
  game.applyGameModeSettings();
  port.state = kNotificationD3dFullScreen;
  bringToFront(7);
  port.take();
  port.s.autoOffFullscreen = 0;
  game.applyGameModeSettings();
  // Turning the setting off has to undo the held suspension here, since with the watch stopped no
  // later foreground change would end it.
  EXPECT_EQ(port.take(), (Calls{"unwatch", "unmark 7", "tip 7 0", "hook 0"}));
  EXPECT_EQ(game.suspendedWindow(), 0u);
  // Without the watch a fullscreen window is never suspended.
  game.checkFullscreenForeground(7, true);
  EXPECT_EQ(port.take(), Calls{});
  port.s.autoOffFullscreen = 1;
  game.applyGameModeSettings();
  // Window 7 is still in front and the state still 3, so applying the setting suspends at once
  // instead of waiting for a foreground change.
  EXPECT_EQ(port.take(), (Calls{"watch", "mark 7", "tip 7 1", "hook 1"}));
}

TEST_F(GameModeFixture, ClosedSuspendedWindowIsForgotten) {
  game.applyGameModeSettings();
  port.state = kNotificationD3dFullScreen;
  bringToFront(7);
  port.take();
  port.closed[7] = true;
  port.state = 0;
  bringToFront(8);
  // A closed window gets no unmark and no tip message, but the hook must still hear that typing is
  // back.
  EXPECT_EQ(port.take(), (Calls{"hook 0"}));
  EXPECT_EQ(port.logs.back(), "fullscreen app left the foreground / exclusive mode: typing back on");
}

TEST_F(GameModeFixture, GameModeTogglesTellEveryone) {
  port.s.gameModeHotkey = "ctrl-shift-alt-g";
  game.applyGameModeSettings();
  // 16391 is 16384 for MOD_NOREPEAT plus 7 for the three modifiers.
  EXPECT_EQ(port.take(), (Calls{"hotkey 16391 G", "watch"}));  // Ctrl+Shift+Alt with MOD_NOREPEAT
  EXPECT_TRUE(game.hotkeyRegistered());
  port.foreground = 8;

  // The toggle saves and applies: the app's saveAndApplySettings comes back here.
  EXPECT_FALSE(game.onHotkey(0x534C));
  EXPECT_TRUE(game.onHotkey(kGameModeHotkeyId));
  EXPECT_EQ(port.s.gameMode, 1);
  // The toggle itself only stores, saves and shows the new mode; the text service and the hook are
  // told by the apply that follows.
  EXPECT_EQ(port.take(), (Calls{"save", "refresh", "toast 150"}));
  game.applyGameModeSettings();
  // In the tip value 1 stands for fullscreen and 2 for game mode, so 2 here means game mode alone.
  // The hotkey is released and registered afresh on each apply.
  EXPECT_EQ(port.take(), (Calls{"unhotkey", "hotkey 16391 G", "tip 8 2", "hook 1"}));
  EXPECT_TRUE(game.isTypingSuspended());
  EXPECT_EQ(port.logs.back(), "game mode on");
  // Applying again without a change tells nobody.
  game.applyGameModeSettings();
  EXPECT_EQ(port.take(), (Calls{"unhotkey", "hotkey 16391 G"}));

  // Fullscreen while in game mode: the window learns both bits, the hook nothing new.
  port.state = kNotificationD3dFullScreen;
  bringToFront(7);
  // 1 and 2 together give 3. The hook was already told of a suspension and is not told again.
  EXPECT_EQ(port.take(), (Calls{"mark 7", "tip 7 3"}));

  // No toast over a Direct3D game; game mode off keeps the fullscreen suspension.
  game.toggleGameMode();
  EXPECT_EQ(port.take(), (Calls{"save", "refresh"}));
  game.applyGameModeSettings();
  // Dropping game mode takes 3 back to 1. Typing stays suspended, so the hook gets no message.
  EXPECT_EQ(port.take(), (Calls{"unhotkey", "hotkey 16391 G", "tip 7 1"}));
  EXPECT_TRUE(game.lastPostedSuspended());
  EXPECT_EQ(port.logs.back(), "game mode off");
  port.state = 0;
  game.toggleGameMode();
  // The toast returns because it follows the notification state, which is 0 again, even though no
  // check has yet released window 7.
  EXPECT_EQ(port.take(), (Calls{"save", "refresh", "toast 150"}));
}

TEST_F(GameModeFixture, TakenHotkeyIsLoggedAndShutdownCleansUp) {
  port.s.gameModeHotkey = "ctrl-alt-g";
  port.hotkeyFree = false;
  game.applyGameModeSettings();
  EXPECT_FALSE(game.hotkeyRegistered());
  EXPECT_EQ(port.logs.front(), "game-mode hotkey ctrl-alt-g: taken by another app");
  port.hotkeyFree = true;
  port.s.gameModeHotkey = "ctrl-alt-g";
  game.applyGameModeSettings();
  port.state = kNotificationD3dFullScreen;
  bringToFront(7);
  port.take();
  size_t logs = port.logs.size();
  game.shutdownGameMode();
  // Shutdown clears the window's mark and tells the text service, but it sends no hook message and
  // logs nothing.
  EXPECT_EQ(port.take(), (Calls{"unwatch", "unhotkey", "unmark 7", "tip 7 0"}));
  EXPECT_EQ(port.logs.size(), logs);
  EXPECT_EQ(game.suspendedWindow(), 0u);
  // Without an app window the hotkey is left alone.
  FakePort bare;
  bare.appWindow = false;
  bare.s.gameModeHotkey = "ctrl-alt-g";
  GameMode other(bare);
  other.applyGameModeSettings();
  // The watch does not depend on the app window, so it starts while neither an unhotkey nor a
  // hotkey call is made.
  EXPECT_EQ(bare.take(), (Calls{"watch"}));
}

}  // namespace
}  // namespace sln::direct
