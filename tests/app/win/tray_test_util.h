// Helpers of the tray and toast tests: icon pixels, theme values, message pumping, the shell's
// icons and the balance of counted GDI objects.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdint>
#include <vector>

#include "app/win/gdi_counter.h"

namespace sln::test {

struct IconPixels {
  int size = 0;
  std::vector<uint8_t> bgra;  // top-down
  const uint8_t* at(int x, int y) const { return &bgra[(static_cast<size_t>(y) * size + x) * 4]; }
  int alpha(int x, int y) const { return at(x, y)[3]; }
};

inline IconPixels readIcon(HICON icon) {
  IconPixels out;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return out;
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof(bm), &bm);
  out.size = bm.bmWidth;
  out.bgra.resize(static_cast<size_t>(bm.bmWidth) * bm.bmWidth * 4);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = bm.bmWidth;
  bmi.bmiHeader.biHeight = -bm.bmWidth;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bm.bmWidth, out.bgra.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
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

// Dispatches this thread's messages for about ms milliseconds.
inline void pump(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// Whether the notification area holds icon uid of the window (a modify succeeds only then).
inline bool iconExists(HWND window, UINT uid) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = window;
  nid.uID = uid;
  nid.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Every icon, bitmap, DC and font made between the two counts was destroyed; returns the icons made.
inline long expectGdiBalanced(const app::gdi::GdiCounts& before, const app::gdi::GdiCounts& after) {
  long icons = after.iconsCreated - before.iconsCreated;
  EXPECT_EQ(icons, after.iconsDestroyed - before.iconsDestroyed);
  EXPECT_EQ(after.bitmapsCreated - before.bitmapsCreated, after.bitmapsDeleted - before.bitmapsDeleted);
  EXPECT_EQ(after.dcsCreated - before.dcsCreated, after.dcsDeleted - before.dcsDeleted);
  EXPECT_EQ(after.fontsCreated - before.fontsCreated, after.fontsDeleted - before.fontsDeleted);
  return icons;
}

}  // namespace sln::test
