#include "tip/hint_placement.h"

#include <gtest/gtest.h>

namespace sln::tip {
namespace {

TEST(CaretRectPlausibleTest, CaretSizedAndOnScreen) {
  const HintRect screen{-1920, 0, 1920, 1080};
  struct Case {
    HintRect caret;
    int dpi;
    bool plausible;
  };
  const Case cases[] = {
      {{100, 100, 102, 120}, 144, true},     // 20 px at 150 %
      {{100, 100, 102, 340}, 144, true},     // 240 px: the limit
      {{100, 100, 102, 350}, 144, false},    // 250 px
      {{100, 100, 102, 261}, 96, false},     // 161 px at 100 %
      {{100, 100, 102, 261}, 0, false},      // no DPI counts as 96
      {{100, 100, 102, 100}, 96, false},     // zero height
      {{100, 100, 99, 120}, 96, false},      // right before left
      {{100, 100, 100, 120}, 96, true},      // zero width is a caret
      {{100, 100, 221, 120}, 96, false},     // too wide
      {{1920, 100, 1921, 120}, 96, false},   // left edge outside
      {{-1920, 100, -1919, 120}, 96, true},  // left monitor
      {{100, -30, 101, -10}, 96, false},     // above the screen
      {{100, 1070, 101, 1100}, 96, false},   // middle below the screen
      {{100, 1060, 101, 1090}, 96, true},    // middle just inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caretRectPlausible(c.caret, screen, c.dpi), c.plausible)
        << c.caret.left << "," << c.caret.top << "," << c.caret.right << "," << c.caret.bottom << " @" << c.dpi;
  }
}

TEST(PlaceHintWindowTest, BelowAboveAndInsideTheWorkArea) {
  const HintRect work{0, 0, 1920, 1040};
  struct Case {
    HintRect caret;
    int32_t width, height;
    HintRect work;
    int dpi;
    HintPoint at;
  };
  const Case cases[] = {
      {{100, 100, 101, 120}, 200, 30, work, 96, {100, 124}},      // below, 4 px gap
      {{100, 1000, 101, 1020}, 200, 30, work, 96, {100, 966}},    // at the bottom: above
      {{1900, 100, 1901, 120}, 200, 30, work, 96, {1714, 124}},   // right edge: 6 px inside
      {{2, 100, 3, 120}, 200, 30, work, 96, {6, 124}},            // left edge
      {{100, 100, 101, 120}, 300, 45, work, 144, {100, 126}},     // 6 px gap at 150 %
      {{100, 10, 101, 30}, 200, 2000, work, 96, {100, 0}},        // taller than the work area
      {{100, 10, 101, 30}, 3000, 30, work, 96, {0, 34}},          // wider than the work area
      {{10, 5, 11, 25}, 200, 30, {0, 0, 1920, 50}, 96, {10, 14}}, // no room either way: clamped
  };
  for (const Case& c : cases) {
    HintPoint at = placeHintWindow(c.caret, c.width, c.height, c.work, c.dpi);
    EXPECT_EQ(at, c.at) << c.caret.left << "," << c.caret.top << " -> " << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace sln::tip
