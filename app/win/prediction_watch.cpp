// The watch of Windows' text-prediction setting: a registry change notification on a thread-pool
// wait that posts SystemTextPredictionChangedMessage to the app window.
#include "app/win/prediction_watch.h"

#include "app/app_controller.h"

namespace sln::app {

// Turns a change under the user's text-input registry key into a window message. watch() ties an
// auto-reset event to a thread-pool wait and arms the first notification; onChanged() runs on a
// pool thread and only posts, so a further change is reported only after arm() is called again.
// unwatch() also cleans up when watch() fails halfway.
bool PredictionWatch::watch(HWND window, const std::function<void(const std::string&)>& log) {
  if (event_) return true;
  window_.store(window);
  subtree_ = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Input\\Settings", 0, KEY_NOTIFY, &key_) !=
      ERROR_SUCCESS) {
    key_ = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Input", 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      if (log) log("cannot watch the Windows text-suggestion setting (read at start only)");
      return false;
    }
    // The parent key needs subtree notification, or value changes inside Settings would go unseen.
    subtree_ = true;
  }
  event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!event_ || !RegisterWaitForSingleObject(&wait_, event_, onChanged, this, INFINITE, WT_EXECUTEDEFAULT)) {
    wait_ = nullptr;
    unwatch();
    return false;
  }
  arm();
  return true;
}

void PredictionWatch::arm() {
  if (!key_ || !event_) return;
  RegNotifyChangeKeyValue(key_, subtree_ ? TRUE : FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                          event_, TRUE);
}

void CALLBACK PredictionWatch::onChanged(void* context, BOOLEAN) {
  auto* self = static_cast<PredictionWatch*>(context);
  HWND window = self->window_.load();
  if (window) PostMessageW(window, kSystemTextPredictionChangedMessage, 0, 0);
}

void PredictionWatch::unwatch() {
  window_.store(nullptr);
  // Blocks until a running callback returns, so calling unwatch() from onChanged() would deadlock.
  if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  wait_ = nullptr;
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  if (event_) CloseHandle(event_);
  event_ = nullptr;
}

}  // namespace sln::app
