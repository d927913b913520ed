// SendInput for direct typing behind a small injector interface, the hook's key records, and the mark a refused injection leaves.
#pragma once

#include <windows.h>

#include <vector>

#include "core/injection_marker.h"
#include "core/win/input_injector.h"
#include "direct/key_steps.h"
#include "direct/split_correction.h"

namespace sln::direct {

// HookDirectStoppedMessage: direct typing stops for the field (thread message to the hook thread).
inline constexpr UINT kHookDirectStoppedMessage = 0x8003;

using sln::InputInjector;
using sln::systemInputInjector;

// INPUT_KEYBOARD records, time 0, dwExtraInfo the injection marker.
std::vector<INPUT> toInputRecords(const KeyInputs& events);
// One SendInput of all events; the number accepted.
size_t sendKeyInputs(InputInjector& injector, const KeyInputs& events);

// The hook event as a key to re-send: its scan code, or the layout's when the event has 0.
PressedKey pressedKeyOf(const KBDLLHOOKSTRUCT& event);
// The layout's scan code of Backspace, for InputEventSink.
uint16_t backspaceScanCode();
// Ctrl, Alt or a Win key is held now: no edit may be injected under it.
bool injectionModifierHeld();

// The focus window of a GUI thread; null when there is none or the call fails.
HWND focusWindowOfThread(DWORD threadId);

// After a refused SendInput: "Selvarine.NoDirect" on the focus window of the thread (or
// the target without one) and on the target, so the text service keeps the field.
void markNoDirectAfterRefusal(DWORD focusThreadId, HWND targetWindow);

// The Windows half of the chunk port: SendInput, the chunk timer on the sink window, the
// foreground and modifier checks. The hook thread adds the word reset, the stop after a
// refusal (markNoDirectAfterRefusal and kHookDirectStoppedMessage) and the echo request.
class WindowChunkPort : public ChunkPort {
 public:
  WindowChunkPort(InputInjector& injector, HWND sinkWindow, HWND targetWindow)
      : injector_(injector), sinkWindow_(sinkWindow), targetWindow_(targetWindow) {}
  size_t sendInputs(const KeyInputs& events) override { return sendKeyInputs(injector_, events); }
  void setChunkTimer(bool on) override;
  bool targetIsForeground() override { return GetForegroundWindow() == targetWindow_; }
  bool modifierHeld() override { return injectionModifierHeld(); }
  void setTargetWindow(HWND window) { targetWindow_ = window; }

 private:
  InputInjector& injector_;
  HWND sinkWindow_;
  HWND targetWindow_;
};

}  // namespace sln::direct
