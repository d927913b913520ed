// The watch of Windows' text-prediction setting: a registry change notification on a thread-pool
// wait that posts SystemTextPredictionChangedMessage to the app window.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace sln::app {

class PredictionWatch {
 public:
  ~PredictionWatch() { unwatch(); }
  // Opens "Software\Microsoft\Input\Settings" (or the whole "Software\Microsoft\Input" tree)
  // and arms the first notification; false, with the log line, when neither key opens.
  bool watch(HWND window, const std::function<void(const std::string&)>& log);
  // Each notification fires once; the handler of the message arms the next.
  void arm();
  // Waits for a running callback before the handles are closed.
  void unwatch();
  bool active() const { return event_ != nullptr; }

 private:
  static void CALLBACK onChanged(void* context, BOOLEAN timedOut);

  HKEY key_ = nullptr;
  bool subtree_ = false;
  HANDLE event_ = nullptr;
  HANDLE wait_ = nullptr;
  std::atomic<HWND> window_{nullptr};
};

}  // namespace sln::app
