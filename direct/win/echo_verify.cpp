// The echo worker: takes the newest request after a short delay, reads the field, counts mismatches and marks the field.
#include "direct/win/echo_verify.h"

#include <objbase.h>

#include <algorithm>
#include <vector>

#include "core/debug_log.h"
#include "core/input_engine.h"
#include "core/window_marks.h"
#include "direct/win/key_injector.h"

namespace sln::direct {
namespace {

// Lets the application handle the injected keys before the read.
constexpr DWORD kSettleMs = 80;
// Limits how long stop() waits for a worker that is still busy reading a field.
constexpr DWORD kStopWaitMs = 2000;

}  // namespace

// Starts no thread; the first request creates the worker.
EchoVerifier::EchoVerifier(ReaderFactory factory) : factory_(std::move(factory)) {}

EchoVerifier::~EchoVerifier() {
  // A stop() that ran out of time leaves both handles open, so they are closed here after the full
  // wait.
  if (!stop() && thread_ != nullptr) {
    // The worker outlived the wait: it must not outlive its state.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(wake_);
  }
}

void EchoVerifier::request(HWND window, DWORD threadId, std::u16string_view word, uint64_t generation) {
  AcquireSRWLockExclusive(&lock_);
  if (stopped_) {
    ReleaseSRWLockExclusive(&lock_);
    return;
  }
  if (thread_ == nullptr) {
    // An auto-reset event: several signals before the worker wakes merge into one. Nothing is
    // lost, because request_ holds the newest request.
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake_ != nullptr) thread_ = CreateThread(nullptr, 0, &EchoVerifier::echoVerifyWorker, this, 0, nullptr);
    // On failure wake_ is cleared too, so the next request starts again from nothing.
    if (thread_ == nullptr) {
      if (wake_ != nullptr) CloseHandle(wake_);
      wake_ = nullptr;
      ReleaseSRWLockExclusive(&lock_);
      return;
    }
    SetThreadPriority(thread_, THREAD_PRIORITY_BELOW_NORMAL);
  }
  latestGeneration_.exchange(generation);
  request_.window = window;
  request_.threadId = threadId;
  request_.word.assign(word);
  request_.generation = generation;
  // Remembers the asking thread, which gets the message if the field is marked.
  request_.replyThread = GetCurrentThreadId();
  pending_ = true;
  SetEvent(wake_);
  ReleaseSRWLockExclusive(&lock_);
}

// Drops the waiting request and has the worker clear its counts and marks, which only that thread
// touches. Without a worker there is nothing to clear.
void EchoVerifier::cancel() {
  AcquireSRWLockExclusive(&lock_);
  if (thread_ != nullptr) {
    reset_ = true;
    pending_ = false;
    SetEvent(wake_);
  }
  ReleaseSRWLockExclusive(&lock_);
}

bool EchoVerifier::stop() {
  AcquireSRWLockExclusive(&lock_);
  // Set under the lock, so that no later request can start a new worker.
  stopped_ = true;
  HANDLE thread = thread_;
  // Released before the wait, because the worker needs the same lock to finish its pass.
  ReleaseSRWLockExclusive(&lock_);
  if (thread == nullptr) return true;
  // Stored before the signal, so the woken worker sees it and leaves the loop.
  stop_.store(1);
  SetEvent(wake_);
  if (WaitForSingleObject(thread, kStopWaitMs) != WAIT_OBJECT_0) return false;
  CloseHandle(thread_);
  CloseHandle(wake_);
  thread_ = nullptr;
  wake_ = nullptr;
  return true;
}

DWORD WINAPI EchoVerifier::echoVerifyWorker(void* self) {
  static_cast<EchoVerifier*>(self)->work();
  return 0;
}

void EchoVerifier::work() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // Created on this thread after COM is initialised, and released below before COM is closed.
  std::unique_ptr<FieldReader> reader = factory_ ? factory_() : nullptr;
  EchoMismatches mismatches;
  std::vector<HWND> marked;
  while (!stop_.load()) {
    WaitForSingleObject(wake_, INFINITE);
    if (stop_.load()) break;
    Sleep(kSettleMs);
    AcquireSRWLockExclusive(&lock_);
    const bool reset = reset_;
    reset_ = false;
    const bool pending = pending_;
    pending_ = false;
    // Copied under the lock after the delay, so requests made meanwhile are merged: generations 5,
    // 6 and 7 within 80 ms give one read, for 7. The signal left over only causes an empty pass.
    Request request = pending ? request_ : Request{};
    ReleaseSRWLockExclusive(&lock_);

    // Runs before the request is handled, so one made after cancel() starts with fresh counts. The
    // window check skips marked windows that have been destroyed since.
    if (reset) {
      mismatches.resetEchoMismatches();
      for (HWND window : marked) {
        if (IsWindow(window)) RemovePropW(window, kNoDirectProperty);
      }
      marked.clear();
    }
    // A newer generation may have arrived since the copy, which makes this word outdated. Without
    // a reader, resets above still work.
    if (!pending || request.generation != latestGeneration_.load() || reader == nullptr) continue;

    HWND focus = focusWindowOfThread(request.threadId);
    wchar_t className[64] = {};
    const int classLength = GetClassNameW(request.window, className, 64);
    const std::wstring_view classView(className, classLength > 0 ? size_t(classLength) : 0);
    const EchoReading reading = reader->readField(request.window, focus, classView, request.word);
    const int32_t controlId = focus != nullptr ? GetDlgCtrlID(focus) : 0;
    if (debugLogEnabled()) {
      const std::u16string classText(classView.begin(), classView.end());
      logLine("verify", echoLogLine(reading.verdict, reading.method, classText, request.word.size()));
    }
    // Counts and mark belong to the focused control if there is one, else to the requested window.
    HWND key = focus != nullptr ? focus : request.window;
    if (mismatches.noteEchoMismatch(reinterpret_cast<uintptr_t>(key), controlId, reading.verdict)) {
      SetPropW(key, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
      // A window marked again is listed once, so a reset removes its property once.
      if (std::find(marked.begin(), marked.end(), key) == marked.end()) marked.push_back(key);
      if (debugLogEnabled()) logLine("direct", "direct mode: 2 echo mismatches -> composition for this field");
      PostThreadMessageW(request.replyThread, kHookDirectStoppedMessage, 0, 0);
    }
  }
  reader.reset();
  // CoUninitialize must only balance a successful initialisation.
  if (SUCCEEDED(com)) CoUninitialize();
}

namespace {

EchoVerifier& processVerifier() {
  // Never destroyed: the worker may still run at process exit.
  static EchoVerifier* verifier = new EchoVerifier([] { return createSystemFieldReader(); });
  return *verifier;
}

}  // namespace

void requestEchoVerify(HWND window, DWORD threadId, std::u16string_view word, uint64_t generation) {
  processVerifier().request(window, threadId, word, generation);
}

void requestEchoVerifyForWord(EchoVerifier& verifier, const TypingSession& session, bool verify, HWND targetWindow,
                              DWORD focusThreadId, uint64_t& verifyGeneration) {
  const bool wordInProgress = session.engine != nullptr && (session.engine->keyCount > 0 || session.rawWord);
  if (!verify || !wordInProgress) return;
  // The caller's counter grows with each request, which makes earlier ones outdated for the
  // worker.
  ++verifyGeneration;
  verifier.request(targetWindow, focusThreadId, session.wordInField, verifyGeneration);
}

void requestEchoVerifyForWord(const TypingSession& session, bool verify, HWND targetWindow, DWORD focusThreadId,
                              uint64_t& verifyGeneration) {
  requestEchoVerifyForWord(processVerifier(), session, verify, targetWindow, focusThreadId, verifyGeneration);
}

void cancelEchoVerify() { processVerifier().cancel(); }

// The result can be ignored: the verifier is never destroyed, so a worker that outlasts the wait
// still has its object.
void stopEchoVerify() { processVerifier().stop(); }

}  // namespace sln::direct
