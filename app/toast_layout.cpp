// Size and place of the V/E toast.
#include "app/toast_layout.h"

#include <algorithm>
#include <cstdint>

namespace sln::app {

// Computes the toast's size and top-left corner by arithmetic alone. mulDiv multiplies in 64 bits,
// adds half the divisor to the magnitudes and puts the sign back last, so -5 * 1 / 2 gives -3.
int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<int64_t>(c) : c;
  int64_t q = (ap + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

ToastMetrics toastMetrics(int dpi, int textWidth) {
  ToastMetrics m;
  m.fontHeight = -mulDiv(20, dpi, 96);
  m.height = mulDiv(40, dpi, 96);
  // At 96 dpi a 10-pixel text asks for 34 and gets 40.
  m.width = std::max(textWidth + mulDiv(24, dpi, 96), m.height);
  m.margin = mulDiv(8, dpi, 96);
  return m;
}

ToastPoint toastPosition(bool caretKnown, const ToastRect& caret, const ToastRect& work, int width,
                         int height, int margin) {
  ToastPoint p;
  if (caretKnown) {
    p.x = caret.left;
    // With work.bottom 1000, a caret from 960 to 980, height 40 and margin 8, 1028 passes the
    // bottom, so y becomes 912.
    p.y = work.bottom < caret.bottom + height + margin ? caret.top - (height + margin)
                                                        : caret.bottom + margin;
  } else {
    p.x = work.right - margin - width;
    p.y = work.bottom - (height + margin);
  }
  p.y = std::min(p.y, work.bottom - (height + margin));
  // The top and left limits come last, so they win when the work area is too small.
  p.y = std::max(p.y, work.top + margin);
  p.x = std::min(p.x, work.right - (width + margin));
  p.x = std::max(p.x, work.left + margin);
  return p;
}

}  // namespace sln::app
