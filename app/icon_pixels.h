// Pixel work of the tray icons on 32-bit canvases (blue, green, red, alpha per pixel, top-down).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sln::app {

inline constexpr uint32_t kLetterVietnameseBackground = 0x002828C6;  // RGB(198, 40, 40) as 0x00BBGGRR
inline constexpr uint32_t kLetterEnglishBackground = 0x00C06515;     // RGB(21, 101, 192)

// The letter's white coverage g (0-255) blended over the background channel.
uint8_t letterChannel(uint8_t coverage, uint8_t background);

// Alpha of pixel (x, y) of the rounded square of the letter icon (corner radius 0.22 * size).
uint8_t roundedSquareAlpha(int x, int y, int size);

// A canvas holding the letter drawn white on black becomes the coloured, rounded letter icon.
void shadeLetterCanvas(uint8_t* bgra, int size, uint32_t background);

// A canvas holding text drawn white on black becomes that text in colour over transparency.
void shadeTextCanvas(uint8_t* bgra, int size, uint32_t color);

// Premultiplied pixels (as drawing leaves them) become straight ones with alpha scaled by factor.
void fadePixels(uint8_t* bgra, size_t pixelCount, double factor);

}  // namespace sln::app
