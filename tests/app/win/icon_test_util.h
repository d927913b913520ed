// Reading an icon's pixels back, and theme values of the test prefix's user.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace sln::test {

// Copies an icon's colour bitmap into memory as 32-bit pixels so that tests can check single
// points, and sets the theme values that drawing may depend on.
struct IconPixels {
  int size = 0;
  std::vector<uint8_t> bgra;  // top-down
  // For size 16, the pixel (1, 2) starts at byte (2 * 16 + 1) * 4 = 132.
  const uint8_t* at(int x, int y) const { return &bgra[(static_cast<size_t>(y) * size + x) * 4]; }
  int alpha(int x, int y) const { return at(x, y)[3]; }
};

inline IconPixels readIcon(HICON icon) {
  IconPixels out;
  ICONINFO info{};
  // A failure returns size 0 and no pixels, so check size before calling at.
  if (!icon || !GetIconInfo(icon, &info)) return out;
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof(bm), &bm);
  out.size = bm.bmWidth;
  out.bgra.resize(static_cast<size_t>(bm.bmWidth) * bm.bmWidth * 4);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = bm.bmWidth;
  // The negative height asks for top-down rows, the order at relies on. The width serves as
  // height, so the icon must be square.
  bmi.bmiHeader.biHeight = -bm.bmWidth;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bm.bmWidth, out.bgra.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // GetIconInfo creates both bitmaps for the caller; the icon itself is left alone.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return out;
}

// Sets (or with -1 removes) a DWORD under the user's theme key.
inline void setThemeValue(const wchar_t* name, int value) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  if (value < 0) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    return;
  }
  DWORD v = static_cast<DWORD>(value);
  RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &v, sizeof(v));
}

}  // namespace sln::test
