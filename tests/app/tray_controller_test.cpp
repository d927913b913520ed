// The tray icon's add / modify / delete with recovery, foreground tracking, click, menu, balloon.
#include "app/tray_controller.h"

#include <gtest/gtest.h>

#include "app/ui_text.h"
#include "tests/support/fake_tray_host.h"

namespace sln::app {
namespace {

// The state variables live in the fixture, and the controller works on them by reference, so tests
// can read them and also set them directly. They and the host must be declared before the
// controller that refers to them. The host records its calls as strings in order, and most tests
// compare the complete list, so an extra or misplaced call fails too.
class TrayTest : public ::testing::Test {
 protected:
  explicit TrayTest(bool portable = false) : tray(host, portable, {trayState, vietnameseShown, iconAdded, iconVersion4}) {}

  // The key names the program whose stored choice applies. The mark is what our keyboard has left
  // on the window: 1 shows as Vietnamese, 2 as English, 0 is none. With no mark the language id
  // counts: 0x042A is Vietnamese, 0x0409 US English. The class separates shell windows from
  // ordinary ones.
  void addWindow(TrayWindow w, std::string key, uint32_t mark = 0, uint16_t lang = 0x042A,
                 std::string cls = "Notepad") {
    host.windows[w] = {std::move(cls), std::move(key), 77, false, mark, lang};
  }

  test::FakeTrayHost host;
  uint32_t trayState = 0;
  bool vietnameseShown = true;
  bool iconAdded = false;
  bool iconVersion4 = false;
  TrayController tray;
};

class PortableTrayTest : public TrayTest {
 protected:
  PortableTrayTest() : TrayTest(true) {}
};

TEST_F(TrayTest, AddModifyDeleteAndTaskbarCreated) {
  tray.updateTrayIcon();
  // The order matters: the icon has to exist before the version 4 behaviour can be requested for
  // it.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hook on", "add 1 V", "version4"}));
  EXPECT_TRUE(iconAdded);
  EXPECT_TRUE(iconVersion4);
  EXPECT_TRUE(host.notified.back().withCallback);

  host.calls.clear();
  // Changed behind the controller's back through the shared variables. As iconAdded is already
  // true, the update has to modify the icon and not add a second one.
  trayState = kTrayEnglish;
  vietnameseShown = false;
  tray.updateTrayIcon();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"modify 1 E"}));
  EXPECT_EQ(host.notified.back().tip, trayTooltip(false, kTrayEnglish, false));

  // A restarted shell forgot the icon.
  host.calls.clear();
  // iconAdded is still true at this point, so a normal update would try to modify an icon that is
  // gone. This call has to add it anew and request version 4 again, while the foreground hook is
  // left in place.
  tray.onTaskbarCreated();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"add 1 E", "version4"}));

  host.calls.clear();
  host.values.showTrayIcon = 0;
  tray.updateTrayIcon();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"delete 1", "hook off"}));
  EXPECT_FALSE(iconAdded);

  host.calls.clear();
  // Without a window to receive its messages the icon is not added, even though the setting asks
  // for it.
  host.window = false;
  host.values.showTrayIcon = 1;
  tray.updateTrayIcon();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(TrayTest, RefusedAddTakesOverAnExistingIcon) {
  // A refused add can mean that the icon is still registered. If the modify then succeeds, the
  // icon counts as added and no retry is started.
  host.addOk = false;
  tray.updateTrayIcon();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hook on", "add 1 V", "modify 1 V", "version4"}));
  EXPECT_TRUE(iconAdded);
  EXPECT_TRUE(host.notified.back().withCallback);
  EXPECT_TRUE(host.timers.empty());
}

TEST_F(TrayTest, BusyShellRetriesEveryTwoSecondsForTwoMinutes) {
  host.addOk = false;
  // Only when add and modify both fail is the shell taken as not ready, and the retry timer
  // starts.
  host.modifyOk = false;
  tray.updateTrayIcon();
  EXPECT_FALSE(iconAdded);
  EXPECT_EQ(host.timers[kTrayRetryTimerId], 2000u);
  // Other triggers in between neither restart nor double the timer.
  tray.updateTrayIcon();
  EXPECT_EQ(host.count("setTimer 78 2000"), 1u);
  for (int i = 0; i < 10; ++i) tray.onRetryTimer();
  EXPECT_FALSE(iconAdded);
  host.addOk = true;
  tray.onRetryTimer();
  EXPECT_TRUE(iconAdded);
  EXPECT_TRUE(host.timers.empty());

  // The shell never comes: the retries end after 60 attempts.
  host.calls.clear();
  host.addOk = false;
  tray.onTaskbarCreated();
  // The bound of 100 makes a retry that never gives up fail the test and not hang it.
  for (int i = 0; i < 100 && !host.timers.empty(); ++i) tray.onRetryTimer();
  EXPECT_TRUE(host.timers.empty());
  // One attempt by onTaskbarCreated itself and 60 by the timer; 60 times 2 seconds gives the two
  // minutes.
  EXPECT_EQ(host.count("add 1 V"), 61u);
  EXPECT_EQ(tray.retryAttempts, 60u);
}

TEST_F(TrayTest, ForegroundTracking) {
  tray.updateTrayIcon();
  // No mark and an English layout: our keyboard is not active in this window.
  addWindow(10, "notepad.exe", 0, 0x0409);
  addWindow(11, "explorer.exe", 0, 0x0409, "Shell_TrayWnd");
  addWindow(12, "word.exe", 1, 0x0409);
  host.calls.clear();
  tray.onForegroundChanged(10);
  EXPECT_EQ(trayState, kTrayInactive);
  // The inactive icon still draws a V, only faded, while the flag says that Vietnamese is not on.
  EXPECT_TRUE(vietnameseShown == false);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"target 10", "log tray state: off", "modify 1 V faded"}));

  // A shell window is a text-tool target but leaves the tray alone.
  host.calls.clear();
  tray.onForegroundChanged(11);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"target 11"}));
  // The click on the tray brings a shell window to the front. If that were remembered, the click
  // would act on the taskbar and not on the user's application.
  EXPECT_EQ(tray.rememberedForeground, 10u);

  host.calls.clear();
  tray.onForegroundChanged(12);
  EXPECT_EQ(trayState, kTrayVietnamese);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"target 12", "log tray state: vi", "modify 1 V"}));
  // The same state again: no log line, no icon rebuild.
  host.calls.clear();
  tray.onForegroundChanged(12);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"target 12"}));

  // The user's mode "off" for an application shows E.
  host.values.appModes["word.exe"] = AppMode::Off;
  // The mark is cleared and the layout made Vietnamese, so that the stored mode decides and not
  // the earlier mark.
  host.windows[12].mark = 0;
  host.windows[12].langId = 0x042A;
  tray.onForegroundChanged(12);
  EXPECT_EQ(trayState, kTrayEnglish);
}

TEST_F(TrayTest, StartUpRemembersTheForegroundWithoutTouchingTheIcon) {
  addWindow(10, "notepad.exe", 2);
  addWindow(11, "explorer.exe", 1, 0x042A, "Progman");
  // Remembering the foreground takes over the window and its state but calls nothing on the host,
  // as the icon is not there yet. Progman is the desktop's window class and is passed over like
  // the taskbar.
  tray.rememberForeground(11);
  EXPECT_EQ(tray.rememberedForeground, 0u);
  tray.rememberForeground(10);
  EXPECT_EQ(tray.rememberedForeground, 10u);
  EXPECT_EQ(trayState, kTrayEnglish);
  EXPECT_FALSE(vietnameseShown);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(TrayTest, ClickWithoutTargetOpensSettings) {
  // No window 99 is registered, so there is no language to toggle and the click opens the
  // settings.
  tray.rememberedForeground = 99;  // gone
  tray.onTrayClick();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"settings 0"}));
}

TEST_F(TrayTest, ClickTogglesTheTargetsLanguage) {
  tray.updateTrayIcon();
  addWindow(10, "notepad.exe");
  tray.onForegroundChanged(10);
  host.calls.clear();
  tray.onTrayClick();
  // The choice is stored and exported before the icon changes, so what the icon shows is already
  // in effect. The focus then goes back to the application, and the toast comes last.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"store notepad.exe en", "export", "modify 1 E",
                                                  "log tray click: en", "foreground 10", "toast E"}));
  host.calls.clear();
  // A toast that cannot be shown changes nothing else: the choice, the icon and the focus are
  // handled as before.
  host.toastOk = false;
  tray.onTrayClick();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"store notepad.exe vi", "export", "modify 1 V",
                                                  "log tray click: vi", "foreground 10"}));
}

TEST_F(TrayTest, ClickWithOurKeyboardInactiveSelectsIt) {
  tray.updateTrayIcon();
  addWindow(10, "notepad.exe", 0, 0x0409);
  tray.onForegroundChanged(10);
  host.calls.clear();
  // With our keyboard inactive a click does not toggle. It selects our profile, stores Vietnamese
  // for the application and asks the window to switch as well.
  tray.onTrayClick();
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"addProfile", "rememberPrevious", "selectProfile", "store notepad.exe vi",
                                      "export", "request 10 4039115818",
                                      "log select Selvarine: session ok, window asked", "modify 1 V",
                                      "foreground 10", "toast V"}));
  EXPECT_EQ(trayState, kTrayVietnamese);
  EXPECT_TRUE(vietnameseShown);

  // Without a target: nothing stored, the window not asked.
  trayState = kTrayInactive;
  // With no remembered window there is no program to store a choice for, so nothing is exported
  // either, and only the selection for the session is tried.
  tray.rememberedForeground = 0;
  host.calls.clear();
  host.select = ProfileSelect::Failed;
  tray.onTrayClick();
  EXPECT_TRUE(host.called("log select Selvarine: session failed, window not asked"));
  EXPECT_FALSE(host.called("export"));
}

TEST_F(PortableTrayTest, ClickStepsAsideForAnotherVietnameseKeyboard) {
  tray.updateTrayIcon();
  addWindow(10, "notepad.exe", 0, 0x042A);
  // The stored choice is English and the window has no mark, so the Vietnamese layout seen here is
  // not ours and the state is inactive.
  host.languages["notepad.exe"] = false;
  tray.onForegroundChanged(10);
  ASSERT_EQ(trayState, kTrayInactive);
  host.calls.clear();
  tray.onTrayClick();
  // The click asks the window for the fallback layout and shows E, but stores and exports nothing,
  // because our own language setting was not the one in use.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pickFallback", "request 10 67699721",
                                                  "log portable tray click: English layout requested",
                                                  "modify 1 E", "foreground 10", "toast E"}));

  // Only Vietnamese layouts in the list: a message, no change, no toast.
  trayState = kTrayInactive;
  // Zero means that no suitable layout was found. No window is asked, and the state stays as it
  // was.
  host.fallbackLayout = 0;
  host.calls.clear();
  tray.onTrayClick();
  applyUiLanguage("en");
  std::string caption = "messageBox Selvarine: ";
  applyUiLanguage("vi");
  ASSERT_EQ(host.calls.size(), 4u);
  EXPECT_EQ(host.calls[1], "log portable tray click: only Vietnamese keyboards in the list");
  EXPECT_EQ(host.calls[2].rfind(caption, 0), 0u);
  EXPECT_EQ(host.calls[3], "foreground 10");
  EXPECT_EQ(trayState, kTrayInactive);
}

TEST_F(TrayTest, MenuCommands) {
  host.values.textToolsInMenu = 1;
  host.menuChoice = 3;
  tray.showTrayMenu();
  EXPECT_EQ(host.lastMenu.size(), 10u);
  EXPECT_EQ(host.lastMenu[0].children[0].text, std::u16string(uiText(119)) + u"\tCtrl+Alt+T");
  EXPECT_TRUE(host.called("settings 4"));

  // Text tools have the ids from 100 on, so 102 runs tool 2, and 106 is past the last tool and
  // does nothing. Id 0 is a menu closed without a choice. An id that belongs to no item of this
  // copy must be ignored as well.
  struct Case {
    uint32_t id;
    std::vector<std::string> calls;
  } cases[] = {
      {1, {"settings 0"}},
      {2, {"updateCheck"}},
      {4, {"saveAndApply", "refreshSettings"}},
      {5, {"gameMode"}},
      {7, {}},  // installed copy: no autostart item
      {102, {"textTool 2"}},
      {0, {}},
      {106, {}},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    tray.runMenuCommand(c.id);
    EXPECT_EQ(host.calls, c.calls) << c.id;
  }
  // Left behind by command 4, which hides the icon: it clears the setting, saves and applies it,
  // then refreshes an open settings window.
  EXPECT_EQ(host.values.showTrayIcon, 0);
}

TEST_F(TrayTest, QuitSelectsThePreviousKeyboardOrStillCloses) {
  addWindow(10, "notepad.exe");
  tray.rememberedForeground = 10;
  tray.runMenuCommand(kMenuQuit);
  // The keyboard is switched for the session and for the remembered window before the program
  // closes, and the reselection at the next start is noted. Closing comes last, since nothing
  // after it could be relied on.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pickFallback previous", "activate 67699721", "request 10 67699721",
                                                  "reselectOnStart", "log quit from tray: previous keyboard selected",
                                                  "close"}));
  host.calls.clear();
  // With no keyboard to go back to, the activation and the request are skipped, but the
  // reselection is still noted and the program still closes.
  host.fallbackLayout = 0;
  tray.runMenuCommand(kMenuQuit);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pickFallback previous", "reselectOnStart",
                                                  "log quit from tray: previous keyboard none", "close"}));
  host.calls.clear();
  host.fallbackLayout = 5;
  // A refused activation only changes the log line; quitting must not depend on it.
  host.activateOk = false;
  tray.runMenuCommand(kMenuQuit);
  EXPECT_TRUE(host.called("log quit from tray: previous keyboard failed"));
  EXPECT_TRUE(host.called("close"));
}

TEST_F(PortableTrayTest, QuitAndAutostart) {
  tray.runMenuCommand(kMenuQuit);
  // The portable copy leaves the user's keyboard alone when it quits.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"close"}));
  host.calls.clear();
  tray.runMenuCommand(kMenuAutostart);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"autostart on", "log portable autostart on"}));
  bool checked = false;
  // The menu is built anew from the host's current setting, so the tick must show the change made
  // just before.
  for (const TrayMenuItem& item : tray.trayMenu()) checked |= item.id == kMenuAutostart && item.checked;
  EXPECT_TRUE(checked);
}

TEST_F(TrayTest, BalloonOnTheIconOrOnATemporaryOne) {
  tray.showAdminAppBalloon(u"regedit.exe");
  // The main icon is not shown, so the balloon gets a temporary icon with its own id, 2, and 15
  // seconds to live.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"add 2 V balloon", "setTimer 77 15000"}));
  applyUiLanguage("en");
  EXPECT_EQ(host.notified.back().balloonTitle, u"Selvarine");
  applyUiLanguage("vi");
  EXPECT_EQ(host.notified.back().balloonText, std::u16string(uiText(103)) + u" (regedit.exe)");
  EXPECT_EQ(host.notified.back().tip, uiText(1));

  // A second warning within the 15 s: the temporary icon is modified and its time restarts.
  host.calls.clear();
  // Adds are refused from here on, and a refused add would still show up in the calls. The single
  // modify proves that the controller remembers its temporary icon.
  host.addOk = false;
  tray.showAdminAppBalloon(u"mmc.exe");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"modify 2 V balloon", "setTimer 77 15000"}));

  host.calls.clear();
  tray.onBalloonTimer();
  // The timer is stopped first, as it would otherwise fire again every 15 seconds, and only the
  // temporary icon is removed.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"killTimer 77", "delete 2"}));

  // With the icon shown the balloon goes on it, and a long name is cut to the shell's 255.
  host.addOk = true;
  tray.updateTrayIcon();
  host.calls.clear();
  tray.showAdminAppBalloon(std::u16string(400, u'x'));
  // No timer this time: the balloon sits on the lasting icon, which must not be deleted
  // afterwards.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"modify 1 V balloon"}));
  EXPECT_EQ(host.notified.back().balloonText.size(), 255u);
}

}  // namespace
}  // namespace sln::app
