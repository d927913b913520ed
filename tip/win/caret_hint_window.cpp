// The caret hint popup: class, creation, measuring, placement and painting.
#include "tip/win/caret_hint_window.h"


#include "tip/win/module.h"
#include "tip/win/window_class.h"

namespace sln::tip {
namespace {

// Shows a caret hint in a popup window that is created on first use and then reused. Each show
// picks the DPI and theme, builds fonts, stores the text and click target, measures the strings
// and moves the window to where placeHintWindow puts it. Painting happens later, from the window
// procedure, and reads that stored state. The procedure finds its object through the window's user
// data, which is set after creation and cleared before destruction. Everything belongs to the
// thread that created the window.
struct Colours {
  COLORREF background, frame, text, label;
};
// COLORREF keeps blue in the high byte and red in the low one. These are all greys with three
// equal bytes, so the order does not show, but a tinted value would have to be written as
// 0xBBGGRR.
constexpr Colours kLight{0xFFFFFF, 0xC8C8C8, 0x1A1A1A, 0x6E6E6E};
constexpr Colours kDark{0x2B2B2B, 0x4A4A4A, 0xF2F2F2, 0xA8A8A8};
// The length 3 is written out where this label is measured and where it is drawn, so a longer or
// shorter label means changing both.
constexpr wchar_t kTabLabel[] = L"Tab";

OnceWindowClass gClass;

LRESULT CALLBACK hintWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive during CreateWindowExW and after destroy() has cleared it, so
  // each use below checks it first.
  auto* owner = reinterpret_cast<CaretHintWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT:
      if (owner != nullptr) {
        owner->paint(window);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Claims the background is erased: paint() fills the whole client area, and a separate erase
      // would only flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // A click is still delivered, but the popup does not become active and the application keeps
      // its focus.
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return owner != nullptr ? owner->hitTest() : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (owner != nullptr) owner->clicked();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registered once per process; a class already there (another thread, or a text service
// deactivated and activated again) is just as good.
bool registerClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_SAVEBITS | CS_DROPSHADOW;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = hintWindowProc;
  wc.hInstance = windowInstance();
  wc.lpszClassName = caretHintWindowClassName().c_str();
  return gClass.ensure(wc);
}

int screenDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 96;
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Looked up at run time because older Windows lacks the function, and a static import would stop
// the DLL from loading there. The answer, null included, is cached by the static.
GetDpiForWindowFn getDpiForWindow() {
  static const GetDpiForWindowFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<GetDpiForWindowFn>(
                                   reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                             : nullptr;
  }();
  return fn;
}

int focusDpi() {
  HWND focus = GetFocus();
  if (focus == nullptr) focus = GetForegroundWindow();
  GetDpiForWindowFn fn = getDpiForWindow();
  if (fn != nullptr && focus != nullptr) {
    UINT dpi = fn(focus);
    // The function returns 0 for an invalid window; that and any other value under 72 falls
    // through to the screen's DPI.
    if (dpi > 71) return static_cast<int>(dpi);
  }
  return screenDpi();
}

bool appsUseDarkTheme() {
  // Starts as 1, light, and the theme is dark only if the read succeeds with 0, so a missing value
  // means light.
  DWORD value = 1;
  DWORD size = sizeof(value);
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  return status == ERROR_SUCCESS && value == 0;
}

SIZE measure(HDC dc, HFONT font, const wchar_t* text, int length) {
  SIZE size{0, 0};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text, length, &size);
  // The caller's font goes back in, since a font still selected into a DC must not be deleted.
  SelectObject(dc, old);
  return size;
}

}  // namespace

const std::wstring& caretHintWindowClassName() {
  static const std::wstring name = versionedClassName(L"SelvarineHint_");
  return name;
}

// Windows will not unregister a class that still has windows, so the popups have to be destroyed
// before this call.
void unregisterCaretHintWindowClass() {
  gClass.unregister(caretHintWindowClassName().c_str());
}

bool caretRectOnScreen(const HintRect& caret) {
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The origin can be negative: with a 1920 wide monitor left of an equal primary one, x is -1920
  // and the right edge is -1920 + 3840 = 1920.
  HintRect bounds{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return caretRectPlausible(caret, bounds, screenDpi());
}

bool CaretHintWindow::makeFonts(int dpi) {
  if (textFont_ != nullptr && labelFont_ != nullptr && fontDpi_ == dpi) return true;
  deleteFonts();
  // A negative height asks for character height rather than cell height. MulDiv rounds to nearest:
  // at 144 DPI, 15 becomes 22.5 and so 23, and the label's 12 becomes 18.
  textFont_ = CreateFontW(-MulDiv(15, dpi, 96), 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
  labelFont_ = CreateFontW(-MulDiv(12, dpi, 96), 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
  // Stored even if a font failed; the null checks at the top still force a rebuild on the next
  // call.
  fontDpi_ = dpi;
  return textFont_ != nullptr && labelFont_ != nullptr;
}

void CaretHintWindow::deleteFonts() {
  if (textFont_ != nullptr) DeleteObject(textFont_);
  if (labelFont_ != nullptr) DeleteObject(labelFont_);
  textFont_ = nullptr;
  labelFont_ = nullptr;
  fontDpi_ = 0;
}

bool CaretHintWindow::showCaretHint(std::u16string_view text, const HintRect& caret, HWND notifyWindow,
                                    UINT notifyMessage) {
  if (text.empty()) return false;
  // The handle may outlive its window if something else destroyed it, so a dead one is replaced
  // here.
  if (window_ == nullptr || !IsWindow(window_)) {
    window_ = nullptr;
    if (!registerClass()) return false;
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                              caretHintWindowClassName().c_str(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              windowInstance(), nullptr);
    if (window_ == nullptr) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  dpi_ = focusDpi();
  dark_ = appsUseDarkTheme();
  if (!makeFonts(dpi_)) return false;
  // wchar_t is 16 bits on Windows, so the units match. The copy is needed because WM_PAINT comes
  // after the caller's view may be gone.
  text_.assign(reinterpret_cast<const wchar_t*>(text.data()), text.size());
  notifyWindow_ = notifyWindow;
  notifyMessage_ = notifyMessage;
  LONG_PTR ex = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  // The window is reused, so click-through has to be switched both ways on each show.
  // SWP_FRAMECHANGED below makes the new style take effect.
  ex = notifyWindow != nullptr ? (ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT)) : (ex | WS_EX_TRANSPARENT);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, ex);

  HDC dc = GetDC(window_);
  if (dc == nullptr) return false;
  SIZE textSize = measure(dc, textFont_, text_.c_str(), static_cast<int>(text_.size()));
  SIZE labelSize = measure(dc, labelFont_, kTabLabel, 3);
  ReleaseDC(window_, dc);
  int padding = MulDiv(10, dpi_, 96);
  int verticalPadding = MulDiv(6, dpi_, 96);
  int gap = MulDiv(10, dpi_, 96);
  // At 96 DPI, a text of 80 by 20 and a label of 22 by 16 give a width of 80 + 22 + 20 + 10 = 132
  // and a height of 20 + 12 = 32.
  int width = textSize.cx + labelSize.cx + 2 * padding + gap;
  int height = (textSize.cy > labelSize.cy ? textSize.cy : labelSize.cy) + 2 * verticalPadding;

  RECT caretRect{caret.left, caret.top, caret.right, caret.bottom};
  HMONITOR monitor = MonitorFromRect(&caretRect, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return false;
  HintRect work{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  HintPoint at = placeHintWindow(caret, width, height, work, dpi_);
  SetWindowPos(window_, HWND_TOPMOST, at.x, at.y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  // Needed when a new text has the same size and place, as moving alone would then cause no
  // repaint.
  InvalidateRect(window_, nullptr, TRUE);
  return true;
}

void CaretHintWindow::hideCaretHint() {
  if (window_ != nullptr && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
}

void CaretHintWindow::destroy() {
  if (window_ != nullptr) {
    // Cleared first so that messages sent during destruction no longer reach this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  deleteFonts();
}

void CaretHintWindow::clicked() const {
  if (notifyWindow_ != nullptr) PostMessageW(notifyWindow_, notifyMessage_, 0, 0);
}

void CaretHintWindow::paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc == nullptr) return;
  const Colours& colours = dark_ ? kDark : kLight;
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(colours.background);
  HBRUSH frame = CreateSolidBrush(colours.frame);
  FillRect(dc, &client, background);
  FrameRect(dc, &client, frame);
  DeleteObject(background);
  DeleteObject(frame);
  RECT inner = client;
  // Must equal the padding used in showCaretHint. Both strings share this rectangle, one at each
  // end, and stay apart only because the width was measured with that padding and the gap.
  int inset = MulDiv(10, dpi_, 96);
  inner.left += inset;
  inner.right -= inset;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, textFont_);
  SetTextColor(dc, colours.text);
  DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &inner, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, labelFont_);
  SetTextColor(dc, colours.label);
  DrawTextW(dc, kTabLabel, 3, &inner, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

}  // namespace sln::tip
