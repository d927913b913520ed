// Geometry and colours of the settings window, kept free of Windows so they can be checked natively.
#include "settingsui/settings_layout.h"

#include <algorithm>

#include "app/ui_text.h"
#include "app/updater.h"
#include "core/utf.h"

namespace sln::settingsui {

namespace {

// Computes the colours of the settings window and the rectangles of its parts from plain numbers.
// Lengths are written in 96-dpi pixels and pass through scaleLength, which rounds them for the
// actual dpi. layoutSettingsItems stacks a page's elements and stores a rectangle in each; the
// placement functions then derive the positions of controls from such a rectangle. Several of them
// repeat a size that the layout reserved, so the matching numbers must change together. The
// remaining functions handle hit testing, page order, scrolling and link addresses.
uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Element layout constants, 96-dpi pixels.
constexpr int32_t kPageTop = 80;
constexpr int32_t kPageMargin = 32;
// Added to the left margin per indent level; the right edge stays put, so an indented element is
// narrower.
constexpr int32_t kIndentStep = 24;
constexpr int32_t kGapAfter = 4;

}  // namespace

// percent is the share of b, from 0 (all a) to 100 (all b). Each channel is mixed separately and
// rounded down: 32 and 255 at 50 percent give 14350 / 100 = 143. Bits above the three channels
// come out as zero.
uint32_t blendColour(uint32_t a, uint32_t b, uint32_t percent) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t mixed = (percent * channel(b, shift) + (100 - percent) * channel(a, shift)) / 100;
    out |= mixed << shift;
  }
  return out;
}

// Moves each channel 35 percent of the way to white: 1785 is 7 * 255, so this is 13/20 of the
// colour plus 7/20 of 255. A channel of 0 becomes 89 and one of 255 stays 255.
uint32_t darkThemeAccent(uint32_t accent) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= ((13 * channel(accent, shift) + 1785) / 20) << shift;
  return out;
}

// Both lists fill the palette by position, so they must keep the field order of SettingsPalette.
// The accent is cut to its three colour bytes first and is lightened for the dark theme only.
SettingsPalette settingsPalette(bool dark, uint32_t accent) {
  accent &= 0xFFFFFF;
  if (dark) {
    return {rgbColour(0x20, 0x20, 0x20), rgbColour(0x2B, 0x2B, 0x2B), rgbColour(0xC5, 0xC5, 0xC5),
            rgbColour(0x3A, 0x3A, 0x3A), rgbColour(0x48, 0x48, 0x48), rgbColour(0xFF, 0x99, 0xA4),
            rgbColour(0x1D, 0x1D, 0x1D), rgbColour(0xFF, 0xFF, 0xFF), rgbColour(0xC5, 0xC5, 0xC5),
            rgbColour(0x2D, 0x2D, 0x2D), rgbColour(0x32, 0x32, 0x32), darkThemeAccent(accent)};
  }
  return {rgbColour(0xF3, 0xF3, 0xF3), rgbColour(0xFB, 0xFB, 0xFB), rgbColour(0x86, 0x86, 0x86),
          rgbColour(0xE5, 0xE5, 0xE5), rgbColour(0xD1, 0xD1, 0xD1), rgbColour(0xC4, 0x2B, 0x1C),
          rgbColour(0xE5, 0xE5, 0xE5), rgbColour(0x1B, 0x1B, 0x1B), rgbColour(0x5F, 0x5F, 0x5F),
          rgbColour(0xEA, 0xEA, 0xEA), rgbColour(0xFF, 0xFF, 0xFF), accent};
}

// Rounds to the nearest pixel, with halves away from zero, so negative lengths mirror positive
// ones: at 120 dpi, 2 gives 3 and -2 gives -3. The product is 64-bit so that it cannot overflow
// before the division.
int32_t scaleLength(int32_t length, int32_t dpi) {
  int64_t product = static_cast<int64_t>(length) * dpi;
  int64_t half = 48;
  return static_cast<int32_t>(product >= 0 ? (product + half) / 96 : -((-product + half) / 96));
}

int32_t navigationItemAt(int32_t x, int32_t y, int32_t dpi) {
  int32_t top = scaleLength(84, dpi), step = scaleLength(40, dpi);
  // The test against top is needed because integer division rounds toward zero: a point just above
  // the list would otherwise count as item 0. The step test prevents a division by zero.
  if (x < scaleLength(8, dpi) || x > scaleLength(264, dpi) || y < top || step <= 0) return -1;
  int32_t item = (y - top) / step;
  // The remainder rejects the gap between items. At 96 dpi, y = 122 is 38 pixels into item 0, past
  // its height of 36, and gives -1; y = 125 is item 1.
  if (item >= static_cast<int32_t>(kPageCount) || (y - top) % step > scaleLength(36, dpi)) return -1;
  return item;
}

PageRect navigationItemRect(int32_t item, int32_t dpi) {
  return {scaleLength(8, dpi), scaleLength(84 + 40 * item, dpi), scaleLength(264, dpi),
          scaleLength(120 + 40 * item, dpi)};
}

uint32_t nextSettingsPage(uint32_t page, bool back) {
  // Going back adds kPageCount - 1 instead of subtracting 1, which would wrap below zero for page
  // 0. With five pages, back from 0 gives 4 and forward from 4 gives 0.
  return static_cast<uint32_t>((page + (back ? kPageCount - 1 : 1)) % kPageCount);
}

// May return a view into the item's own string, so the item must stay alive and unchanged while
// the view is used.
std::u16string_view itemDescription(const SettingsPageItem& item) {
  if (!item.overrideDescription.empty()) return item.overrideDescription;
  if (item.description == kNoUiText) return {};
  return app::uiText(item.description);
}

// Subtracts padding on both sides, a gap of 24 and room for the control. At 96 dpi a 736-wide row
// leaves 584 for text beside a switch and 440 beside a button or combo box. The result can fall
// below zero in a narrow window; the layout raises it to 1 before measuring.
int32_t settingRowTextWidth(const SettingsPageItem& item, int32_t elementWidth, int32_t dpi) {
  int32_t control = item.control == PageControlKind::Switch ? 96 : item.control == PageControlKind::None ? 0 : 240;
  return elementWidth - scaleLength(16 * 2 + 24 + control, dpi);
}

// Walks down the page with y as the running top and writes each rectangle in page coordinates,
// without scrolling. The returned content height includes 32 below the last element; an empty page
// gives 80 + 32 = 112 at 96 dpi.
int32_t layoutSettingsItems(std::vector<SettingsPageItem>& items, int32_t clientWidth, int32_t dpi,
                            const MeasureText& measure) {
  auto s = [dpi](int32_t v) { return scaleLength(v, dpi); };
  auto text = [](uint32_t id) -> std::u16string_view { return id == kNoUiText ? std::u16string_view{} : app::uiText(id); };
  // Empty text takes no height and is never passed to measure.
  auto height = [&](SettingsFont font, std::u16string_view t, int32_t width) {
    return t.empty() ? 0 : measure(font, t, std::max(width, 1));
  };
  int32_t y = s(kPageTop);
  int32_t bottom = y;
  bool first = true;
  for (SettingsPageItem& item : items) {
    int32_t left = s(kPageMargin + kIndentStep * item.indent), right = clientWidth - s(kPageMargin);
    int32_t width = right - left;
    std::u16string_view description = itemDescription(item);
    int32_t h = 0, gap = s(kGapAfter);
    switch (item.kind) {
      case PageElementKind::Heading:
        // Space above a heading is added to y, outside its rectangle, and is skipped for the first
        // element so that the page starts at its fixed top.
        if (!first) y += s(20);
        h = s(32);
        if (!description.empty()) h += height(SettingsFont::Small, description, width - s(32)) + s(8);
        gap = 0;
        break;
      case PageElementKind::SettingRow: {
        int32_t textWidth = settingRowTextWidth(item, width, dpi);
        int32_t textHeight = height(SettingsFont::Body, text(item.label), textWidth);
        if (!description.empty()) textHeight += s(2) + height(SettingsFont::Small, description, textWidth);
        // The minimum applies until the text outgrows it: a label of 20 and a description of 16
        // need 20 + 2 + 16 + 28 = 66, so the row stays at 68.
        h = std::max(s(item.compact ? 48 : 68), textHeight + 2 * s(14));
        break;
      }
      case PageElementKind::ListBlock:
        // The text sits above the list, so longer text makes the block taller while the list keeps
        // its distance from the bottom edge.
        h = s(14) + height(SettingsFont::Emphasis, text(item.label), width - s(32)) + s(4) +
            height(SettingsFont::Small, description, width - s(32)) + s(16) + s(item.listHeight) + s(14);
        break;
      case PageElementKind::AboutBlock:
        h = std::max(s(112), s(92) + height(SettingsFont::Small, text(91), width - s(132)));
        break;
      case PageElementKind::LinksRow:
        y += s(16);
        h = s(24);
        gap = 0;
        break;
      case PageElementKind::KeyboardIconPicker:
        // The closing 84 and 14 are the tile height and bottom padding that iconTilePlacement
        // uses.
        h = s(14) + height(SettingsFont::Body, text(item.label), width - s(32)) + s(2) +
            height(SettingsFont::Small, description, width - s(32)) + s(12) + s(84) + s(14);
        break;
      case PageElementKind::AdvancedCard:
        h = std::max(s(68), height(SettingsFont::Body, text(item.label), width - s(72)) + s(2) +
                                height(SettingsFont::Small, description, width - s(72)) + s(28));
        break;
    }
    item.rect = {left, y, right, y + h};
    // Kept apart from y because y already includes the gap after the element, which must not count
    // at the end of the page.
    bottom = y + h;
    y = bottom + gap;
    first = false;
  }
  return bottom + s(32);
}

PageRect switchPlacement(const PageRect& element, int32_t dpi) {
  int32_t w = scaleLength(48, dpi), h = scaleLength(28, dpi);
  int32_t right = element.right - scaleLength(16, dpi);
  int32_t top = (element.top + element.bottom - h) / 2;
  return {right - w, top, right, top + h};
}

// Centred vertically. The width of 240 is what settingRowTextWidth keeps free for controls other
// than switches.
PageRect rowControlPlacement(const PageRect& element, int32_t dpi) {
  int32_t right = element.right - scaleLength(16, dpi);
  int32_t top = (element.top + element.bottom) / 2 - scaleLength(16, dpi);
  return {right - scaleLength(240, dpi), top, right, top + scaleLength(32, dpi)};
}

ListBlockPlacement listBlockPlacement(const PageRect& element, bool secondIsEdit, int32_t dpi) {
  auto s = [dpi](int32_t v) { return scaleLength(v, dpi); };
  ListBlockPlacement p;
  int32_t left = element.left + s(16), right = element.right - s(16);
  // The 360 is used up exactly at 96 dpi: list 280, gap 8, input band 32, gap 8, buttons 32.
  int32_t top = element.bottom - s(14) - s(360);
  p.list = {left, top, right, top + s(280)};
  int32_t band = p.list.bottom + s(8);
  // Half the width less 4 for the middle gap and 20 for an inset of 10 on either side: a width of
  // 600 gives 276.
  int32_t editWidth = (right - left) / 2 - s(4) - s(20);
  int32_t editTop = band + (s(32) - s(20)) / 2;
  p.firstEdit = {left + s(10), editTop, left + s(10) + editWidth, editTop + s(20)};
  int32_t middle = (left + right) / 2 + s(8);
  if (secondIsEdit) {
    p.second = {middle + s(10), editTop, middle + s(10) + editWidth, editTop + s(20)};
  } else {
    p.second = {middle, band, right, band + s(32)};
  }
  for (int32_t i = 0; i < 4; ++i) {
    // Buttons are 112 wide on a step of 120, leaving 8 between them.
    int32_t x = left + s(120) * i;
    p.buttons[static_cast<size_t>(i)] = {x, band + s(40), x + s(112), band + s(40) + s(32)};
  }
  return p;
}

// Measured from the bottom edge, so label and description may grow without moving into the tiles.
// Tiles are 96 wide on a step of 104.
PageRect iconTilePlacement(const PageRect& element, int32_t tile, int32_t dpi) {
  int32_t x = element.left + scaleLength(16 + 104 * tile, dpi);
  int32_t bottom = element.bottom - scaleLength(14, dpi);
  return {x, bottom - scaleLength(84, dpi), x + scaleLength(96, dpi), bottom};
}

int32_t clampScroll(int32_t position, int32_t contentHeight, int32_t clientHeight) {
  // The inner max keeps the upper bound at 0 or more when the content fits the window; std::clamp
  // requires the bounds to be in order.
  return std::clamp(position, 0, std::max(0, contentHeight - clientHeight));
}

// A notch of 120 moves 48 scaled pixels, and multiplying first keeps finer steps: a delta of 60
// moves 24. The result is not limited to the content, which is the task of clampScroll.
int32_t wheelScroll(int32_t position, int32_t wheelDelta, int32_t dpi) {
  return position - wheelDelta * scaleLength(48, dpi) / 120;
}

std::u16string aboutLinkAddress(uint32_t label) {
  switch (label) {
    case 93:
      return utf8ToUtf16(app::siteRootPrefix());
    case 94:
      return utf8ToUtf16(app::kSourceRepositoryUrl);
    case 95: {
      std::string root = app::siteRootPrefix();
      root.pop_back();  // the guide's path brings its own "/"
      return utf8ToUtf16(root + app::kTelexGuidePath);
    }
    default:
      return {};
  }
}

// Right and bottom edges are exclusive, so links that touch do not both match. The first match
// wins, and -1 means none.
int32_t linkAt(const std::vector<LinkSpot>& links, int32_t x, int32_t y) {
  for (size_t i = 0; i < links.size(); ++i) {
    const PageRect& r = links[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace sln::settingsui
