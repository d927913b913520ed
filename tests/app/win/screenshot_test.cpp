// Screenshots of the Xvfb screen: the tray icons at every size in both themes, the tray menu
// and the toast in both themes. Each is kept as a PNG under the build folder's test-artifacts
// and its pixels are checked where the drawing is known exactly.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/toast_layout.h"
#include "app/tray_logic.h"
#include "app/ui_text.h"
#include "app/win/switch_toast.h"
#include "app/win/tray_host_win.h"
#include "app/win/tray_icons.h"
#include "tests/app/win/tray_test_util.h"

namespace sln::app {
namespace {

using test::pump;


std::wstring winPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return w;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool ok() const { return width > 0; }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool haveImport() { return GetFileAttributesW(L"Z:\\usr\\bin\\import") != INVALID_FILE_ATTRIBUTES; }

// Runs ImageMagick's import on the X screen (Wine starts Unix programs too) and reads the
// picture back through a PPM copy; the PNG stays for people to look at.
Shot takeScreenshot(const std::string& name, bool pumpMessages = true) {
  std::string dir = SLN_TEST_ARTIFACTS_DIR;
  std::string base = dir + "/" + name;
  std::string script = "mkdir -p '" + dir + "' && import -window root '" + base + ".png' && convert '" + base +
                       ".png' '" + base + ".ppm'; touch '" + base + ".done'";
  DeleteFileW(winPath(base + ".done").c_str());
  std::wstring cmd = L"/bin/sh -c \"";
  for (char c : script) cmd += static_cast<wchar_t>(c);
  cmd += L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  // A Unix child cannot be waited for: its last step leaves a mark.
  for (int i = 0; i < 300 && GetFileAttributesW(winPath(base + ".done").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    if (pumpMessages) pump(20); else Sleep(20);
  }
  Shot shot;
  FILE* in = _wfopen(winPath(base + ".ppm").c_str(), L"rb");
  if (in == nullptr) return {};
  int maxValue = 0;
  bool header = fscanf(in, "P6 %d %d %d", &shot.width, &shot.height, &maxValue) == 3 && fgetc(in) != EOF;
  if (header && maxValue == 255 && shot.width > 0 && shot.height > 0) {
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    if (fread(shot.rgb.data(), 1, shot.rgb.size(), in) != shot.rgb.size()) shot.width = 0;
  } else {
    shot.width = 0;
  }
  fclose(in);
  if (!shot.ok()) return {};
  DeleteFileW(winPath(base + ".ppm").c_str());
  DeleteFileW(winPath(base + ".done").c_str());
  return shot;
}

bool closeTo(const uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

int countNear(const Shot& s, RECT rc, int r, int g, int b, int tolerance) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) n += closeTo(s.at(x, y), r, g, b, tolerance);
  return n;
}

// A plain window covering the top-left of the screen that paints icons on a flat colour.
struct Scene {
  struct Item {
    HICON icon;
    int x, y, size;
  };
  static inline COLORREF background = 0;
  static inline std::vector<Item> items;

  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT rc;
      GetClientRect(w, &rc);
      HBRUSH brush = CreateSolidBrush(background);
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      for (const Item& it : items) DrawIconEx(dc, it.x, it.y, it.icon, it.size, it.size, 0, nullptr, DI_NORMAL);
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }

  HWND window = nullptr;
  Scene(COLORREF bg, int width, int height) {
    background = bg;
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"SlnScreenshotScene";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    window = CreateWindowExW(0, L"SlnScreenshotScene", L"scene", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
  }
  ~Scene() {
    for (const Item& it : items) DestroyIcon(it.icon);
    items.clear();
    DestroyWindow(window);
  }
  void show() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    pump(100);
  }
};

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveImport()) GTEST_SKIP() << "ImageMagick's import is not installed";
  }
  void TearDown() override {
    test::setThemeValue(L"SystemUsesLightTheme", -1);
    test::setThemeValue(L"AppsUseLightTheme", -1);
    applyUiLanguage("vi");
  }
};

TEST_F(ScreenshotTest, TrayIconsAtEverySizeInBothThemes) {
  const int sizes[] = {16, 20, 24, 32, 40, 48};
  const char* styles[] = {"sl", "star", "flag", "logo", "vi"};
  for (int light : {0, 1}) {
    test::setThemeValue(L"SystemUsesLightTheme", light);
    COLORREF bg = light ? RGB(243, 243, 243) : RGB(32, 32, 32);
    Scene scene(bg, 720, 400);
    HINSTANCE self = GetModuleHandleW(nullptr);
    for (int col = 0; col < 6; ++col) {
      int s = sizes[col], x = 16 + col * 64;
      Scene::items.push_back({letterIcon(true, s), x, 16, s});
      Scene::items.push_back({letterIcon(false, s), x, 80, s});
      Scene::items.push_back({makeTrayIcon(self, trayIconChoice("letter", "sl", kTrayInactive, false, !!light), s), x, 144, s});
    }
    for (int i = 0; i < 5; ++i) {
      Scene::items.push_back({keyboardIcon(self, styles[i], true, 32), 16 + i * 64, 208, 32});
      Scene::items.push_back({keyboardIcon(self, styles[i], false, 32), 16 + i * 64, 272, 32});
    }
    Scene::items.push_back({makeTrayIcon(self, trayIconChoice("keyboard", "sl", kTrayInactive, false, !!light), 32), 336, 208, 32});
    scene.show();
    Shot shot = takeScreenshot(light ? "tray-icons-light" : "tray-icons-dark");
    ASSERT_TRUE(shot.ok());
    int bgr = GetRValue(bg), bgg = GetGValue(bg), bgb = GetBValue(bg);
    int faded = static_cast<int>(255 * kInactiveFade + 0.5);
    auto blend = [&](int c, int b) { return (c * faded + b * (255 - faded)) / 255; };
    for (int col = 0; col < 6; ++col) {
      int s = sizes[col], x = 16 + col * 64;
      SCOPED_TRACE(testing::Message() << "size " << s << " light " << light);
      // Opaque background of the square at the middle of its left edge; the corners show the window.
      EXPECT_TRUE(closeTo(shot.at(x, 16 + s / 2), 198, 40, 40, 0));
      EXPECT_TRUE(closeTo(shot.at(x, 80 + s / 2), 21, 101, 192, 0));
      EXPECT_TRUE(closeTo(shot.at(x, 16), bgr, bgg, bgb, 0));
      EXPECT_TRUE(closeTo(shot.at(x + s - 1, 80 + s - 1), bgr, bgg, bgb, 0));
      // The faded V lets the window through.
      EXPECT_TRUE(closeTo(shot.at(x, 144 + s / 2), blend(198, bgr), blend(40, bgg), blend(40, bgb), 2));
      // The letters are drawn: white inside the square.
      RECT cell{x, 16, x + s, 16 + s};
      EXPECT_GT(countNear(shot, cell, 255, 255, 255, 40), s / 2);
    }
    // The "vi" style: dark letters in the light theme, white ones in the dark theme.
    RECT vi{16 + 4 * 64, 208, 16 + 4 * 64 + 32, 240};
    int ink = light ? countNear(shot, vi, 27, 27, 27, 30) : countNear(shot, vi, 255, 255, 255, 30);
    EXPECT_GT(ink, 15);
  }
}

TEST_F(ScreenshotTest, TrayMenuInVietnamese) {
  // The prefix maps the Windows UI font to one with every Vietnamese letter.
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -16;
  wcscpy(lf.lfFaceName, L"Segoe UI");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  WORD glyphs[4] = {};
  ASSERT_EQ(GetGlyphIndicesW(dc, L"\u1EBF\u1EC7\u01A1\u0111", 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 4u);
  for (WORD g : glyphs) EXPECT_NE(g, 0xFFFF);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);

  Scene scene(RGB(32, 32, 32), 1280, 1024);
  scene.show();
  TrayMenuInputs in;
  in.gameMode = true;
  in.addTonesLabel = u"Ctrl+Alt+T";
  HMENU menu = buildTrayPopupMenu(buildTrayMenu(in));
  static Shot shot;
  static RECT menuRect;
  shot = {};
  menuRect = {};
  SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup) GetWindowRect(popup, &menuRect);
    shot = takeScreenshot("tray-menu", false);
    EndMenu();
  });
  TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, 500, 200, 0, scene.window, nullptr);
  DestroyMenu(menu);
  ASSERT_TRUE(shot.ok());
  ASSERT_GT(menuRect.right - menuRect.left, 50);
  ASSERT_GT(menuRect.bottom - menuRect.top, 100);
  // The menu stands out from the dark window and carries text.
  const uint8_t* face = shot.at(menuRect.left + 4, menuRect.top + (menuRect.bottom - menuRect.top) / 2);
  EXPECT_FALSE(closeTo(face, 32, 32, 32, 10));
  EXPECT_GT(countNear(shot, menuRect, face[0], face[1], face[2], 8),
            (menuRect.right - menuRect.left) * (menuRect.bottom - menuRect.top) / 2);
  int ink = 0;
  for (int y = menuRect.top; y < menuRect.bottom; ++y)
    for (int x = menuRect.left; x < menuRect.right; ++x) ink += std::abs(shot.at(x, y)[1] - face[1]) > 80;
  EXPECT_GT(ink, 300);
  EXPECT_TRUE(closeTo(shot.at(menuRect.right + 20, menuRect.top + 20), 32, 32, 32, 0));
}

TEST_F(ScreenshotTest, ToastInBothThemes) {
  for (int light : {0, 1}) {
    test::setThemeValue(L"AppsUseLightTheme", light);
    Scene scene(RGB(128, 128, 128), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    scene.show();
    setSwitchToastDpiForTest(96);
    showSwitchToast(reinterpret_cast<const wchar_t*>(uiTextEntry(150).vietnamese));
    pump(150);
    RECT rc{};
    GetWindowRect(switchToastWindow(), &rc);
    Shot shot = takeScreenshot(light ? "toast-light" : "toast-dark");
    destroySwitchToast();
    setSwitchToastDpiForTest(0);
    ASSERT_TRUE(shot.ok());
    SCOPED_TRACE(light ? "light" : "dark");
    // The fill (alone, or at 235/255 over the grey when the X server blends).
    int lo = light ? (249 * 235 + 128 * 20) / 255 : 43, hi = light ? 249 : (43 * 235 + 128 * 20) / 255 + 1;
    const uint8_t* fill = shot.at((rc.left + rc.right) / 2, rc.top + 3);
    EXPECT_GE(fill[1], lo);
    EXPECT_LE(fill[1], hi);
    // Rounded: the very corner shows the window below.
    EXPECT_TRUE(closeTo(shot.at(rc.left, rc.top), 128, 128, 128, 0));
    // The text: white on dark, near-black on light.
    int ink = light ? countNear(shot, rc, 26, 26, 26, 40) : countNear(shot, rc, 255, 255, 255, 40);
    EXPECT_GT(ink, 30);
  }
}

}  // namespace
}  // namespace sln::app
