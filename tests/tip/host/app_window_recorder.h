// A stand-in for the desktop app's window: it answers FindWindowW("SelvarineAppWindow")
// and records the AppCommands posted to it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace sln::tip::host {

struct PostedCommand {
  WPARAM command;
  uint64_t lParam;
};

class AppWindowRecorder {
 public:
  AppWindowRecorder();
  ~AppWindowRecorder();
  AppWindowRecorder(const AppWindowRecorder&) = delete;
  AppWindowRecorder& operator=(const AppWindowRecorder&) = delete;

  HWND window() const { return window_; }
  // Delivers what was posted so far and gives every command received.
  const std::vector<PostedCommand>& commands();
  std::vector<PostedCommand> commandsOf(WPARAM command);
  void clear();

 private:
  HWND window_ = nullptr;
  std::vector<PostedCommand> commands_;
};

}  // namespace sln::tip::host
