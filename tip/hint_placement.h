// Where the caret hint window goes: the plausibility of a caret rectangle and the
// placement of the popup next to it inside the work area.
#pragma once

#include <cstdint>

namespace sln::tip {

// Screen pixels, right and bottom exclusive.
struct HintRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const HintRect&) const = default;
};

struct HintPoint {
  int32_t x = 0, y = 0;
  bool operator==(const HintPoint&) const = default;
};

// A caret-sized rectangle whose left edge and vertical middle lie inside `bounds`.
bool caretRectPlausible(const HintRect& caret, const HintRect& bounds, int dpi);
// Below the caret, or above it at the bottom of the work area; kept inside the work area.
HintPoint placeHintWindow(const HintRect& caret, int32_t width, int32_t height, const HintRect& work, int dpi);

}  // namespace sln::tip
