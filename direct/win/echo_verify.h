// Echo verification: a below-normal worker reads a directly typed field back and stops direct typing where it shows something else twice.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/typing_session.h"
#include "direct/echo_check.h"

namespace sln::direct {

struct EchoReading {
  EchoVerdict verdict = EchoVerdict::Unverifiable;
  std::string method;  // "console", "uia TextPattern", ... for the log
};

// Reads a field back; lives on the worker thread, inside its multithreaded apartment.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  // window: the request's window; focus: the focus window of its thread, or null;
  // className: the window's class.
  virtual EchoReading readField(HWND window, HWND focus, std::wstring_view className, std::u16string_view word) = 0;
};

// The console screen buffer for console windows, UI Automation for the rest.
std::unique_ptr<FieldReader> createSystemFieldReader();

// One pending request, replaced by each newer one; the worker starts with the first request.
class EchoVerifier {
 public:
  using ReaderFactory = std::function<std::unique_ptr<FieldReader>()>;
  explicit EchoVerifier(ReaderFactory factory);
  ~EchoVerifier();
  EchoVerifier(const EchoVerifier&) = delete;
  EchoVerifier& operator=(const EchoVerifier&) = delete;

  // From the hook thread, which also receives HookDirectStoppedMessage when the field
  // gets marked. Ignored once stopped.
  void request(HWND window, DWORD threadId, std::u16string_view word, uint64_t generation);
  // Forget the mismatch runs and remove the marks the worker set (at its next wake).
  void cancel();
  // Ends the worker, waiting up to 2000 ms; true when it ended.
  bool stop();

 private:
  static DWORD WINAPI echoVerifyWorker(void* self);
  void work();

  struct Request {
    HWND window = nullptr;
    DWORD threadId = 0;
    std::u16string word;
    uint64_t generation = 0;
    DWORD replyThread = 0;
  };

  ReaderFactory factory_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  Request request_;
  bool pending_ = false;
  bool reset_ = false;
  bool stopped_ = false;
  std::atomic<uint64_t> latestGeneration_{0};
  std::atomic<uint8_t> stop_{0};
  HANDLE wake_ = nullptr;
  HANDLE thread_ = nullptr;
};

// The process's verifier over the system reader.
void requestEchoVerify(HWND window, DWORD threadId, std::u16string_view word, uint64_t generation);
// After a complete injection of a word edit in DIRECT mode (verify set) with a word in
// progress: the next generation and a request for the word as the field shows it.
void requestEchoVerifyForWord(const TypingSession& session, bool verify, HWND targetWindow, DWORD focusThreadId,
                              uint64_t& verifyGeneration);
void requestEchoVerifyForWord(EchoVerifier& verifier, const TypingSession& session, bool verify, HWND targetWindow,
                              DWORD focusThreadId, uint64_t& verifyGeneration);
void cancelEchoVerify();
void stopEchoVerify();

}  // namespace sln::direct
