// Counting injected events in a sliding start window; a trip blocks injection for the cool-down.
#include "direct/rate_breaker.h"

namespace sln::direct {

bool RateBreaker::allow(uint64_t now, uint32_t events) {
  if (now < blockedUntil) return false;
  // A tick from before the window (a clock that went back) opens a new window.
  if (now >= windowStart && now - windowStart < windowMs) {
    const uint64_t sum = uint64_t(countInWindow) + events;
    countInWindow = sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
  } else {
    windowStart = now;
    countInWindow = events;
  }
  if (countInWindow <= maxEvents) return true;
  blockedUntil = now + cooldownMs;
  ++trips;
  return false;
}

}  // namespace sln::direct
