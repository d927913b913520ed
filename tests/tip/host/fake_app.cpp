// The fake desktop app's thread, window and answers.
#include "tests/tip/host/fake_app.h"

#include <string>

namespace sln::tip::host {
namespace {

constexpr wchar_t kAppWindowClass[] = L"SelvarineAppWindow";
constexpr UINT kAppCommandMessage = 0x8056;
// Private messages of the fake, in the range the real app leaves free.
constexpr UINT kSendMessage = WM_APP + 0x100;    // lParam: SendRequest*, answered by SendMessageW
constexpr UINT kAnswerSelection = WM_APP + 0x101;  // posted to itself after a taken SLS1
constexpr UINT kAnswerJob = WM_APP + 0x102;        // posted to itself after a taken SLH1
constexpr UINT kHangMessage = WM_APP + 0x103;
constexpr UINT kSyncMessage = WM_APP + 0x104;

}  // namespace

struct FakeApp::SendRequest {
  HWND target;
  uint32_t tag;
  const void* bytes;
  size_t size;
  UINT timeoutMs;
};

namespace {

// Answers queued by the app for itself, as the real app answers from a posted message
// and never inside the sender's WM_COPYDATA.
struct PendingAnswer {
  HWND target;
  uint32_t tag;
  std::vector<uint8_t> bytes;
  UINT timeoutMs;
};

}  // namespace

FakeApp::FakeApp() {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  resume_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  hung_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  synced_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this] { run(); });
  WaitForSingleObject(ready_, 10000);
}

FakeApp::~FakeApp() {
  resume();
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (thread_.joinable()) thread_.join();
  CloseHandle(ready_);
  CloseHandle(resume_);
  CloseHandle(hung_);
  CloseHandle(synced_);
}

void FakeApp::run() {
  threadId_ = GetCurrentThreadId();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kAppWindowClass;
  RegisterClassExW(&wc);
  // A hidden popup like the real one, so FindWindowW finds it as it finds the app.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kAppWindowClass, L"Selvarine", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  SetEvent(ready_);
  if (window_ == nullptr) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Other stand-ins of the app window in this test program register the class anew.
  UnregisterClassW(kAppWindowClass, GetModuleHandleW(nullptr));
}

LRESULT CALLBACK FakeApp::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* app = reinterpret_cast<FakeApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (app != nullptr) {
    switch (message) {
      case WM_CLOSE:
        DestroyWindow(window);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        if (message == kAppCommandMessage || message == WM_COPYDATA || (message >= kSendMessage && message <= kSyncMessage)) {
          return app->handle(message, wParam, lParam);
        }
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT FakeApp::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kAppCommandMessage: {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back({wParam, static_cast<uint64_t>(lParam)});
      return 0;
    }
    case WM_COPYDATA:
      return onCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case kSendMessage: {
      auto* request = reinterpret_cast<SendRequest*>(lParam);
      COPYDATASTRUCT data{request->tag, static_cast<DWORD>(request->size), const_cast<void*>(request->bytes)};
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(request->target, WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                               reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, request->timeoutMs, &result)) {
        return 0;
      }
      return static_cast<LRESULT>(result);
    }
    case kAnswerSelection:
    case kAnswerJob: {
      auto* answer = reinterpret_cast<PendingAnswer*>(lParam);
      SendRequest request{answer->target, answer->tag, answer->bytes.data(), answer->bytes.size(), answer->timeoutMs};
      handle(kSendMessage, 0, reinterpret_cast<LPARAM>(&request));
      delete answer;
      return 0;
    }
    case kHangMessage:
      // Not pumping: the sender's SMTO_ABORTIFHUNG and time-out are what end its wait.
      SetEvent(hung_);
      WaitForSingleObject(resume_, 30000);
      return 0;
    case kSyncMessage:
      SetEvent(synced_);
      return 0;
    default:
      return 0;
  }
}

LRESULT FakeApp::onCopyData(HWND sender, const COPYDATASTRUCT* data) {
  if (data == nullptr) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (data->dwData == kTagSls1) {
    TextToolPayload payload;
    if (parseTextToolPayload(data->lpData, data->cbData, payload) != PayloadStatus::Ok) {
      ++refused_;
      return 0;
    }
    selections_.push_back({sender, payload});
    if (!answers_.takeSelections) return 0;
    if (answers_.transform) {
      auto* answer = new PendingAnswer{sender, kTagSls2, {}, 1000};
      TextToolPayload result{payload.requestId, payload.tool, answers_.transform(payload.text)};
      if (buildTextToolPayload(result, answer->bytes) == PayloadStatus::Ok &&
          PostMessageW(window_, kAnswerSelection, 0, reinterpret_cast<LPARAM>(answer))) {
        return 1;
      }
      delete answer;
    }
    return 1;
  }
  if (data->dwData == kTagSlh1) {
    SuggestionRequest request;
    if (parseSuggestionPayload(data->lpData, data->cbData, request) != PayloadStatus::Ok) {
      ++refused_;
      return 0;
    }
    jobs_.push_back({sender, request});
    if (!answers_.takeJobs) return 0;
    if (answers_.reply && request.kind != static_cast<uint32_t>(SuggestionKind::LearningBatch)) {
      SuggestionReply reply{request.jobId, request.kind, 0, answers_.reply(request)};
      auto* answer = new PendingAnswer{sender, kTagSlh2, buildSuggestionReply(reply), 250};
      if (!PostMessageW(window_, kAnswerJob, 0, reinterpret_cast<LPARAM>(answer))) delete answer;
    }
    return 1;
  }
  return 0;
}

void FakeApp::setAnswers(Answers answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_ = std::move(answers);
}

// A thread that has not looked at its queue for 5 s counts as hung, and the app's sends
// with SMTO_ABORTIFHUNG give up on it at once: a test thread may have been busy that long.
static void markResponsive() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void FakeApp::sync() {
  markResponsive();
  // A posted mark, since posted messages are handled in order (a sent one would jump the
  // queue). Twice: the answers handled in the first round may post more. While waiting,
  // messages that the app sends to this thread's windows are handled.
  for (int round = 0; round < 2; ++round) {
    ResetEvent(synced_);
    if (!PostMessageW(window_, kSyncMessage, 0, 0)) return;
    for (;;) {
      DWORD woke = MsgWaitForMultipleObjectsEx(1, &synced_, 5000, QS_SENDMESSAGE, 0);
      if (woke != WAIT_OBJECT_0 + 1) break;
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
}

std::vector<FakeApp::Command> FakeApp::commands() {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

std::vector<FakeApp::Command> FakeApp::commandsOf(WPARAM command) {
  std::vector<Command> found;
  for (const Command& posted : commands()) {
    if (posted.command == command) found.push_back(posted);
  }
  return found;
}

std::vector<FakeApp::Received<TextToolPayload>> FakeApp::selections() {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  return selections_;
}

std::vector<FakeApp::Received<SuggestionRequest>> FakeApp::jobs() {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

int FakeApp::refusedPayloads() {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

void FakeApp::clear() {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.clear();
  selections_.clear();
  jobs_.clear();
  refused_ = 0;
}

LRESULT FakeApp::sendTextToolResult(HWND tipWindow, const TextToolPayload& payload) {
  std::vector<uint8_t> bytes;
  if (buildTextToolPayload(payload, bytes) != PayloadStatus::Ok) return 0;
  return sendRaw(tipWindow, kTagSls2, bytes.data(), bytes.size(), 1000);
}

LRESULT FakeApp::sendReply(HWND tipWindow, const SuggestionReply& reply) {
  std::vector<uint8_t> bytes = buildSuggestionReply(reply);
  return sendRaw(tipWindow, kTagSlh2, bytes.data(), bytes.size(), 250);
}

LRESULT FakeApp::sendRaw(HWND tipWindow, uint32_t tag, const void* bytes, size_t size, UINT timeoutMs) {
  markResponsive();
  SendRequest request{tipWindow, tag, bytes, size, timeoutMs};
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window_, kSendMessage, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 10000,
                           &result)) {
    return 0;
  }
  return static_cast<LRESULT>(result);
}

void FakeApp::hang() {
  ResetEvent(resume_);
  if (PostMessageW(window_, kHangMessage, 0, 0)) WaitForSingleObject(hung_, 10000);
}

void FakeApp::resume() { SetEvent(resume_); }

HWND findTipWindow(DWORD threadId) {
  std::wstring title = L"SelvarineTip:" + std::to_wstring(threadId);
  return FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str());
}

}  // namespace sln::tip::host
