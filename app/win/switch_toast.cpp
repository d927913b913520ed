// The V/E toast window.
#include "app/win/switch_toast.h"

#include <string>

#include "app/toast_layout.h"
#include "app/win/gdi_counter.h"

namespace sln::app {

namespace {

// Shows a short text near the caret in a layered popup that never takes the focus.
// showSwitchToast() creates the window on demand, finds the caret or else a monitor, measures the
// text at that monitor's DPI, then places, paints and starts the hide timer. Window, text and font
// live in one ToastState, which paint() reads back when Windows asks for a redraw. Hiding keeps
// the window for the next call; destroySwitchToast() releases it.
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHideAfterMs = 1000;
constexpr BYTE kToastAlpha = 235;

struct ToastState {
  HWND window = nullptr;
  std::wstring text;
  HFONT font = nullptr;
  int fontDpi = 0;
  int dpiForTest = 0;
};

// The state has no lock, so the toast belongs to one thread. That thread must also run a message
// loop, or the hide timer never fires.
ToastState& toast() {
  static ToastState s;
  return s;
}

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

GetDpiForMonitorFn getDpiForMonitor() {
  // Looked up once; a static's initialisation is thread-safe.
  static GetDpiForMonitorFn fn = [] {
    // Looked up at run time because older Windows versions lack this function; monitorDpi() then
    // falls back to systemDpi(). The library stays loaded, since the pointer is kept for the life
    // of the process.
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  return fn;
}

int systemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int monitorDpi(HMONITOR monitor) {
  if (toast().dpiForTest > 0) return toast().dpiForTest;
  if (GetDpiForMonitorFn fn = getDpiForMonitor()) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y > 0) return static_cast<int>(y);
  }
  return systemDpi();
}

HFONT fontFor(int dpi) {
  ToastState& s = toast();
  // The font is cached for one DPI: moving from a 96 to a 144 DPI monitor rebuilds it, while
  // repeated toasts on the same monitor reuse it.
  if (s.font != nullptr && s.fontDpi == dpi) return s.font;
  gdi::deleteFont(s.font);
  LOGFONTW lf{};
  // Only the font height is needed here; the text width is not known until this font has measured
  // it.
  lf.lfHeight = toastMetrics(dpi, 0).fontHeight;
  lf.lfWeight = 600;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcscpy(lf.lfFaceName, L"Segoe UI");
  s.font = gdi::createFont(lf);
  // After a failed creation the DPI is 0, so the next call tries again.
  s.fontDpi = s.font ? dpi : 0;
  return s.font;
}

}  // namespace

bool appsUseDarkTheme() {
  DWORD value = 1, bytes = sizeof(value);
  LSTATUS st = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &bytes);
  return st == ERROR_SUCCESS && value == 0;
}

namespace {

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc == nullptr) return;
  // The theme is read at each paint, so a theme change shows in the next toast without a restart.
  bool dark = appsUseDarkTheme();
  RECT rc;
  GetClientRect(window, &rc);
  HBRUSH brush = CreateSolidBrush(dark ? RGB(43, 43, 43) : RGB(249, 249, 249));
  if (brush) {
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
  }
  ToastState& s = toast();
  HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, dark ? RGB(255, 255, 255) : RGB(26, 26, 26));
  DrawTextW(dc, s.text.c_str(), static_cast<int>(s.text.size()), &rc,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The font must not stay selected, because fontFor() may delete it later.
  if (old) SelectObject(dc, old);
  EndPaint(window, &ps);
}

LRESULT CALLBACK toastProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Passes the mouse on to windows of the same thread only; the extended styles in
      // ensureWindow() cover other processes.
      return HTTRANSPARENT;
    case WM_TIMER:
      if (wParam == kHideTimer) {
        KillTimer(window, kHideTimer);
        ShowWindow(window, SW_HIDE);
      }
      return 0;
    case WM_DESTROY:
      // Covers a window destroyed by other means than destroySwitchToast(): ensureWindow() then
      // makes a new one instead of using a dead handle.
      if (toast().window == window) toast().window = nullptr;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND ensureWindow() {
  ToastState& s = toast();
  if (s.window != nullptr) return s.window;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = toastProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kSwitchToastClass;
  RegisterClassExW(&wc);  // already registered after a destroy: fine
  s.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                             kSwitchToastClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  // A layered window stays invisible until its attributes are set.
  if (s.window != nullptr) SetLayeredWindowAttributes(s.window, 0, kToastAlpha, LWA_ALPHA);
  return s.window;
}

}  // namespace

void showSwitchToast(const wchar_t* text) {
  if (text == nullptr) return;
  HWND window = ensureWindow();
  if (window == nullptr) return;
  ToastState& s = toast();
  s.text = text;

  HWND foreground = GetForegroundWindow();
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  bool caretKnown = false;
  RECT caret{};
  HMONITOR monitor = nullptr;
  DWORD thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // A caret counts when either dimension is positive, so one with width 0 and height 16 is
  // accepted, while an all-zero rectangle falls back to the window's monitor.
  if (thread != 0 && GetGUIThreadInfo(thread, &gti) && gti.hwndCaret != nullptr &&
      (gti.rcCaret.left < gti.rcCaret.right || gti.rcCaret.top < gti.rcCaret.bottom)) {
    caret = gti.rcCaret;
    // rcCaret is in client coordinates of the caret's window; both corners are mapped to the
    // screen.
    MapWindowPoints(gti.hwndCaret, nullptr, reinterpret_cast<POINT*>(&caret), 2);
    monitor = MonitorFromRect(&caret, MONITOR_DEFAULTTONEAREST);
    caretKnown = true;
  } else {
    // With no foreground window this yields the primary monitor.
    monitor = MonitorFromWindow(foreground, MONITOR_DEFAULTTOPRIMARY);
  }
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &mi)) return;

  int dpi = monitorDpi(monitor);
  HFONT font = fontFor(dpi);
  int textWidth = 0;
  if (HDC dc = GetDC(window)) {
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, s.text.c_str(), static_cast<int>(s.text.size()), &extent)) textWidth = extent.cx;
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
  }
  ToastMetrics m = toastMetrics(dpi, textWidth);
  ToastRect work{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  ToastRect caretRect{caret.left, caret.top, caret.right, caret.bottom};
  ToastPoint at = toastPosition(caretKnown, caretRect, work, m.width, m.height, m.margin);

  // The region excludes its right and bottom edges, hence the + 1; without it the last column and
  // row would be clipped.
  if (HRGN region = CreateRoundRectRgn(0, 0, m.width + 1, m.height + 1, m.margin, m.margin)) {
    if (!SetWindowRgn(window, region, FALSE)) DeleteObject(region);  // the window owns it once set
  }
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, m.width, m.height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(window, nullptr, TRUE);
  // Paints at once instead of waiting for the message queue to run empty.
  UpdateWindow(window);
  // Reusing the timer id restarts the countdown: a second toast 600 ms after the first hides at
  // 1600 ms, not at 1000.
  SetTimer(window, kHideTimer, kHideAfterMs, nullptr);
}

void destroySwitchToast() {
  ToastState& s = toast();
  // Works only on the thread that created the window.
  if (s.window != nullptr) DestroyWindow(s.window);
  s.window = nullptr;
  gdi::deleteFont(s.font);
  s.font = nullptr;
  s.fontDpi = 0;
}

HWND switchToastWindow() { return toast().window; }

const wchar_t* switchToastText() { return toast().text.c_str(); }

// Takes effect at the next showSwitchToast(); 0 or less returns to the monitor's own DPI.
void setSwitchToastDpiForTest(int dpi) { toast().dpiForTest = dpi; }

}  // namespace sln::app
