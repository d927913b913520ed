// The settings frame, its navigation pane and theme, the page with its controls and scrolling,
// the page drawing and the Toggle switch.
#include "settingsui/win/settings_window.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <string>
#include <vector>

// GDI+ wants min and max as plain names.
#include <gdiplus.h>

#include "app/ui_text.h"
#include "app/win/gdi_counter.h"
#include "app/win/switch_toast.h"
#include "core/settings_record.h"
#include "core/utf.h"
#include "settingsui/settings_layout.h"
#include "settingsui/settings_lists.h"
#include "settingsui/typing_presets.h"
#include "sln_version.h"

namespace sln::settingsui {

// Runs the settings window from one static WindowState: the frame paints the navigation pane, and
// a child page holds real controls and paints what lies around them. Opening creates the frame,
// whose WM_CREATE creates the page and applies the theme; that makes fonts and brushes, then
// builds, lays out and fills the page from the host's settings. A change travels from WM_COMMAND
// into the settings record and is saved through the host; where other rows depend on it, a posted
// message rebuilds the page. The state has no lock, so calls belong on the window's thread.
int32_t windowDpi(HWND window) {
  auto fn = reinterpret_cast<UINT(WINAPI*)(HWND)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // A missing function, a null window and a failed call all give 0, which leads to the screen's
  // value and in the end to 96.
  UINT dpi = fn && window ? fn(window) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
  }
  return dpi ? static_cast<int32_t>(dpi) : 96;
}


namespace {

constexpr int kTogglePx = 48;
constexpr size_t kFontCount = static_cast<size_t>(SettingsFont::Count);

// Shared by the frame, page and toggle procedures, so there can be one settings window at a time.
// A closed window leaves frame, page and listView null, while expanded and classesRegistered live
// on: cards open again as they were left and the classes are registered once.
struct WindowState {
  SettingsWindowHost* host = nullptr;
  HINSTANCE instance = nullptr;
  HWND frame = nullptr;
  HWND page = nullptr;
  uint32_t current = 0;
  // Index of the navigation item under the mouse, -1 for none.
  int32_t hovered = -1;
  int32_t dpi = 96;
  bool dark = false;
  bool windows11 = false;
  ULONG_PTR gdiplusToken = 0;
  SettingsPalette palette = settingsPalette(false, kDefaultAccent);
  std::array<HFONT, kFontCount> fonts{};
  HBRUSH background = nullptr, card = nullptr, control = nullptr;
  HICON icon32 = nullptr, icon64 = nullptr;
  bool classesRegistered = false;
  SettingsPageItems elements;
  int32_t contentHeight = 0;
  int32_t scroll = 0;
  std::array<uint8_t, kAdvancedCardCount> expanded{};
  // True while refreshSettingsControls writes into the controls; onSwitch, onCombo and save then
  // do nothing, so showing a setting cannot store it.
  bool refreshing = false;
  std::vector<HWND> placeholderEdits;
  // Null on a page without a list, which the list functions take as nothing to do.
  HWND listView = nullptr;
  uint8_t suggestionsShown = 0;  // Windows' text suggestions as the page was built with
  std::vector<LinkSpot> links;   // as the last paint drew them
};

WindowState& state() {
  static WindowState s;
  return s;
}

// Uses the dpi stored by applySettingsTheme, so a new dpi needs that call before anything is
// measured or placed.
int32_t px(int32_t length) { return scaleLength(length, state().dpi); }
const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const wchar_t* ui(uint32_t id) { return wide(app::uiText(id)); }
HFONT font(SettingsFont f) { return state().fonts[static_cast<size_t>(f)]; }

template <typename Fn>
Fn systemFunction(const wchar_t* module, const char* name) {
  // This finds a module only if it is already loaded and adds no reference, so there is nothing to
  // free. A missing function gives null, which callers must test.
  HMODULE m = GetModuleHandleW(module);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// Wine's ntdll exports this name and Windows' does not.
bool underWine() { return systemFunction<void (*)()>(L"ntdll.dll", "wine_get_version") != nullptr; }

bool isWindows11() {
  struct Version {
    ULONG size, major, minor, build, platform;
    WCHAR servicePack[128];
  } v{};
  // RtlGetVersion reads the size to learn which form of the structure it was given, so it must be
  // set before the call.
  v.size = sizeof(v);
  auto get = systemFunction<LONG(WINAPI*)(Version*)>(L"ntdll.dll", "RtlGetVersion");
  // Windows 11 still reports major version 10; it is told apart by the build number, which starts
  // at 22000.
  return get && get(&v) == 0 && v.major > 9 && v.build > 21999;
}

int32_t systemDpi() {
  auto fn = systemFunction<UINT(WINAPI*)()>(L"user32.dll", "GetDpiForSystem");
  UINT dpi = fn ? fn() : 0;
  return dpi ? static_cast<int32_t>(dpi) : windowDpi(nullptr);
}

// Lets a window use dark themed parts: uxtheme's export 133, which is another function under Wine.
void allowDarkMode(HWND window, bool dark) {
  // Looked up on the first call and then kept, a null result included; with null, allowDarkMode
  // does nothing.
  static auto allow = [] {
    using Fn = BOOL(WINAPI*)(HWND, BOOL);
    if (underWine()) return static_cast<Fn>(nullptr);
    HMODULE m = GetModuleHandleW(L"uxtheme.dll");
    if (!m) m = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(133)))) : nullptr;
  }();
  if (allow) allow(window, dark);
}

uint32_t accentColour() {
  DWORD value = 0, bytes = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\DWM", L"AccentColor", RRF_RT_REG_DWORD, nullptr,
                   &value, &bytes) != ERROR_SUCCESS)
    return kDefaultAccent;
  // The registry value has alpha in its top byte above blue, green and red, so masking leaves a
  // COLORREF: 0xFFD47800 becomes 0xD47800, with red 0x00, green 0x78 and blue 0xD4.
  return value & 0xFFFFFF;
}

int CALLBACK faceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration, as one hit is enough to know the face exists.
  return 0;
}

bool faceInstalled(const wchar_t* face) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The structure starts zeroed and the last character is never copied over, so the name stays
  // terminated even when cut.
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, faceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

HFONT makeFont(const wchar_t* face, int32_t height, int weight) {
  LOGFONTW lf{};
  // A negative height asks for the height of the characters; a positive one would include the
  // internal leading and give smaller text.
  lf.lfHeight = -px(height);
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return app::gdi::createFont(lf);
}

// Sets the handles back to null after freeing them, so it can run before the first theme, at each
// theme change and again when the frame goes. Whoever calls it must make new objects before the
// next paint.
void deleteThemeObjects() {
  WindowState& s = state();
  for (HFONT& f : s.fonts) {
    if (f) app::gdi::deleteFont(f);
    f = nullptr;
  }
  for (HBRUSH* b : {&s.background, &s.card, &s.control}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  for (HICON* i : {&s.icon32, &s.icon64}) {
    if (*i) app::gdi::destroyIcon(*i);
    *i = nullptr;
  }
}

// The pointer leads into the record itself, so writing through it changes the setting. An unknown
// key gives null.
uint8_t* flagField(SettingsRecord& record, const char* key) {
  const SettingsKey* k = findSettingsKey(key);
  return k ? &(record.*(k->field)) : nullptr;
}

// ---- Drawing helpers ----------------------------------------------------------------------

Gdiplus::Color gdipColour(uint32_t c) {
  // A COLORREF holds red in its low byte, while Gdiplus::Color takes alpha, red, green and blue:
  // 0x00D47800 becomes (255, 0x00, 0x78, 0xD4).
  return Gdiplus::Color(255, static_cast<BYTE>(c & 0xFF), static_cast<BYTE>((c >> 8) & 0xFF),
                        static_cast<BYTE>((c >> 16) & 0xFF));
}

// Four quarter arcs run clockwise from the top left, each in a square of twice the radius; GDI+
// joins them with straight lines. A radius of 0.5 or less becomes a plain rectangle, because an
// arc needs a box with a size.
void roundedPath(Gdiplus::GraphicsPath& path, float x, float y, float w, float h, float r) {
  if (r <= 0.5f) {
    path.AddRectangle(Gdiplus::RectF(x, y, w, h));
    return;
  }
  float d = 2 * r;
  path.AddArc(x, y, d, d, 180, 90);
  path.AddArc(x + w - d, y, d, d, 270, 90);
  path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
  path.AddArc(x, y + h - d, d, d, 90, 90);
  path.CloseFigure();
}

// Fills (and outlines, with a pen width above 0) a rounded rectangle, anti-aliased.
void roundRect(HDC dc, const RECT& r, float radius, uint32_t fill, bool filled, uint32_t outline, float penWidth,
               bool dotted = false) {
  // Without GDI+ the shape falls back to a square fill. Outlines are left out, and a call with
  // filled false draws nothing.
  if (state().gdiplusToken == 0) {
    HBRUSH b = CreateSolidBrush(fill);
    if (filled) FillRect(dc, &r, b);
    DeleteObject(b);
    return;
  }
  Gdiplus::Graphics g(dc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::GraphicsPath path;
  // Half a pixel in and one pixel less in size puts the path on pixel centres, so a 1 px outline
  // stays inside r: a box from 0 to 10 is traced from 0.5 to 9.5.
  roundedPath(path, r.left + 0.5f, r.top + 0.5f, static_cast<float>(r.right - r.left - 1),
              static_cast<float>(r.bottom - r.top - 1), radius);
  if (filled) {
    Gdiplus::SolidBrush brush(gdipColour(fill));
    g.FillPath(&brush, &path);
  }
  if (penWidth > 0) {
    Gdiplus::Pen pen(gdipColour(outline), penWidth);
    if (dotted) pen.SetDashStyle(Gdiplus::DashStyleDot);
    g.DrawPath(&pen, &path);
  }
}

void fillSolid(HDC dc, const RECT& r, uint32_t colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A length of -1 means the text ends at its null. Ampersands are drawn as they are, since
// DT_NOPREFIX is added to every format.
void drawText(HDC dc, const wchar_t* text, int length, RECT r, SettingsFont f, uint32_t colour, UINT format) {
  HGDIOBJ old = SelectObject(dc, font(f));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text, length, &r, format | DT_NOPREFIX);
  SelectObject(dc, old);
}

// Returns the height the text takes when wrapped to width. Layout gets this function as a callback
// and the drawing code calls it again, so its font and wrapping flags must agree with drawText or
// text would be cut off or overlap.
int32_t measure(SettingsFont f, std::u16string_view text, int32_t width) {
  HDC dc = GetDC(state().page);
  HGDIOBJ old = SelectObject(dc, font(f));
  RECT r{0, 0, width, 0};
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(state().page, dc);
  return r.bottom - r.top;
}

// Item rectangles count from the top of the content; dy is how far the page is scrolled and turns
// them into window positions.
RECT toRect(const PageRect& r, int32_t dy = 0) { return {r.left, r.top - dy, r.right, r.bottom - dy}; }

using PaintRoutine = void (*)(HWND window, HDC dc, const RECT& client);

// Every window here paints itself whole, double-buffered; WM_PRINTCLIENT draws straight into the given DC.
LRESULT paintMessage(HWND w, UINT msg, WPARAM wp, PaintRoutine paint) {
  // Claiming the erase as done avoids a flash of background before the buffered picture arrives.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    paintDoubleBuffered(w, paint);
  } else {
    // For WM_PRINTCLIENT the target DC comes in wp, so no BeginPaint is involved.
    RECT rc;
    GetClientRect(w, &rc);
    paint(w, reinterpret_cast<HDC>(wp), rc);
  }
  return 0;
}

// ---- Page: building, layout, scrolling ----------------------------------------------------

HWND createPageControl(const wchar_t* cls, const wchar_t* text, DWORD style, uint32_t id) {
  // The position and size are temporary; placeSettingsControls sets the real ones. For a child
  // window the menu argument carries the control id.
  HWND w = CreateWindowExW(0, cls, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, state().page,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), state().instance, nullptr);
  if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font(SettingsFont::Body)), FALSE);
  return w;
}

void themeControl(HWND w, bool darkPartName) {
  bool dark = state().dark;
  allowDarkMode(w, dark);
  // Edits and combo boxes ask for the first dark theme name and list views for the second; in
  // light mode both take the Explorer theme.
  SetWindowTheme(w, dark ? (darkPartName ? L"DarkMode_CFD" : L"DarkMode_Explorer") : L"Explorer", nullptr);
  SendMessageW(w, WM_THEMECHANGED, 0, 0);
}

HWND ownerDrawnButton(const wchar_t* text, uint32_t id, uint32_t look) {
  HWND b = createPageControl(L"BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, id);
  // The look travels in the button's user data and drawButton reads it back: 0 plain, 1 accent, 2
  // danger, 3 accent text without a box, 4 an Advanced card, 10 to 14 the icon tiles.
  if (b) SetWindowLongPtrW(b, GWLP_USERDATA, static_cast<LONG_PTR>(look));
  return b;
}

HWND placeholderEdit(uint32_t id) {
  HWND e = createPageControl(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, id);
  if (e) {
    themeControl(e, true);
    // The page draws the frame of these edits and attachPlaceholders gives them their hint text,
    // so an edit missing from this list gets neither.
    state().placeholderEdits.push_back(e);
  }
  return e;
}

void addListColumns(HWND list, uint32_t first, uint32_t second) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = const_cast<wchar_t*>(ui(first));
  // Starting widths only; resizeListColumns replaces them once the list has its real size.
  col.cx = px(200);
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  col.pszText = const_cast<wchar_t*>(ui(second));
  col.cx = px(360);
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
}

// The list's header, drawn in the page's colours: card fill, emphasis text, thin divider lines.
LRESULT drawListHeader(NMCUSTOMDRAW& draw) {
  const SettingsPalette& p = state().palette;
  if (draw.dwDrawStage == CDDS_PREPAINT) {
    RECT rc;
    GetClientRect(draw.hdr.hwndFrom, &rc);
    fillSolid(draw.hdc, rc, p.card);
    // Asks for a further notification for each header item, which is where the texts are drawn.
    return CDRF_NOTIFYITEMDRAW;
  }
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  RECT r = draw.rc;
  fillSolid(draw.hdc, r, p.card);
  wchar_t text[256] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = 256;
  SendMessageW(draw.hdr.hwndFrom, HDM_GETITEMW, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
  drawText(draw.hdc, text, -1, {r.left + px(12), r.top, r.right, r.bottom}, SettingsFont::Emphasis, p.text,
           DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  fillSolid(draw.hdc, {r.left, r.bottom - 1, r.right, r.bottom}, p.listHeaderLine);
  // Only the column on the left gets a divider, shortened by 6 px at both ends.
  if (draw.dwItemSpec == 0) fillSolid(draw.hdc, {r.right - 1, r.top + px(6), r.right, r.bottom - px(6)}, p.listHeaderLine);
  // Tells the header that the item is finished; otherwise its own drawing would cover this one.
  return CDRF_SKIPDEFAULT;
}

LRESULT CALLBACK listViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_NOTIFY && lp) {
    auto* header = reinterpret_cast<NMHDR*>(lp);
    // A header sends its notifications to the list view, its parent, and not to the page. That is
    // why the list is subclassed instead of handling this in pageProc.
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW) &&
        header->hwndFrom == reinterpret_cast<HWND>(SendMessageW(w, LVM_GETHEADER, 0, 0)))
      return drawListHeader(*reinterpret_cast<NMCUSTOMDRAW*>(lp));
  } else if (msg == WM_NCDESTROY) {
    // The subclass is taken off while the window still exists, as comctl32 asks of every subclass.
    RemoveWindowSubclass(w, listViewProc, 1);
  }
  return DefSubclassProc(w, msg, wp, lp);
}

HWND createListView(uint32_t id, uint32_t first, uint32_t second) {
  WindowState& s = state();
  HWND list = createPageControl(WC_LISTVIEWW, L"",
                                LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP, id);
  if (!list) return nullptr;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  themeControl(list, false);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // The header is a window of its own and does not take over the theme set on the list.
  if (header && s.dark) SetWindowTheme(header, L"DarkMode_ItemsView", nullptr);
  SendMessageW(list, LVM_SETBKCOLOR, 0, s.palette.card);
  SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, s.palette.card);
  SendMessageW(list, LVM_SETTEXTCOLOR, 0, s.palette.text);
  addListColumns(list, first, second);
  SetWindowSubclass(list, listViewProc, 1, 0);
  s.listView = list;
  return list;
}

// Creates the controls in item order, which is also the Tab order. item.controlWindow gets the one
// main control; the extra edits, combo and buttons of a list block and the icon tiles are found by
// id later. Rows without a control keep null there.
void createElementControls() {
  WindowState& s = state();
  for (SettingsPageItem& item : s.elements.items) {
    HWND w = nullptr;
    if (item.kind == PageElementKind::SettingRow && item.control == PageControlKind::Switch) {
      w = createPageControl(kToggleClass, ui(item.label), WS_TABSTOP, item.controlId);
    } else if (item.kind == PageElementKind::SettingRow && item.control == PageControlKind::ComboBox) {
      uint32_t id = item.controlId;
      DWORD style = CBS_DROPDOWNLIST | WS_TABSTOP;
      if (id == 2000 || id == 2001 || id == 2006 || id == 2007) style |= WS_VSCROLL;
      w = createPageControl(L"COMBOBOX", L"", style, id);
      if (w) {
        for (const ComboChoice& c : item.choices) {
          // A choice without a UI text carries its own literal, for words that are the same in
          // both languages.
          const wchar_t* t = c.textId == kNoUiText ? wide(c.literal.c_str()) : ui(c.textId);
          SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        }
        themeControl(w, true);
        // Index 0 addresses the rows of the open list, not the closed field, which would be -1.
        SendMessageW(w, CB_SETITEMHEIGHT, 0, px(32 - 6));
      }
    } else if ((item.kind == PageElementKind::SettingRow && item.control == PageControlKind::Button) ||
               item.kind == PageElementKind::AdvancedCard) {
      uint32_t text = item.kind == PageElementKind::AdvancedCard ? item.label : item.controlText;
      uint32_t look = item.kind == PageElementKind::AdvancedCard ? 4 : static_cast<uint32_t>(item.look);
      w = ownerDrawnButton(ui(text), item.controlId, look);
      if (w && item.disabled) EnableWindow(w, FALSE);
    } else if (item.kind == PageElementKind::ListBlock) {
      bool shortcuts = s.current == 2;
      // Page 2 uses ids from 3000 and the other list page ids from 4000, with the same offsets: +1
      // first edit, +2 second edit or combo, +3 onward the buttons. placeSettingsControls relies
      // on these offsets.
      w = createListView(shortcuts ? 3000 : 4000, shortcuts ? 75 : 82, shortcuts ? 76 : 83);
      if (shortcuts) {
        placeholderEdit(3001);
        placeholderEdit(3002);
        ownerDrawnButton(ui(77), 3003, 1);
        ownerDrawnButton(ui(78), 3004, 0);
        ownerDrawnButton(ui(79), 3005, 0);
        ownerDrawnButton(ui(80), 3006, 0);
      } else {
        placeholderEdit(4001);
        HWND mode = createPageControl(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 4002);
        if (mode) {
          // The position in this order is what addApplication passes on and what
          // appModeChoiceIndex returns, so it must stay in step with kAppModeChoices.
          for (uint32_t id : {85u, 88u, 84u, 86u, 87u}) SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui(id)));
          themeControl(mode, true);
          SendMessageW(mode, CB_SETITEMHEIGHT, 0, px(32 - 6));
        }
        ownerDrawnButton(ui(77), 4003, 1);
        ownerDrawnButton(ui(78), 4004, 0);
      }
    } else if (item.kind == PageElementKind::KeyboardIconPicker) {
      // Tile i gets text 54 + i, id 6000 + i and look 10 + i. w stays null, so the tiles are
      // reached through child().
      for (uint32_t i = 0; i < 5; ++i) ownerDrawnButton(ui(54 + i), 6000 + i, 10 + i);
    }
    item.controlWindow = w;
  }
}

// The batch is passed by reference because DeferWindowPos may return a different handle, or null
// when it fails; after a null the later calls are skipped. Rectangles come in content positions
// and the scroll is taken off here.
void moveControl(HDWP& batch, HWND w, const PageRect& r, int32_t extraHeight = 0) {
  if (!w || !batch) return;
  batch = DeferWindowPos(batch, w, nullptr, r.left, r.top - state().scroll, r.right - r.left,
                         r.bottom - r.top + extraHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND child(uint32_t id) { return GetDlgItem(state().page, static_cast<int>(id)); }

void resizeListColumns() {
  HWND list = state().listView;
  if (!list) return;
  RECT rc;
  GetClientRect(list, &rc);
  // The first column gets 40 percent, for example 200 of 500 px. The second, being the last
  // column, is then stretched by the list view over what is left.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, (rc.right - rc.left) * 40 / 100);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
}

void layoutSettingsPage() {
  WindowState& s = state();
  RECT rc;
  GetClientRect(s.page, &rc);
  // The item rectangles it writes ignore scrolling, so a scroll needs no new layout. Heights
  // depend on the page width through measure.
  s.contentHeight = layoutSettingsItems(s.elements.items, rc.right, s.dpi, measure);
}

void placeSettingsControls() {
  WindowState& s = state();
  // The count is a starting size for the batch. The 16 leaves room for controls that are not items
  // themselves, up to 6 more in a list block and 5 icon tiles.
  HDWP batch = BeginDeferWindowPos(static_cast<int>(s.elements.items.size()) + 16);
  for (const SettingsPageItem& item : s.elements.items) {
    HWND w = static_cast<HWND>(item.controlWindow);
    switch (item.kind) {
      case PageElementKind::SettingRow:
        if (item.control == PageControlKind::Switch) moveControl(batch, w, switchPlacement(item.rect, s.dpi));
        else if (item.control == PageControlKind::ComboBox)
          moveControl(batch, w, rowControlPlacement(item.rect, s.dpi), px(320) - px(32));
        else if (item.control == PageControlKind::Button) moveControl(batch, w, rowControlPlacement(item.rect, s.dpi));
        break;
      case PageElementKind::AdvancedCard:
        moveControl(batch, w, item.rect);
        break;
      case PageElementKind::ListBlock: {
        bool shortcuts = s.current == 2;
        ListBlockPlacement p = listBlockPlacement(item.rect, shortcuts, s.dpi);
        uint32_t base = shortcuts ? 3000 : 4000;
        moveControl(batch, w, p.list);
        moveControl(batch, child(base + 1), p.firstEdit);
        // The second control is an edit on the shortcuts page but a combo on the other. A combo's
        // window height includes its open list, so it gets the extra height.
        moveControl(batch, child(base + 2), p.second, shortcuts ? 0 : px(320) - px(32));
        for (uint32_t i = 0; i < (shortcuts ? 4u : 2u); ++i) moveControl(batch, child(base + 3 + i), p.buttons[i]);
        break;
      }
      case PageElementKind::KeyboardIconPicker:
        for (int32_t i = 0; i < 5; ++i)
          moveControl(batch, child(6000 + static_cast<uint32_t>(i)), iconTilePlacement(item.rect, i, s.dpi));
        break;
      default:
        break;
    }
  }
  if (batch) EndDeferWindowPos(batch);
  // The columns follow the list's width, so this must wait until the batch has moved the list.
  resizeListColumns();
}

void updateSettingsScrollBar() {
  WindowState& s = state();
  RECT rc;
  GetClientRect(s.page, &rc);
  // Content may have become shorter since the last layout, for example after a card was closed, so
  // the old position is cut to the new range.
  s.scroll = clampScroll(s.scroll, s.contentHeight, rc.bottom);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The scroll range includes its last value. With 1000 px of content and a 600 px page the range
  // is 0 to 999 and the furthest position is 999 - 600 + 1 = 400.
  si.nMax = std::max(0, s.contentHeight - 1);
  si.nPage = static_cast<UINT>(rc.bottom);
  si.nPos = s.scroll;
  // This can show or hide the bar, which changes the client width and sends WM_SIZE, so layoutPass
  // may run again inside this call.
  SetScrollInfo(s.page, SB_VERT, &si, TRUE);
}

// The order matters: the first step sets the rectangles and contentHeight, the second moves the
// controls to those rectangles, the third derives the scroll range from the height.
void layoutPass() {
  layoutSettingsPage();
  placeSettingsControls();
  updateSettingsScrollBar();
}

void destroyPageChildren() {
  WindowState& s = state();
  while (HWND c = GetWindow(s.page, GW_CHILD)) DestroyWindow(c);
  // These lists hold plain window handles, so they are emptied together with the windows; painting
  // and refreshing would otherwise use handles that no longer exist.
  s.placeholderEdits.clear();
  s.listView = nullptr;
  for (SettingsPageItem& item : s.elements.items) item.controlWindow = nullptr;
}

// Throws away all controls and makes the page anew, back at the top; rebuildKeeping is the way to
// keep position and focus. It does not attach the placeholder texts, so its callers follow it with
// attachPlaceholders. Without a page or host it does nothing.
void buildSettingsPage() {
  WindowState& s = state();
  if (!s.page || !s.host) return;
  destroyPageChildren();
  SettingsPageContext context;
  context.expanded = s.expanded;
  if (app::SettingsBackend* backend = s.host->settingsBackend()) {
    context.onboardingProfile = storedProfileName(*backend);
    context.mixedCardPending = app::readSettingFlag(*backend, u"mixedCardPending") ? 1 : 0;
  }
  s.host->fillPageContext(s.current, context);
  // Set a second time so that the window's own record of open cards holds, whatever the host wrote
  // into the context.
  context.expanded = s.expanded;
  // Kept for WM_ACTIVATE, which rebuilds the page when Windows' setting no longer equals this
  // value.
  s.suggestionsShown = context.windowsSuggestionsOn;
  const SettingsRecord& settings = s.host->settings();
  s.elements = settingsPageItems(settingsPageRows(s.current, settings, context), settings, context);
  s.scroll = 0;
  createElementControls();
  layoutPass();
  // Fills in the current values; it needs the controls from createElementControls and the new
  // s.elements.
  refreshSettingsControls();
  InvalidateRect(s.page, nullptr, TRUE);
}

// ---- Page drawing -------------------------------------------------------------------------

void drawCard(HDC dc, const RECT& r) {
  const SettingsPalette& p = state().palette;
  roundRect(dc, r, state().windows11 ? static_cast<float>(px(6)) : 0.f, p.card, true, p.cardBorder, 1.f);
}

void drawElement(HDC dc, const SettingsPageItem& item) {
  WindowState& s = state();
  const SettingsPalette& p = s.palette;
  RECT r = toRect(item.rect, s.scroll);
  std::u16string_view d = itemDescription(item);
  const wchar_t* desc = reinterpret_cast<const wchar_t*>(d.data());
  int descLen = static_cast<int>(d.size());
  switch (item.kind) {
    case PageElementKind::Heading:
      drawText(dc, ui(item.label), -1, {r.left, r.top, r.right, r.top + px(32)}, SettingsFont::Emphasis, p.text,
               DT_SINGLELINE | DT_VCENTER);
      if (descLen)
        drawText(dc, desc, descLen, {r.left, r.top + px(32), r.right - px(32), r.bottom}, SettingsFont::Small,
                 p.secondaryText, DT_WORDBREAK);
      break;
    case PageElementKind::SettingRow: {
      if (!item.compact) drawCard(dc, r);
      int32_t width = settingRowTextWidth(item, r.right - r.left, s.dpi);
      int32_t labelH = measure(SettingsFont::Body, app::uiText(item.label), width);
      int32_t descH = descLen ? measure(SettingsFont::Small, d, width) : 0;
      int32_t block = labelH + (descLen ? px(2) + descH : 0);
      // Label and description are centred as one block: in a row of 60 px, a 20 px label, a 2 px
      // gap and a 14 px description make 36, so the text starts 12 px down.
      int32_t top = (r.top + r.bottom - block) / 2;
      int32_t x = r.left + px(16);
      drawText(dc, ui(item.label), -1, {x, top, x + width, top + labelH}, SettingsFont::Body, p.text, DT_WORDBREAK);
      if (descLen)
        drawText(dc, desc, descLen, {x, top + labelH + px(2), x + width, top + block}, SettingsFont::Small,
                 p.secondaryText, DT_WORDBREAK);
      if (item.control == PageControlKind::Switch && item.controlWindow) {
        // The state is asked from the toggle itself, so word and knob agree. The word belongs to
        // the page's picture, which is why onSwitch repaints the page as well.
        bool on = SendMessageW(static_cast<HWND>(item.controlWindow), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Counted from the right edge: a 16 px margin, the 48 px toggle and an 8 px gap, so the
        // word ends 72 px in and starts 120 px in.
        drawText(dc, ui(on ? 96 : 97), -1, {r.right - px(16 + 48 + 56), r.top, r.right - px(16 + 48 + 8), r.bottom},
                 SettingsFont::Body, p.text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      }
      break;
    }
    case PageElementKind::ListBlock: {
      drawCard(dc, r);
      int32_t x = r.left + px(16), w = r.right - r.left - px(32);
      int32_t labelH = measure(SettingsFont::Emphasis, app::uiText(item.label), w);
      drawText(dc, ui(item.label), -1, {x, r.top + px(14), x + w, r.top + px(14) + labelH}, SettingsFont::Emphasis,
               p.text, DT_WORDBREAK);
      if (descLen)
        drawText(dc, desc, descLen, {x, r.top + px(14) + labelH + px(4), x + w, r.bottom}, SettingsFont::Small,
                 p.secondaryText, DT_WORDBREAK);
      break;
    }
    case PageElementKind::AboutBlock: {
      drawCard(dc, r);
      // The icon is centred vertically in the card; when it could not be loaded its place stays
      // empty and the texts do not move.
      if (s.icon64) DrawIconEx(dc, r.left + px(24), (r.top + r.bottom - px(64)) / 2, s.icon64, px(64), px(64), 0, nullptr, DI_NORMAL);
      drawText(dc, ui(0), -1, {r.left + px(108), r.top + px(20), r.right - px(24), r.top + px(48)},
               SettingsFont::ProductName, p.text, DT_SINGLELINE | DT_VCENTER);
      std::wstring version = std::wstring(ui(92)) + L" " + L"" SLN_VERSION_TEXT;
      drawText(dc, version.c_str(), -1, {r.left + px(108), r.top + px(48), r.right - px(24), r.top + px(68)},
               SettingsFont::Small, p.secondaryText, DT_SINGLELINE | DT_VCENTER);
      drawText(dc, ui(91), -1, {r.left + px(108), r.top + px(72), r.right - px(24), r.bottom - px(12)},
               SettingsFont::Small, p.secondaryText, DT_WORDBREAK);
      break;
    }
    case PageElementKind::LinksRow: {
      int32_t x = r.left;
      for (uint32_t id : kAboutLinkLabels) {
        // The width on one line is needed twice: for the clickable area and for the start of the
        // next link.
        RECT m{0, 0, 0, 0};
        HGDIOBJ old = SelectObject(dc, font(SettingsFont::Body));
        DrawTextW(dc, ui(id), -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        drawText(dc, ui(id), -1, {x, r.top, x + m.right, r.bottom}, SettingsFont::Body, p.accent, DT_SINGLELINE | DT_VCENTER);
        // The scroll is added back so that the area is stored in content positions; the mouse
        // handlers add the current scroll before they compare.
        s.links.push_back({PageRect{x, r.top + s.scroll, x + m.right, r.bottom + s.scroll}, id});
        x += m.right + px(24);
      }
      break;
    }
    case PageElementKind::KeyboardIconPicker: {
      drawCard(dc, r);
      int32_t x = r.left + px(16), w = r.right - r.left - px(32);
      int32_t labelH = measure(SettingsFont::Body, app::uiText(item.label), w);
      drawText(dc, ui(item.label), -1, {x, r.top + px(14), x + w, r.top + px(14) + labelH}, SettingsFont::Body, p.text,
               DT_WORDBREAK);
      if (descLen)
        drawText(dc, desc, descLen, {x, r.top + px(14) + labelH + px(2), x + w, r.bottom}, SettingsFont::Small,
                 p.secondaryText, DT_WORDBREAK);
      break;
    }
    case PageElementKind::AdvancedCard:
      break;  // the card's button draws it
  }
}

RECT childRectInPage(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  // Two points convert both corners of the rectangle in one call, from screen to page positions.
  MapWindowPoints(nullptr, state().page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void paintPage(HWND window, HDC dc, const RECT& client) {
  WindowState& s = state();
  const SettingsPalette& p = s.palette;
  fillSolid(dc, client, p.windowBackground);
  // Links are collected again by each paint, so one whose row is skipped below cannot be clicked.
  s.links.clear();
  if (!s.host) return;
  drawText(dc, ui(kNavigationLabels[s.current]), -1, {px(32), px(24) - s.scroll, client.right - px(32), px(64) - s.scroll},
           SettingsFont::Title, p.text, DT_SINGLELINE | DT_VCENTER);
  for (const SettingsPageItem& item : s.elements.items) {
    // Items wholly above or below the visible part are skipped; those that are partly visible are
    // drawn whole and clipped.
    if (item.rect.bottom - s.scroll < 0 || item.rect.top - s.scroll > client.bottom) continue;
    drawElement(dc, item);
  }
  for (HWND e : s.placeholderEdits) {
    if (!IsWindowVisible(e)) continue;
    RECT r = childRectInPage(e);
    // The edits have no border, so the page draws a box around each, 10 px wider at the sides and
    // 6 px higher above and below.
    RECT box{r.left - px(10), r.top - px(6), r.right + px(10), r.bottom + px(6)};
    roundRect(dc, box, static_cast<float>(px(4)), p.controlBackground, true, p.disabled, 1.f);
    bool focused = GetFocus() == e;
    // The line under the box is 2 px in the accent colour with focus and 1 px otherwise. It lies
    // outside the edit, so a focus change must repaint the page too.
    RECT line{box.left + 1, box.bottom - (focused ? 2 : 1), box.right - 1, box.bottom};
    fillSolid(dc, line, focused ? p.accent : p.switchOutline);
  }
  if (s.listView) {
    RECT r = childRectInPage(s.listView);
    // The outline goes one pixel outside the list, because the page cannot draw over its child
    // windows.
    InflateRect(&r, 1, 1);
    roundRect(dc, r, static_cast<float>(px(4)), 0, false, p.disabled, 1.f);
  }
  (void)window;
}

// Owner-drawn buttons: plain, accent, danger, Advanced cards and keyboard-icon tiles.
void drawButton(const DRAWITEMSTRUCT& di) {
  WindowState& s = state();
  const SettingsPalette& p = s.palette;
  int w = di.rcItem.right - di.rcItem.left, h = di.rcItem.bottom - di.rcItem.top;
  HDC mem = app::gdi::createCompatibleDC(di.hDC);
  // A bitmap needs at least one pixel each way, and a button may be drawn before it has a size.
  HBITMAP bmp = CreateCompatibleBitmap(di.hDC, std::max(w, 1), std::max(h, 1));
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT rc{0, 0, w, h};
  uint32_t look = static_cast<uint32_t>(GetWindowLongPtrW(di.hwndItem, GWLP_USERDATA));
  wchar_t text[256];
  int len = GetWindowTextW(di.hwndItem, text, 256);
  bool pressed = (di.itemState & ODS_SELECTED) != 0, focus = (di.itemState & ODS_FOCUS) != 0;
  bool disabled = (di.itemState & ODS_DISABLED) != 0;
  // The card colour goes down first so that the corners outside the rounded shape blend into the
  // card behind the button.
  fillSolid(mem, rc, p.card);
  if (look == 4) {
    RECT card = rc;
    drawCard(mem, card);
    // Unsigned, so an id below the base wraps to a huge number and fails the range test further
    // down.
    uint32_t cardIndex = GetDlgCtrlID(di.hwndItem) - kCardControlBase;
    const SettingsPageItem* item = nullptr;
    // The window text holds just the label; the description is found through the item that owns
    // this button.
    for (const SettingsPageItem& i : s.elements.items)
      if (i.controlWindow == di.hwndItem) item = &i;
    // Leaves 40 px for the arrow and 32 px for margins. The layout must use the same text width,
    // or the card's height will not fit its text.
    int32_t tw = w - px(40) - px(32);
    int32_t labelH = measure(SettingsFont::Body, std::u16string_view(reinterpret_cast<char16_t*>(text), len), tw);
    std::u16string_view d = item ? itemDescription(*item) : std::u16string_view{};
    int32_t descH = d.empty() ? 0 : measure(SettingsFont::Small, d, tw);
    int32_t block = labelH + (d.empty() ? 0 : px(2) + descH);
    int32_t top = (h - block) / 2;
    drawText(mem, text, len, {px(16), top, px(16) + tw, top + labelH}, SettingsFont::Body, p.text, DT_WORDBREAK);
    if (!d.empty())
      drawText(mem, reinterpret_cast<const wchar_t*>(d.data()), static_cast<int>(d.size()),
               {px(16), top + labelH + px(2), px(16) + tw, top + block}, SettingsFont::Small, p.secondaryText, DT_WORDBREAK);
    bool open = cardIndex < kAdvancedCardCount && s.expanded[cardIndex];
    bool glyphs = font(SettingsFont::Glyph) != nullptr;
    // Without an icon font the Glyph entry is null, and plain triangles from the body font stand
    // in for the arrows.
    const wchar_t* chevron = glyphs ? (open ? L"\xE70E" : L"\xE70D") : (open ? L"\x25B4" : L"\x25BE");
    drawText(mem, chevron, 1, {w - px(48), 0, w - px(16), h}, glyphs ? SettingsFont::Glyph : SettingsFont::Body, p.text,
             DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (focus) {
      RECT f{px(2), px(2), w - px(2), h - px(2)};
      roundRect(mem, f, static_cast<float>(px(4)), 0, false, p.text, static_cast<float>(px(2)));
    }
  } else if (look == 3) {
    drawText(mem, text, len, rc, SettingsFont::Body, p.accent, DT_SINGLELINE | DT_VCENTER);
  } else {
    uint32_t fill = p.controlBackground, outline = p.cardBorder, colour = p.text;
    if (look == 1 || look == 2) {
      fill = outline = look == 1 ? p.accent : p.danger;
      // Filled buttons carry black text in dark mode and white text in light mode.
      colour = s.dark ? rgbColour(0, 0, 0) : rgbColour(255, 255, 255);
    }
    // Disabled comes after the accent and danger colours and replaces them; the pressed blend then
    // starts from whatever fill is left.
    if (disabled) fill = outline = p.disabled;
    if (pressed) fill = blendColour(fill, s.dark ? rgbColour(0, 0, 0) : rgbColour(255, 255, 255), 15);
    bool tile = look >= 10;
    float radius = static_cast<float>(px(tile ? 6 : 4));
    // One branch is a temporary, so the expression yields a temporary copy, and binding it to a
    // const reference keeps it alive to the end of the block.
    const std::string& icon = s.host ? s.host->settings().menuIcon : std::string();
    uint32_t selected = menuIconPosition(icon);
    // Tile looks start at 10, so look 12 is position 2 and is compared with the position of the
    // stored icon.
    bool chosen = tile && look - 10 == selected;
    roundRect(mem, rc, radius, fill, true, chosen ? p.accent : outline, 1.f);
    if (chosen) {
      RECT in{1, 1, w - 1, h - 1};
      roundRect(mem, in, static_cast<float>(px(6)), 0, false, p.accent, 2.f);
    }
    drawText(mem, text, len, tile ? RECT{0, h - px(28), w, h - px(6)} : rc, SettingsFont::Body, colour,
             DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (focus) {
      RECT f{px(3), px(3), w - px(3), h - px(3)};
      roundRect(mem, f, static_cast<float>(px(3)), 0, false, tile ? p.text : colour, 1.f, true);
    }
  }
  BitBlt(di.hDC, di.rcItem.left, di.rcItem.top, w, h, mem, 0, 0, SRCCOPY);
  // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  app::gdi::deleteDC(mem);
}

// ---- Commands -----------------------------------------------------------------------------

void save() {
  // Nothing is saved during a refresh, since the values then come from the record itself.
  if (!state().refreshing && state().host) state().host->saveAndApplySettings();
}

void postFrame(UINT message) {
  // Posting lets the current WM_COMMAND finish first. A rebuild sent directly would destroy the
  // control that is still sending the notification.
  if (state().frame) PostMessageW(state().frame, message, 0, 0);
}

void onSwitch(uint32_t id, HWND control) {
  uint32_t row = id - kSwitchControlBase;
  // The subtraction is unsigned, so an id below the base is refused by the same test.
  if (row >= kSettingsSwitchCount || state().refreshing) return;
  const char* key = settingsSwitchTable[row].key;
  uint8_t* field = flagField(state().host->settings(), key);
  if (!field) return;
  *field = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  save();
  InvalidateRect(state().page, nullptr, FALSE);
  std::string_view k(key);
  // These three rebuild the page every time. The other switches leave it to refreshProfileState,
  // which rebuilds only when the matching preset has changed.
  if (k == "autoRestore" || k == "contextualEnglish" || k == "showTrayIcon") {
    postFrame(SettingsRebuildMessage);
  } else {
    refreshProfileState();
  }
}

std::string storedPresetName() {
  app::SettingsBackend* backend = state().host->settingsBackend();
  return backend ? storedProfileName(*backend) : std::string();
}

// Applying a preset from its button.
class WindowPresetHost : public PresetHost {
 public:
  std::string storedProfileName() override { return storedPresetName(); }
  void storeProfileName(std::string_view name) override {
    // Without a store the name is not kept, but the switches are still set, and matching works
    // from those.
    if (app::SettingsBackend* backend = state().host->settingsBackend())
      app::writeSettingString(*backend, u"onboardingProfile", utf8ToUtf16(name));
  }
  bool confirmPreset(const PresetQuestion& question) override {
    return state().host->confirmSettingsQuestion(question.caption, question.text);
  }
  void saveAndApplySettings() override { save(); }
  // The namespace is needed here and in the next method: the plain name would call the method
  // itself without end.
  void refreshSettingsControls() override { settingsui::refreshSettingsControls(); }
  void refreshProfileState() override { settingsui::refreshProfileState(); }
};

void applyPreset(int t) {
  WindowPresetHost presets;
  applyOnboardingProfile(presets, state().host->settings(), t);
}

void showMixedCard() {
  // Cleared before the message is posted, because the rebuild it causes reads this flag again.
  if (app::SettingsBackend* backend = state().host->settingsBackend())
    app::writeSettingFlag(*backend, u"mixedCardPending", false);
  postFrame(SettingsShowMixedMessage);
}

void onCombo(uint32_t id, int selection) {
  // A combo without a selection reports -1. The refresh test keeps values set by code from being
  // stored.
  if (selection < 0 || state().refreshing) return;
  SettingsRecord& r = state().host->settings();
  size_t sel = static_cast<size_t>(selection);
  switch (id) {
    case 2000:
      r.vniMode = selection == 1;
      save();
      postFrame(SettingsRebuildMessage);
      break;
    case 2001:
      if (sel > 3) return;
      // The position in the list is the index into the value table, so the order of the choices
      // must follow the table. The test above keeps it within the four entries.
      r.switchHotkey = kSwitchHotkeyValues[sel];
      save();
      postFrame(SettingsRethemeMessage);
      break;
    case 2003:
      r.uiLanguage = selection == 1 ? "en" : "vi";
      save();
      // The language changes before the posted retheme is handled, so the rebuilt page already
      // reads its texts in the new one.
      app::applyUiLanguage(r.uiLanguage);
      postFrame(SettingsRethemeMessage);
      break;
    case 2004:
      if (sel > 3) return;
      r.addTonesHotkey = kAddTonesHotkeyValues[sel];
      save();
      break;
    case 2005:
      if (sel > 2) return;
      r.gameModeHotkey = kGameModeHotkeyValues[sel];
      save();
      break;
    case 2006:
      // Position 0 is auto, 1 on and 2 off; refreshSettingsControls sets the selection from
      // switchIndicatorMode, whose numbers must agree with this.
      r.switchIndicator = selection == 1 ? "on" : selection == 2 ? "off" : "auto";
      save();
      break;
    case 2007:
      r.trayIconStyle = selection == 1 ? "keyboard" : "letter";
      save();
      break;
    default:
      break;
  }
}

std::u16string windowText(HWND w) {
  // One character more than the reported length leaves room for the null that GetWindowTextW
  // writes; the text is then cut to the number it really copied.
  std::wstring text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(w))) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return std::u16string(text.begin(), text.end());
}

std::u16string listCell(HWND list, int row, int column) {
  wchar_t buffer[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  // The row travels in wParam and the column in iSubItem. Text that does not fit the 1024
  // characters, null included, is cut.
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return reinterpret_cast<const char16_t*>(buffer);
}

int selectedRow(HWND list) {
  // Starting at -1 includes row 0 in the search. The result is -1 when nothing is selected, the
  // same as for a missing list.
  return list ? static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}

void addListRow(HWND list, int row, const std::u16string& first, const std::u16string& second) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<wchar_t*>(wide(first.c_str()));
  // The list returns the row it really used, and the second column is written to that one.
  // Inserting can set column 0 only, so the second text needs its own message.
  int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  item.iItem = at;
  item.iSubItem = 1;
  item.pszText = const_cast<wchar_t*>(wide(second.c_str()));
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

void addShortcut() {
  SettingsRecord& r = state().host->settings();
  // When the entry is refused, a beep is the only sign and both edits keep their text for
  // correction.
  if (!addShortcutEntry(r.shortcuts, windowText(child(3001)), windowText(child(3002)))) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  save();
  // The list is filled again from the record, so a new entry appears at its place in the map's
  // order and a replaced one does not show twice.
  fillSettingsLists();
  SetWindowTextW(child(3001), L"");
  SetWindowTextW(child(3002), L"");
}

// The first column is the key of the shortcuts map, so the selected row's text names the entry to
// erase. Without a selection nothing happens.
void removeShortcut() {
  int row = selectedRow(state().listView);
  if (row < 0) return;
  std::u16string key = utf8ToUtf16(utf16ToUtf8(listCell(state().listView, row, 0)));
  state().host->settings().shortcuts.erase(key);
  save();
  fillSettingsLists();
}

void addApplication() {
  SettingsRecord& r = state().host->settings();
  // The selected position is the index of the mode in the combo's fixed order, or -1 when none is
  // selected.
  int selection = static_cast<int>(SendMessageW(child(4002), CB_GETCURSEL, 0, 0));
  if (!addAppModeEntry(r.appModes, windowText(child(4001)), selection)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  save();
  fillSettingsLists();
  SetWindowTextW(child(4001), L"");
}

void removeApplication() {
  int row = selectedRow(state().listView);
  if (row < 0) return;
  // The application map is keyed by UTF-8 names, so the cell text is converted before the lookup.
  state().host->settings().appModes.erase(utf16ToUtf8(listCell(state().listView, row, 0)));
  save();
  fillSettingsLists();
}

void chooseKeyboardIcon(uint32_t tile) {
  SettingsRecord& r = state().host->settings();
  const char* value = kMenuIconValues[tile];
  // Choosing the current icon again stops here, which also avoids calling setProfileIcon and the
  // elevation it may ask for.
  if (r.menuIcon == value) return;
  r.menuIcon = value;
  save();
  // Every tile is repainted, as one loses its frame and another gains it.
  for (int i = 0; i < 5; ++i)
    if (HWND t = child(6000 + static_cast<uint32_t>(i))) InvalidateRect(t, nullptr, FALSE);
  state().host->setProfileIcon(value);
}

// A row picked in a list fills the edits below it.
void onListSelection(const NMLISTVIEW& change) {
  WindowState& s = state();
  // The notification also arrives when a row loses its selection or changes focus; only a row that
  // is newly selected goes on.
  if (!(change.uNewState & LVIS_SELECTED) || change.iItem < 0) return;
  std::u16string first = listCell(s.listView, change.iItem, 0);
  if (s.current == 2) {
    SetWindowTextW(child(3001), wide(first.c_str()));
    SetWindowTextW(child(3002), wide(listCell(s.listView, change.iItem, 1).c_str()));
  } else {
    SetWindowTextW(child(4001), wide(first.c_str()));
    auto found = s.host->settings().appModes.find(utf16ToUtf8(first));
    // A name that is not in the map leaves the combo as it is.
    if (found != s.host->settings().appModes.end())
      SendMessageW(child(4002), CB_SETCURSEL, appModeChoiceIndex(found->second), 0);
  }
}

LRESULT onNotify(const NMHDR& header) {
  WindowState& s = state();
  if (header.hwndFrom == s.listView && s.listView) {
    if (header.code == LVN_ITEMCHANGED) {
      onListSelection(reinterpret_cast<const NMLISTVIEW&>(header));
    } else if (header.code == LVN_GETEMPTYMARKUP) {
      auto& markup = const_cast<NMLVEMPTYMARKUP&>(reinterpret_cast<const NMLVEMPTYMARKUP&>(header));
      markup.dwFlags = EMF_CENTERED;
      // Text for a list with no rows. The copy is bounded by the fixed buffer, and returning TRUE
      // makes the list view use it.
      wcsncpy(markup.szMarkup, ui(s.current == 2 ? 89 : 90), L_MAX_URL_LENGTH - 1);
      return TRUE;
    }
  }
  return 0;
}

void onCommand(WPARAM wParam, LPARAM lParam) {
  uint32_t id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // A toggle sends 0 as its notification code, so the id range alone decides here.
  if (id >= kSwitchControlBase && id < kSwitchControlBase + kSettingsSwitchCount) {
    onSwitch(id, control);
  } else if (id >= 2000 && id <= 2007) {
    if (code == CBN_SELCHANGE) onCombo(id, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
  } else if (id >= kCardControlBase && id < kCardControlBase + kAdvancedCardCount) {
    uint8_t& open = state().expanded[id - kCardControlBase];
    // Only the stored flag is flipped; the posted rebuild then adds or leaves out the rows of that
    // card.
    open = open ? 0 : 1;
    postFrame(SettingsRebuildMessage);
  } else if (code == BN_CLICKED && id == 3003) {
    addShortcut();
  } else if (code == BN_CLICKED && id == 3004) {
    removeShortcut();
  } else if (code == BN_CLICKED && id == 4003) {
    addApplication();
  } else if (code == BN_CLICKED && id == 4004) {
    removeApplication();
  } else if (code == BN_CLICKED && id >= 6000 && id <= 6004) {
    chooseKeyboardIcon(id - 6000);
  } else if (id == 5006 && code == BN_CLICKED) {
    ShellExecuteW(nullptr, L"open", L"ms-settings:typing", nullptr, nullptr, SW_SHOWNORMAL);
  } else if (code == BN_CLICKED && id >= kPresetControlBase && id < kPresetControlBase + 3) {
    applyPreset(static_cast<int>(id - kPresetControlBase));
  } else if (code == BN_CLICKED && id == 5007) {
    showMixedCard();
  } else if (code == BN_CLICKED && ((id >= 5000 && id <= 5005) || id == 3005 || id == 3006)) {
    // These ids belong to the host. 5006 and 5007 are handled above and never reach it.
    state().host->settingsAction(id);
  } else if (id == 4001 || id == 3001 || id == 3002) {
    if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
      // The edit is repainted to show or hide its hint, and the page for the box and line it draws
      // around the edit.
      InvalidateRect(control, nullptr, TRUE);
      InvalidateRect(state().page, nullptr, FALSE);
    }
  }
}

// Draws the placeholder of an empty, unfocused edit over the edit's own painting.
LRESULT CALLBACK placeholderProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR textId) {
  // The edit runs first, so that its own painting lies under the hint and cannot erase it.
  LRESULT result = DefSubclassProc(w, msg, wp, lp);
  if (msg == WM_PAINT && GetWindowTextLengthW(w) == 0 && GetFocus() != w) {
    HDC dc = GetDC(w);
    RECT rc;
    GetClientRect(w, &rc);
    rc.left += px(2);
    drawText(dc, ui(static_cast<uint32_t>(textId)), -1, rc, SettingsFont::Body, state().palette.secondaryText,
             DT_SINGLELINE | DT_VCENTER);
    ReleaseDC(w, dc);
  } else if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(w, placeholderProc, 1);
  }
  return result;
}

void attachPlaceholders() {
  for (HWND e : state().placeholderEdits) {
    uint32_t id = static_cast<uint32_t>(GetDlgCtrlID(e));
    uint32_t text = id == 3002 ? 76 : id == 3001 ? 75 : 82;
    // The same procedure and id on one window replace the stored text id instead of adding a
    // second subclass, so calling this twice does no harm.
    SetWindowSubclass(e, placeholderProc, 1, text);
  }
}

LRESULT CALLBACK pageProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  WindowState& s = state();
  switch (msg) {
    case WM_VSCROLL: {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_ALL;
      // The message itself carries a thumb position of 16 bits; nTrackPos from this call has the
      // full 32, which long content needs.
      GetScrollInfo(w, SB_VERT, &si);
      int32_t pos = s.scroll;
      switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= px(40); break;
        case SB_LINEDOWN: pos += px(40); break;
        case SB_PAGEUP: pos -= static_cast<int32_t>(si.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int32_t>(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = 0; break;
        // Deliberately beyond the end; scrollSettingsPageTo cuts it to the last valid position.
        case SB_BOTTOM: pos = s.contentHeight; break;
        default: break;
      }
      scrollSettingsPageTo(pos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      scrollSettingsPageTo(wheelScroll(s.scroll, GET_WHEEL_DELTA_WPARAM(wp), s.dpi));
      return 0;
    case WM_SIZE:
      // A size change before the first build has nothing to lay out yet.
      if (!s.elements.items.empty()) layoutPass();
      return 0;
    case WM_LBUTTONUP: {
      // Stored link areas are content positions, so the scroll is added to the mouse position: a
      // click at y 100 with the page scrolled by 50 is tested at 150.
      const int32_t link = linkAt(s.links, GET_X_LPARAM(lp), GET_Y_LPARAM(lp) + s.scroll);
      if (link >= 0 && s.host) s.host->openSettingsLink(aboutLinkAddress(s.links[link].label));
      return 0;
    }
    case WM_SETCURSOR: {
      POINT at{};
      if (LOWORD(lp) == HTCLIENT && GetCursorPos(&at) && ScreenToClient(w, &at) &&
          linkAt(s.links, at.x, at.y + s.scroll) >= 0) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // Returning TRUE keeps the default handling from setting the arrow again.
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wp), s.palette.text);
      SetBkColor(reinterpret_cast<HDC>(wp), s.palette.controlBackground);
      // The brush paints the control's background. Windows does not take it over; it stays in the
      // state until deleteThemeObjects frees it.
      return reinterpret_cast<LRESULT>(s.control);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetTextColor(reinterpret_cast<HDC>(wp), s.palette.text);
      SetBkColor(reinterpret_cast<HDC>(wp), s.palette.card);
      // Labels and buttons lie on cards, so their background is the card colour and not that of
      // the page.
      return reinterpret_cast<LRESULT>(s.card);
    case WM_COMMAND:
      onCommand(wp, lp);
      return 0;
    case WM_NOTIFY:
      if (lp) return onNotify(*reinterpret_cast<const NMHDR*>(lp));
      break;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (di && di->CtlType == ODT_BUTTON) {
        drawButton(*di);
        return TRUE;
      }
      break;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
      return paintMessage(w, msg, wp, paintPage);
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// ---- Toggle -------------------------------------------------------------------------------

struct ToggleControl {
  uint8_t on = 0;
  uint8_t hover = 0;
};

void paintToggle(HWND w, HDC dc, const RECT& rc) {
  WindowState& s = state();
  const SettingsPalette& p = s.palette;
  auto* t = reinterpret_cast<ToggleControl*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  fillSolid(dc, rc, p.card);
  if (!t) return;
  bool enabled = IsWindowEnabled(w) != FALSE;
  // A disabled toggle ignores the mouse in its look, even while the flag is still set.
  bool hover = enabled && t->hover;
  int32_t tw = px(40), th = px(20);
  // The track is centred in the window: at 96 dpi a 48 px wide control has its 40 px track from 4
  // to 44.
  RECT track{(rc.right - tw) / 2, (rc.bottom - th) / 2, 0, 0};
  track.right = track.left + tw;
  track.bottom = track.top + th;
  uint32_t white = rgbColour(255, 255, 255), black = rgbColour(0, 0, 0);
  uint32_t fill, knob;
  bool outline = true;
  uint32_t outlineColour = p.switchOutline;
  if (enabled && t->on) {
    // Three cases follow: on is filled without an outline, off is outlined, and disabled uses grey
    // in the fill when on and in the outline and knob when off.
    fill = hover ? blendColour(p.accent, s.dark ? black : white, 10) : p.accent;
    outline = false;
    knob = s.dark ? black : white;
  } else if (enabled) {
    fill = hover ? p.hoverFill : p.card;
    knob = p.secondaryText;
  } else {
    fill = t->on ? p.disabled : p.card;
    outlineColour = p.disabled;
    knob = t->on ? p.card : p.disabled;
  }
  roundRect(dc, track, static_cast<float>(th) / 2, fill, true, outlineColour, outline ? 1.f : 0.f);
  int32_t d = px(hover ? 14 : 12);
  // The knob's centre lies 10 px from one end of the track: with a track from 4 to 44 that is 34
  // when on and 14 when off.
  int32_t cx = t->on ? track.right - px(10) : track.left + px(10), cy = (track.top + track.bottom) / 2;
  // Right and bottom are built from left and top plus d, so the knob stays exactly d wide even
  // when d is odd and the half is rounded.
  RECT k{cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d};
  roundRect(dc, k, static_cast<float>(d) / 2, knob, true, 0, 0.f);
  if (GetFocus() == w) {
    RECT f{track.left - px(3), track.top - px(3), track.right + px(3), track.bottom + px(3)};
    roundRect(dc, f, static_cast<float>(px(13)), 0, false, p.text, static_cast<float>(px(2)));
  }
}

// The state changes before the parent hears of it, because onSwitch asks for it with BM_GETCHECK.
// The message has the shape of a button click, with code 0.
void flipToggle(HWND w, ToggleControl* t) {
  t->on = t->on ? 0 : 1;
  InvalidateRect(w, nullptr, FALSE);
  SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), reinterpret_cast<LPARAM>(w));
}

LRESULT CALLBACK toggleProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* t = reinterpret_cast<ToggleControl*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      // Each toggle owns its ToggleControl from here to WM_NCDESTROY. Messages outside that span
      // find null, which is why the other cases test t.
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ToggleControl()));
      break;
    case WM_NCDESTROY:
      delete t;
      // Cleared after the delete so that a later message cannot reach the freed memory.
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      break;
    case BM_GETCHECK:
      return t && t->on ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Setting the state from code does not notify the parent, so a refresh does not look like a
      // click.
      if (t) t->on = wp == 1 ? 1 : 0;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      return 0;
    case WM_LBUTTONUP:
      if (t) flipToggle(w, t);
      return 0;
    case WM_KEYUP:
      // Acting on release means that holding the space bar down flips the switch once and not with
      // every repeat.
      if (wp == VK_SPACE && t) flipToggle(w, t);
      return 0;
    case WM_MOUSEMOVE:
      if (t && !t->hover) {
        t->hover = 1;
        // Windows reports leaving only once per request, so it is asked for at each entry; the
        // hover flag keeps further moves from asking again.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, w, 0};
        TrackMouseEvent(&tme);
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (t) t->hover = 0;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
      return paintMessage(w, msg, wp, paintToggle);
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// ---- Frame --------------------------------------------------------------------------------

void applySettingsTheme() {
  // Rebuilds everything that depends on dpi, colours or language, in a fixed order: dpi and dark
  // mode, palette, fonts and brushes, then the page. The controls carry the old font and theme, so
  // they are made anew instead of being updated; the page returns to the top.
  WindowState& s = state();
  if (!s.frame) return;
  s.dpi = windowDpi(s.frame);
  s.dark = app::appsUseDarkTheme();
  s.palette = settingsPalette(s.dark, accentColour());
  // The old objects go before their handles are overwritten below, as they would leak otherwise.
  deleteThemeObjects();
  const wchar_t* face = faceInstalled(L"Segoe UI Variable Text") ? L"Segoe UI Variable Text" : L"Segoe UI";
  // Without the display face the title uses the same family as the body text.
  const wchar_t* titleFace = faceInstalled(L"Segoe UI Variable Display") ? L"Segoe UI Variable Display" : face;
  s.fonts[static_cast<size_t>(SettingsFont::Body)] = makeFont(face, 14, 400);
  s.fonts[static_cast<size_t>(SettingsFont::Small)] = makeFont(face, 12, 400);
  s.fonts[static_cast<size_t>(SettingsFont::Emphasis)] = makeFont(face, 14, 600);
  s.fonts[static_cast<size_t>(SettingsFont::ProductName)] = makeFont(face, 15, 600);
  s.fonts[static_cast<size_t>(SettingsFont::Title)] = makeFont(titleFace, 28, 600);
  const wchar_t* glyphs = faceInstalled(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons"
                          : faceInstalled(L"Segoe MDL2 Assets") ? L"Segoe MDL2 Assets"
                                                                : nullptr;
  // When neither icon font is installed the entry stays null, and the drawing code takes that as
  // the sign to do without glyphs.
  if (glyphs) s.fonts[static_cast<size_t>(SettingsFont::Glyph)] = makeFont(glyphs, 16, 400);
  s.background = CreateSolidBrush(s.palette.windowBackground);
  s.card = CreateSolidBrush(s.palette.card);
  s.control = CreateSolidBrush(s.palette.controlBackground);

  allowDarkMode(s.frame, s.dark);
  BOOL dark = s.dark ? TRUE : FALSE;
  // The second attribute number is tried only when Windows refuses the first.
  if (FAILED(DwmSetWindowAttribute(s.frame, 20, &dark, sizeof(dark)))) DwmSetWindowAttribute(s.frame, 19, &dark, sizeof(dark));
  // Nothing moves or changes size; the call makes Windows draw the frame again with the new
  // attributes.
  SetWindowPos(s.frame, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (s.windows11) {
    DWORD round = 2, mica = 2;
    DwmSetWindowAttribute(s.frame, 33, &round, sizeof(round));
    DwmSetWindowAttribute(s.frame, 38, &mica, sizeof(mica));
  }
  if (s.page) {
    allowDarkMode(s.page, s.dark);
    SetWindowTheme(s.page, s.dark ? L"DarkMode_Explorer" : L"Explorer", nullptr);
  }
  s.icon32 = app::gdi::loadIconResource(s.instance, 1, px(32));
  s.icon64 = app::gdi::loadIconResource(s.instance, 1, px(64));
  RECT rc;
  GetClientRect(s.frame, &rc);
  if (s.page) {
    // The page gets its real width before it is built, because the wrapped text heights are
    // computed from that width.
    SetWindowPos(s.page, nullptr, px(kNavigationPaneWidth), 0, std::max<LONG>(0, rc.right - px(kNavigationPaneWidth)),
                 rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    buildSettingsPage();
    attachPlaceholders();
  }
  InvalidateRect(s.frame, nullptr, TRUE);
}

void paintPane(HWND, HDC dc, const RECT& client) {
  WindowState& s = state();
  const SettingsPalette& p = s.palette;
  RECT pane{0, 0, px(kNavigationPaneWidth), client.bottom};
  fillSolid(dc, pane, p.windowBackground);
  if (s.icon32) DrawIconEx(dc, px(20), px(20), s.icon32, px(32), px(32), 0, nullptr, DI_NORMAL);
  drawText(dc, ui(0), -1, {px(64), px(20), px(260), px(52)}, SettingsFont::ProductName, p.text, DT_SINGLELINE | DT_VCENTER);
  // With an icon font each label moves from 24 to 58 px to make room for the glyph.
  bool glyphs = font(SettingsFont::Glyph) != nullptr;
  for (int32_t i = 0; i < static_cast<int32_t>(kPageCount); ++i) {
    RECT r = toRect(navigationItemRect(i, s.dpi));
    bool selected = static_cast<uint32_t>(i) == s.current;
    if (selected || i == s.hovered) roundRect(dc, r, static_cast<float>(px(4)), p.hoverFill, true, 0, 0.f);
    if (selected) {
      // The selected item is marked by a 3 px accent bar that stops 10 px short of the item's top
      // and bottom.
      RECT bar{r.left, r.top + px(10), r.left + px(3), r.bottom - px(10)};
      roundRect(dc, bar, 1.5f * s.dpi / 96, p.accent, true, 0, 0.f);
    }
    int32_t labelX = px(24);
    if (glyphs) {
      wchar_t g = static_cast<wchar_t>(kNavigationGlyphs[i]);
      drawText(dc, &g, 1, {px(24), r.top, px(44), r.bottom}, SettingsFont::Glyph, p.text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      labelX = px(58);
    }
    drawText(dc, ui(kNavigationLabels[i]), -1, {labelX, r.top, px(kNavigationPaneWidth - 16), r.bottom}, SettingsFont::Body,
             p.text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

// The focused control will be destroyed, so its id is remembered and the new control with that id
// gets the focus. If the row is gone the focus is not restored. The position is passed in because
// the build sets the scroll to 0.
void rebuildKeeping(int32_t position, bool keepFocus) {
  WindowState& s = state();
  int focusId = 0;
  HWND focus = GetFocus();
  if (keepFocus && focus && GetParent(focus) == s.page) focusId = GetDlgCtrlID(focus);
  buildSettingsPage();
  attachPlaceholders();
  // The new content may be shorter; the position is cut to the end in that case.
  scrollSettingsPageTo(position);
  if (focusId)
    if (HWND again = GetDlgItem(s.page, focusId)) SetFocus(again);
}

LRESULT CALLBACK frameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  WindowState& s = state();
  switch (msg) {
    case WM_CREATE:
      // Set here and not from CreateWindowExW's result, because applySettingsTheme below needs it
      // before that call returns.
      s.frame = w;
      // WS_EX_CONTROLPARENT lets Tab go into the page's controls, which are grandchildren of
      // nothing but this frame's child.
      s.page = CreateWindowExW(WS_EX_CONTROLPARENT, kSettingsPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL,
                               0, 0, 10, 10, w, nullptr, s.instance, nullptr);
      applySettingsTheme();
      return 0;
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      // Windows suggests a rectangle that keeps the window's apparent size on the new monitor;
      // taking it first lets the theme step lay out in the final size.
      SetWindowPos(w, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
      applySettingsTheme();
      return 0;
    }
    case WM_SETTINGCHANGE:
      // This message comes for many settings; only the one that names the colour set leads to the
      // costly rebuild.
      if (lp && wcscmp(reinterpret_cast<const wchar_t*>(lp), L"ImmersiveColorSet") == 0) applySettingsTheme();
      break;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
    case SettingsRethemeMessage:
      applySettingsTheme();
      return 0;
    case SettingsRebuildMessage:
      rebuildKeeping(s.scroll, true);
      return 0;
    case SettingsShowMixedMessage: {
      buildSettingsPage();
      attachPlaceholders();
      // Heading 229 is brought to 16 px below the top of the page. When the page has no such
      // heading it stays at the top.
      for (const SettingsPageItem& item : s.elements.items)
        if (item.kind == PageElementKind::Heading && item.label == 229) scrollSettingsPageTo(item.rect.top - px(16));
      return 0;
    }
    case WM_ACTIVATE:
      // The user may have changed Windows' text suggestions while away, so page 1 asks again on
      // return and is rebuilt only when the answer differs.
      if (LOWORD(wp) != WA_INACTIVE && s.current == 1 && s.host) {
        SettingsPageContext context;
        s.host->fillPageContext(1, context);
        if (context.windowsSuggestionsOn != s.suggestionsShown) rebuildKeeping(s.scroll, false);
      }
      break;
    case WM_KEYDOWN:
      // preTranslateSettingsMessage sends Ctrl+Tab here from whichever control has the focus; with
      // Shift it goes backwards.
      if (wp == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
        selectSettingsPage(nextSettingsPage(s.current, (GetKeyState(VK_SHIFT) & 0x8000) != 0));
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      int32_t item = navigationItemAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), s.dpi);
      // Repaints only when another item is under the mouse, not with every move.
      if (item != s.hovered) {
        s.hovered = item;
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, w, 0};
        TrackMouseEvent(&tme);
        // The bottom is simply larger than the window, since Windows clips the area.
        RECT pane{0, 0, px(kNavigationPaneWidth), 32767};
        InvalidateRect(w, &pane, FALSE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      s.hovered = -1;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      int32_t item = navigationItemAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), s.dpi);
      if (item >= 0) selectSettingsPage(static_cast<uint32_t>(item));
      return 0;
    }
    case WM_SETCURSOR:
      // The cursor message also passes up from child windows, so the handle is tested to leave the
      // page to its own handler.
      if (reinterpret_cast<HWND>(wp) == w && LOWORD(lp) == HTCLIENT) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(w, &pt);
        if (navigationItemAt(pt.x, pt.y, s.dpi) >= 0) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
      return paintMessage(w, msg, wp, paintPane);
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      // WM_DESTROY reaches the frame before its children go. Clearing the handles now makes the
      // functions that test them do nothing during the rest of the teardown.
      s.frame = nullptr;
      s.page = nullptr;
      s.elements = {};
      s.placeholderEdits.clear();
      s.listView = nullptr;
      return 0;
    case WM_NCDESTROY: {
      // The children are gone by now, so no control still uses the fonts and brushes.
      deleteThemeObjects();
      if (s.gdiplusToken) Gdiplus::GdiplusShutdown(s.gdiplusToken);
      s.gdiplusToken = 0;
      SettingsWindowHost* host = s.host;
      // Told last, when settingsFrameWindow() already returns null and the drawing objects have
      // been freed.
      if (host) host->settingsWindowClosed();
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

void registerClasses(HINSTANCE instance) {
  WindowState& s = state();
  if (s.classesRegistered) return;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = frameProc;
  wc.lpszClassName = kSettingsFrameClass;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&wc);
  // The structure is reused; only the frame's class has an icon.
  wc.hIcon = nullptr;
  wc.lpfnWndProc = pageProc;
  wc.lpszClassName = kSettingsPageClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = toggleProc;
  wc.lpszClassName = kToggleClass;
  RegisterClassExW(&wc);
  s.classesRegistered = true;
}

}  // namespace

void paintDoubleBuffered(HWND window, void (*paint)(HWND window, HDC dc, const RECT& client)) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(window, &rc);
  // An empty client area still gets a 1 by 1 bitmap, while paint receives the true rectangle.
  int w = std::max<LONG>(1, rc.right), h = std::max<LONG>(1, rc.bottom);
  HDC mem = app::gdi::createCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  // When memory runs out nothing is drawn, but EndPaint below still runs; without it Windows would
  // keep sending WM_PAINT.
  if (mem && bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    paint(window, mem, rc);
    BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  if (mem) app::gdi::deleteDC(mem);
  EndPaint(window, &ps);
}

void openSettingsWindow(SettingsWindowHost& host, HINSTANCE instance, uint32_t page) {
  WindowState& s = state();
  // The pointer is kept for as long as the window lives and used once more when it closes, so the
  // host must outlive it.
  s.host = &host;
  s.instance = instance;
  if (s.gdiplusToken == 0) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // A failed start leaves the token 0, and roundRect then draws plain rectangles.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) s.gdiplusToken = token;
  }
  registerClasses(instance);
  if (s.frame) {
    // An open window is reused: it changes page and comes to the front, so there is never a second
    // frame.
    selectSettingsPage(page);
    ShowWindow(s.frame, SW_SHOWNORMAL);
    SetForegroundWindow(s.frame);
    return;
  }
  // Must be set before the frame is created, because WM_CREATE already builds this page. A number
  // beyond the last page opens page 0.
  s.current = page < kPageCount ? page : 0;
  s.windows11 = isWindows11();
  std::wstring title = std::wstring(ui(0)) + L" \x2014 " + ui(2);
  // The second text may end in an ellipsis, as menu entries do; it is taken off for the title.
  if (!title.empty() && title.back() == L'\x2026') title.pop_back();
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  int32_t dpi = systemDpi();
  // This is the size of the client area; the calls below enlarge it by the caption and borders.
  RECT r{0, 0, scaleLength(920, dpi), scaleLength(660, dpi)};
  // Looked up at run time, since older Windows lacks it; the plain function then does the same
  // without regard to dpi.
  auto adjust = systemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&r, style, FALSE, WS_EX_CONTROLPARENT, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
  HWND frame = CreateWindowExW(WS_EX_CONTROLPARENT, kSettingsFrameClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!frame) return;
  ShowWindow(frame, SW_SHOWNORMAL);
  SetForegroundWindow(frame);
}

void selectSettingsPage(uint32_t page) {
  WindowState& s = state();
  if (page >= kPageCount) return;
  s.current = page;
  // Repaints the pane for the new selection; the page takes care of itself in the build.
  if (s.frame) InvalidateRect(s.frame, nullptr, FALSE);
  buildSettingsPage();
  attachPlaceholders();
}

// Called for messages before they are dispatched; true means the message is used up. The two
// special keys must come before IsDialogMessageW, which would handle Tab and Enter in its own way.
bool preTranslateSettingsMessage(MSG& msg) {
  WindowState& s = state();
  if (!s.frame) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
    SendMessageW(s.frame, WM_KEYDOWN, msg.wParam, msg.lParam);
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && msg.hwnd && GetParent(msg.hwnd) == s.page) {
    wchar_t cls[16] = {};
    GetClassNameW(msg.hwnd, cls, 16);
    LONG_PTR look = GetWindowLongPtrW(msg.hwnd, GWLP_USERDATA);
    // Toggles keep a pointer in their user data, so the number counts as a look only together with
    // the class name. Enter then clicks link-like buttons and Advanced cards as the space bar
    // does.
    if (_wcsicmp(cls, L"Button") == 0 && (look == 3 || look == 4)) {
      SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
      return true;
    }
  }
  return IsDialogMessageW(s.frame, &msg) != FALSE;
}

void refreshSettingsControls() {
  WindowState& s = state();
  if (!s.page || !s.host) return;
  // Stays set until the lists are filled, so that notifications caused by these writes do not
  // count as the user's.
  s.refreshing = true;
  SettingsRecord& r = s.host->settings();
  for (const SettingsPageItem& item : s.elements.items) {
    HWND w = static_cast<HWND>(item.controlWindow);
    if (!w) continue;
    if (item.control == PageControlKind::Switch && item.switchRow >= 0) {
      const uint8_t* field = flagField(r, settingsSwitchTable[item.switchRow].key);
      // An unknown key shows as off.
      SendMessageW(w, BM_SETCHECK, field && *field ? 1 : 0, 0);
    } else if (item.control == PageControlKind::ComboBox) {
      int sel = 0;
      // Each case is the reverse of the one in onCombo, so a new combo needs an entry in both.
      switch (item.controlId) {
        case 2000: sel = r.vniMode ? 1 : 0; break;
        case 2001: sel = static_cast<int>(switchHotkeyIndex(r.switchHotkey)); break;
        case 2003: sel = r.uiLanguage == "en" ? 1 : 0; break;
        case 2004: sel = static_cast<int>(addTonesHotkeyIndex(r.addTonesHotkey)); break;
        case 2005: sel = static_cast<int>(gameModeHotkeyIndex(r.gameModeHotkey)); break;
        case 2006: sel = static_cast<int>(switchIndicatorMode(r.switchIndicator)); break;
        case 2007: sel = r.trayIconStyle == "keyboard" ? 1 : 0; break;
        default: break;
      }
      SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    }
  }
  // This combo is not an item's main control, so the loop above does not reach it; a refresh sets
  // it to the first mode.
  if (HWND mode = GetDlgItem(s.page, 4002)) SendMessageW(mode, CB_SETCURSEL, 0, 0);
  fillSettingsLists();
  s.refreshing = false;
  InvalidateRect(s.page, nullptr, FALSE);
  // The tiles are windows of their own, and repainting the page does not repaint them.
  for (int i = 0; i < 5; ++i)
    if (HWND tile = GetDlgItem(s.page, 6000 + i)) InvalidateRect(tile, nullptr, FALSE);
}

std::u16string settingsListText(int row, int column) {
  return state().listView ? listCell(state().listView, row, column) : std::u16string();
}

void fillSettingsLists() {
  WindowState& s = state();
  if (!s.listView || !s.host) return;
  SendMessageW(s.listView, LVM_DELETEALLITEMS, 0, 0);
  const SettingsRecord& r = s.host->settings();
  int row = 0;
  if (s.current == 2) {
    // The rows follow the map's order, so they are the same after every refill.
    for (const auto& [abbreviation, expansion] : r.shortcuts)
      addListRow(s.listView, row++, utf8ToUtf16(utf16ToUtf8(abbreviation)), utf8ToUtf16(utf16ToUtf8(expansion)));
  } else {
    for (const auto& [name, mode] : r.appModes)
      addListRow(s.listView, row++, utf8ToUtf16(name), app::uiText(kAppModeChoices[appModeChoiceIndex(mode)].label));
  }
  // Filling the list can bring up its scroll bar, which narrows the space for the columns.
  resizeListColumns();
}

void refreshProfileState() {
  WindowState& s = state();
  // -2 stands for a page that has nothing to compare, while -1 is a real result that means no
  // preset matches.
  if (!s.page || !s.host || s.elements.presetShown == -2) return;
  int32_t matched = matchOnboardingProfile(s.host->settings(), storedPresetName()).value_or(-1);
  // The preset rows show which one is in use, so they need a rebuild only when the match has
  // moved, for example from 0 to -1.
  if (matched != s.elements.presetShown) postFrame(SettingsRebuildMessage);
}

void SettingsWindowHost::openSettingsLink(const std::u16string& address) {
  ShellExecuteW(nullptr, L"open", wide(address.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SettingsWindowHost::confirmSettingsQuestion(const std::u16string& caption, const std::u16string& text) {
  // The frame owns the box, so it is blocked until the answer. Any result other than Yes counts as
  // no.
  return MessageBoxW(state().frame, wide(text.c_str()), wide(caption.c_str()),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void scrollSettingsPageTo(int32_t position) {
  WindowState& s = state();
  if (!s.page) return;
  RECT rc;
  GetClientRect(s.page, &rc);
  // Cut to the range before the comparison, so that scrolling on at either end does no work.
  position = clampScroll(position, s.contentHeight, rc.bottom);
  if (position == s.scroll) return;
  s.scroll = position;
  // The controls are child windows and do not move with the drawing; they are placed again from
  // the same rectangles with the new scroll.
  placeSettingsControls();
  updateSettingsScrollBar();
  InvalidateRect(s.page, nullptr, FALSE);
}

void closeSettingsWindow() {
  // DestroyWindow returns after WM_DESTROY and WM_NCDESTROY have run, so the state is cleared and
  // the host informed when this returns.
  if (state().frame) DestroyWindow(state().frame);
}

// Null while no settings window is open, which callers use as the test for that.
HWND settingsFrameWindow() { return state().frame; }
HWND settingsPageWindow() { return state().page; }
uint32_t currentSettingsPage() { return state().current; }
int32_t settingsScrollPosition() { return state().scroll; }
const SettingsPageItems& settingsPageElements() { return state().elements; }

}  // namespace sln::settingsui
