// Size and place of the V/E toast: next to the caret, or in the corner of the work area.
#pragma once

namespace sln::app {

struct ToastRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct ToastMetrics {
  int fontHeight = 0;  // negative: a character height
  int width = 0, height = 0, margin = 0;
};

// Scaled from 96 dpi; the width fits the text and never falls below the height.
ToastMetrics toastMetrics(int dpi, int textWidth);

struct ToastPoint {
  int x = 0, y = 0;
};

// Below the caret, above it when it does not fit; without a caret in the bottom-right corner of
// the work area; always kept inside the work area by the margin.
ToastPoint toastPosition(bool caretKnown, const ToastRect& caret, const ToastRect& work, int width,
                         int height, int margin);

// Windows' MulDiv: a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c);

}  // namespace sln::app
