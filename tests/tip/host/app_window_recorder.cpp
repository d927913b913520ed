// The recording app window.
#include "tests/tip/host/app_window_recorder.h"

namespace sln::tip::host {
namespace {

constexpr UINT kAppCommandMessage = 0x8056;

// Windows calls this without an object, so the list is reached through the window's user data.
// That is null while CreateWindowExW sends its first messages and again during destruction, hence
// the test.
LRESULT CALLBACK recorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAppCommandMessage) {
    auto* list = reinterpret_cast<std::vector<PostedCommand>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (list != nullptr) list->push_back({wParam, static_cast<uint64_t>(lParam)});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

AppWindowRecorder::AppWindowRecorder() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = recorderProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SelvarineAppWindow";
  RegisterClassExW(&wc);
  window_ = CreateWindowExW(0, L"SelvarineAppWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The window keeps the address of commands_, so this object must stay in place while the window
  // lives.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&commands_));
}

AppWindowRecorder::~AppWindowRecorder() {
  commands();
  // Cleared before DestroyWindow, which still sends messages to the procedure.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  UnregisterClassW(L"SelvarineAppWindow", GetModuleHandleW(nullptr));
}

// Posted commands wait in the queue until pumped here, on the thread that created the window. The
// reference is to the live list, so later calls can change it.
const std::vector<PostedCommand>& AppWindowRecorder::commands() {
  MSG message;
  while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  return commands_;
}

std::vector<PostedCommand> AppWindowRecorder::commandsOf(WPARAM command) {
  std::vector<PostedCommand> found;
  for (const auto& posted : commands()) {
    if (posted.command == command) found.push_back(posted);
  }
  return found;
}

void AppWindowRecorder::clear() {
  // Pumps first, so commands already posted don't turn up after the clear.
  commands();
  commands_.clear();
}

}  // namespace sln::tip::host
