// The rate breaker: a runaway of injected events blocks all injection for a while.
#pragma once

#include <cstdint>

namespace sln::direct {

struct RateBreaker {
  uint32_t maxEvents = 120;
  uint32_t windowMs = 250;
  uint32_t cooldownMs = 3000;
  uint64_t windowStart = 0;
  uint32_t countInWindow = 0;
  uint64_t blockedUntil = 0;
  uint32_t trips = 0;

  // now: a millisecond tick (GetTickCount64); events: the records about to be sent.
  // More than maxEvents within windowMs refuses, and keeps refusing for cooldownMs.
  bool allow(uint64_t now, uint32_t events);
};

}  // namespace sln::direct
