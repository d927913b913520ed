// Size and place of the V/E toast.
#include "app/toast_layout.h"

#include <gtest/gtest.h>

namespace sln::app {
namespace {

TEST(ToastMetrics, ScalesWithDpiAndFitsText) {
  // 96 dpi is the base scale, where the design sizes apply unchanged. The negative font height is
  // the Windows way of asking for character height and not cell height.
  ToastMetrics m96 = toastMetrics(96, 12);
  EXPECT_EQ(m96.fontHeight, -20);
  EXPECT_EQ(m96.height, 40);
  EXPECT_EQ(m96.width, 40);  // 12 + 24 is below the height
  EXPECT_EQ(m96.margin, 8);
  // 144 / 96 is 1.5, so 40 becomes 60, and the width is the text's 100 plus 24 * 1.5 = 136.
  ToastMetrics m144 = toastMetrics(144, 100);
  EXPECT_EQ(m144.fontHeight, -30);
  EXPECT_EQ(m144.height, 60);
  EXPECT_EQ(m144.width, 136);
  EXPECT_EQ(m144.margin, 12);
  EXPECT_EQ(toastMetrics(120, 0).height, 50);
  EXPECT_EQ(mulDiv(-7, 3, 2), -11);  // rounds half away from zero, as MulDiv
}

TEST(ToastPosition, Cases) {
  const ToastRect work{0, 0, 1920, 1040};
  // The toast is 40 by 40 with a gap of 8. Below a caret ending at 220 it starts at 228. For one
  // ending at 1020, 1028 + 40 passes 1040, so it goes above: 1000 - 8 - 40 = 952. Ending at 992,
  // it would touch 1040 exactly, stays below and is pulled up to 992. In a 30 pixel area the left
  // and top margin win.
  struct Case {
    const char* name;
    bool caret;
    ToastRect caretRect, work;
    int x, y;
  } cases[] = {
      {"below the caret", true, {100, 200, 102, 220}, work, 100, 228},
      {"above near the bottom", true, {100, 1000, 102, 1020}, work, 100, 952},
      {"just fits below", true, {100, 900, 102, 992}, work, 100, 1000 - 8},  // bottom clamp
      {"no caret: bottom right", false, {}, work, 1920 - 8 - 40, 1040 - 48},
      {"caret at the right edge", true, {1910, 300, 1912, 318}, work, 1920 - 48, 326},
      {"small work area", false, {}, {0, 0, 30, 30}, 8, 8},
      {"monitor left of the primary", true, {-1800, 100, -1798, 120}, {-1920, 0, 0, 1040}, -1800, 128},
      {"monitor above, no caret", false, {}, {-1280, -1024, 0, -40}, -1280 + 1280 - 48, -40 - 48},
      {"caret above the work area", true, {50, -500, 52, -480}, work, 50, 8},
  };
  for (const Case& c : cases) {
    ToastPoint p = toastPosition(c.caret, c.caretRect, c.work, 40, 40, 8);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

}  // namespace
}  // namespace sln::app
