// The hook thread: message loop, thread messages, keyboard and mouse hooks, the raw-input watchdog.
#include "direct/win/hook_thread.h"

#include <atomic>

#include "core/debug_log.h"
#include "core/injection_marker.h"
#include "core/window_marks.h"
#include "direct/win/direct_key_road.h"
#include "direct/win/echo_verify.h"

namespace sln::direct {
namespace {

// Runs one thread that owns the low-level keyboard and mouse hooks and a message-only window, with
// its typing state in one HookState. Other threads reach it by posted thread messages, whose heap
// payloads it frees, or by a status query sent to the window. Changes of the direct, watcher,
// suspend or chord state lead to updateHooks, which compares the wanted hooks with the installed
// ones. Keys pass the chord watcher before directKeyDown, while raw input reaches the window
// separately and reveals a silent hook. configureHookThread must run before the thread starts,
// because gConfig has no lock.
HookThreadConfig gConfig;
// Set and cleared by the hook thread; the hook procedures and the sink window run there too.
std::atomic<HookState*> gState{nullptr};
// Kept apart from gState so that other threads can find the window without touching the HookState,
// which the hook thread deletes at its end.
std::atomic<HWND> gSinkWindow{nullptr};

void hookLog(std::string_view text) {
  if (debugLogEnabled()) logLine("hook", text);
}

// The port is built for the target window of this moment, so callers drop chunks before they
// change targetWindow.
void dropChunks(HookState& s, std::string_view reason) {
  HookChunkPort port(s);
  dropPendingChunks(s.pendingChunks, port, reason);
}

// The marked window can vanish at any time, hence the IsWindow test. The handle is cleared either
// way, so a second call does nothing.
void removeDirectOnMark(HookState& s) {
  if (s.directOnWindow && IsWindow(s.directOnWindow)) RemovePropW(s.directOnWindow, kDirectOnProperty);
  s.directOnWindow = nullptr;
}

// Inside a low-level hook the asynchronous key state does not yet include the event being handled.
// With Ctrl held and Shift going down, the result is kCtrlBit alone.
uint8_t heldModifiers() {
  auto held = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
  uint8_t bits = 0;
  if (held(VK_CONTROL)) bits |= kCtrlBit;
  if (held(VK_SHIFT)) bits |= kShiftBit;
  if (held(VK_MENU)) bits |= kAltBit;
  if (held(VK_LWIN) || held(VK_RWIN)) bits |= kWinBit;
  return bits;
}

bool mouseButtonHeld() {
  return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
         (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
}

// Lets a hook procedure ask for a new hook set without installing or removing hooks while it runs;
// updateHooks follows from the message loop. The hook procedures run on this same thread, so the
// current thread id is the right address.
void postRecheck() { PostThreadMessageW(GetCurrentThreadId(), kHookRecheckMessage, 0, 0); }

void onSettings(HookState& s, SettingsRecord* payload) {
  assignSettingsRecord(s.settings, *payload);
  delete payload;
  TypingSession& session = s.session;
  setSessionOptions(session, hookEngineOptions(s.settings));
  session.autoRestore = s.settings.autoRestore;
  session.reEditWord = 0;
  session.underlineMisspelled = 0;
  // The session borrows a pointer into s.settings, which lives in the same HookState. It is chosen
  // anew on every settings message because the list may have become empty or filled.
  session.shortcuts = s.settings.shortcuts.empty() ? nullptr : &s.settings.shortcuts;
  session.logSink = nullptr;
  session.verbose = 0;
  s.recentWords.enabled = s.settings.reEditWord;
  forgetRecentWords(s);
  setInPlaceMode(session, 1);
  const uint8_t on = watcherWanted(s.settings) ? 1 : 0;
  // Hooks are touched only when the watcher's wish changes. The armed chord is cleared before
  // updateHooks, since hooksWanted takes both values into account.
  if (on != s.watcherOn) {
    s.watcherOn = on;
    s.chordArmed = 0;
    updateHooks(s);
    hookLog(on ? "Ctrl+Shift watcher on (switches to Selvarine from another keyboard)" : "Ctrl+Shift watcher off");
  }
}

void onForeground(HookState& s, ForegroundDecision* d) {
  // Must be computed before the fields below are overwritten. Direct has to be on already, so a
  // window where it was stopped counts as a new target when it is chosen again.
  const bool sameTarget = s.direct && s.targetWindow == d->foreground;
  if (!(d->hook && sameTarget)) dropChunks(s, "foreground changed");
  s.sunAwtTarget = d->hook && d->identity.className.starts_with("SunAwt") ? 1 : 0;
  s.appKey = d->appKey;
  s.identity = d->identity;
  s.focusThreadId = d->focusThreadId;
  s.targetWindow = d->foreground;
  s.verify = d->verify;
  setDirect(s, d->hook != 0);
  // The mark sits on the root window and only while both hook and verify hold. Two child windows
  // under one root give the same wanted handle, so moving between them leaves the mark alone.
  HWND wanted = (d->hook && d->verify && d->foreground) ? GetAncestor(d->foreground, GA_ROOT) : nullptr;
  if (wanted != s.directOnWindow) {
    removeDirectOnMark(s);
    s.directOnWindow = wanted;
    if (wanted) SetPropW(wanted, kDirectOnProperty, reinterpret_cast<HANDLE>(1));
  }
  if (!d->hook) {
    s.wordStartSeen = 0;
    clearWordModelPending(s);
  } else if (!sameTarget) {
    // A new foreground window counts as a seen word start and cancels a handed-over word. With
    // newForeground 0 and wordPassed 1, wordStartSeen becomes 0 and pending 1; with newForeground
    // 1, they become 1 and 0. The same target keeps its word state.
    s.wordStartSeen = d->newForeground;
    clearWordModelPending(s);
    s.wordModel.pending = d->newForeground == 0 ? d->wordPassed : 0;
    s.wordModel.active = 0;
  }
  delete d;
}

void onDirectStopped(HookState& s) {
  dropChunks(s, "Direct stopped here");
  forgetRecentWords(s);
  setDirect(s, false);
  removeDirectOnMark(s);
  s.wordStartSeen = 0;
  clearWordModelPending(s);
  hookLog("stopped for this field (Direct fell back to composition)");
}

void onSuspend(HookState& s, bool suspend) {
  // A repeated suspend or resume returns here, so it cannot reset a word in progress.
  if ((s.suspended != 0) == suspend) return;
  if (suspend) dropChunks(s, "suspended");
  // Set before updateHooks, which reads it. The values of direct and watcherOn stay as they were,
  // so a resume can restore the hooks without a new foreground decision.
  s.suspended = suspend ? 1 : 0;
  forgetRecentWords(s);
  s.chordArmed = 0;
  resetTypingSession(s.session);
  clearWordModelPending(s);
  updateHooks(s);
  // Keys typed during the suspend went unseen, so the caret may stand inside a word.
  if (!suspend && s.direct) s.wordStartSeen = 0;
  hookLog(suspend ? "suspended (game / fullscreen): hooks removed" : "resumed");
}

void handleThreadMessage(HookState& s, const MSG& msg) {
  switch (msg.message) {
    case kHookSettingsMessage:
      if (msg.lParam) onSettings(s, reinterpret_cast<SettingsRecord*>(msg.lParam));
      break;
    case kHookForegroundMessage:
      if (msg.lParam) onForeground(s, reinterpret_cast<ForegroundDecision*>(msg.lParam));
      break;
    case kHookDirectStoppedMessage: onDirectStopped(s); break;
    case kHookSuspendMessage: onSuspend(s, msg.wParam == 1); break;
    case kHookRecheckMessage: updateHooks(s); break;
    case kHookQuitMessage: PostQuitMessage(0); break;
    default: break;
  }
}

// A payload still queued when the loop ends belongs to this thread too.
void freeQueuedPayloads() {
  MSG msg;
  // The filter covers just the two adjacent message numbers that carry a heap payload. Messages
  // for a window are skipped, because their lParam is not one of these pointers.
  while (PeekMessageW(&msg, nullptr, kHookSettingsMessage, kHookForegroundMessage, PM_REMOVE)) {
    if (msg.hwnd) continue;
    if (msg.message == kHookSettingsMessage) delete reinterpret_cast<SettingsRecord*>(msg.lParam);
    if (msg.message == kHookForegroundMessage) delete reinterpret_cast<ForegroundDecision*>(msg.lParam);
  }
}

void fillStatus(const HookState& s, HookStatus& out) {
  out.keyboardHook = s.keyboardHook != nullptr;
  out.mouseHook = s.mouseHook != nullptr;
  out.rawInputOn = s.rawInputOn != 0;
  out.watcherOn = s.watcherOn != 0;
  out.chordArmed = s.chordArmed != 0;
  out.direct = s.direct != 0;
  out.verify = s.verify != 0;
  out.suspended = s.suspended != 0;
  out.wordStartSeen = s.wordStartSeen != 0;
  out.sunAwtTarget = s.sunAwtTarget != 0;
  out.wordPending = s.wordModel.pending != 0;
  out.lastHookEventTick = s.lastHookEventTick;
  out.targetWindow = s.targetWindow;
  out.directOnWindow = s.directOnWindow;
  out.options = s.session.options;
}

// The watchdog: a key press seen by raw input is compared with the tick of the last hook event.
// Windows can drop a slow low-level hook without any notice, and the stale tick is then the only
// sign.
void onRawInput(HookState& s, LPARAM lParam) {
  if (s.suspended || !(s.direct || s.watcherOn)) return;
  RAWINPUT input{};
  UINT size = sizeof(input);
  UINT got = GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER));
  // The length is checked before the keyboard part of the union is read; an error or a short
  // record ends here.
  if (got == static_cast<UINT>(-1) || got < sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD)) return;
  if (input.header.dwType != RIM_TYPEKEYBOARD || (input.data.keyboard.Flags & RI_KEY_BREAK)) return;
  if (!s.keyboardHookWanted) return;
  if (watchdogShouldReinstall(s.lastHookEventTick, GetTickCount64(), s.watchdogThresholdMs)) {
    hookLog("keyboard hook silent while keys arrive: reinstalled");
    reinstallKeyboardHook(s);
  }
}

}  // namespace

void configureHookThread(const HookThreadConfig& config) { gConfig = config; }

HookChunkPort::HookChunkPort(HookState& state)
    : WindowChunkPort(systemInputInjector(), state.sinkWindow, state.targetWindow), state_(state) {}

// The qualifier is needed because the member's own name hides the free function.
void HookChunkPort::resetHookSession() { direct::resetHookSession(state_); }

// The stop is posted, not called, so onDirectStopped drops the chunks from the message loop after
// the current chunk work has returned, not in the middle of it.
void HookChunkPort::stopDirectAfterRefusal() {
  markNoDirectAfterRefusal(state_.focusThreadId, state_.targetWindow);
  PostThreadMessageW(GetCurrentThreadId(), kHookDirectStoppedMessage, 0, 0);
}

void HookChunkPort::requestEchoVerifyForWord() {
  direct::requestEchoVerifyForWord(state_.session, state_.verify != 0, state_.targetWindow, state_.focusThreadId,
                                   state_.verifyGeneration);
}
const HookThreadConfig& hookThreadConfig() { return gConfig; }

void forgetRecentWords(HookState& s) { forgetRecentWords(s.recentWords); }

// Leaves wordModel.active alone; resetHookSession replaces the whole model instead.
void clearWordModelPending(HookState& s) {
  s.wordModel.pending = 0;
  s.wordModel.rawKeys.clear();
  s.wordModel.modelText.clear();
}

void resetHookSession(HookState& s) {
  dropWord(s.session);
  forgetRecentWords(s);
  s.wordModel = WordModel();
}

void setDirect(HookState& s, bool on) {
  forgetRecentWords(s);
  const uint8_t want = on ? 1 : 0;
  // An unchanged wish returns early only if no keyboard hook is needed or one is installed. With
  // direct already 1, not suspended and keyboardHook null after a refusal, the call goes on and
  // tries the installation again.
  if (s.direct == want && (s.suspended || (!on && !s.watcherOn) || s.keyboardHook)) return;
  s.direct = want;
  updateHooks(s);
  resetTypingSession(s.session);
}

// Safe to repeat: a hook is installed only when wanted and absent, and removed only when unwanted
// and present. A refused hook stays null, so the next call tries again.
void updateHooks(HookState& s) {
  const HooksWanted wanted = hooksWanted(s.suspended, s.direct, s.watcherOn, s.chordArmed);
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (wanted.keyboard && !s.keyboardHook) {
    s.keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHookProc, module, 0);
    // The silence is measured from the installation, not from an event before it.
    s.lastHookEventTick = GetTickCount64();
    if (!s.keyboardHook) hookLog("keyboard hook refused");
  } else if (!wanted.keyboard && s.keyboardHook) {
    UnhookWindowsHookEx(s.keyboardHook);
    s.keyboardHook = nullptr;
  }
  if (wanted.mouse && !s.mouseHook) {
    s.mouseHook = SetWindowsHookExW(WH_MOUSE_LL, mouseHookProc, module, 0);
  } else if (!wanted.mouse && s.mouseHook) {
    UnhookWindowsHookEx(s.mouseHook);
    s.mouseHook = nullptr;
  }
  // Follows the hook that really exists, not the wanted one, so a refused hook leaves the watchdog
  // without input.
  setRawInputSink(s, s.keyboardHook != nullptr);
  const uint8_t keyboardWanted = wanted.keyboard ? 1 : 0;
  if (keyboardWanted != s.keyboardHookWanted) {
    s.keyboardHookWanted = keyboardWanted;
    s.lastHookEventTick = GetTickCount64();
  }
}

void removeHooks(HookState& s) {
  if (s.keyboardHook) UnhookWindowsHookEx(s.keyboardHook);
  if (s.mouseHook) UnhookWindowsHookEx(s.mouseHook);
  s.keyboardHook = nullptr;
  s.mouseHook = nullptr;
  setRawInputSink(s, false);
}

// rawInputOn changes only after a successful registration, so a failed attempt is repeated at the
// next updateHooks.
void setRawInputSink(HookState& s, bool on) {
  if ((s.rawInputOn != 0) == on) return;
  RAWINPUTDEVICE device{};
  device.usUsagePage = 1;
  device.usUsage = 6;
  if (on) {
    if (!s.sinkWindow) return;
    // Delivers keys to the sink window although it never has the focus; this flag requires a
    // target window. Removal below requires a null one.
    device.dwFlags = RIDEV_INPUTSINK;
    device.hwndTarget = s.sinkWindow;
    if (!RegisterRawInputDevices(&device, 1, sizeof(device))) return;
  } else {
    device.dwFlags = RIDEV_REMOVE;
    device.hwndTarget = nullptr;
    RegisterRawInputDevices(&device, 1, sizeof(device));
  }
  s.rawInputOn = on ? 1 : 0;
}

// Windows does not report a dropped hook, so the old handle still looks valid and updateHooks
// alone would change nothing. Removing the hooks first sets the handles to null, which makes it
// install them again.
void reinstallKeyboardHook(HookState& s) {
  forgetRecentWords(s);
  removeHooks(s);
  updateHooks(s);
  s.lastHookEventTick = GetTickCount64();
}

LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HookState* s = gState.load(std::memory_order_acquire);
  if (code != HC_ACTION || !s) return CallNextHookEx(nullptr, code, wParam, lParam);
  const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  // Keys this program injected carry the marker and pass straight through, otherwise its own
  // output would be handled as typing.
  if (event->dwExtraInfo == sln::kInjectionMarker) return CallNextHookEx(nullptr, code, wParam, lParam);
  s->lastHookEventTick = GetTickCount64();
  // WM_SYSKEYDOWN is what a key sends while Alt is held.
  const bool keyDown = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
  const bool injected = (event->flags & LLKHF_INJECTED) != 0;
  // The watcher needs releases as well as presses. An injected key that it must not see takes the
  // other branch, where a press still goes on to directKeyDown.
  if (s->watcherOn && (!injected || gConfig.watchInjectedKeys)) {
    ChordEvent chord;
    chord.virtualKey = event->vkCode;
    chord.keyDown = keyDown;
    chord.heldModifiers = heldModifiers();
    chord.mouseButtonHeld = mouseButtonHeld();
    chord.suspended = s->suspended != 0;
    const ChordStep step = watchChord(s->chordArmed, s->chordMask, chord);
    if (step.postSwitch && gConfig.appWindow) PostMessageW(gConfig.appWindow, gConfig.switchKeyMessage, 0, 0);
    if (step.armedChanged) postRecheck();
    if (step.passKey) return CallNextHookEx(nullptr, code, wParam, lParam);
  } else if (!keyDown) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // The result is the answer to Windows: a nonzero value keeps the key from the application.
  return directKeyDown(*s, code, wParam, lParam);
}

LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HookState* s = gState.load(std::memory_order_acquire);
  if (code == HC_ACTION && s &&
      (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN)) {
    // A click during Ctrl+Shift cancels the chord, so releasing the keys afterwards finds it
    // disarmed.
    if (s->chordArmed) {
      s->chordArmed = 0;
      postRecheck();
    }
    HookChunkPort port(*s);
    // The hook runs before the application gets the click, so waiting chunks are handled while the
    // caret is still at the old word. The session is reset only after that.
    flushPendingChunks(s->pendingChunks, port, KeyInputs(), "click");
    resetHookSession(*s);
    s->wordStartSeen = 1;  // a click places the caret: the next key starts a word
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK hookSinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HookState* s = gState.load(std::memory_order_acquire);
  switch (message) {
    case WM_INPUT:
      if (s) onRawInput(*s, lParam);
      break;
    case WM_TIMER:
      if (wParam == kChunkTimerId) {
        if (s) {
          HookChunkPort port(*s);
          onChunkTimer(s->pendingChunks, port);
        } else {
          // Without a state there is no queue to serve, so the timer is stopped.
          KillTimer(window, kChunkTimerId);
        }
        return 0;
      }
      break;
    case kHookStatusQueryMessage:
      if (!s || !lParam) return 0;
      fillStatus(*s, *reinterpret_cast<HookStatus*>(lParam));
      return 1;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI hookThreadMain(void* readyEvent) {
  // Key and mouse input on the desktop waits for the low-level hook procedures, so a delay on this
  // thread is felt in every application.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  auto* s = new HookState();
  s->watchdogThresholdMs = gConfig.watchdogThresholdMs;
  initTypingSession(s->session);
  gState.store(s, std::memory_order_release);

  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = hookSinkWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kHookSinkClass;
  RegisterClassExW(&wc);  // already registered by an earlier run of the thread: same procedure
  // If creation fails the loop still runs, but without raw input, chunk timer or status queries,
  // since each of them needs this window.
  s->sinkWindow = CreateWindowExW(0, kHookSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  gSinkWindow.store(s->sinkWindow);

  MSG msg;
  // Creates the thread's message queue. PostThreadMessageW fails for a thread without one, so the
  // ready event is set only afterwards.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (readyEvent) SetEvent(static_cast<HANDLE>(readyEvent));

  // The comparison ends the loop on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      handleThreadMessage(*s, msg);
    }
  }

  // The order matters: the hooks go first so that no new event enters, raw input is unregistered
  // while its window exists, and gState becomes null before the state is deleted.
  removeHooks(*s);
  removeDirectOnMark(*s);
  gSinkWindow.store(nullptr);
  if (s->sinkWindow) DestroyWindow(s->sinkWindow);
  s->sinkWindow = nullptr;
  gState.store(nullptr, std::memory_order_release);
  destroyTypingSession(s->session);
  delete s;
  freeQueuedPayloads();
  return 0;
}

HWND hookSinkWindow() { return gSinkWindow.load(); }

bool queryHookStatus(HookStatus& status, uint32_t timeoutMs) {
  HWND sink = hookSinkWindow();
  if (!sink) return false;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(sink, kHookStatusQueryMessage, 0, reinterpret_cast<LPARAM>(&status), SMTO_BLOCK,
                           timeoutMs, &result)) {
    return false;
  }
  // The window answers 0 when it has no state to report, so a delivered message alone is not
  // success.
  return result == 1;
}

}  // namespace sln::direct
