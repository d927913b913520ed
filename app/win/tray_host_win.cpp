// The Windows half of the tray host.
#include "app/win/tray_host_win.h"

#include <shellapi.h>

#include <string>

#include "app/win/gdi_counter.h"
#include "app/win/switch_toast.h"
#include "app/win/tray_icons.h"
#include "core/app_language_list.h"
#include "core/app_mode.h"
#include "core/utf.h"

namespace sln::app {

namespace {

// Turns the tray controller's requests into shell, menu, hook and window calls. Icon requests
// become a NOTIFYICONDATAW that notify passes to the shell, while foreground changes travel the
// other way, from the WinEvent callback to the controller. That callback receives no user pointer,
// so it finds the controller in this global. It ignores events while the global is null, and a
// controller must be cleared from it before being destroyed.
TrayController* g_foregroundTarget = nullptr;

template <size_t N>
void copyText(wchar_t (&field)[N], std::u16string_view text) {
  // Keeps one place for the terminator: a field of 128 units takes at most 127 of the text.
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<wchar_t>(text[i]);
  field[n] = 0;
}

// Works because wchar_t is 16 bits wide on Windows. The pointer is good only while the string
// lives unchanged.
const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

NOTIFYICONDATAW trayNotifyData(HWND window, const TrayNotifyData& data, HICON icon) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = window;
  nid.uID = data.uid;
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = icon;
  copyText(nid.szTip, data.tip);
  if (data.withCallback) {
    nid.uFlags |= NIF_MESSAGE;
    nid.uCallbackMessage = kTrayCallbackMsg;
  }
  if (data.balloon) {
    nid.uFlags |= NIF_INFO;
    nid.dwInfoFlags = NIIF_WARNING;
    copyText(nid.szInfoTitle, data.balloonTitle);
    copyText(nid.szInfo, data.balloonText);
  } else {
    // Under version 4 behaviour the shell hides the standard tooltip unless this flag asks for it.
    nid.uFlags |= NIF_SHOWTIP;
  }
  return nid;
}

HMENU buildTrayPopupMenu(const std::vector<TrayMenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  for (const TrayMenuItem& item : items) {
    switch (item.kind) {
      case TrayMenuItem::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case TrayMenuItem::Submenu:
        // Builds nested levels by recursion. A submenu that cannot be created is left out and the
        // rest of the menu still appears.
        if (HMENU sub = buildTrayPopupMenu(item.children)) {
          // Once attached, the submenu belongs to its parent, so destroying the top menu frees the
          // whole tree.
          AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), wide(item.text));
        }
        break;
      case TrayMenuItem::Command:
        AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), item.id, wide(item.text));
        break;
    }
  }
  return menu;
}

TrayWindowInfo readTrayWindowInfo(HWND window) {
  TrayWindowInfo info;
  if (window == nullptr) return info;
  char cls[65] = {};
  if (GetClassNameA(window, cls, 65) > 0) info.className = cls;
  DWORD pid = 0;
  info.threadId = GetWindowThreadProcessId(window, &pid);
  info.console = info.className == "ConsoleWindowClass";
  // Console windows get a fixed key without a process lookup, because the process reported for
  // them can be the program running inside.
  if (info.console) {
    info.appKey = "conhost.exe";
  } else if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    // On input size is the buffer's capacity, on return the path's length without the terminator,
    // which bounds the view below.
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
      // The key the text service and the hook use: units above 127 as "_".
      info.appKey = lowerAsciiNarrow(exeNameOf(std::u16string_view(reinterpret_cast<const char16_t*>(path), size)));
    }
    CloseHandle(process);
  }
  HWND root = GetAncestor(window, GA_ROOT);
  // The mark is a window property looked up on the root window, so a child reports its top-level
  // window's mark. A missing property reads as 0.
  info.mark = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetPropW(root ? root : window, L"Selvarine.Lang")));
  // The low word of a layout handle is the language: 0xF0010409 gives 0x0409. Thread 0 is excluded
  // because it would return the calling thread's layout.
  info.langId = info.threadId ? LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(info.threadId))) : 0;
  return info;
}

void CALLBACK trayForegroundEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD, DWORD) {
  // Only events for a window itself count, not those for its parts such as a caret or menu.
  if (event != EVENT_SYSTEM_FOREGROUND || objectId != OBJID_WINDOW || window == nullptr) return;
  if (g_foregroundTarget == nullptr) return;
  try {
    g_foregroundTarget->onForegroundChanged(reinterpret_cast<TrayWindow>(window));
  } catch (...) {
    // nothing escapes a WinEvent callback
  }
}

void setTrayForegroundTarget(TrayController* controller) { g_foregroundTarget = controller; }

WinTrayHostBase::~WinTrayHostBase() { removeForegroundHook(); }

bool WinTrayHostBase::lightTheme() { return systemUsesLightTheme(); }

bool WinTrayHostBase::notify(DWORD action, const TrayNotifyData& data) {
  HICON icon = makeTrayIcon(resources_, data.icon, 0);
  NOTIFYICONDATAW nid = trayNotifyData(window_, data, icon);
  // The flag must go when there is no handle; the tip and the other fields are still sent.
  if (icon == nullptr) nid.uFlags &= ~NIF_ICON;  // a missing resource: go on without an icon
  bool ok = Shell_NotifyIconW(action, &nid) != FALSE;
  // The shell keeps its own copy of the icon, so this one can be released right after the call.
  gdi::destroyIcon(icon);
  return ok;
}

bool WinTrayHostBase::shellDelete(uint32_t uid) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = window_;
  nid.uID = uid;
  return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

bool WinTrayHostBase::shellSetVersion4() {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = window_;
  nid.uID = kTrayIconId;
  nid.uVersion = NOTIFYICON_VERSION_4;
  // The version applies to an icon already added and must be set again after each new add. It
  // changes how the callback message packs its parameters.
  return Shell_NotifyIconW(NIM_SETVERSION, &nid) != FALSE;
}

void WinTrayHostBase::installForegroundHook() {
  if (hook_ != nullptr) return;
  // Out of context, the callback runs on the installing thread, which must pump messages to
  // receive it. Skipping this process keeps the app's own windows from counting as foreground
  // changes.
  hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, trayForegroundEventProc, 0, 0,
                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

void WinTrayHostBase::removeForegroundHook() {
  if (hook_ == nullptr) return;
  // Must run on the thread that installed the hook, or Windows refuses to remove it.
  UnhookWinEvent(hook_);
  hook_ = nullptr;
}

void WinTrayHostBase::showToast(std::u16string_view text) {
  // Copies the view because the toast call needs a terminated string, which a view does not
  // promise.
  std::wstring w(text.begin(), text.end());
  showSwitchToast(w.c_str());
}

void WinTrayHostBase::messageBox(std::u16string_view text, std::u16string_view caption) {
  std::wstring t(text.begin(), text.end()), c(caption.begin(), caption.end());
  MessageBoxW(window_, t.c_str(), c.c_str(), MB_OK | MB_ICONINFORMATION);
}

uint32_t WinTrayHostBase::trackMenu(const std::vector<TrayMenuItem>& items) {
  HMENU menu = buildTrayPopupMenu(items);
  if (menu == nullptr) return 0;
  POINT at{};
  GetCursorPos(&at);
  // The menu closes on a click elsewhere only when its owner is in the foreground.
  SetForegroundWindow(window_);
  // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending WM_COMMAND.
  // Closing the menu without a choice gives 0, the same value as a failed build.
  UINT id = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  // The empty message makes the owner window process a task switch, without which the next menu
  // could close as soon as it opens.
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return id;
}

}  // namespace sln::app
