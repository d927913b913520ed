// The CaretHintWindow: the small topmost popup next to the caret that shows a hint and a
// dimmed "Tab", never takes the focus, and lets the mouse through unless it is clickable.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "tip/hint_placement.h"

namespace sln::tip {

class CaretHintWindow {
 public:
  CaretHintWindow() = default;
  ~CaretHintWindow() { destroy(); }
  CaretHintWindow(const CaretHintWindow&) = delete;
  CaretHintWindow& operator=(const CaretHintWindow&) = delete;

  // `notifyWindow` null: not clickable. A click posts notifyMessage (0, 0) to it.
  bool showCaretHint(std::u16string_view text, const HintRect& caret, HWND notifyWindow, UINT notifyMessage);
  void hideCaretHint();
  void destroy();

  HWND window() const { return window_; }
  bool dark() const { return dark_; }
  int dpi() const { return dpi_; }

  // For the window procedure.
  void paint(HWND window);
  LRESULT hitTest() const { return notifyWindow_ != nullptr ? HTCLIENT : HTTRANSPARENT; }
  void clicked() const;

 private:
  bool makeFonts(int dpi);
  void deleteFonts();

  HWND window_ = nullptr;
  HFONT textFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  int fontDpi_ = 0;
  bool dark_ = false;
  std::wstring text_;
  HWND notifyWindow_ = nullptr;
  UINT notifyMessage_ = 0;
  int dpi_ = 96;
};

// "SelvarineHint_<version>_<module handle in 16 hex digits>".
const std::wstring& caretHintWindowClassName();
// Once the DLL may unload, so that a reloaded copy can register the class again.
void unregisterCaretHintWindowClass();
// The pipeline's screen check: plausible against the virtual screen at the screen's DPI.
bool caretRectOnScreen(const HintRect& caret);

}  // namespace sln::tip
