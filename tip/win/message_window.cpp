// The TipMessageWindow: its class, title and window procedure.
#include "tip/win/message_window.h"

#include <atomic>
#include <cstdio>

#include "sln_version.h"
#include "tip/win/module.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

std::atomic<bool> gClassRegistered{false};
SRWLOCK gClassLock = SRWLOCK_INIT;

HINSTANCE windowInstance() {
  HINSTANCE instance = moduleInstance();
  return instance != nullptr ? instance : GetModuleHandleW(nullptr);
}

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* owner = reinterpret_cast<TextService*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kTipSuspendMessage:
      if (owner != nullptr) owner->onSuspendMessage(wParam);
      return 0;
    case WM_COPYDATA:
      // The text-tool and hint payloads are taken once their handlers exist.
      return 0;
    default:
      if (message >= kTextToolRequestMessage && message < kTipSuspendMessage) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool registerClass() {
  if (gClassRegistered.load(std::memory_order_acquire)) return true;
  AcquireSRWLockExclusive(&gClassLock);
  bool ok = gClassRegistered.load(std::memory_order_relaxed);
  if (!ok) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = messageWindowProc;
    wc.hInstance = windowInstance();
    wc.lpszClassName = messageWindowClassName().c_str();
    ok = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    gClassRegistered.store(ok, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&gClassLock);
  return ok;
}

}  // namespace

const std::wstring& messageWindowClassName() {
  static const std::wstring name = [] {
    wchar_t hex[17];
    unsigned long long handle = reinterpret_cast<uintptr_t>(windowInstance());
    swprintf(hex, 17, L"%016llx", handle);
    std::wstring text = L"SelvarineTip_";
    for (const char* c = SLN_VERSION_TEXT; *c != 0; ++c) text.push_back(static_cast<wchar_t>(*c));
    return text + L"_" + hex;
  }();
  return name;
}

std::wstring messageWindowTitle() {
  return kMessageWindowTitlePrefix + std::to_wstring(GetCurrentThreadId());
}

HWND createMessageWindow(TextService* owner) {
  if (!registerClass()) return nullptr;
  HWND window = CreateWindowExW(0, messageWindowClassName().c_str(), messageWindowTitle().c_str(), 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, windowInstance(), nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

void destroyMessageWindow(HWND window) {
  if (window == nullptr) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void unregisterMessageWindowClass() {
  AcquireSRWLockExclusive(&gClassLock);
  if (gClassRegistered.load(std::memory_order_relaxed)) {
    UnregisterClassW(messageWindowClassName().c_str(), windowInstance());
    gClassRegistered.store(false, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&gClassLock);
}

}  // namespace sln::tip
