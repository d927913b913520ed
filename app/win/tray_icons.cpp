// The tray's icons, drawn on 32-bit canvases or loaded from the module.
#include "app/win/tray_icons.h"

#include <cstring>

#include "app/icon_pixels.h"
#include "app/win/gdi_counter.h"

namespace sln::app {

namespace {

// Makes tray icons by drawing on a 32-bit canvas or loading them from the module, with
// makeTrayIcon choosing the route. Drawn icons follow one order: GDI paints text or an existing
// icon, shading or fading edits the pixels in memory, and toIcon copies the result into a new
// icon. Sizes of 0 or less are first resolved to the system's small-icon width. Intermediate icons
// are destroyed along the way, so one handle at most reaches the caller.
int iconSize(int size) { return size > 0 ? size : GetSystemMetrics(SM_CXSMICON); }

// A top-down 32-bit bitmap selected into a memory DC; released on destruction.
class IconCanvas {
 public:
  explicit IconCanvas(int size) : size_(size) {
    dc_ = gdi::createCompatibleDC(nullptr);
    // A constructor that fails partway simply stops, and the members not yet set stay null. Users
    // must check ok() before drawing.
    if (dc_ == nullptr) return;
    bitmap_ = gdi::createDibSection32(dc_, size, reinterpret_cast<void**>(&bits_));
    if (bitmap_ == nullptr) return;
    old_ = SelectObject(dc_, bitmap_);
    // Four bytes a pixel: a size of 16 clears 16 * 16 * 4 = 1024 bytes, leaving the canvas fully
    // transparent.
    std::memset(bits_, 0, static_cast<size_t>(size) * size * 4);
  }
  ~IconCanvas() {
    // A bitmap still selected into a DC cannot be deleted properly, so the original goes back
    // first.
    if (old_ != nullptr) SelectObject(dc_, old_);
    gdi::deleteBitmap(bitmap_);
    gdi::deleteDC(dc_);
  }
  IconCanvas(const IconCanvas&) = delete;
  IconCanvas& operator=(const IconCanvas&) = delete;

  bool ok() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  uint8_t* bits() const { return bits_; }

  // White text centred on one line, in "Segoe UI" of the given weight and character height.
  void drawText(std::wstring_view text, int weight, int height) {
    LOGFONTW lf{};
    // A negative height means the height of the characters rather than of the line cell.
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Plain antialiasing gives grey edges; ClearType would leave coloured fringes in the pixels.
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    wcscpy(lf.lfFaceName, L"Segoe UI");
    HFONT font = gdi::createFont(lf);
    HGDIOBJ oldFont = font ? SelectObject(dc_, font) : nullptr;
    SetTextColor(dc_, RGB(255, 255, 255));
    SetBkMode(dc_, TRANSPARENT);
    RECT rc{0, 0, size_, size_};
    DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &rc,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // GDI may batch its calls. Flushing makes the text reach the bitmap before the code reads the
    // pixels directly.
    GdiFlush();
    if (oldFont != nullptr) SelectObject(dc_, oldFont);
    gdi::deleteFont(font);
  }

  // The canvas as an icon with an all-zero monochrome mask.
  HICON toIcon() {
    GdiFlush();
    HBITMAP mask = gdi::createMonoBitmap(size_);
    if (mask == nullptr) return nullptr;
    // The bitmap must not stay selected while the icon copies it.
    if (old_ != nullptr) {
      SelectObject(dc_, old_);
      // Cleared so the destructor does not deselect again. From here on the canvas can no longer
      // be drawn on through its DC.
      old_ = nullptr;
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = bitmap_;
    HICON icon = gdi::createIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the mask is released here and the colour bitmap
    // by the destructor.
    gdi::deleteBitmap(mask);
    return icon;
  }

 private:
  int size_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* bits_ = nullptr;
};

}  // namespace

HICON letterIcon(bool v, int size) {
  size = iconSize(size);
  IconCanvas canvas(size);
  if (!canvas.ok()) return nullptr;
  // Letters take 13/16 of the size: 13 for a 16-pixel icon, 16 for a 20-pixel one.
  canvas.drawText(v ? L"V" : L"E", FW_BOLD, size * 13 / 16);
  // Shading comes after the text because GDI text drawing does not produce usable alpha values.
  shadeLetterCanvas(canvas.bits(), size, v ? kLetterVietnameseBackground : kLetterEnglishBackground);
  return canvas.toIcon();
}

HICON textIcon(std::wstring_view text, int size, COLORREF color) {
  size = iconSize(size);
  IconCanvas canvas(size);
  if (!canvas.ok()) return nullptr;
  // Two letters must fit side by side, so the height is only 5/8 of the size: 10 for a 16-pixel
  // icon.
  canvas.drawText(text, FW_SEMIBOLD, size * 5 / 8);
  shadeTextCanvas(canvas.bits(), size, color);
  return canvas.toIcon();
}

HICON fadeIcon(HICON icon, int size, double factor) {
  if (icon == nullptr) return nullptr;
  size = iconSize(size);
  IconCanvas canvas(size);
  if (!canvas.ok()) return nullptr;
  DrawIconEx(canvas.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  // The count is in pixels, not bytes: 256 for a size of 16.
  fadePixels(canvas.bits(), static_cast<size_t>(size) * size, factor);
  return canvas.toIcon();
}

HICON keyboardIcon(HINSTANCE instance, std::string_view style, bool v, int size) {
  size = iconSize(size);
  TrayIconChoice choice = keyboardIconChoice(style, v, systemUsesLightTheme());
  // Drops the fade of the whole icon, so the style shows at full strength; a resourceFade in the
  // choice still applies.
  choice.fade = 0;
  return makeTrayIcon(instance, choice, size);
}

HICON makeTrayIcon(HINSTANCE instance, const TrayIconChoice& choice, int size) {
  size = iconSize(size);
  HICON icon = nullptr;
  switch (choice.kind) {
    case TrayIconChoice::Letter:
      icon = letterIcon(choice.v, size);
      break;
    case TrayIconChoice::Text:
      icon = textIcon(choice.v ? L"VI" : L"EN", size, choice.textColor);
      break;
    case TrayIconChoice::Resource:
      icon = gdi::loadIconResource(instance, choice.resourceId, size);
      if (icon != nullptr && choice.resourceFade > 0) {
        HICON faded = fadeIcon(icon, size, choice.resourceFade);
        // fadeIcon returns a separate icon, so the loaded one is released even when fading failed
        // and icon becomes null.
        gdi::destroyIcon(icon);
        icon = faded;
      }
      break;
  }
  // Comes on top of a resource fade, so the factors multiply: 0.5 and then 0.8 leave about 0.4 of
  // the alpha.
  if (icon != nullptr && choice.fade > 0) {
    // The unfaded icon is only a step on the way.
    HICON faded = fadeIcon(icon, size, choice.fade);
    gdi::destroyIcon(icon);
    icon = faded;
  }
  return icon;
}

bool systemUsesLightTheme() {
  DWORD value = 0, bytes = sizeof(value);
  LSTATUS st = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                            L"SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &bytes);
  // A value that is missing or not a DWORD counts as the dark theme.
  return st == ERROR_SUCCESS && value != 0;
}

}  // namespace sln::app
