// Key records to INPUT with the marker, SendInput, and the NoDirect mark after a refusal.
#include "direct/win/key_injector.h"

#include "core/debug_log.h"
#include "core/window_marks.h"

namespace sln::direct {
namespace {

// Turns key records into marked INPUT records, sends them in one call and returns the accepted
// count. The marker lets the keyboard hook recognise and skip them. After a refusal, a window
// property on the focus window and the target records that direct typing must stop there.
void markNoDirect(HWND window) { SetPropW(window, kNoDirectProperty, reinterpret_cast<HANDLE>(1)); }

}  // namespace

std::vector<INPUT> toInputRecords(const KeyInputs& events) {
  std::vector<INPUT> records(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    INPUT& r = records[i];
    r.type = INPUT_KEYBOARD;
    r.ki.wVk = events[i].virtualKey;
    r.ki.wScan = events[i].scan;
    r.ki.dwFlags = events[i].flags;
    r.ki.time = 0;
    r.ki.dwExtraInfo = kInjectionMarker;
  }
  return records;
}

size_t sendKeyInputs(InputInjector& injector, const KeyInputs& events) {
  if (events.empty()) return 0;
  const std::vector<INPUT> records = toInputRecords(events);
  return injector.send(records.data(), UINT(records.size()));
}

PressedKey pressedKeyOf(const KBDLLHOOKSTRUCT& event) {
  PressedKey key;
  key.virtualKey = uint16_t(event.vkCode);
  key.scan = uint16_t(event.scanCode != 0 ? event.scanCode : MapVirtualKeyW(event.vkCode, MAPVK_VK_TO_VSC));
  key.extended = (event.flags & LLKHF_EXTENDED) != 0;
  return key;
}

uint16_t backspaceScanCode() { return uint16_t(MapVirtualKeyW(VK_BACK, MAPVK_VK_TO_VSC)); }

bool injectionModifierHeld() {
  // Shift is not in the list, so typing a capital letter does not block an edit.
  for (int key : {VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) {
    if (GetAsyncKeyState(key) & 0x8000) return true;
  }
  return false;
}

HWND focusWindowOfThread(DWORD threadId) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  // GetGUIThreadInfo takes thread 0 as the foreground thread, so 0 is turned away first.
  if (threadId == 0 || !GetGUIThreadInfo(threadId, &info)) return nullptr;
  return info.hwndFocus;
}

void markNoDirectAfterRefusal(DWORD focusThreadId, HWND targetWindow) {
  HWND focus = focusWindowOfThread(focusThreadId);
  if (focus == nullptr) focus = targetWindow;
  if (focus != nullptr) markNoDirect(focus);
  // A focused child inside the target gives two marks; without a focus window the target gets just
  // one.
  if (targetWindow != nullptr && targetWindow != focus) markNoDirect(targetWindow);
  if (debugLogEnabled()) logLine("direct", "direct mode -> composition for this field: SendInput refused");
}

void WindowChunkPort::setChunkTimer(bool on) {
  if (sinkWindow_ == nullptr) return;
  if (on) {
    // Setting a timer with the same id replaces the running one and restarts its interval.
    SetTimer(sinkWindow_, kChunkTimerId, kChunkTimerMs, nullptr);
  } else {
    KillTimer(sinkWindow_, kChunkTimerId);
  }
}

}  // namespace sln::direct
