// Game mode under Wine: a fullscreen popup of this process in front marks itself and suspends a
// fake text-service window and the real hook thread; leaving it, or game mode, resumes them.
#include "direct/win/game_mode_win.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/window_marks.h"
#include "tests/support/win/wine_driver.h"
#include "direct/win/hook_control.h"

namespace sln::direct {
namespace {

// A window procedure cannot reach the fixture, so SetUp publishes the current watch here. TearDown
// clears it before the watch is freed.
GameModeWatch* gWatch = nullptr;
std::vector<WPARAM> gTipMessages;

// The app window, the popup and the editor share this procedure. They are created before the watch
// exists and destroyed after it is gone, hence the null test.
LRESULT CALLBACK appProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (gWatch && gWatch->handleGameModeMessage(message, wParam, lParam, result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK tipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTipSuspendMessage) {
    gTipMessages.push_back(wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool waitFor(const std::function<bool()>& done, DWORD timeoutMs = 2000) {
  return test::pumpMessagesUntil(done, timeoutMs);
}

// Asks until one reply shows both the flag and the hook: suspended with the keyboard hook gone, or
// resumed with it installed. A failed query only means asking again.
bool hookSuspended(bool want) {
  return waitFor([want] {
    HookStatus s;
    return queryHookStatus(s, 500) && s.suspended == want && (want ? !s.keyboardHook : s.keyboardHook);
  });
}

bool marked(HWND window) { return GetPropW(window, kSuspendProperty) != nullptr; }

class GameModeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW app{};
    app.lpfnWndProc = appProc;
    app.hInstance = instance;
    app.lpszClassName = L"SlnGameModeTestApp";
    RegisterClassW(&app);
    WNDCLASSW tip{};
    tip.lpfnWndProc = tipProc;
    tip.hInstance = instance;
    tip.lpszClassName = L"SlnGameModeTestTip";
    RegisterClassW(&tip);
    appWindow_ = CreateWindowExW(0, app.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    // The title ends in this thread's id in decimal: thread 1234 gives "SelvarineTip:1234".
    std::wstring title = L"SelvarineTip:" + std::to_wstring(GetCurrentThreadId());
    tipWindow_ = CreateWindowExW(0, tip.lpszClassName, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                 nullptr);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& m = mi.rcMonitor;
    // Covers the whole monitor rectangle, taskbar area included, and has no caption. Both set it
    // apart from the editor below.
    popup_ = CreateWindowExW(0, app.lpszClassName, L"game", WS_POPUP | WS_VISIBLE, m.left, m.top, m.right - m.left,
                             m.bottom - m.top, nullptr, nullptr, instance, nullptr);
    editor_ = CreateWindowExW(0, app.lpszClassName, L"editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                              nullptr, nullptr, instance, nullptr);
    ASSERT_TRUE(appWindow_ && tipWindow_ && popup_ && editor_);
    gTipMessages.clear();

    hookEnv_.appWindow = appWindow_;
    // The hook control gets callables that do nothing, because calling an empty std::function
    // throws.
    hookEnv_.cancelEchoVerify = [] {};
    hookEnv_.stopEchoVerify = [] {};
    // The hook control is told the editor is in front even while the popup is, so the popup can
    // suspend the hook only through the watch.
    hookEnv_.foregroundWindow = [this] { return editor_; };
    // Looked up at call time: the watch is created further down, and until then the answer is
    // false.
    hookEnv_.typingSuspended = [this] { return watch_ && watch_->state().lastPostedSuspended(); };

    GameModeEnv env;
    env.appWindow = appWindow_;
    // The written return type keeps this a reference to settings_. The hotkey test reads the
    // toggled gameMode straight from that member.
    env.settings = [this]() -> SettingsRecord& { return settings_; };
    env.saveAndApplySettings = [this] { watch_->applyGameModeSettings(); };
    env.showToast = [this](uint32_t id) { toasts_.push_back(id); };
    // Read on each call, so a hook thread started after the watch, or restarted, is still found. 0
    // stands for no hook control.
    env.hookThreadId = [this] { return hook_ ? hook_->hookThreadId() : 0; };
    env.notificationState = [this](uint32_t& state) {
      state = state_;
      return true;
    };
    env.ownWindowsCount = true;
    watch_ = std::make_unique<GameModeWatch>(std::move(env));
    gWatch = watch_.get();
  }
  // The hook control goes while the watch its callbacks read still exists. The windows go last,
  // since DestroyWindow sends messages through appProc, which by then must see a null gWatch.
  void TearDown() override {
    watch_->shutdownGameMode();
    hook_.reset();
    gWatch = nullptr;
    watch_.reset();
    for (HWND w : {editor_, popup_, tipWindow_, appWindow_}) DestroyWindow(w);
  }
  void startHook() {
    hook_ = std::make_unique<HookControl>(hookEnv_);
    hook_->publishSettings(SettingsRecord());  // the Ctrl+Shift watcher starts the thread
    ASSERT_TRUE(hook_->hookThreadRunning());
  }
  // The watch is told directly instead of waiting for a system event, so tests can check the mark
  // as soon as this returns.
  void bringToFront(HWND window) {
    SetForegroundWindow(window);
    watch_->onForegroundEvent(window);
  }

  SettingsRecord settings_;
  // What env.notificationState reports. Tests change it to play a game entering or leaving
  // exclusive mode.
  uint32_t state_ = 0;
  std::vector<uint32_t> toasts_;
  HookControlEnv hookEnv_;
  std::unique_ptr<HookControl> hook_;
  std::unique_ptr<GameModeWatch> watch_;
  HWND appWindow_ = nullptr, tipWindow_ = nullptr, popup_ = nullptr, editor_ = nullptr;
};

TEST_F(GameModeWinTest, FullscreenPopupSuspendsUntilItLeavesTheFront) {
  startHook();
  ASSERT_TRUE(hookSuspended(false));
  watch_->applyGameModeSettings();
  // A borderless popup covering its monitor, not yet exclusive: looked at again by the timer.
  bringToFront(popup_);
  EXPECT_FALSE(marked(popup_));
  EXPECT_EQ(watch_->state().recheckPosition(), 1);
  // No foreground event follows this change, so only the recheck timer can notice it and mark the
  // popup.
  state_ = kNotificationPresentation;
  ASSERT_TRUE(waitFor([this] { return marked(popup_); }));
  EXPECT_EQ(watch_->state().suspendedWindow(), reinterpret_cast<GameWindow>(popup_));
  EXPECT_TRUE(hookSuspended(true));
  ASSERT_TRUE(waitFor([] { return !gTipMessages.empty(); }));
  // Exactly one message so far. The wParam tells the cause: 1 for a suspended window, 2 for game
  // mode, 0 for resuming.
  EXPECT_EQ(gTipMessages, std::vector<WPARAM>{1});
  EXPECT_EQ(GetForegroundWindow(), popup_);
  EXPECT_TRUE(watch_->isTypingSuspended());

  // A captioned window in front: the popup loses its mark and typing comes back.
  state_ = 0;
  // state_ is reset first, so the decision made inside this call already sees the new value.
  bringToFront(editor_);
  EXPECT_FALSE(marked(popup_));
  EXPECT_TRUE(hookSuspended(false));
  ASSERT_TRUE(waitFor([] { return gTipMessages.size() == 2; }));
  EXPECT_EQ(gTipMessages[1], 0u);
  EXPECT_FALSE(watch_->isTypingSuspended());
}

TEST_F(GameModeWinTest, HotkeyTogglesGameModeForTheHookAndTheTextService) {
  settings_.gameModeHotkey = "ctrl-shift-alt-g";
  watch_->applyGameModeSettings();
  EXPECT_TRUE(watch_->state().hotkeyRegistered());
  bringToFront(editor_);
  startHook();

  // Posting WM_HOTKEY stands in for the key press; it reaches the watch through appProc.
  PostMessageW(appWindow_, WM_HOTKEY, kGameModeHotkeyId, 0);
  ASSERT_TRUE(waitFor([this] { return settings_.gameMode == 1; }));
  EXPECT_TRUE(watch_->isTypingSuspended());
  EXPECT_TRUE(hookSuspended(true));
  ASSERT_TRUE(waitFor([] { return !gTipMessages.empty(); }));
  EXPECT_EQ(gTipMessages[0], 2u);  // game mode, not the suspended window
  EXPECT_EQ(toasts_, std::vector<uint32_t>{kUiTextGameOn});

  // A hook thread started while game mode is on learns it at once.
  hook_.reset();
  startHook();
  EXPECT_TRUE(hookSuspended(true));

  PostMessageW(appWindow_, WM_HOTKEY, kGameModeHotkeyId, 0);
  ASSERT_TRUE(waitFor([this] { return settings_.gameMode == 0; }));
  EXPECT_TRUE(hookSuspended(false));
  ASSERT_TRUE(waitFor([] { return gTipMessages.size() == 2; }));
  EXPECT_EQ(gTipMessages[1], 0u);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(toasts_, (std::vector<uint32_t>{kUiTextGameOn, kUiTextGameOff}));
}

TEST_F(GameModeWinTest, ShutdownTakesTheMarkAway) {
  watch_->applyGameModeSettings();
  state_ = kNotificationD3dFullScreen;
  // With the exclusive state set beforehand the popup is marked within this call, with no timer
  // round. No hook thread runs in this test.
  bringToFront(popup_);
  ASSERT_TRUE(marked(popup_));
  watch_->shutdownGameMode();
  // Checked without pumping messages, so the mark has to be gone by the time shutdownGameMode
  // returns.
  EXPECT_FALSE(marked(popup_));
  EXPECT_FALSE(watch_->state().hotkeyRegistered());
  ASSERT_TRUE(waitFor([] { return gTipMessages.size() == 2; }));
  EXPECT_EQ(gTipMessages, (std::vector<WPARAM>{1, 0}));
}

}  // namespace
}  // namespace sln::direct
