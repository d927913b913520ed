// The settings window's geometry and colours as data: palette, navigation hit test, the
// vertical layout of a page's elements, where their controls go, and scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settingsui/page_model.h"

namespace sln::settingsui {

// Colours as GDI stores them: 0x00BBGGRR.
constexpr uint32_t rgbColour(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
inline constexpr uint32_t kDefaultAccent = rgbColour(0x00, 0x67, 0xC0);

struct SettingsPalette {
  uint32_t windowBackground, card, switchOutline, listHeaderLine, disabled, danger, cardBorder, text,
      secondaryText, hoverFill, controlBackground, accent;
  bool operator==(const SettingsPalette&) const = default;
};

// Per channel (percent × b + (100 - percent) × a) / 100.
uint32_t blendColour(uint32_t a, uint32_t b, uint32_t percent);
// The accent as the dark theme shows it: each channel 35 % toward white.
uint32_t darkThemeAccent(uint32_t accent);
SettingsPalette settingsPalette(bool dark, uint32_t accent);

// A 96-dpi length at dpi, rounded as MulDiv rounds.
int32_t scaleLength(int32_t length, int32_t dpi);

inline constexpr int32_t kNavigationPaneWidth = 272;
inline constexpr uint32_t kNavigationLabels[kPageCount] = {6, 7, 8, 9, 10};
inline constexpr char16_t kNavigationGlyphs[kPageCount] = {0xE765, 0xEA80, 0xE8FD, 0xE71D, 0xE713};

// The navigation item under a client point of the frame, or -1.
int32_t navigationItemAt(int32_t x, int32_t y, int32_t dpi);
PageRect navigationItemRect(int32_t item, int32_t dpi);
// Ctrl+Tab moves forward, Ctrl+Shift+Tab back, both wrapping.
uint32_t nextSettingsPage(uint32_t page, bool back);

enum class SettingsFont : uint8_t { Body = 0, Small, Emphasis, ProductName, Title, Glyph, Count };

// The wrapped height of a text in a font at a width, in device pixels.
using MeasureText = std::function<int32_t(SettingsFont font, std::u16string_view text, int32_t width)>;

// The description an element shows: its override text, else its UiText (none for kNoUiText).
std::u16string_view itemDescription(const SettingsPageItem& item);

// Width of the text block of a setting row, given its element width (device pixels).
int32_t settingRowTextWidth(const SettingsPageItem& item, int32_t elementWidth, int32_t dpi);

// Lays the elements out top to bottom in page coordinates (rect of each item) for a page
// client width; returns the content height (last bottom + 32).
int32_t layoutSettingsItems(std::vector<SettingsPageItem>& items, int32_t clientWidth, int32_t dpi,
                            const MeasureText& measure);

// Where an element's controls go, in page coordinates before scrolling.
struct ListBlockPlacement {
  PageRect list, firstEdit, second;  // second: the expansion edit or the mode combo box
  std::array<PageRect, 4> buttons{};
};
PageRect switchPlacement(const PageRect& element, int32_t dpi);
PageRect rowControlPlacement(const PageRect& element, int32_t dpi);  // combo box or button, 240 × 32
ListBlockPlacement listBlockPlacement(const PageRect& element, bool secondIsEdit, int32_t dpi);
PageRect iconTilePlacement(const PageRect& element, int32_t tile, int32_t dpi);

// The scroll position kept in 0 .. max(0, content - client).
int32_t clampScroll(int32_t position, int32_t contentHeight, int32_t clientHeight);
// One wheel event: 48 px per notch of 120.
int32_t wheelScroll(int32_t position, int32_t wheelDelta, int32_t dpi);

// The About block's links, in their order: the web site (UI 93), the source (94), the Telex
// guide (95).
inline constexpr std::array<uint32_t, 3> kAboutLinkLabels = {93, 94, 95};
// The address a link opens; empty for any other label.
std::u16string aboutLinkAddress(uint32_t label);

// A link as the last paint drew it, in page coordinates.
struct LinkSpot {
  PageRect rect;
  uint32_t label = 0;
};
// The link under a point in page coordinates; -1 when none.
int32_t linkAt(const std::vector<LinkSpot>& links, int32_t x, int32_t y);

}  // namespace sln::settingsui
