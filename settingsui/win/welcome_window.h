// The first-run welcome window: a box to try typing, the switch hint, warnings about other
// Vietnamese input methods and the buttons to settings or to typing.
#pragma once

#include <windows.h>

#include <vector>

#include "app/settings_store.h"
#include "direct/other_input_methods.h"

namespace sln::settingsui {

inline constexpr wchar_t kWelcomeClass[] = L"SelvarineWelcome";

// What the window reaches in the app; the machine-facing steps are here so tests can stand in.
class WelcomeHost {
 public:
  virtual ~WelcomeHost() = default;
  // Where welcomeShown / welcomePending live; none leaves them unwritten.
  virtual app::SettingsBackend* welcomeStore() = 0;
  virtual bool welcomePortable() = 0;
  virtual std::vector<direct::OtherInputMethodEntry> findOtherInputMethods() = 0;
  virtual void resolveOtherInputMethods(HWND owner, const std::vector<direct::OtherInputMethodEntry>& list) = 0;
  virtual bool removeWindowsKeyboards(const std::vector<direct::OtherInputMethodEntry>& list) = 0;
  // The removal failed: tell the user and hand over to Windows' language settings.
  virtual void removeFailed(HWND owner);
  virtual void openSettingsFromWelcome() = 0;
  // The window is gone (the app arms its idle trim).
  virtual void welcomeClosed() = 0;
};

// Brings an open window forward; otherwise marks the welcome shown and opens it.
void showWelcomeWindow(WelcomeHost& host, HINSTANCE instance);
HWND welcomeWindow();
LRESULT CALLBACK welcomeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog-style keys (Tab, Enter, Esc) for the welcome window; true when the message was taken.
bool preTranslateWelcomeMessage(MSG& msg);

}  // namespace sln::settingsui
