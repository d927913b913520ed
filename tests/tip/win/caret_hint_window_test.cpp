// The caret hint popup under Wine: styles, focus, click-through, theme colours, threads.
#include "tip/win/caret_hint_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace sln::tip {
namespace {

// Drives the hint popup through show, hide, destroy and re-show, and reads the results back with
// plain Win32 calls: window styles, sent messages, rectangles and single pixels. The fixture tests
// share one focus window, so they can tell whether a hint took the foreground or the focus. The
// theme reaches the popup through the registry: a test writes the value first and the next show
// picks it up. The tests at the end do without the fixture, since lifetime, threads and screen
// bounds need no focus owner.
constexpr UINT kClickMessage = 0x805D;
const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A plain top-level window that holds the foreground and the focus while hints show.
class FocusWindow {
 public:
  // The result of RegisterClassW is not looked at: if the class already exists, CreateWindowExW
  // simply uses that registration. Foreground comes before focus, and the pump then dispatches
  // what these calls queued.
  FocusWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnHintTestFocus";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"SlnHintTestFocus", L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                             nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    pump();
  }
  ~FocusWindow() { DestroyWindow(window); }
  // Drains the calling thread's queue and returns once it is empty, never waiting. The null window
  // filter takes messages for every window of this thread, a popup's included.
  static void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND window = nullptr;
};

// A failed ASSERT here leaves only this helper; the calling test runs on. The key is created if
// missing, and the value outlasts the process.
void setLightTheme(DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kThemeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// UpdateWindow sends any pending WM_PAINT straight to the window procedure, so the pixel is
// current without pumping. Coordinates are relative to the client area.
COLORREF pixelAt(HWND window, int x, int y) {
  UpdateWindow(window);
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// One focus window for the suite: making it the foreground costs Wine a while.
class CaretHintWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { focusWindow = new FocusWindow; }
  static void TearDownTestSuite() {
    delete focusWindow;
    focusWindow = nullptr;
  }
  // Runs before each test, so a foreground or focus change left by an earlier one does not carry
  // over.
  void SetUp() override {
    SetForegroundWindow(focusWindow->window);
    SetFocus(focusWindow->window);
  }
  static FocusWindow* focusWindow;
  // Bound when a test's fixture object is built, which is after SetUpTestSuite has filled the
  // pointer.
  FocusWindow& focus = *focusWindow;
};
FocusWindow* CaretHintWindowTest::focusWindow = nullptr;

TEST_F(CaretHintWindowTest, ShowsTopmostWithoutTakingTheFocus) {
  HWND foreground = GetForegroundWindow();
  CaretHintWindow hint;
  // Empty text shows nothing and reports false.
  EXPECT_FALSE(hint.showCaretHint(u"", {100, 100, 101, 120}, nullptr, 0));
  ASSERT_TRUE(hint.showCaretHint(u"=36", {100, 100, 101, 120}, nullptr, 0));
  FocusWindow::pump();
  HWND popup = hint.window();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup));
  LONG_PTR ex = GetWindowLongPtrW(popup, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongPtrW(popup, GWL_STYLE) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(GetForegroundWindow(), foreground);
  EXPECT_EQ(GetFocus(), focus.window);
  // MA_NOACTIVATE leaves activation where it is but still delivers the click, which the clickable
  // mode needs.
  EXPECT_EQ(SendMessageW(popup, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);

  RECT rc;
  GetWindowRect(popup, &rc);
  EXPECT_EQ(rc.left, 100);
  // The gap grows with the DPI: at 96 it is 4 pixels, so top is 124; at 144 it is 6, so top is
  // 126.
  EXPECT_EQ(rc.top, 120 + hint.dpi() / 24);  // below the caret
  EXPECT_GT(rc.right - rc.left, 20);

  wchar_t className[128];
  GetClassNameW(popup, className, 128);
  EXPECT_EQ(std::wstring(className), caretHintWindowClassName());
  // Starting rfind at position 0 makes it a prefix test: it can only match at index 0. The next
  // check allows exactly 16 further characters.
  EXPECT_EQ(caretHintWindowClassName().rfind(L"SelvarineHint_1.3.20.0_", 0), 0u);
  EXPECT_EQ(caretHintWindowClassName().size(), std::wstring(L"SelvarineHint_1.3.20.0_").size() + 16);

  hint.hideCaretHint();
  EXPECT_FALSE(IsWindowVisible(popup));
}

TEST_F(CaretHintWindowTest, SwitchesBetweenClickableAndClickThrough) {
  CaretHintWindow hint;
  // A target window together with a message makes the hint clickable; the null window further down
  // makes it click-through.
  ASSERT_TRUE(hint.showCaretHint(u"chào", {100, 100, 101, 120}, focus.window, kClickMessage));
  HWND popup = hint.window();
  EXPECT_FALSE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(SendMessageW(popup, WM_NCHITTEST, 0, 0), HTCLIENT);
  SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  MSG msg;
  // The filter admits only kClickMessage, so unrelated messages in the queue cannot satisfy the
  // check.
  EXPECT_TRUE(PeekMessageW(&msg, focus.window, kClickMessage, kClickMessage, PM_REMOVE));
  EXPECT_EQ(GetForegroundWindow(), focus.window);

  ASSERT_TRUE(hint.showCaretHint(u"=36", {100, 100, 101, 120}, nullptr, 0));
  EXPECT_EQ(hint.window(), popup);  // the same window, restyled
  EXPECT_TRUE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(SendMessageW(popup, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  // A sent message bypasses hit testing, so this shows that the button handler itself posts
  // nothing once there is no target.
  SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(PeekMessageW(&msg, focus.window, kClickMessage, kClickMessage, PM_REMOVE));
}

// Pixels of the client area within `tolerance` of `colour` on each channel, left or
// right of the middle.
int countNear(HWND window, COLORREF colour, int tolerance, bool rightHalf) {
  // Skips the one-pixel frame on every side. With a client width of 100 the middle is 50: the left
  // half covers x 1 to 49, the right half 50 to 98.
  UpdateWindow(window);
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  int mid = client.right / 2;
  int count = 0;
  for (int y = 1; y < client.bottom - 1; ++y) {
    for (int x = rightHalf ? mid : 1; x < (rightHalf ? client.right - 1 : mid); ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // The tolerance takes in the blended edges of smoothed letters. For 0x1A (26) and a
      // tolerance of 40, channel values up to 66 count.
      if (std::abs(int(GetRValue(c)) - int(GetRValue(colour))) <= tolerance &&
          std::abs(int(GetGValue(c)) - int(GetGValue(colour))) <= tolerance &&
          std::abs(int(GetBValue(c)) - int(GetBValue(colour))) <= tolerance) {
        ++count;
      }
    }
  }
  ReleaseDC(window, dc);
  return count;
}

TEST_F(CaretHintWindowTest, PaintsTheLightAndTheDarkColours) {
  // The prefix maps "Segoe UI" to a font with the Vietnamese letters.
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontW(-15, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Segoe UI");
  HGDIOBJ old = SelectObject(screen, font);
  WORD glyphs[2] = {};
  // With this flag a missing letter comes back as 0xFFFF instead of the font's default glyph,
  // which would look like success.
  ASSERT_EQ(GetGlyphIndicesW(screen, L"\u1EBF\u1EC7", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 2u);
  EXPECT_NE(glyphs[0], 0xFFFF);
  EXPECT_NE(glyphs[1], 0xFFFF);
  // The font has to leave the DC before it can be deleted.
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);

  CaretHintWindow hint;
  setLightTheme(1);
  ASSERT_TRUE(hint.showCaretHint(u"Tiếng Việt", {100, 100, 101, 120}, nullptr, 0));
  EXPECT_FALSE(hint.dark());
  EXPECT_EQ(pixelAt(hint.window(), 0, 0), 0xC8C8C8u);  // frame
  EXPECT_EQ(pixelAt(hint.window(), 2, 2), 0xFFFFFFu);  // background
  EXPECT_GT(countNear(hint.window(), 0x1A1A1A, 40, false), 15);  // the hint's letters
  EXPECT_GT(countNear(hint.window(), 0x6E6E6E, 30, true), 5);    // the dimmed "Tab"
  setLightTheme(0);
  // Same object and same text, so only the registry value differs: the theme must be read again on
  // each show.
  ASSERT_TRUE(hint.showCaretHint(u"Tiếng Việt", {100, 100, 101, 120}, nullptr, 0));
  EXPECT_TRUE(hint.dark());
  EXPECT_EQ(pixelAt(hint.window(), 0, 0), 0x4A4A4Au);
  EXPECT_EQ(pixelAt(hint.window(), 2, 2), 0x2B2B2Bu);
  EXPECT_GT(countNear(hint.window(), 0xF2F2F2, 40, false), 15);
  EXPECT_GT(countNear(hint.window(), 0xA8A8A8, 30, true), 5);
  // The tolerance has to be small here. The dark background 0x2B is 17 away from 0x1A, so the 40
  // used above would count it as ink.
  EXPECT_EQ(countNear(hint.window(), 0x1A1A1A, 8, false), 0);  // no light-theme ink left
  setLightTheme(1);
}

TEST(CaretHintWindow, ShowsAgainAfterDestroyAndFromASecondThread) {
  CaretHintWindow hint;
  ASSERT_TRUE(hint.showCaretHint(u"=1", {100, 100, 101, 120}, nullptr, 0));
  hint.destroy();
  EXPECT_EQ(hint.window(), nullptr);
  ASSERT_TRUE(hint.showCaretHint(u"=2", {100, 100, 101, 120}, nullptr, 0));
  HWND popup = hint.window();
  // The hint object is not asked to do this, so its next show has to cope with a handle that has
  // died.
  DestroyWindow(popup);  // destroyed from outside
  ASSERT_TRUE(hint.showCaretHint(u"=3", {100, 100, 101, 120}, nullptr, 0));
  EXPECT_TRUE(IsWindowVisible(hint.window()));

  bool shown = false;
  // A window belongs to the thread that creates it, so the second hint is built, shown and
  // destroyed inside this thread. The join makes reading the flag afterwards well defined.
  std::thread other([&shown] {
    CaretHintWindow second;
    shown = second.showCaretHint(u"=4", {200, 200, 201, 220}, nullptr, 0);
  });
  other.join();
  EXPECT_TRUE(shown);
  // After the class went away (the DLL unloading) it is registered again.
  hint.destroy();
  // Windows refuses to unregister a class while a window of it exists, hence the destroy just
  // before.
  unregisterCaretHintWindowClass();
  EXPECT_TRUE(hint.showCaretHint(u"=5", {100, 100, 101, 120}, nullptr, 0));
}

TEST(CaretHintWindow, ScreenCheckUsesTheVirtualScreen) {
  EXPECT_TRUE(caretRectOnScreen({100, 100, 101, 120}));
  EXPECT_FALSE(caretRectOnScreen({-100000, 100, -99999, 120}));
  // Top equals bottom, so the rectangle has no height and is refused although its position is on
  // the screen.
  EXPECT_FALSE(caretRectOnScreen({100, 100, 101, 100}));
}

}  // namespace
}  // namespace sln::tip
