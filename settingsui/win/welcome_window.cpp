// The welcome window in standard controls and system colours, scaled for its monitor's DPI.
#include "settingsui/win/welcome_window.h"

#include <shellapi.h>

#include "app/ui_text.h"
#include "app/win/gdi_counter.h"
#include "settingsui/settings_layout.h"
#include "settingsui/welcome_model.h"
#include "settingsui/win/settings_window.h"

namespace sln::settingsui {
namespace {

// One instance serves the window procedure and the helpers. A null window means no welcome window
// is open. The fonts belong to this state and are deleted in WM_DESTROY, while host is only
// borrowed and must outlive the window.
struct WelcomeState {
  HWND window = nullptr;
  WelcomeHost* host = nullptr;
  std::vector<direct::OtherInputMethodEntry> found;
  HFONT messageFont = nullptr;
  HFONT headingFont = nullptr;
};

WelcomeState& state() {
  static WelcomeState s;
  return s;
}

const wchar_t* ui(size_t id) { return reinterpret_cast<const wchar_t*>(app::uiText(id)); }

// Must run before createControls, which hands these fonts to the children. The DPI-aware call is
// looked up at run time, and if it is absent or fails the plain call fills the same metrics.
void createFonts(int32_t dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  auto forDpi = reinterpret_cast<ForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
  bool got = forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi));
  if (!got) SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  state().messageFont = app::gdi::createFont(metrics.lfMessageFont);
  LOGFONTW heading = metrics.lfMessageFont;
  // A negative height asks GDI for a character height, without the internal leading that a
  // positive cell height would include.
  heading.lfHeight = -scaleLength(20, dpi);
  heading.lfWeight = 600;
  state().headingFont = app::gdi::createFont(heading);
}

void createControls(HWND window, HINSTANCE instance, const WelcomeLayout& layout, int32_t dpi) {
  for (const WelcomeControl& c : layout.controls) {
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
      case WelcomeControlClass::Static: break;
      case WelcomeControlClass::Edit:
        cls = L"EDIT";
        // ES_WANTRETURN lets Enter start a new line in the box. Without it the dialog-style key
        // handling would send Enter to a button instead.
        style |= ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP;
        break;
      case WelcomeControlClass::Button: cls = L"BUTTON"; style |= BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP; break;
      case WelcomeControlClass::DefaultButton: cls = L"BUTTON"; style |= BS_DEFPUSHBUTTON | WS_TABSTOP; break;
    }
    // A negative textId gives a control that starts empty. For a child window the menu argument
    // carries the control id, which GetDlgItem and WM_COMMAND use later.
    HWND child = CreateWindowExW(0, cls, c.textId < 0 ? L"" : ui(static_cast<size_t>(c.textId)), style,
                                 scaleLength(c.x, dpi), scaleLength(c.y, dpi), scaleLength(c.width, dpi),
                                 scaleLength(c.height, dpi), window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(c.heading ? state().headingFont : state().messageFont),
                 FALSE);
  }
}

// Grows the wanted client size to the full window size for this DPI, then centres it in the
// primary monitor's work area. A 600 wide window in a work area from 0 to 1920 starts at (1920 -
// 600) / 2 = 660.
void placeWindow(HWND window, const WelcomeLayout& layout, int32_t dpi) {
  RECT rc{0, 0, scaleLength(layout.clientWidth, dpi), scaleLength(layout.clientHeight, dpi)};
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  auto adjust = reinterpret_cast<AdjustForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (!adjust || !adjust(&rc, style, FALSE, ex, static_cast<UINT>(dpi))) AdjustWindowRectEx(&rc, style, FALSE, ex);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
               w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void focusEdit() { SetFocus(GetDlgItem(state().window, kWelcomeEditId)); }

// On success the note changes and the button is disabled, so the same list cannot be removed twice
// from this window. Focus moves last because a button disabled while focused would leave the
// keyboard with nowhere to type.
void removeKeyboards(HWND window) {
  WelcomeState& s = state();
  if (s.host && s.host->removeWindowsKeyboards(s.found)) {
    SetWindowTextW(GetDlgItem(window, kWelcomeRemoveNoteId), ui(267));
    EnableWindow(GetDlgItem(window, kWelcomeRemoveId), FALSE);
  } else if (s.host) {
    s.host->removeFailed(window);
  }
  focusEdit();
}

}  // namespace

// The message box blocks until it is dismissed, so the Windows settings page opens only
// afterwards.
void WelcomeHost::removeFailed(HWND owner) {
  MessageBoxW(owner, ui(163), ui(0), MB_OK | MB_ICONWARNING);
  ShellExecuteW(owner, L"open", L"ms-settings:regionlanguage", nullptr, nullptr, SW_SHOWNORMAL);
}

HWND welcomeWindow() { return state().window; }

LRESULT CALLBACK welcomeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WelcomeState& s = state();
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // Esc reaches this point as IDCANCEL, sent by IsDialogMessageW.
        case IDOK:
        case IDCANCEL: DestroyWindow(window); return 0;
        case kWelcomeResolveId:
          if (s.host) s.host->resolveOtherInputMethods(window, s.found);
          return 0;
        case kWelcomeSettingsId: {
          // DestroyWindow runs WM_DESTROY before it returns, and that clears s.host, so the
          // pointer is copied first. The host therefore hears welcomeClosed before
          // openSettingsFromWelcome.
          WelcomeHost* host = s.host;
          DestroyWindow(window);
          if (host) host->openSettingsFromWelcome();
          return 0;
        }
        case kWelcomeRemoveId: removeKeyboards(window); return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // System colour brushes belong to Windows, so nobody deletes this one.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: {
      if (s.window == window) s.window = nullptr;
      // The children go after this message: take the fonts off them before deleting.
      for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) SendMessageW(c, WM_SETFONT, 0, FALSE);
      if (s.messageFont) app::gdi::deleteFont(s.messageFont);
      if (s.headingFont) app::gdi::deleteFont(s.headingFont);
      s.messageFont = s.headingFont = nullptr;
      s.found.clear();
      // The host is called last, from a local copy, when the window, fonts and list are already
      // reset. A host that opens the welcome window again from this callback starts from a clean
      // state.
      WelcomeHost* host = s.host;
      s.host = nullptr;
      if (host) host->welcomeClosed();
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void showWelcomeWindow(WelcomeHost& host, HINSTANCE instance) {
  WelcomeState& s = state();
  if (s.window) {
    SetForegroundWindow(s.window);
    return;
  }
  // A null store skips both flags. They are written before the window is created, so they do not
  // depend on it opening.
  if (app::SettingsBackend* store = host.welcomeStore()) {
    app::writeSettingFlag(*store, u"welcomeShown", true);
    app::writeSettingFlag(*store, u"welcomePending", false);
  }
  // The class is registered once per process. If registration fails the flag stays false and the
  // next call tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = welcomeWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = kWelcomeClass;
    registered = RegisterClassExW(&wc) != 0;
  }
  s.host = &host;
  // The list is kept because the buttons act on these same entries later, while the kinds only
  // decide which parts the layout contains.
  s.found = host.findOtherInputMethods();
  std::vector<uint8_t> kinds;
  for (const direct::OtherInputMethodEntry& e : s.found) kinds.push_back(static_cast<uint8_t>(e.kind));
  WelcomeLayout layout = welcomeLayout(host.welcomePortable(), hasOtherProgramKind(kinds), hasWindowsKeyboardKind(kinds));

  // The 400 by 300 size is provisional. The DPI is known only once the window exists, and without
  // WS_VISIBLE the user never sees it before placeWindow has set the real size.
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kWelcomeClass, ui(0), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
  if (!window) return;
  s.window = window;
  int32_t dpi = windowDpi(window);
  createFonts(dpi);
  createControls(window, instance, layout, dpi);
  placeWindow(window, layout, dpi);
  focusEdit();
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  // Activation makes DefWindowProcW put the focus on the window itself, so the edit box needs it
  // again after the window is shown.
  focusEdit();
}

// When this returns true the message loop must not translate or dispatch the message again.
bool preTranslateWelcomeMessage(MSG& msg) {
  HWND window = state().window;
  if (!window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) return false;
  return IsDialogMessageW(window, &msg) != 0;
}

}  // namespace sln::settingsui
