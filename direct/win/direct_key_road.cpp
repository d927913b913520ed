// The key-down road of direct typing; until it types, every key goes on to the application.
#include "direct/win/direct_key_road.h"

#include "direct/win/hook_thread.h"

namespace sln::direct {

LRESULT directKeyDown(HookState&, int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace sln::direct
