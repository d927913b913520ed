// The Windows half of the tray host: the notification-icon calls, the foreground WinEvent
// hook, timers on the app window, window facts, the popup menu and the toast. What belongs
// to other parts of the app (keyboards, settings window, language memory...) is left to the
// app's own subclass.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "app/tray_controller.h"

namespace sln::app {

// NOTIFYICONDATAW for one call; the icon is made here and must be destroyed by the caller.
NOTIFYICONDATAW trayNotifyData(HWND window, const TrayNotifyData& data, HICON icon);

// The popup menu for the data, with command ids and check marks (the caller destroys it).
HMENU buildTrayPopupMenu(const std::vector<TrayMenuItem>& items);

// A window's facts for the tray: class (ANSI, 64), executable, thread, console, mark, layout.
TrayWindowInfo readTrayWindowInfo(HWND window);

// The foreground WinEvent callback: passes window objects on to the controller set below.
void CALLBACK trayForegroundEventProc(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId,
                                      LONG childId, DWORD thread, DWORD time);
void setTrayForegroundTarget(TrayController* controller);

class WinTrayHostBase : public TrayHost {
 public:
  WinTrayHostBase(HWND appWindow, HINSTANCE resources) : window_(appWindow), resources_(resources) {}
  ~WinTrayHostBase() override;

  void setAppWindow(HWND window) { window_ = window; }
  HWND appWindow() const { return window_; }

  bool hasAppWindow() override { return window_ != nullptr && IsWindow(window_); }
  bool lightTheme() override;
  bool shellAdd(const TrayNotifyData& data) override { return notify(NIM_ADD, data); }
  bool shellModify(const TrayNotifyData& data) override { return notify(NIM_MODIFY, data); }
  bool shellDelete(uint32_t uid) override;
  bool shellSetVersion4() override;
  bool foregroundHookInstalled() override { return hook_ != nullptr; }
  void installForegroundHook() override;
  void removeForegroundHook() override;
  void setTimer(uintptr_t id, uint32_t ms) override { SetTimer(window_, id, ms, nullptr); }
  void killTimer(uintptr_t id) override { KillTimer(window_, id); }
  bool isWindow(TrayWindow window) override { return window != 0 && IsWindow(reinterpret_cast<HWND>(window)); }
  TrayWindowInfo windowInfo(TrayWindow window) override {
    return readTrayWindowInfo(reinterpret_cast<HWND>(window));
  }
  void bringToForeground(TrayWindow window) override { SetForegroundWindow(reinterpret_cast<HWND>(window)); }
  void showToast(std::u16string_view text) override;
  void messageBox(std::u16string_view text, std::u16string_view caption) override;
  uint32_t trackMenu(const std::vector<TrayMenuItem>& menu) override;

 protected:
  bool notify(DWORD action, const TrayNotifyData& data);

  HWND window_;
  HINSTANCE resources_;
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace sln::app
