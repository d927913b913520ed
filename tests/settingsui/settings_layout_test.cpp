// The settings window's colours, navigation hit test, element layout and scrolling.
#include "settingsui/settings_layout.h"

#include <gtest/gtest.h>

namespace sln::settingsui {
namespace {

TEST(SettingsPalette, ThemesAndAccent) {
  // The accent arrives with its high byte set to 0xFF, and the palette must drop that byte for the
  // comparison with the plain default to hold.
  SettingsPalette light = settingsPalette(false, 0xFF000000u | kDefaultAccent);
  EXPECT_EQ(light.windowBackground, rgbColour(0xF3, 0xF3, 0xF3));
  EXPECT_EQ(light.accent, kDefaultAccent);  // only the low 24 bits count
  SettingsPalette dark = settingsPalette(true, kDefaultAccent);
  EXPECT_EQ(dark.windowBackground, rgbColour(0x20, 0x20, 0x20));
  EXPECT_EQ(dark.text, rgbColour(0xFF, 0xFF, 0xFF));
  // 35 % toward white per channel: 0 -> 89, 0x67 -> 156, 0xC0 -> 214.
  EXPECT_EQ(dark.accent, rgbColour(89, 156, 214));
  // White has no room left to lighten, so it comes back unchanged and no channel runs past 255.
  EXPECT_EQ(darkThemeAccent(rgbColour(255, 255, 255)), rgbColour(255, 255, 255));
  // Fifteen percent of the way to white: 0 gives 38.25, 100 gives 123.25 and 200 gives 208.25,
  // each rounded to the whole number expected.
  EXPECT_EQ(blendColour(rgbColour(0, 100, 200), rgbColour(255, 255, 255), 15), rgbColour(38, 123, 208));
  EXPECT_EQ(blendColour(rgbColour(10, 20, 30), rgbColour(0, 0, 0), 0), rgbColour(10, 20, 30));
}

TEST(SettingsNavigation, HitTestScalesAndLeavesGaps) {
  // At 96 dpi an item begins every 40 px from y 84, so the fifth begins at 244 and contains 276,
  // while 284 would belong to a sixth. The edges at x 8 and 264 and at y 120 still count as
  // inside. At 144 dpi the same tops lie at 126 and 186.
  struct Case { int32_t x, y, dpi, item; };
  for (const Case& c : {Case{8, 84, 96, 0}, Case{264, 120, 96, 0}, Case{100, 121, 96, -1},  // the 4 px gap
                        Case{100, 124, 96, 1}, Case{100, 276, 96, 4}, Case{100, 284, 96, -1},
                        Case{7, 90, 96, -1}, Case{265, 90, 96, -1}, Case{100, 83, 96, -1},
                        Case{20, 126, 144, 0}, Case{20, 186, 144, 1}})
    EXPECT_EQ(navigationItemAt(c.x, c.y, c.dpi), c.item) << c.x << "," << c.y << "@" << c.dpi;
  // Five pages form a ring: going forward from 4 wraps to 0 and going back from 0 wraps to 4.
  EXPECT_EQ(nextSettingsPage(4, false), 0u);
  EXPECT_EQ(nextSettingsPage(0, true), 4u);
  EXPECT_EQ(nextSettingsPage(2, false), 3u);
  EXPECT_EQ(scaleLength(40, 144), 60);
  EXPECT_EQ(scaleLength(3, 120), 4);  // 3.75 rounds up
}

// Every text is one 20 px line per 100 px of width started.
int32_t fakeMeasure(SettingsFont, std::u16string_view text, int32_t width) {
  // Each UTF-16 unit counts as 10 px wide, whatever the font, which makes heights predictable
  // without a real text renderer.
  int32_t chars = static_cast<int32_t>(text.size()) * 10;
  // Division that rounds up: 3000 px in a width of 416 gives 3415 / 416 = 8 lines, so 160 px. An
  // empty text gives 0 lines and adds no height.
  return 20 * ((chars + width - 1) / width);
}

TEST(SettingsLayout, HeightsGapsAndContentHeight) {
  std::vector<SettingsPageItem> items(4);
  items[0].kind = PageElementKind::Heading;
  items[0].label = 1;
  items[1].kind = PageElementKind::SettingRow;  // short texts: the 68 px minimum
  items[1].label = 1;
  items[1].control = PageControlKind::Switch;
  items[2].kind = PageElementKind::SettingRow;  // a long description grows the row
  items[2].label = 1;
  items[2].overrideDescription = std::u16string(300, u'a');
  items[2].control = PageControlKind::ComboBox;
  items[2].indent = 1;
  items[3].kind = PageElementKind::LinksRow;
  // The rectangles are written into the items, and the return value is the height of the whole
  // content, which scrolling needs.
  int32_t content = layoutSettingsItems(items, 800, 96, fakeMeasure);
  EXPECT_EQ(items[0].rect.top, 80);
  EXPECT_EQ(items[0].rect.bottom, 112);
  EXPECT_EQ(items[1].rect.top, 112);  // no gap after a heading
  EXPECT_EQ(items[1].rect.bottom, 180);
  // There is a 32 px margin on both sides, so the right edge is 800 - 32 = 768.
  EXPECT_EQ(items[1].rect.left, 32);
  EXPECT_EQ(items[1].rect.right, 768);
  // Rows after one another are 4 px apart, so 180 becomes 184. Indenting moves only the left edge,
  // by 24 px from 32 to 56.
  EXPECT_EQ(items[2].rect.top, 184);
  EXPECT_EQ(items[2].rect.left, 56);
  // Text width 712 - 296 = 416: label one line, description 3000 px -> 8 lines.
  EXPECT_EQ(items[2].rect.bottom - items[2].rect.top, 20 + 2 + 160 + 28);
  // The links row gets 16 px on top of the usual 4 px gap, and 32 px follow it at the bottom of
  // the content.
  EXPECT_EQ(items[3].rect.top, items[2].rect.bottom + 4 + 16);
  EXPECT_EQ(content, items[3].rect.bottom + 32);

  std::vector<SettingsPageItem> scaled = items;
  // Width and dpi both grow by half, so the 80 px top margin becomes 120 and the 68 px minimum row
  // becomes 102. The copy still holds the first pass's rectangles, which this call must overwrite.
  int32_t content2 = layoutSettingsItems(scaled, 1200, 144, fakeMeasure);
  EXPECT_EQ(scaled[0].rect.top, 120);
  EXPECT_EQ(scaled[1].rect.bottom - scaled[1].rect.top, 102);
  EXPECT_GT(content2, content);
}

TEST(SettingsLayout, ControlPlacements) {
  PageRect row{32, 100, 768, 168};
  PageRect toggle = switchPlacement(row, 96);
  // Controls end 16 px before the right edge of their row, 768 - 16 = 752. The same inset puts the
  // left edge of a 240 px combo box at 512.
  EXPECT_EQ(toggle.right, 752);
  EXPECT_EQ(toggle.right - toggle.left, 48);
  EXPECT_EQ(toggle.top, 120);
  PageRect combo = rowControlPlacement(row, 96);
  EXPECT_EQ(combo.left, 512);
  EXPECT_EQ(combo.top, 118);
  PageRect list{32, 0, 768, 500};
  ListBlockPlacement p = listBlockPlacement(list, true, 96);
  // The block is anchored to the bottom of the element: 14 px of padding, then 360 px of content.
  // The list itself takes 280 of these, which leaves 80 for the rest.
  EXPECT_EQ(p.list.top, 500 - 14 - 360);
  EXPECT_EQ(p.list.bottom - p.list.top, 280);
  EXPECT_EQ(p.firstEdit.left, 58);
  EXPECT_LT(p.firstEdit.right, p.second.left);
  EXPECT_LE(p.buttons[3].bottom, list.bottom);
  EXPECT_EQ(p.buttons[1].left - p.buttons[0].left, 120);
  PageRect tile = iconTilePlacement(list, 4, 96);
  // Tiles are spaced 104 px apart after a 16 px inset, so the fifth starts 4 * 104 = 416 further
  // on.
  EXPECT_EQ(tile.left, 32 + 16 + 416);
  EXPECT_EQ(tile.bottom, 486);
}

TEST(SettingsScroll, ClampAndWheel) {
  EXPECT_EQ(clampScroll(50, 400, 600), 0);  // shorter than the client: no range
  EXPECT_EQ(clampScroll(-5, 1000, 600), 0);
  // The largest offset is the content height less the client height, 1000 - 600 = 400.
  EXPECT_EQ(clampScroll(500, 1000, 600), 400);
  EXPECT_EQ(clampScroll(300, 1000, 600), 300);
  // One wheel step of 120 moves 48 px at 96 dpi, and a negative delta moves down the page. Two
  // steps up at 144 dpi move 2 * 72 = 144 px, giving -44: the result is not limited here and has
  // to go through clampScroll.
  EXPECT_EQ(wheelScroll(100, -120, 96), 148);
  EXPECT_EQ(wheelScroll(100, 240, 144), -44);
}

TEST(SettingsLinks, AddressesAndHitTest) {
  EXPECT_EQ(aboutLinkAddress(93), u"https://selvarine.app/");
  EXPECT_EQ(aboutLinkAddress(94), u"https://github.com/selvarine/selvarine");
  EXPECT_EQ(aboutLinkAddress(95), u"https://selvarine.app/telex/");
  // A text id that is not one of the links gives an empty address.
  EXPECT_EQ(aboutLinkAddress(91), u"");
  const std::vector<LinkSpot> links = {{{10, 100, 60, 124}, 93}, {{84, 100, 150, 124}, 94}};
  // The left and top edges belong to a link, while the right and bottom ones do not. The result is
  // the position in the vector and not the text id, and -1 means no link.
  EXPECT_EQ(linkAt(links, 10, 100), 0);
  EXPECT_EQ(linkAt(links, 59, 123), 0);
  EXPECT_EQ(linkAt(links, 60, 110), -1);  // the gap between two links
  EXPECT_EQ(linkAt(links, 100, 110), 1);
  EXPECT_EQ(linkAt(links, 100, 124), -1);
  EXPECT_EQ(linkAt({}, 0, 0), -1);
}

}  // namespace
}  // namespace sln::settingsui
