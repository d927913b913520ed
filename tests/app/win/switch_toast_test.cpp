// The toast window for real: one window, never activated, transparent to the mouse, placed by
// the caret or in the corner, scaled by DPI, hidden one second after the last switch.
#include "app/win/switch_toast.h"

#include <gtest/gtest.h>

#include "tests/app/win/tray_test_util.h"

#include <string>

#include "app/toast_layout.h"
#include "app/ui_text.h"

namespace sln::app {
namespace {

using test::pump;


// Counts top-level windows of the toast's class, hidden ones included, since EnumWindows passes
// those too. The counter travels through LPARAM, and TRUE keeps the enumeration going.
int toastWindowCount() {
  int n = 0;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[64];
        if (GetClassNameW(w, cls, 64) && std::wstring(cls) == kSwitchToastClass) ++*reinterpret_cast<int*>(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

LRESULT CALLBACK recordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The click is kept as a window property, which goes away with the window, so the next target
  // starts without one. The value is 1 because GetPropW returns null for an absent property.
  if (m == WM_LBUTTONDOWN) SetPropW(w, L"clicked", reinterpret_cast<HANDLE>(1));
  return DefWindowProcW(w, m, wp, lp);
}

// A visible, active window of our own covering the screen, optionally with a focused edit.
HWND makeForeground(bool withEdit) {
  // The class is registered once per process, though the tests create a new target each time.
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"SlnToastTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HWND w = CreateWindowExW(0, L"SlnToastTestWindow", L"target", WS_POPUP | WS_VISIBLE, work.left, work.top,
                           work.right - work.left, work.bottom - work.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(w);
  if (withEdit) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"abc", WS_CHILD | WS_VISIBLE, 100, 120, 300, 30, w, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SetFocus(edit);
  }
  pump(50);
  return w;
}

class ToastTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The toast goes first, then the test DPI is reset so that the next test does not inherit 144,
    // and the target window goes last.
    destroySwitchToast();
    setSwitchToastDpiForTest(0);
    if (target) DestroyWindow(target);
  }
  RECT toastRect() {
    RECT rc{};
    GetWindowRect(switchToastWindow(), &rc);
    return rc;
  }
  HWND target = nullptr;
};

TEST_F(ToastTest, OneWindowSecondTextNeverActivated) {
  target = makeForeground(false);
  ASSERT_EQ(GetForegroundWindow(), target);
  // A null text must not even create the window.
  showSwitchToast(nullptr);
  EXPECT_EQ(switchToastWindow(), nullptr);

  showSwitchToast(L"V");
  HWND toast = switchToastWindow();
  ASSERT_NE(toast, nullptr);
  LONG ex = GetWindowLongW(toast, GWL_EXSTYLE);
  const LONG bits[] = {WS_EX_TOPMOST, WS_EX_TRANSPARENT, WS_EX_TOOLWINDOW, WS_EX_LAYERED, LONG(WS_EX_NOACTIVATE)};
  for (LONG bit : bits) {
    EXPECT_TRUE(ex & bit) << std::hex << bit;
  }
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(toast, nullptr, &alpha, &flags)) {
    EXPECT_EQ(alpha, 235);
  }
  // The times in numbers: V appears at 0 ms, E at 600. At 1200 V's own second would be over, yet
  // the toast still shows; at 2100, 1500 ms after E, it is hidden.
  pump(600);
  showSwitchToast(L"E");
  EXPECT_EQ(switchToastWindow(), toast);
  EXPECT_EQ(toastWindowCount(), 1);
  EXPECT_STREQ(switchToastText(), L"E");
  EXPECT_EQ(GetForegroundWindow(), target);
  EXPECT_EQ(GetActiveWindow(), target);
  // The second switch restarted the second: still shown 600 ms later, gone a second after it.
  pump(600);
  EXPECT_TRUE(IsWindowVisible(toast));
  pump(900);
  EXPECT_FALSE(IsWindowVisible(toast));
  EXPECT_EQ(GetForegroundWindow(), target);
}

TEST_F(ToastTest, MouseGoesThroughToTheWindowBelow) {
  target = makeForeground(false);
  showSwitchToast(L"V");
  HWND toast = switchToastWindow();
  EXPECT_EQ(SendMessageW(toast, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(toast, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(target), 0), MA_NOACTIVATE);
  RECT rc = toastRect();
  POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  // WindowFromPoint skips a window that answers HTTRANSPARENT, so the middle of the toast belongs
  // to the target.
  EXPECT_EQ(WindowFromPoint(centre), target);

  SetCursorPos(centre.x, centre.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // A real click through the input queue, because a message sent straight to the target would
  // prove nothing about the toast above it.
  SendInput(2, in, sizeof(INPUT));
  pump(150);
  EXPECT_NE(GetPropW(target, L"clicked"), nullptr);
  EXPECT_EQ(GetForegroundWindow(), target);
}

TEST_F(ToastTest, CornerWithoutCaretAndScaledByDpi) {
  target = makeForeground(false);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(target, MONITOR_DEFAULTTOPRIMARY), &mi);
  int widths[2] = {};
  int i = 0;
  for (int dpi : {96, 144}) {
    setSwitchToastDpiForTest(dpi);
    showSwitchToast(L"V");
    RECT rc = toastRect();
    // At 96 DPI the height is 40 and the margin 8; at 144 they are 60 and 12. A short text must
    // still be at least as wide as high.
    int h = mulDiv(40, dpi, 96), m = mulDiv(8, dpi, 96);
    EXPECT_EQ(rc.bottom - rc.top, h) << dpi;
    EXPECT_GE(rc.right - rc.left, h) << dpi;
    EXPECT_EQ(rc.right, mi.rcWork.right - m) << dpi;
    EXPECT_EQ(rc.bottom, mi.rcWork.bottom - m) << dpi;
    showSwitchToast(reinterpret_cast<const wchar_t*>(uiTextEntry(150).vietnamese));
    rc = toastRect();
    widths[i++] = rc.right - rc.left;
    EXPECT_GT(rc.right - rc.left, h) << "a long text widens the toast";
  }
  // The text width scales with the font: about 1.5 times, give or take hinting.
  EXPECT_NEAR(widths[1] - 36, (widths[0] - 24) * 1.5, 8);
}

TEST_F(ToastTest, BelowTheCaret) {
  target = makeForeground(true);
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gti));
  ASSERT_NE(gti.hwndCaret, nullptr);
  RECT caret = gti.rcCaret;
  // rcCaret is in client coordinates of the edit, the toast's rectangle in screen coordinates; the
  // 2 maps both corners.
  MapWindowPoints(gti.hwndCaret, nullptr, reinterpret_cast<POINT*>(&caret), 2);
  setSwitchToastDpiForTest(96);
  showSwitchToast(L"E");
  RECT rc = toastRect();
  // The toast starts at the caret's left edge but no further left than 8, so a caret at 3 gives 8.
  EXPECT_EQ(rc.left, std::max(caret.left, 8L));
  EXPECT_EQ(rc.top, caret.bottom + 8);
}

}  // namespace
}  // namespace sln::app
