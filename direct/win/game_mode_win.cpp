// Game mode on the app's UI thread: the Windows calls behind the suspend state.
#include "direct/win/game_mode_win.h"

#include <shellapi.h>

#include <string>

#include "app/job_intake.h"
#include "core/debug_log.h"
#include "core/window_marks.h"
#include "direct/win/hook_thread.h"

namespace sln::direct {
namespace {

// The watch whose WinEvent hook is installed; one per process, on the UI thread.
GameModeWatch* gWatchOwner = nullptr;

// GameWindow is the integer form of an HWND in which the port exchanges windows with GameMode; 0
// stands for no window.
HWND hwnd(GameWindow window) { return reinterpret_cast<HWND>(window); }
GameWindow idOf(HWND window) { return reinterpret_cast<GameWindow>(window); }

// The text service's window is found by title, the prefix followed by the decimal thread id, such
// as "4120" for thread 4120. The search starts under HWND_MESSAGE because message-only windows do
// not turn up in an ordinary top-level search.
HWND findTextServiceWindow(DWORD threadId) {
  std::wstring title = reinterpret_cast<const wchar_t*>(app::kTipWindowTitlePrefix) + std::to_wstring(threadId);
  return FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str());
}

}  // namespace

void CALLBACK fullscreenEventProc(HWINEVENTHOOK, DWORD, HWND window, LONG idObject, LONG, DWORD, DWORD) {
  // Events about parts of a window, such as its caret, are dropped, and so are events that arrive
  // after watchForeground(false) cleared the owner.
  if (idObject == OBJID_WINDOW && window && gWatchOwner) gWatchOwner->onForegroundEvent(window);
}

GameModeWatch::GameModeWatch(GameModeEnv env) : env_(std::move(env)) {}

// The callback reaches this object through a global pointer, so the hook and the pointer must go
// before the object does.
GameModeWatch::~GameModeWatch() { watchForeground(false); }

bool GameModeWatch::handleGameModeMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  // A hotkey id that GameMode does not accept leaves result untouched and returns false, so the
  // caller can handle it.
  if (message == WM_HOTKEY && game_.onHotkey(static_cast<int>(wParam))) {
    result = 0;
    return true;
  }
  if (message == WM_TIMER && wParam == kFullscreenRecheckTimer) {
    game_.onRecheckTimer();
    result = 0;
    return true;
  }
  return false;
}

void GameModeWatch::onForegroundEvent(HWND window) { game_.checkFullscreenForeground(idOf(window), true); }

SettingsRecord& GameModeWatch::settings() { return env_.settings ? env_.settings() : ownSettings_; }

bool GameModeWatch::registerHotkey(uint32_t modifiers, uint32_t key) {
  // Fails when the combination is already registered elsewhere; the port passes that on as false.
  return RegisterHotKey(env_.appWindow, kGameModeHotkeyId, modifiers, key) != 0;
}

void GameModeWatch::unregisterHotkey() { UnregisterHotKey(env_.appWindow, kGameModeHotkeyId); }

// Can be called repeatedly with the same value. If installing the hook fails, eventHook_ stays
// null, foregroundWatched() answers false and the next call tries again.
void GameModeWatch::watchForeground(bool on) {
  if (!on) {
    if (eventHook_) UnhookWinEvent(eventHook_);
    eventHook_ = nullptr;
    // Cleared only by its current owner, so a watch being switched off does not silence another
    // that took over.
    if (gWatchOwner == this) gWatchOwner = nullptr;
    return;
  }
  if (eventHook_) return;
  gWatchOwner = this;
  eventHook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, fullscreenEventProc, 0, 0,
                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

GameWindow GameModeWatch::foregroundWindow() { return idOf(GetForegroundWindow()); }

GameWindow GameModeWatch::rootOf(GameWindow window) {
  return window ? idOf(GetAncestor(hwnd(window), GA_ROOT)) : 0;
}

bool GameModeWatch::isWindow(GameWindow window) { return window && IsWindow(hwnd(window)); }

FullscreenFacts GameModeWatch::factsOf(GameWindow root) {
  FullscreenFacts facts;
  HWND w = hwnd(root);
  wchar_t name[64] = {};
  int n = GetClassNameW(w, name, 64);
  facts.shell = w == GetShellWindow() || w == GetDesktopWindow() ||
                isShellWindowClass(std::u16string_view(reinterpret_cast<const char16_t*>(name), n > 0 ? n : 0));
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  facts.own = pid == GetCurrentProcessId() && !env_.ownWindowsCount;
  RECT window{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // If either call fails, covers keeps its default.
  if (GetWindowRect(w, &window) && GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &monitor)) {
    // The full monitor rectangle, not the work area: with a 40-pixel taskbar on a 1080-line
    // monitor the work area ends at 1040, while this one ends at 1080.
    const RECT& m = monitor.rcMonitor;
    facts.covers = coversMonitor({window.left, window.top, window.right, window.bottom},
                                 {m.left, m.top, m.right, m.bottom});
  }
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a plain nonzero test would also accept a
  // window that merely has a border.
  facts.fullCaption = (GetWindowLongW(w, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  return facts;
}

bool GameModeWatch::notificationState(uint32_t& state) {
  if (env_.notificationState) return env_.notificationState(state);
  QUERY_USER_NOTIFICATION_STATE q = QUNS_ACCEPTS_NOTIFICATIONS;
  // On failure state is left unwritten, so the caller must look at the return value first.
  if (FAILED(SHQueryUserNotificationState(&q))) return false;
  state = static_cast<uint32_t>(q);
  return true;
}

void GameModeWatch::setSuspendMark(GameWindow window, bool on) {
  if (on) {
    // The value must not be null, since GetPropW returns null for a missing property and the mark
    // could not be told from its absence.
    SetPropW(hwnd(window), kSuspendProperty, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropW(hwnd(window), kSuspendProperty);
  }
}

void GameModeWatch::notifyTextServiceWindows(GameWindow window, uint32_t wParam) {
  if (!window) return;
  DWORD t1 = GetWindowThreadProcessId(hwnd(window), nullptr);
  if (!t1) return;
  // The focus may sit in a window of another thread attached to this one (a plug-in, a child process).
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  DWORD t2 = GetGUIThreadInfo(t1, &info) && info.hwndFocus ? GetWindowThreadProcessId(info.hwndFocus, nullptr) : 0;
  // Without a readable focus both ids are the same and one message is enough. With the window on
  // thread 100 and the focus on thread 200, both threads' text service windows are told.
  if (!t2) t2 = t1;
  if (HWND tip = findTextServiceWindow(t1)) PostMessageW(tip, kTipSuspendMessage, wParam, 0);
  if (t2 == t1) return;
  if (HWND tip = findTextServiceWindow(t2)) PostMessageW(tip, kTipSuspendMessage, wParam, 0);
}

void GameModeWatch::postHookSuspend(bool suspended) {
  // 0 means there is no thread to tell; one that starts later learns of a suspension from
  // HookControl::startHookThread.
  DWORD thread = env_.hookThreadId ? env_.hookThreadId() : 0;
  if (thread) PostThreadMessageW(thread, kHookSuspendMessage, suspended ? 1 : 0, 0);
}

void GameModeWatch::startRecheckTimer(uint32_t delayMs) {
  // Setting the same timer id again replaces the running timer, so the delay starts over. The
  // timer repeats until killRecheckTimer.
  if (env_.appWindow) SetTimer(env_.appWindow, kFullscreenRecheckTimer, delayMs, nullptr);
}

void GameModeWatch::killRecheckTimer() {
  if (env_.appWindow) KillTimer(env_.appWindow, kFullscreenRecheckTimer);
}

void GameModeWatch::saveAndApplySettings() {
  if (env_.saveAndApplySettings) {
    env_.saveAndApplySettings();
  } else {
    // Without an outside save function the changed settings still have to take effect, so GameMode
    // applies them directly.
    game_.applyGameModeSettings();
  }
}

void GameModeWatch::refreshSettingsWindow() {
  if (env_.refreshSettingsWindow) env_.refreshSettingsWindow();
}

void GameModeWatch::showToast(uint32_t uiTextId) {
  if (env_.showToast) env_.showToast(uiTextId);
}

bool GameModeWatch::logEnabled() { return debugLogEnabled(); }

void GameModeWatch::log(std::string_view text) { logLine("game", text); }

}  // namespace sln::direct
