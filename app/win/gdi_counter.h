// Thin wrappers of the GDI and icon create / destroy calls that count them, since
// GetGuiResources reports nothing under Wine: tests compare the counts before and after.
#pragma once

#include <windows.h>

namespace sln::app::gdi {

struct GdiCounts {
  long dcsCreated, dcsDeleted;
  long bitmapsCreated, bitmapsDeleted;
  long iconsCreated, iconsDestroyed;
  long fontsCreated, fontsDeleted;
};

GdiCounts gdiCounts();

HDC createCompatibleDC(HDC dc);
BOOL deleteDC(HDC dc);
HBITMAP createDibSection32(HDC dc, int size, void** bits);  // top-down 32-bit
HBITMAP createMonoBitmap(int size);                          // all-zero mask
BOOL deleteBitmap(HBITMAP bitmap);
HICON createIconIndirect(ICONINFO* info);
HICON loadIconResource(HINSTANCE instance, int id, int size);
BOOL destroyIcon(HICON icon);
HFONT createFont(const LOGFONTW& font);
BOOL deleteFont(HFONT font);

}  // namespace sln::app::gdi
