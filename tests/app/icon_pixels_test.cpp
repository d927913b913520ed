// Letter-icon shading, the rounded square and the fade.
#include "app/icon_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace sln::app {
namespace {

TEST(RoundedSquare, CornersCentreAndRadius) {
  for (int size : {16, 20, 32}) {
    EXPECT_EQ(roundedSquareAlpha(0, 0, size), 0) << size;
    EXPECT_EQ(roundedSquareAlpha(size - 1, 0, size), 0) << size;
    EXPECT_EQ(roundedSquareAlpha(0, size - 1, size), 0) << size;
    EXPECT_EQ(roundedSquareAlpha(size - 1, size - 1, size), 0) << size;
    EXPECT_EQ(roundedSquareAlpha(size / 2, size / 2, size), 255) << size;
    // Edge midpoints are fully inside the straight edges.
    EXPECT_EQ(roundedSquareAlpha(size / 2, 0, size), 255) << size;
    EXPECT_EQ(roundedSquareAlpha(0, size / 2, size), 255) << size;
    EXPECT_EQ(roundedSquareAlpha(size - 1, size / 2, size), 255) << size;
    EXPECT_EQ(roundedSquareAlpha(size / 2, size - 1, size), 255) << size;
  }
  // At 16 px r = 3.52: along the top row the curve ends after x = 3 (centre 3.5 < r).
  EXPECT_LT(roundedSquareAlpha(2, 0, 16), 255);
  EXPECT_EQ(roundedSquareAlpha(4, 0, 16), 255);
  // Pixel (1, 1): centre (1.5, 1.5), distance 2.02 * sqrt(2) = 2.857 from the corner point,
  // coverage 3.52 - 2.857 + 0.5 = 1.16 -> opaque; (0, 1): d = sqrt(3.02^2 + 2.02^2) = 3.633 -> 0.387.
  EXPECT_EQ(roundedSquareAlpha(1, 1, 16), 255);
  EXPECT_EQ(roundedSquareAlpha(0, 1, 16), 99);
}

TEST(LetterShading, BackgroundExactAwayFromLetter) {
  const int size = 16;
  std::vector<uint8_t> px(size * size * 4, 0);
  // One white pixel and one half-covered pixel of the letter.
  px[(8 * size + 8) * 4 + 0] = px[(8 * size + 8) * 4 + 1] = px[(8 * size + 8) * 4 + 2] = 255;
  px[(8 * size + 9) * 4 + 0] = 128, px[(8 * size + 9) * 4 + 1] = 128, px[(8 * size + 9) * 4 + 2] = 129;
  shadeLetterCanvas(px.data(), size, kLetterVietnameseBackground);
  const uint8_t* bg = &px[(5 * size + 5) * 4];
  EXPECT_EQ(bg[0], 40);
  EXPECT_EQ(bg[1], 40);
  EXPECT_EQ(bg[2], 198);
  EXPECT_EQ(bg[3], 255);
  const uint8_t* white = &px[(8 * size + 8) * 4];
  EXPECT_EQ(white[0], 255);
  EXPECT_EQ(white[2], 255);
  const uint8_t* half = &px[(8 * size + 9) * 4];
  EXPECT_EQ(half[2], (128 * 255 + 127 * 198 + 127) / 255);
  EXPECT_EQ(half[0], (128 * 255 + 127 * 40 + 127) / 255);
  EXPECT_EQ(px[3], 0);  // corner

  std::vector<uint8_t> e(size * size * 4, 0);
  shadeLetterCanvas(e.data(), size, kLetterEnglishBackground);
  EXPECT_EQ(e[(5 * size + 5) * 4 + 0], 192);
  EXPECT_EQ(e[(5 * size + 5) * 4 + 1], 101);
  EXPECT_EQ(e[(5 * size + 5) * 4 + 2], 21);
}

TEST(TextShading, ColourWithCoverageAsAlpha) {
  std::vector<uint8_t> px(4 * 4, 0);
  px[0] = px[1] = px[2] = 255;
  px[4] = 90, px[5] = 90, px[6] = 92;
  shadeTextCanvas(px.data(), 2, 0x001B1B1B);
  EXPECT_EQ(px[0], 27);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 90);
  EXPECT_EQ(px[11], 0);
  EXPECT_EQ(px[10], 27);
}

TEST(Fade, UnpremultipliesAndRoundsAlpha) {
  struct Case {
    uint8_t in[4];
    double factor;
    uint8_t out[4];
  } cases[] = {
      {{40, 40, 198, 255}, 0.35, {40, 40, 198, 89}},    // 255 * 0.35 = 89.25
      {{40, 40, 198, 255}, 0.4, {40, 40, 198, 102}},
      {{20, 20, 99, 128}, 0.35, {39, 39, 197, 45}},     // 128 * 0.35 = 44.8 -> 45
      {{10, 0, 200, 100}, 0.4, {25, 0, 255, 40}},       // 510 capped at 255
      {{7, 7, 7, 0}, 0.35, {7, 7, 7, 0}},               // untouched
      {{1, 1, 1, 3}, 0.35, {85, 85, 85, 1}},            // 1.05 + 0.5 -> 1
  };
  for (const Case& c : cases) {
    uint8_t p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    fadePixels(p, 1, c.factor);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], c.out[i]) << i << " alpha " << int(c.in[3]);
  }
  // Opaque pixels come back exactly; partly covered ones within the rounding of premultiplying.
  for (int alpha = 1; alpha <= 255; alpha += 7) {
    uint8_t p[4] = {static_cast<uint8_t>(198 * alpha / 255), 0, static_cast<uint8_t>(40 * alpha / 255),
                    static_cast<uint8_t>(alpha)};
    fadePixels(p, 1, 0.4);
    // Both ways floor, so the way back loses at most 255 / alpha + 1.
    EXPECT_NEAR(p[0], 198, 255.0 / alpha + 1) << alpha;
    EXPECT_NEAR(p[2], 40, 255.0 / alpha + 1) << alpha;
  }
}

}  // namespace
}  // namespace sln::app
