// The hook thread: its state, its thread messages, the low-level hooks and the sink window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_record.h"
#include "core/typing_session.h"
#include "direct/app_identity.h"
#include "direct/hook_rules.h"
#include "direct/rate_breaker.h"
#include "direct/recent_words.h"
#include "direct/win/key_injector.h"
#include "direct/word_model.h"

namespace sln::direct {

// Thread messages to the hook thread; heap payloads belong to it once the post succeeded.
inline constexpr UINT kHookSettingsMessage = 0x8001;       // lParam: new SettingsRecord
inline constexpr UINT kHookForegroundMessage = 0x8002;     // lParam: new ForegroundDecision
// kHookDirectStoppedMessage 0x8003 comes with the injector, which posts it after a refusal.
inline constexpr UINT kHookSuspendMessage = 0x8004;        // wParam 1 suspend, 0 resume
inline constexpr UINT kHookRecheckMessage = 0x8005;
inline constexpr UINT kHookQuitMessage = 0x8006;
// Sent to the sink window: fills the HookStatus at lParam on the hook thread.
inline constexpr UINT kHookStatusQueryMessage = 0x8010;

inline constexpr wchar_t kHookSinkClass[] = L"SelvarineHookSink";

// The UI thread's decision for one foreground window (or a handover change).
struct ForegroundDecision {
  AppIdentity identity;
  std::u16string appKey;
  uint32_t focusThreadId = 0;
  HWND foreground = nullptr;
  uint8_t hook = 0;
  uint8_t verify = 0;
  uint8_t newForeground = 0;
  uint8_t wordPassed = 0;
};

// Handed over by the app's start-up before the thread starts; read by the hook thread.
struct HookThreadConfig {
  HWND appWindow = nullptr;
  UINT switchKeyMessage = 0x8074;
  // Real typing is never injected; tests drive the chord watcher with SendInput.
  bool watchInjectedKeys = false;
  // Tests type with SendInput too: unmarked injected keys then count as the user's.
  bool typeInjectedKeys = false;
  uint32_t watchdogThresholdMs = kWatchdogThresholdMs;
};

void configureHookThread(const HookThreadConfig& config);
const HookThreadConfig& hookThreadConfig();

struct HookState {
  SettingsRecord settings;
  TypingSession session;
  RateBreaker rateBreaker;
  uint32_t watchdogThresholdMs = kWatchdogThresholdMs;
  uint64_t lastHookEventTick = 0;
  uint8_t keyboardHookWanted = 0;
  HHOOK keyboardHook = nullptr;
  HHOOK mouseHook = nullptr;
  HWND sinkWindow = nullptr;
  uint8_t rawInputOn = 0;
  uint32_t focusThreadId = 0;
  HWND targetWindow = nullptr;
  std::u16string appKey;
  uint8_t direct = 0;
  uint8_t verify = 0;
  AppIdentity identity;
  uint8_t wordStartSeen = 0;
  HWND directOnWindow = nullptr;
  uint64_t verifyGeneration = 0;
  uint8_t suspended = 0;
  uint8_t watcherOn = 0;
  uint8_t chordMask = kSwitchChordMask;
  uint8_t chordArmed = 0;
  RecentWords recentWords;
  WordModel wordModel;
  uint8_t sunAwtTarget = 0;
  PendingChunks pendingChunks;
};

// The chunk queue's port over the hook's state: SendInput, the chunk timer on the sink window,
// the word reset, the stop after a refusal and the echo request. Built on the stack per use.
class HookChunkPort final : public WindowChunkPort {
 public:
  explicit HookChunkPort(HookState& state);
  void resetHookSession() override;
  void stopDirectAfterRefusal() override;
  void requestEchoVerifyForWord() override;

 private:
  HookState& state_;
};

// The thread procedure; param is the manual-reset ready event, set once window and queue exist.
DWORD WINAPI hookThreadMain(void* readyEvent);

LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK hookSinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On the hook thread only.
void setDirect(HookState& state, bool on);
void updateHooks(HookState& state);
void removeHooks(HookState& state);
void setRawInputSink(HookState& state, bool on);
void reinstallKeyboardHook(HookState& state);
void resetHookSession(HookState& state);
void forgetRecentWords(HookState& state);
void clearWordModelPending(HookState& state);  // the pending flag and the texts

// A snapshot of the thread's state, read on the hook thread through its sink window.
struct HookStatus {
  bool keyboardHook = false;
  bool mouseHook = false;
  bool rawInputOn = false;
  bool watcherOn = false;
  bool chordArmed = false;
  bool direct = false;
  bool verify = false;
  bool suspended = false;
  bool wordStartSeen = false;
  bool sunAwtTarget = false;
  bool wordPending = false;  // a handed-over word waits for adoption
  uint64_t lastHookEventTick = 0;
  HWND targetWindow = nullptr;
  HWND directOnWindow = nullptr;
  EngineOptions options = 0;
};

// The sink window while the thread runs, else null.
HWND hookSinkWindow();
bool queryHookStatus(HookStatus& status, uint32_t timeoutMs);

}  // namespace sln::direct
