// The key-down road of direct typing on the hook thread: the key as Windows gives it, the
// target's language, the log and the hook's result.
#include "direct/win/direct_key_road.h"

#include "core/debug_log.h"
#include "direct/key_road.h"
#include "direct/win/app_language_win.h"
#include "direct/win/hook_thread.h"

namespace sln::direct {
namespace {

// Connects the Windows keyboard hook to directKeyRoad, which decides about the key. directKeyDown
// turns the hook's event into a RoadKey, hands over the hook state with two ports, and translates
// the answer into the hook's result. HookRoadPort supplies language, typed word, time and log on
// request, so they are fetched only when the decision needs them. It holds a reference to the
// state and lives for one call.
class HookRoadPort final : public KeyRoadPort {
 public:
  explicit HookRoadPort(HookState& state) : state_(state) {}
  bool vietnameseOn() override { return isVietnameseOnFor(state_.targetWindow, state_.identity); }
  uint32_t typedWord() override { return readTypedWord(state_.targetWindow); }
  uint64_t now() override { return GetTickCount64(); }
  bool logging() override { return debugLogEnabled(); }
  void log(std::string_view line) override { logLine("hook", line); }

 private:
  HookState& state_;
};

KeyModifiers currentModifiers() {
  auto held = [](int vk) { return uint8_t((GetAsyncKeyState(vk) & 0x8000) != 0 ? 1 : 0); };
  KeyModifiers m;
  m.shift = held(VK_SHIFT);
  m.ctrl = held(VK_CONTROL);
  m.alt = held(VK_MENU);
  m.win = uint8_t(held(VK_LWIN) | held(VK_RWIN));
  // Caps Lock needs the toggle bit, the lowest one, while the keys above use the high bit that
  // tells whether a key is down.
  m.capsLock = uint8_t((GetKeyState(VK_CAPITAL) & 1) != 0 ? 1 : 0);
  return m;
}

}  // namespace

LRESULT directKeyDown(HookState& state, int code, WPARAM wParam, LPARAM lParam) {
  const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  RoadKey key;
  key.pressed = pressedKeyOf(*event);
  // With typeInjectedKeys on, keys sent by other programs are treated like typed ones.
  key.injected = (event->flags & LLKHF_INJECTED) != 0 && !hookThreadConfig().typeInjectedKeys;
  // Modifiers and the scan code are looked up only for a key that direct typing may handle, which
  // keeps the hook short for the others.
  if (state.direct && !state.suspended && !key.injected) {
    key.modifiers = currentModifiers();
    key.backspaceScan = backspaceScanCode();
  }
  // The values are matched by position, so their order must follow that of KeyRoadState.
  KeyRoadState road{state.session,       state.recentWords,  state.wordModel,
                    state.rateBreaker,   state.pendingChunks, state.wordStartSeen,
                    state.direct != 0,   state.suspended != 0, state.sunAwtTarget != 0};
  HookChunkPort chunks(state);
  HookRoadPort port(state);
  if (directKeyRoad(road, chunks, port, key) == HookAction::Swallow) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace sln::direct
