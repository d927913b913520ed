// SendInput and the keyboard layout as the key retypes reach them.
#include "tip/win/key_injection.h"

namespace sln::tip {
namespace {

// Sends one key as a down and up pair of INPUT records through a KeyInjector, either as a Unicode
// unit or as a virtual key, and asks Windows what a key would type on a given layout. Both senders
// put the marker in dwExtraInfo, which tells these events from real typing.
class SystemLayoutProbe final : public KeyboardLayoutProbe {
 public:
  HKL currentLayout() override { return GetKeyboardLayout(0); }
  int typedBy(UINT virtualKey, const BYTE* state, wchar_t* buffer, int size, HKL layout) override {
    UINT scan = MapVirtualKeyExW(virtualKey, MAPVK_VK_TO_VSC, layout);
    // Flag bit 2 leaves the kernel's keyboard state alone, so probing a dead key does not alter
    // what the user types next.
    return ToUnicodeEx(virtualKey, scan, state, buffer, size, 4, layout);
  }
};

}  // namespace

KeyboardLayoutProbe& systemLayoutProbe() {
  static SystemLayoutProbe probe;
  return probe;
}

bool injectUnicodeKey(KeyInjector& injector, wchar_t unit) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = 0;
    input.ki.wScan = unit;
    input.ki.dwFlags = KEYEVENTF_UNICODE;
    input.ki.dwExtraInfo = kInjectionMarker;
  }
  inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  return injector.send(inputs, 2) == 2;
}

bool injectVirtualKey(KeyInjector& injector, WORD virtualKey, WORD scan, bool extended) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = scan;
    input.ki.dwFlags = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    input.ki.dwExtraInfo = kInjectionMarker;
  }
  inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  return injector.send(inputs, 2) == 2;
}

}  // namespace sln::tip
