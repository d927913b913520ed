// The two platform reaches of the key retypes, behind seams: sending key events and
// asking the active keyboard layout what a key types (Wine has no Vietnamese layout).
#pragma once

#include <windows.h>

#include "core/injection_marker.h"
#include "core/win/input_injector.h"

namespace sln::tip {

inline constexpr ULONG_PTR kInjectionMarker = sln::kInjectionMarker;  // in dwExtraInfo

using KeyInjector = sln::InputInjector;

class KeyboardLayoutProbe {
 public:
  virtual ~KeyboardLayoutProbe() = default;
  virtual HKL currentLayout() = 0;
  // ToUnicodeEx of the key on layout with the state given, keyboard state unchanged.
  virtual int typedBy(UINT virtualKey, const BYTE* state, wchar_t* buffer, int size, HKL layout) = 0;
};

KeyboardLayoutProbe& systemLayoutProbe();

// A Unicode key-down and key-up pair carrying the marker; true when both were sent.
bool injectUnicodeKey(KeyInjector& injector, wchar_t unit);
// The key again as a virtual key with its scan code; true when both were sent.
bool injectVirtualKey(KeyInjector& injector, WORD virtualKey, WORD scan, bool extended);

}  // namespace sln::tip
