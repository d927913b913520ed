// The tray icons drawn and loaded for real: the letter square, text icons, resources, the fade,
// the theme, and that making and dropping icons leaks no GDI object.
#include "app/win/tray_icons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/icon_pixels.h"
#include "app/win/gdi_counter.h"
#include "tests/app/win/tray_test_util.h"

namespace sln::app {
namespace {

using test::IconPixels;
using test::readIcon;

// TearDown also runs when a fatal ASSERT ends a test early, so a theme forced by one test never
// carries over into the next one.
class ThemeTest : public ::testing::Test {
 protected:
  void TearDown() override { test::setThemeValue(L"SystemUsesLightTheme", -1); }
};

TEST(LetterIcon, RoundedColouredSquareAtEachSize) {
  for (int size : {16, 20, 32}) {
    for (bool v : {true, false}) {
      HICON icon = letterIcon(v, size);
      ASSERT_NE(icon, nullptr);
      IconPixels px = readIcon(icon);
      // Every check below uses px after the icon is gone, so readIcon has to return its own copy
      // of the pixels. Destroying here also means a failing ASSERT further down leaves no icon
      // behind.
      DestroyIcon(icon);
      ASSERT_EQ(px.size, size);
      SCOPED_TRACE(testing::Message() << size << (v ? " V" : " E"));
      EXPECT_EQ(px.alpha(0, 0), 0);
      EXPECT_EQ(px.alpha(size - 1, 0), 0);
      EXPECT_EQ(px.alpha(0, size - 1), 0);
      EXPECT_EQ(px.alpha(size - 1, size - 1), 0);
      EXPECT_EQ(px.alpha(size / 2, size / 2), 255);
      // Rounding may only touch the corners, so the middle of each edge must be fully opaque. At
      // size 16 these are (8,0), (0,8), (15,8) and (8,15).
      const int mid[][2] = {{size / 2, 0}, {0, size / 2}, {size - 1, size / 2}, {size / 2, size - 1}};
      for (const auto& m : mid) EXPECT_EQ(px.alpha(m[0], m[1]), 255) << m[0] << "," << m[1];
      // Away from the letter: exactly the background (blue, green, red).
      const uint8_t* bg = px.at(0, size / 2);
      if (v) {
        EXPECT_EQ(bg[0], 40); EXPECT_EQ(bg[1], 40); EXPECT_EQ(bg[2], 198);
      } else {
        EXPECT_EQ(bg[0], 192); EXPECT_EQ(bg[1], 101); EXPECT_EQ(bg[2], 21);
      }
      // The corner follows the radius 0.22 * size pixel by pixel.
      for (int y = 0; y < size; ++y) {
        EXPECT_EQ(px.alpha(0, y), roundedSquareAlpha(0, y, size)) << y;
        EXPECT_EQ(px.alpha(y, 0), roundedSquareAlpha(y, 0, size)) << y;
      }
      // The letter is drawn: some pixel of the centre rows is near white.
      int brightest = 0;
      // The green channel separates letter from background in both colours: it is 40 on red and
      // 101 on blue, so a value over 200 can only come from the letter.
      for (int x = 0; x < size; ++x) brightest = std::max(brightest, int(px.at(x, size / 2)[1]));
      EXPECT_GT(brightest, 200);
    }
  }
  // 16 px: radius 3.52.
  HICON icon = letterIcon(true, 16);
  IconPixels px = readIcon(icon);
  DestroyIcon(icon);
  // The 99 fits a coverage of radius + 0.5 - distance: pixel centre (0.5, 1.5) lies about 3.633
  // from the corner centre (3.52, 3.52), giving 0.387, and 0.387 * 255 rounds to 99. Row 4 lies
  // beyond the radius, so it is fully opaque.
  EXPECT_EQ(px.alpha(0, 1), 99);
  EXPECT_EQ(px.alpha(0, 4), 255);
  EXPECT_LT(px.alpha(0, 2), 255);
}

TEST(LetterIcon, DefaultSizeIsTheSmallIconWidth) {
  // Size 0 asks for the system's small icon width. The result is compared with the metric, not a
  // fixed 16, so the test also holds under display scaling.
  HICON icon = letterIcon(true, 0);
  EXPECT_EQ(readIcon(icon).size, GetSystemMetrics(SM_CXSMICON));
  DestroyIcon(icon);
}

TEST(FadeIcon, AlphaRoundedColoursBack) {
  for (double factor : {0.35, 0.4}) {
    HICON icon = letterIcon(false, 32);
    HICON faded = fadeIcon(icon, 32, factor);
    ASSERT_NE(faded, nullptr);
    IconPixels a = readIcon(icon), b = readIcon(faded);
    DestroyIcon(icon);
    DestroyIcon(faded);
    // Adding 0.5 before the cast rounds to nearest: 255 * 0.35 = 89.25 becomes 89, and 255 * 0.4
    // becomes 102.
    int opaque = static_cast<int>(255 * factor + 0.5);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        int alpha = a.alpha(x, y);
        SCOPED_TRACE(testing::Message() << factor << " at " << x << "," << y << " alpha " << alpha);
        if (alpha == 0) {
          EXPECT_EQ(b.alpha(x, y), 0);
          continue;
        }
        EXPECT_EQ(b.alpha(x, y), static_cast<int>(alpha * factor + 0.5));
        // Colours are compared only where the source is opaque, and may differ by 1 per channel
        // from rounding. For partly covered edge pixels only the alpha is checked.
        if (alpha == 255) {
          EXPECT_EQ(b.alpha(x, y), opaque);
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.at(x, y)[c], a.at(x, y)[c], 1);
        }
      }
    }
  }
  EXPECT_EQ(fadeIcon(nullptr, 16, 0.35), nullptr);
}

TEST_F(ThemeTest, KeyboardIconsFollowTheTheme) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  // Compares an icon byte for byte with the resource loaded at 20 px. It destroys only the copy it
  // loads, which is not shared because the load flags are 0; the icon passed in stays with the
  // caller.
  auto same = [&](HICON a, int id) {
    HICON b = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(id), IMAGE_ICON, 20, 20, 0));
    IconPixels pa = readIcon(a), pb = readIcon(b);
    DestroyIcon(b);
    return pa.size == 20 && pa.bgra == pb.bgra;
  };
  // The numbers are the resource ids expected under the dark and the light theme. The last row
  // shows that an unknown style falls back to the "sl" icons.
  struct Case {
    const char* style;
    bool v;
    int dark, light;
  } cases[] = {{"sl", true, 100, 101}, {"sl", false, 102, 103}, {"star", true, 104, 105},
               {"flag", false, 110, 111}, {"anything", true, 100, 101}};
  for (int light : {0, 1}) {
    // The theme has to be set before the icon is made, because keyboardIcon takes no theme
    // argument.
    test::setThemeValue(L"SystemUsesLightTheme", light);
    EXPECT_EQ(systemUsesLightTheme(), light == 1);
    for (const Case& c : cases) {
      HICON icon = keyboardIcon(self, c.style, c.v, 20);
      ASSERT_NE(icon, nullptr) << c.style;
      EXPECT_TRUE(same(icon, light ? c.light : c.dark)) << c.style << " light " << light;
      DestroyIcon(icon);
    }
  }
  test::setThemeValue(L"SystemUsesLightTheme", -1);
  EXPECT_FALSE(systemUsesLightTheme());  // missing means dark
}

TEST_F(ThemeTest, LogoInEnglishAtFortyPercent) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  HICON v = keyboardIcon(self, "logo", true, 32), e = keyboardIcon(self, "logo", false, 32);
  IconPixels pv = readIcon(v), pe = readIcon(e);
  DestroyIcon(v);
  DestroyIcon(e);
  int maxV = 0, maxE = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      maxV = std::max(maxV, pv.alpha(x, y));
      maxE = std::max(maxE, pe.alpha(x, y));
      EXPECT_EQ(pe.alpha(x, y), static_cast<int>(pv.alpha(x, y) * 0.4 + 0.5));
    }
  }
  // Without these two maxima a fully transparent logo would pass, since every comparison above
  // would be 0 against 0. An opaque 255 fades to 102.
  EXPECT_EQ(maxV, 255);
  EXPECT_EQ(maxE, 102);
}

TEST_F(ThemeTest, TextIconColourByTheme) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  for (int light : {0, 1}) {
    test::setThemeValue(L"SystemUsesLightTheme", light);
    HICON icon = keyboardIcon(self, "vi", true, 32);
    IconPixels px = readIcon(icon);
    DestroyIcon(icon);
    int covered = 0;
    // The colour is checked on every pixel, even fully transparent ones: the text colour fills the
    // whole bitmap and only the alpha carries the letter shapes.
    uint8_t want = light ? 27 : 255;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const uint8_t* p = px.at(x, y);
        EXPECT_TRUE(p[0] == want && p[1] == want && p[2] == want) << x << "," << y;
        covered += p[3] > 128;
      }
    }
    EXPECT_GT(covered, 20) << "no text drawn";
  }
}

TEST(TrayIconHandles, ThousandFlipsDestroyWhatTheyCreate) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  const TrayIconChoice choices[] = {
      trayIconChoice("letter", "sl", kTrayVietnamese, true, false),
      trayIconChoice("letter", "sl", kTrayEnglish, false, false),
      trayIconChoice("letter", "sl", kTrayInactive, false, false),
      trayIconChoice("keyboard", "logo", kTrayEnglish, false, false),
      trayIconChoice("keyboard", "logo", kTrayInactive, false, false),
      trayIconChoice("keyboard", "star", kTrayInactive, false, true),
      trayIconChoice("keyboard", "vi", kTrayInactive, false, true),
  };
  gdi::GdiCounts before = gdi::gdiCounts();
  for (int i = 0; i < 1000; ++i) {
    // The index walks through the seven choices in turn, so 1000 rounds make each of them at least
    // 142 times.
    HICON icon = makeTrayIcon(self, choices[i % std::size(choices)], 16);
    ASSERT_NE(icon, nullptr) << i;
    gdi::destroyIcon(icon);
  }
  gdi::GdiCounts after = gdi::gdiCounts();
  // The lower bound of 1000 keeps the balance from passing merely because nothing was counted.
  EXPECT_GE(test::expectGdiBalanced(before, after), 1000);
  EXPECT_GT(after.dcsCreated - before.dcsCreated, 1000);
}

}  // namespace
}  // namespace sln::app
