// The mark every key event injected by Selvarine carries in its extra information, so no hook or key sink of ours types it again.
#pragma once

#include <cstdint>

namespace sln {

// "SLN1" read as a big-endian number; Windows code stores it in dwExtraInfo.
inline constexpr uint32_t kInjectionMarker = 0x534C4E31;

}  // namespace sln
