// The TipMessageWindow: its class, title and window procedure.
#include "tip/win/message_window.h"


#include "tip/win/module.h"
#include "tip/win/window_class.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

// Gives a text service a message-only window and turns the messages that reach it into calls on
// that TextService. The owner travels in the window's user data: creation stores it, the window
// procedure reads it for each message, and destruction clears it before the window goes. The class
// is registered on demand when a window is made and must be unregistered at unload.
OnceWindowClass gClass;

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* owner = reinterpret_cast<TextService*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  bool ours = message == WM_COPYDATA || message == WM_TIMER ||
              (message >= kTextToolRequestMessage && message <= kTipSuspendMessage);
  // This must come before the owner check: WM_NCCREATE arrives while the user data is still null,
  // and answering it with 0 would make CreateWindowExW fail.
  if (!ours) return DefWindowProcW(window, message, wParam, lParam);
  // Emptied at Deactivate: whatever is still queued finds no object.
  if (owner == nullptr) return 0;
  switch (message) {
    case WM_COPYDATA:
      // The one handler whose result is passed on, because the sender waits in SendMessage for the
      // answer.
      return owner->onCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
      owner->onTimer(wParam);
      return 0;
    case kTextToolRequestMessage:
      owner->onTextToolRequest(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
      return 0;
    case kTipTextToolReadDoneMessage:
      owner->onTextToolReadDone();
      return 0;
    case kTipTextToolWriteMessage:
      owner->onTextToolWrite();
      return 0;
    case kTipHintComputeMessage:
      owner->onHintComputeMessage(static_cast<uint32_t>(wParam));
      return 0;
    case kTipHintReplyMessage:
      owner->onHintReplyMessage(static_cast<uint32_t>(wParam));
      return 0;
    case kTipHintClickedMessage:
      owner->onHintClickedMessage();
      return 0;
    case kTipSuspendMessage:
      owner->onSuspendMessage(wParam);
      return 0;
    default:
      return 0;
  }
}

using ChangeWindowMessageFilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);

// Lets the app's messages through to this window only; 0x8059-0x805D are our own posts
// and stay filtered. Absent before Windows 7: nothing to open then.
void openMessageFilter(HWND window) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  // Looked up at run time, since a static import would keep the DLL from loading where user32
  // lacks the function.
  auto change = reinterpret_cast<ChangeWindowMessageFilterExFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
  if (change == nullptr) return;
  constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
  for (UINT message : {static_cast<UINT>(WM_COPYDATA), kTextToolRequestMessage, kTipSuspendMessage}) {
    change(window, message, kAllow, nullptr);
  }
}

bool registerClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = messageWindowProc;
  wc.hInstance = windowInstance();
  // The pointer stays valid because the name is a function-local static.
  wc.lpszClassName = messageWindowClassName().c_str();
  return gClass.ensure(wc);
}

}  // namespace

const std::wstring& messageWindowClassName() {
  static const std::wstring name = versionedClassName(L"SelvarineTip_");
  return name;
}

std::wstring messageWindowTitle() {
  return kMessageWindowTitlePrefix + std::to_wstring(GetCurrentThreadId());
}

HWND createMessageWindow(TextService* owner) {
  if (!registerClass()) return nullptr;
  HWND window = CreateWindowExW(0, messageWindowClassName().c_str(), messageWindowTitle().c_str(), 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, windowInstance(), nullptr);
  if (window != nullptr) {
    // Set once the window exists, so messages sent during creation still find no owner.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    openMessageFilter(window);
  }
  return window;
}

void destroyMessageWindow(HWND window) {
  if (window == nullptr) return;
  // DestroyWindow sends messages synchronously, so the owner has to be gone before it runs.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void unregisterMessageWindowClass() {
  gClass.unregister(messageWindowClassName().c_str());
}

}  // namespace sln::tip
