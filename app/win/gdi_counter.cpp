// Counted GDI and icon create / destroy calls.
#include "app/win/gdi_counter.h"

#include <atomic>
#include <vector>

namespace sln::app::gdi {

namespace {

// Wraps GDI and icon calls so that each success adds one to a process-wide counter, while a
// failure or a null handle adds nothing. A caller takes gdiCounts before and after some work and
// compares how far the created and destroyed numbers rose. They balance only when a handle goes
// through these wrappers at both ends.
struct Counters {
  std::atomic<long> dcsCreated{0}, dcsDeleted{0}, bitmapsCreated{0}, bitmapsDeleted{0};
  std::atomic<long> iconsCreated{0}, iconsDestroyed{0}, fontsCreated{0}, fontsDeleted{0};
};

Counters& counters() {
  static Counters c;
  return c;
}

template <typename Handle>
Handle counted(Handle h, std::atomic<long>& n) {
  if (h != nullptr) ++n;
  return h;
}

BOOL countedOk(BOOL ok, std::atomic<long>& n) {
  if (ok) ++n;
  return ok;
}

}  // namespace

GdiCounts gdiCounts() {
  // The counters are read one after another, so calls on other threads can fall between two reads.
  Counters& c = counters();
  return {c.dcsCreated, c.dcsDeleted, c.bitmapsCreated, c.bitmapsDeleted,
          c.iconsCreated, c.iconsDestroyed, c.fontsCreated, c.fontsDeleted};
}

HDC createCompatibleDC(HDC dc) { return counted(CreateCompatibleDC(dc), counters().dcsCreated); }

BOOL deleteDC(HDC dc) { return dc ? countedOk(DeleteDC(dc), counters().dcsDeleted) : FALSE; }

// `bits` receives the pixel memory, which belongs to the bitmap and ends with it; size 16 gives
// 1024 bytes.
HBITMAP createDibSection32(HDC dc, int size, void** bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = size;
  bmi.bmiHeader.biHeight = -size;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return counted(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, bits, nullptr, 0), counters().bitmapsCreated);
}

// For size 20 a row takes (20 + 15) / 16 * 2 = 4 bytes, so 80 in all.
HBITMAP createMonoBitmap(int size) {
  // Rows of a monochrome bitmap are padded to 16 bits.
  std::vector<BYTE> zeros(static_cast<size_t>((size + 15) / 16 * 2) * size, 0);
  return counted(CreateBitmap(size, size, 1, 1, zeros.data()), counters().bitmapsCreated);
}

BOOL deleteBitmap(HBITMAP bitmap) {
  return bitmap ? countedOk(DeleteObject(bitmap), counters().bitmapsDeleted) : FALSE;
}

HICON createIconIndirect(ICONINFO* info) { return counted(CreateIconIndirect(info), counters().iconsCreated); }

HICON loadIconResource(HINSTANCE instance, int id, int size) {
  // Without LR_SHARED the icon belongs to the caller, who has to pass it to destroyIcon.
  HANDLE h = LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
  return counted(static_cast<HICON>(h), counters().iconsCreated);
}

BOOL destroyIcon(HICON icon) {
  return icon ? countedOk(DestroyIcon(icon), counters().iconsDestroyed) : FALSE;
}

HFONT createFont(const LOGFONTW& font) { return counted(CreateFontIndirectW(&font), counters().fontsCreated); }

BOOL deleteFont(HFONT font) { return font ? countedOk(DeleteObject(font), counters().fontsDeleted) : FALSE; }

}  // namespace sln::app::gdi
