// The DLL's process-wide state.
#include "tip/win/module.h"

#include <atomic>

#include "tip/win/caret_hint_window.h"
#include "tip/win/message_window.h"

namespace sln::tip {
namespace {

// COM may create, release and ask about unloading from several threads.
std::atomic<LONG> gObjectCount{0};
HINSTANCE gInstance = nullptr;

}  // namespace

void moduleAddRef() { gObjectCount.fetch_add(1, std::memory_order_relaxed); }
void moduleRelease() { gObjectCount.fetch_sub(1, std::memory_order_acq_rel); }
LONG moduleObjectCount() { return gObjectCount.load(std::memory_order_acquire); }

void setModuleInstance(HINSTANCE instance) { gInstance = instance; }
HINSTANCE moduleInstance() { return gInstance; }

void releaseModuleResources() {
  unregisterMessageWindowClass();
  unregisterCaretHintWindowClass();
}

}  // namespace sln::tip
