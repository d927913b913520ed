// The hidden app window: its class, its creation and its window procedure.
#include "app/win/app_window.h"

#include "app/app_version.h"
#include "app/tray_controller.h"
#include "app/win/settings_store_win.h"
#include "app/win/single_instance.h"
#include "sln_version.h"

namespace sln::app {
namespace {

// Null until createAppWindow has stored the pointer, so also for the messages sent while
// CreateWindowExW is still running.
AppParts* partsOf(HWND window) { return reinterpret_cast<AppParts*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void onIdleTrimTimer(HWND window, AppParts& parts) {
  // SetTimer repeats by itself; stopping it first makes each firing a single shot that only the
  // Rearm answer starts again.
  KillTimer(window, kIdleTrimTimer);
  LASTINPUTINFO last = {sizeof(last), 0};
  // The unsigned difference stays right when the tick count wraps: input at 0xFFFFFF00 and now at
  // 0x100 gives 512 ms, which is recent. A failed query counts as no recent input.
  bool recentInput = GetLastInputInfo(&last) && GetTickCount() - last.dwTime < 2000;
  switch (parts.runtime->controller->onIdleTrimTimer(parts.settingsOrWelcomeOpen(), parts.textToolBusy(), recentInput)) {
    case IdleTrimStep::Trim:
      // The two -1 values ask Windows to take as many pages as it can out of the working set; they
      // are loaded back when next touched.
      SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
      break;
    case IdleTrimStep::Rearm: SetTimer(window, kIdleTrimTimer, kIdleTrimDelayMs, nullptr); break;
    case IdleTrimStep::Stop: break;
  }
}

LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, AppParts& parts) {
  AppRuntime& rt = *parts.runtime;
  AppController& app = *rt.controller;
  // Registered messages get their numbers at run time and so can't be switch cases. The test for 0
  // keeps a failed registration from matching WM_NULL.
  if (rt.taskbarCreated != 0 && message == rt.taskbarCreated) {
    app.onTaskbarCreated();
    return 0;
  }
  LRESULT filtered = 0;
  // Runs before the switch, so a filter that takes a message also decides its result and hides it
  // from the cases below.
  if (parts.filterMessage(window, message, wParam, lParam, filtered)) return filtered;
  if (rt.instanceMessage != 0 && message == rt.instanceMessage) {
    app.onCommandMessage(CommandSource::SecondInstance, wParam, static_cast<uint64_t>(lParam));
    return 0;
  }
  switch (message) {
    case WM_DESTROY:
      // Runs while rt.window is still set, so the shutdown work can use the handle; it is cleared
      // only afterwards.
      app.onDestroy();
      rt.window = nullptr;
      return 0;
    // Only agrees to the end of the session; another program may still refuse, so the work waits
    // for WM_ENDSESSION.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // wParam is 0 when the end of the session was called off. DestroyWindow sends WM_DESTROY to
      // this procedure before it returns, so app.onDestroy has run by then.
      if (app.onEndSession(wParam != 0)) DestroyWindow(window);
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTINGCHANGE:
      // lParam can be null, and other setting names are ignored. This name comes with a change of
      // light or dark colours.
      if (lParam && wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0) parts.updateTrayIcon();
      return 0;
    case WM_TIMER:
      if (wParam == kBalloonIconTimer) {
        KillTimer(window, kBalloonIconTimer);
        parts.deleteBalloonIcon();
      } else if (wParam == kIdleTrimTimer) {
        onIdleTrimTimer(window, parts);
      } else if (wParam == kTrayRetryTimerId) {
        parts.onTrayRetryTimer();
      }
      return 0;
    case kAppCommandMessage:
      app.onCommandMessage(CommandSource::TextService, wParam, static_cast<uint64_t>(lParam));
      return 0;
    // The event is in the low word; with version 4 icons the high word holds the icon's id.
    case kTrayCallbackMessage: app.onTrayCallback(LOWORD(lParam)); return 0;
    case kUpdateCheckResultMessage:
    case kUpdateDownloadResultMessage: parts.onUpdateResult(message, wParam, lParam); return 0;
    case kSwitchKeyMessage: app.onSwitchKey(); return 0;
    case kSystemTextPredictionChangedMessage: parts.onTextPredictionChanged(); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK appWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AppParts* parts = partsOf(window);
  // Messages that come before the parts, the runtime and the controller are all in place get the
  // default handling.
  if (!parts || !parts->runtime || !parts->runtime->controller) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return handle(window, message, wParam, lParam, *parts);
  } catch (...) {
    return 0;  // nothing escapes a window procedure
  }
}

void allowAppMessages(HWND window, UINT taskbarCreated) {
  ChangeWindowMessageFilterEx(window, kAppCommandMessage, MSGFLT_ALLOW, nullptr);
  ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
  // So the icon comes back when Explorer restarts at another integrity level.
  if (taskbarCreated) ChangeWindowMessageFilterEx(window, taskbarCreated, MSGFLT_ALLOW, nullptr);
}

HWND createAppWindow(AppRuntime& runtime, AppParts& parts) {
  // A class name of its own keeps the portable copy's window apart from the installed one's in a
  // search by class.
  const wchar_t* cls = runtime.portable ? kPortableWindowClass : kAppWindowClass;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = appWindowProc;
  wc.hInstance = runtime.instance;
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);  // already registered (a second run in one process) is fine
  std::u16string title = mainWindowTitle(displayVersion(SLN_VERSION_TEXT));
  // A real top-level window, though empty and never shown: a message-only window would miss
  // broadcasts such as "TaskbarCreated" and WM_SETTINGCHANGE.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, cls, wide(title), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                runtime.instance, nullptr);
  if (!window) return nullptr;
  // The window keeps a bare pointer, so the parts must outlive it.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parts));
  runtime.window = window;
  return window;
}

}  // namespace sln::app
