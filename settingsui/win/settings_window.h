// The settings window: the frame with its navigation pane, the scrolling page built from the
// page model, the owner-drawn controls and the Toggle, in the light and dark themes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/settings_store.h"
#include "core/settings_record.h"
#include "settingsui/page_model.h"

namespace sln::settingsui {

inline constexpr wchar_t kSettingsFrameClass[] = L"SelvarineSettings";
inline constexpr wchar_t kSettingsPageClass[] = L"SelvarineSettingsPage";
inline constexpr wchar_t kToggleClass[] = L"SelvarineToggle";

// The window's DPI (the system's when it cannot be read, 96 at worst).
int32_t windowDpi(HWND window);

inline constexpr UINT SettingsRethemeMessage = 0x8001;
inline constexpr UINT SettingsRebuildMessage = 0x8002;
inline constexpr UINT SettingsShowMixedMessage = 0x8003;

// What the window reaches in the app: the record it edits in place and the step that saves
// and applies it.
class SettingsWindowHost {
 public:
  virtual ~SettingsWindowHost() = default;
  virtual SettingsRecord& settings() = 0;
  virtual void saveAndApplySettings() = 0;
  // The facts a page build needs besides the settings (other input methods, Windows' settings).
  virtual void fillPageContext(uint32_t page, SettingsPageContext& context) = 0;
  // The frame is gone (the app arms its idle trim).
  virtual void settingsWindowClosed() = 0;
  // The page's actions that reach outside the window (abbreviation files, update check,
  // uninstall, Windows' input settings, learned words).
  virtual void settingsAction(uint32_t /*controlId*/) {}
  // A new keyboard icon was chosen: sets the text service's icon (elevated).
  virtual void setProfileIcon(const char* /*value*/) {}
  // The store behind the record, for the values the page keeps beside it (preset name, the
  // mixed-typing card); none leaves them unread and unwritten.
  virtual app::SettingsBackend* settingsBackend() { return nullptr; }
  // Yes / No question owned by the frame, No the default.
  virtual bool confirmSettingsQuestion(const std::u16string& caption, const std::u16string& text);
  // A link of the About block was clicked: ShellExecuteW "open" of its address.
  virtual void openSettingsLink(const std::u16string& address);
};

// Opens the window on a page (0 to 4), or brings the open one forward on that page. The host
// must outlive the window.
void openSettingsWindow(SettingsWindowHost& host, HINSTANCE instance, uint32_t page);
void selectSettingsPage(uint32_t page);
// The app's message loop offers every message here first; true when it was handled.
bool preTranslateSettingsMessage(MSG& msg);
// Sets every control of the open page from the record.
void refreshSettingsControls();
// Rebuilds the page when the matching preset is no longer the one it shows.
void refreshProfileState();
// Refills the list of the current page from the record.
void fillSettingsLists();
// The text of a cell of the current page's list (empty without a list).
std::u16string settingsListText(int row, int column);
void closeSettingsWindow();

HWND settingsFrameWindow();
HWND settingsPageWindow();
uint32_t currentSettingsPage();
int32_t settingsScrollPosition();
void scrollSettingsPageTo(int32_t position);
// The elements of the page as last built, with their controls.
const SettingsPageItems& settingsPageElements();

// BeginPaint, draw the client area into a memory bitmap, copy it, EndPaint.
void paintDoubleBuffered(HWND window, void (*paint)(HWND window, HDC dc, const RECT& client));

}  // namespace sln::settingsui
