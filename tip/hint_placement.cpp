// Caret rectangle plausibility and hint window placement.
#include "tip/hint_placement.h"

#include <algorithm>

namespace sln::tip {

bool caretRectPlausible(const HintRect& caret, const HintRect& bounds, int dpi) {
  int64_t scale = dpi > 0 ? static_cast<int64_t>(dpi) * 100 / 96 : 100;
  if (caret.bottom <= caret.top || caret.right < caret.left) return false;
  int64_t height = static_cast<int64_t>(caret.bottom) - caret.top;
  int64_t width = static_cast<int64_t>(caret.right) - caret.left;
  if (height > scale * 160 / 100 || width > scale * 120 / 100) return false;
  if (caret.left < bounds.left || caret.left >= bounds.right) return false;
  int64_t middle = caret.top + height / 2;
  return middle >= bounds.top && middle < bounds.bottom;
}

HintPoint placeHintWindow(const HintRect& caret, int32_t width, int32_t height, const HintRect& work, int dpi) {
  int32_t d = dpi > 0 ? dpi : 96;
  int32_t gap = d / 24;
  int32_t margin = d / 16;
  int32_t x = caret.left;
  int32_t y = caret.bottom + gap;
  if (y + height > work.bottom - margin && caret.top - height - gap >= work.top + margin) {
    y = caret.top - height - gap;
  }
  // The upper bound wins when the popup is larger than the room.
  x = std::min(std::max(x, work.left + margin), work.right - margin - width);
  y = std::min(std::max(y, work.top + margin), work.bottom - margin - height);
  if (work.right - work.left < width + 2 * margin) x = work.left;
  if (work.bottom - work.top < height + 2 * margin) y = work.top;
  return {x, y};
}

}  // namespace sln::tip
