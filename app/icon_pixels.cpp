// Pixel work of the tray icons.
#include "app/icon_pixels.h"

#include <algorithm>
#include <cmath>

namespace sln::app {

// Turns drawn canvases into icon pixels in place, one pixel at a time. shadeLetterCanvas and
// shadeTextCanvas read the grey level left by the drawing as coverage: the first blends it through
// letterChannel and takes alpha from roundedSquareAlpha, the second uses it directly as alpha.
// fadePixels works apart from them.
uint8_t letterChannel(uint8_t coverage, uint8_t background) {
  return static_cast<uint8_t>((coverage * 255u + (255u - coverage) * background + 127u) / 255u);
}

uint8_t roundedSquareAlpha(int x, int y, int size) {
  double r = 0.22 * size;
  double cx = x + 0.5, cy = y + 0.5;
  // Distance to the nearest corner centre, zero along an axis within the straight part. For size
  // 16, r is 3.52; pixel (0, 0) has dx = dy = 3.02 and d about 4.27, so its coverage clamps to 0.
  double dx = std::max({r - cx, 0.0, cx - (size - r)});
  double dy = std::max({r - cy, 0.0, cy - (size - r)});
  double d = std::sqrt(dx * dx + dy * dy);
  double coverage = std::clamp(r - d + 0.5, 0.0, 1.0);
  return static_cast<uint8_t>(coverage * 255 + 0.5);
}

void shadeLetterCanvas(uint8_t* bgra, int size, uint32_t background) {
  uint8_t bgRed = background & 0xFF, bgGreen = (background >> 8) & 0xFF, bgBlue = (background >> 16) & 0xFF;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = bgra + (static_cast<size_t>(y) * size + x) * 4;
      uint8_t g = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
      p[0] = letterChannel(g, bgBlue);
      p[1] = letterChannel(g, bgGreen);
      p[2] = letterChannel(g, bgRed);
      p[3] = roundedSquareAlpha(x, y, size);
    }
  }
}

void shadeTextCanvas(uint8_t* bgra, int size, uint32_t color) {
  size_t count = static_cast<size_t>(size) * size;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = bgra + i * 4;
    uint8_t g = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    p[0] = (color >> 16) & 0xFF;
    p[1] = (color >> 8) & 0xFF;
    p[2] = color & 0xFF;
    p[3] = g;
  }
}

void fadePixels(uint8_t* bgra, size_t pixelCount, double factor) {
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = bgra + i * 4;
    unsigned alpha = p[3];
    // Avoids the division by zero below.
    if (alpha == 0) continue;
    // Divides by the old alpha, so this must precede scaling it: 64 at alpha 128 becomes 127.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255u, p[c] * 255u / alpha));
    p[3] = static_cast<uint8_t>(alpha * factor + 0.5);
  }
}

}  // namespace sln::app
