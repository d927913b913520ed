// The key-down road of direct typing: what the keyboard hook does with a key once the
// injection marker and the Ctrl+Shift watcher had their turn.
#pragma once

#include <windows.h>

namespace sln::direct {

struct HookState;

// Called on the hook thread for every key-down that is not marked; returns the hook's result
// (CallNextHookEx to let the key through, nonzero to swallow it).
LRESULT directKeyDown(HookState& state, int code, WPARAM wParam, LPARAM lParam);

}  // namespace sln::direct
