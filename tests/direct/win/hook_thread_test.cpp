// The hook thread for real under Wine: hooks installed and removed, keys sent with SendInput, the
// switch chord, the per-foreground decision with window marks and app modes, a clean stop.
#include "direct/win/hook_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/injection_marker.h"
#include "core/utf.h"
#include "core/window_marks.h"
#include "direct/win/app_language_win.h"
#include "tests/support/win/wine_driver.h"

namespace sln::direct {
namespace {

constexpr UINT kSwitchKey = 0x8074;
constexpr ULONG_PTR kMarker = sln::kInjectionMarker;

int gSwitchPosts = 0;

LRESULT CALLBACK appWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSwitchKey) {
    ++gSwitchPosts;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Pumps this thread's messages until done() holds or the time is up.
bool waitFor(const std::function<bool()>& done, DWORD timeoutMs = 2000) {
  return test::pumpMessagesUntil(done, timeoutMs);
}

HookStatus status() {
  HookStatus s;
  EXPECT_TRUE(queryHookStatus(s, 1000));
  return s;
}

INPUT key(WORD vk, bool up, ULONG_PTR extra = 0) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  in.ki.dwExtraInfo = extra;
  return in;
}

void send(std::vector<INPUT> inputs) {
  ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

std::vector<INPUT> loneChord(ULONG_PTR extra = 0) {
  return {key(VK_LCONTROL, false, extra), key(VK_LSHIFT, false, extra), key(VK_LSHIFT, true, extra),
          key(VK_LCONTROL, true, extra)};
}

uintptr_t mark(HWND window, const wchar_t* name) { return reinterpret_cast<uintptr_t>(GetPropW(window, name)); }

class HookThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = appWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnHookTestApp";
    RegisterClassW(&wc);
    appWindow_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    target_ = CreateWindowExW(0, wc.lpszClassName, L"target", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                              nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(appWindow_ && target_);
    gSwitchPosts = 0;
    env_.appWindow = appWindow_;
    env_.watchInjectedKeys = true;
    // The process's echo worker belongs to its own suite.
    env_.cancelEchoVerify = [] {};
    env_.stopEchoVerify = [] {};
    env_.foregroundWindow = [this] { return foreground_; };
    env_.warnRefusedApp = [this](const std::u16string& appKey) { warned_.push_back(appKey); };
    foreground_ = target_;
  }
  void TearDown() override {
    control_.reset();
    EXPECT_EQ(hookSinkWindow(), nullptr);
    DestroyWindow(target_);
    DestroyWindow(appWindow_);
  }
  HookControl& control() {
    if (!control_) control_ = std::make_unique<HookControl>(env_);
    return *control_;
  }
  SettingsRecord directFor(AppMode mode) {
    SettingsRecord s;
    s.switchHotkey = "off";
    s.appModes[exeKey()] = mode;
    return s;
  }
  static std::string exeKey() { return "tests_direct.exe"; }

  HookControlEnv env_;
  std::unique_ptr<HookControl> control_;
  HWND appWindow_ = nullptr;
  HWND target_ = nullptr;
  HWND foreground_ = nullptr;
  std::vector<std::u16string> warned_;
};

TEST_F(HookThreadTest, WatcherStartsTheThreadAndTheChordReachesTheAppWindow) {
  control().publishSettings(SettingsRecord());  // the switch key defaults to Ctrl+Shift
  ASSERT_TRUE(control().hookThreadRunning());
  ASSERT_TRUE(waitFor([] { HookStatus s; return queryHookStatus(s, 500) && s.watcherOn && s.keyboardHook; }));
  HookStatus s = status();
  EXPECT_TRUE(s.rawInputOn);
  EXPECT_FALSE(s.mouseHook);
  EXPECT_FALSE(s.direct);
  HWND sink = FindWindowExW(HWND_MESSAGE, nullptr, kHookSinkClass, nullptr);
  EXPECT_NE(sink, nullptr);
  EXPECT_EQ(sink, hookSinkWindow());
  // The app's own process counts as "no hook rule": nothing posted but the thread keeps running.
  EXPECT_STREQ(control().lastVerdict().reason, "no hook rule");

  // Marked events pass untouched: no chord, and the watchdog's clock stays where it was.
  uint64_t before = status().lastHookEventTick;
  Sleep(20);
  send(loneChord(kMarker));
  EXPECT_EQ(status().lastHookEventTick, before);

  // Ctrl+Shift+A is a shortcut, not the switch; the lone chord after it is.
  send({key(VK_LCONTROL, false), key(VK_LSHIFT, false), key('A', false), key('A', true), key(VK_LSHIFT, true),
        key(VK_LCONTROL, true)});
  EXPECT_GT(status().lastHookEventTick, before);
  send(loneChord());
  EXPECT_TRUE(waitFor([] { return gSwitchPosts >= 1; }));
  waitFor([] { return false; }, 50);
  EXPECT_EQ(gSwitchPosts, 1);
  // While the chord is held the mouse hook watches for a click.
  send({key(VK_LCONTROL, false), key(VK_LSHIFT, false)});
  EXPECT_TRUE(waitFor([] { return status().mouseHook && status().chordArmed; }));
  send({key(VK_LSHIFT, true), key(VK_LCONTROL, true)});
  EXPECT_TRUE(waitFor([] { return gSwitchPosts == 2 && !status().mouseHook; }));
  // A click during the chord disarms it: its release is no switch.
  send({key(VK_LCONTROL, false), key(VK_LSHIFT, false)});
  EXPECT_TRUE(waitFor([] { return status().mouseHook; }));
  INPUT click[2]{};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
  EXPECT_TRUE(waitFor([] { return !status().chordArmed; }));
  send({key(VK_LSHIFT, true), key(VK_LCONTROL, true)});
  send(loneChord());
  EXPECT_TRUE(waitFor([] { return gSwitchPosts == 3; }));
  waitFor([] { return false; }, 50);
  EXPECT_EQ(gSwitchPosts, 3);

  // Suspension removes the hooks, resuming puts them back; no chord is watched meanwhile.
  ASSERT_TRUE(PostThreadMessageW(control().hookThreadId(), kHookSuspendMessage, 1, 0));
  EXPECT_TRUE(waitFor([] { HookStatus h = status(); return h.suspended && !h.keyboardHook && !h.rawInputOn; }));
  ASSERT_TRUE(PostThreadMessageW(control().hookThreadId(), kHookSuspendMessage, 0, 0));
  EXPECT_TRUE(waitFor([] { HookStatus h = status(); return !h.suspended && h.keyboardHook; }));

  // Switching the watcher off removes the keyboard hook; the thread stays for later decisions.
  SettingsRecord off;
  off.switchHotkey = "win-space";
  control().publishSettings(off);
  EXPECT_TRUE(waitFor([] { HookStatus h = status(); return !h.watcherOn && !h.keyboardHook; }));

  control().stopHookThread();
  EXPECT_FALSE(control().hookThreadRunning());
  EXPECT_EQ(hookSinkWindow(), nullptr);
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, kHookSinkClass, nullptr), nullptr);
}

TEST_F(HookThreadTest, WatchdogReinstallsASilentKeyboardHook) {
  env_.watchdogThresholdMs = 50;
  control().publishSettings(SettingsRecord());
  ASSERT_TRUE(waitFor([] { HookStatus s; return queryHookStatus(s, 500) && s.keyboardHook && s.rawInputOn; }));
  // Marked keys never reach the hook's count but do arrive as raw input: after a silence longer
  // than the threshold they look like keys the hook missed.
  uint64_t quiet = status().lastHookEventTick;
  waitFor([] { return false; }, 80);
  send({key(VK_F24, false, kMarker), key(VK_F24, true, kMarker)});
  EXPECT_TRUE(waitFor([&] { HookStatus h = status(); return h.lastHookEventTick > quiet && h.keyboardHook; }));
}

TEST_F(HookThreadTest, DirectModeMarksTheWindowAndNoDirectTakesItBack) {
  // NoDirect before the thread ever ran: no hook, nothing started, nothing posted.
  SetPropW(target_, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
  control().publishSettings(directFor(AppMode::Direct));
  EXPECT_STREQ(control().lastVerdict().reason, "field marked NoDirect");
  EXPECT_FALSE(control().hookThreadRunning());
  EXPECT_EQ(control().decisionsPosted(), 0u);

  RemovePropW(target_, kNoDirectProperty);
  control().onHookForegroundChanged(target_);
  EXPECT_TRUE(control().lastVerdict().hook);
  EXPECT_TRUE(control().lastVerdict().verify);
  EXPECT_TRUE(control().lastFacts().target.readable);
  EXPECT_EQ(control().lastFacts().target.rid, control().lastFacts().ownLevel);
  ASSERT_TRUE(control().hookThreadRunning());
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 1; }));
  HookStatus s = status();
  EXPECT_TRUE(s.direct && s.verify && s.keyboardHook && s.mouseHook && s.wordStartSeen);
  EXPECT_EQ(s.targetWindow, target_);
  EXPECT_EQ(s.directOnWindow, target_);
  // The hook's session never keeps word history.
  EXPECT_EQ(s.options & (1u << 12), 0u);

  // Echo verification stops direct typing for the field: the mark goes, the hooks follow.
  ASSERT_TRUE(PostThreadMessageW(control().hookThreadId(), kHookDirectStoppedMessage, 0, 0));
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 0 && !status().keyboardHook; }));

  control().onHookForegroundChanged(target_);
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 1; }));
  SetPropW(target_, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
  control().onHookForegroundChanged(target_);
  EXPECT_FALSE(control().lastVerdict().hook);
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 0 && !status().direct; }));
  RemovePropW(target_, kNoDirectProperty);

  // The thread's end takes the mark away too.
  control().onHookForegroundChanged(target_);
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 1; }));
  control().stopHookThread();
  EXPECT_EQ(mark(target_, kDirectOnProperty), 0u);
}

TEST_F(HookThreadTest, HandoverDecidesMidFocusAndAForegroundChangeForgetsIt) {
  control().publishSettings(directFor(AppMode::InPlace));
  EXPECT_STREQ(control().lastVerdict().reason, "no hook rule");
  EXPECT_FALSE(control().hookThreadRunning());

  control().setTipHandover(true, true);
  EXPECT_TRUE(control().lastVerdict().hook && control().lastVerdict().verify);
  EXPECT_EQ(control().decisionsPosted(), 1u);
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 1; }));
  HookStatus s = status();
  EXPECT_FALSE(s.wordStartSeen);  // mid-focus: the word in progress is adopted, not restarted
  EXPECT_TRUE(s.wordPending);
  control().setTipHandover(true, true);
  EXPECT_EQ(control().decisionsPosted(), 1u);

  // Saving settings decides again as a foreground change: the handover is forgotten.
  control().publishSettings(directFor(AppMode::InPlace));
  EXPECT_STREQ(control().lastVerdict().reason, "no hook rule");
  EXPECT_TRUE(waitFor([&] { return mark(target_, kDirectOnProperty) == 0 && !status().direct; }));
}

TEST_F(HookThreadTest, PortableCopyYieldsToTheTextServiceAndWarnsOncePerApp) {
  env_.portable = true;
  SetPropW(target_, kLangMarkProperty, reinterpret_cast<HANDLE>(1));
  SettingsRecord settings;
  settings.switchHotkey = "off";
  control().publishSettings(settings);
  EXPECT_STREQ(control().lastVerdict().reason, "Vietnamese keyboard active (yield)");
  EXPECT_FALSE(control().hookThreadRunning());

  RemovePropW(target_, kLangMarkProperty);
  control().onHookForegroundChanged(target_);
  EXPECT_STREQ(control().lastVerdict().reason, "portable");
  EXPECT_TRUE(waitFor([] { HookStatus h; return queryHookStatus(h, 500) && h.direct && h.keyboardHook; }));
  EXPECT_FALSE(status().verify);
  EXPECT_EQ(mark(target_, kDirectOnProperty), 0u);  // the portable copy never claims DIRECT mode

  settings.appModes[exeKey()] = AppMode::Off;
  control().publishSettings(settings);
  EXPECT_STREQ(control().lastVerdict().reason, "always English");
  EXPECT_TRUE(waitFor([] { return !status().direct; }));

  // A foreground whose level cannot be read is refused, and the user hears of it once.
  settings.appModes.clear();
  control().publishSettings(settings);
  foreground_ = nullptr;
  control().onHookForegroundChanged(target_);
  control().onHookForegroundChanged(target_);
  EXPECT_STREQ(control().lastVerdict().reason, "target integrity unreadable");
  ASSERT_EQ(warned_.size(), 1u);
  EXPECT_EQ(warned_[0], u"tests_direct.exe");
}

// The user's keys into a real edit: the hook swallows them and types the session's text.
TEST_F(HookThreadTest, DirectTypingTypesTelexIntoARealEdit) {
  env_.portable = true;  // direct everywhere, no echo check to wait for
  env_.typeInjectedKeys = true;
  AppLanguagePlace portable;
  portable.portable = true;
  useAppLanguagePlace(portable);
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 180, 30, target_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  ShowWindow(target_, SW_SHOW);
  SetForegroundWindow(target_);
  SetFocus(edit);
  ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == target_ && GetFocus() == edit; }));
  // Earlier chords may leave Ctrl and Shift down in this thread's key state.
  waitFor([] { return false; }, 50);
  send({key(VK_LSHIFT, true), key(VK_LCONTROL, true)});
  waitFor([] { return (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_SHIFT) & 0x8000) == 0; });
  SettingsRecord settings;
  settings.switchHotkey = "off";
  control().publishSettings(settings);
  ASSERT_TRUE(waitFor([] { HookStatus h; return queryHookStatus(h, 500) && h.direct && h.keyboardHook; }));

  auto text = [&] {
    wchar_t buffer[128] = {};
    const int n = GetWindowTextW(edit, buffer, 128);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(n));
  };
  auto keysOf = [](std::string_view typed) {
    std::vector<INPUT> inputs;
    for (char c : typed) {
      const bool upper = c >= 'A' && c <= 'Z';
      const WORD vk = c == ' ' ? VK_SPACE : WORD(upper ? c : c - 'a' + 'A');
      if (upper) inputs.push_back(key(VK_LSHIFT, false));
      inputs.push_back(key(vk, false));
      inputs.push_back(key(vk, true));
      if (upper) inputs.push_back(key(VK_LSHIFT, true));
    }
    return inputs;
  };
  // Key by key, as fast as the calls go.
  for (const INPUT& in : keysOf("vieetj ")) send({in});
  EXPECT_TRUE(waitFor([&] { return text() == u"vi\u1EC7t "; }, 3000)) << utf16ToUtf8(text());
  // A burst in one call: nothing lost, nothing doubled, in order.
  send(keysOf("tieengs Vieetj "));
  EXPECT_TRUE(waitFor([&] { return text() == u"vi\u1EC7t ti\u1EBFng Vi\u1EC7t "; }, 3000)) << utf16ToUtf8(text());
  control().stopHookThread();
  useAppLanguagePlace({});
}

}  // namespace
}  // namespace sln::direct
