// A small fake of the desktop app for the text-service tests: on a thread of its own it
// owns a hidden popup window of the class "SelvarineAppWindow", records the AppCommands,
// SLS1 and SLH1 it gets, answers them with SLS2 and SLH2 as the app does, and can hang.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tip_payloads.h"

namespace sln::tip::host {

class FakeApp {
 public:
  struct Command {
    WPARAM command;
    uint64_t lParam;
  };
  template <typename Payload>
  struct Received {
    HWND sender;
    Payload payload;
  };
  // What the app does with a payload it got.
  struct Answers {
    bool takeSelections = true;  // WM_COPYDATA result for SLS1
    bool takeJobs = true;        // for SLH1
    // Set: a taken SLS1 is answered with SLS2 {request id, tool, transform(text)}.
    std::function<std::u16string(const std::u16string&)> transform;
    // Set: a taken SLH1 of kinds 1-3 is answered with SLH2 {job id, kind, 0, reply(text)}.
    std::function<std::u16string(const SuggestionRequest&)> reply;
  };

  FakeApp();
  ~FakeApp();
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  HWND window() const { return window_; }
  DWORD processId() const { return GetCurrentProcessId(); }
  DWORD threadId() const { return threadId_; }

  void setAnswers(Answers answers);

  // Waits until the app's thread has handled everything posted to it so far (and the
  // answers it sent in turn).
  void sync();
  std::vector<Command> commands();
  std::vector<Command> commandsOf(WPARAM command);
  std::vector<Received<TextToolPayload>> selections();
  std::vector<Received<SuggestionRequest>> jobs();
  // Malformed SLS1 / SLH1 seen (they are refused with 0).
  int refusedPayloads();
  void clear();

  // Sent from the app's thread with its window in wParam, SMTO_ABORTIFHUNG and the
  // app's time-outs (SLS2 1000 ms, SLH2 250 ms). Gives what the receiver returned, 0 when
  // the send failed.
  LRESULT sendTextToolResult(HWND tipWindow, const TextToolPayload& payload);
  LRESULT sendReply(HWND tipWindow, const SuggestionReply& reply);
  LRESULT sendRaw(HWND tipWindow, uint32_t tag, const void* bytes, size_t size, UINT timeoutMs = 1000);

  // The app's thread stops handling messages until resume (or the destructor); returns
  // once it has stopped.
  void hang();
  void resume();

 private:
  struct SendRequest;
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT onCopyData(HWND sender, const COPYDATASTRUCT* data);
  void run();

  std::thread thread_;
  HANDLE ready_ = nullptr;
  HANDLE resume_ = nullptr;
  HANDLE hung_ = nullptr;
  HANDLE synced_ = nullptr;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  std::mutex mutex_;
  Answers answers_;
  std::vector<Command> commands_;
  std::vector<Received<TextToolPayload>> selections_;
  std::vector<Received<SuggestionRequest>> jobs_;
  int refused_ = 0;
};

// The TipMessageWindow of a thread, found as the app finds it: by title among the
// message-only windows.
HWND findTipWindow(DWORD threadId);

}  // namespace sln::tip::host
