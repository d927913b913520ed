// The text tools and the job intake on the app window.
#include "app/win/text_tools_win.h"

#include "app/app_controller.h"
#include "app/shell_windows.h"
#include "core/tip_payloads.h"
#include "app/win/settings_store_win.h"
#include "core/utf.h"
#include "language/win/learned_words_platform_win.h"

namespace sln::app {
namespace {

// Connects the text-tool job and the hint and learn intake to Win32. Window messages enter through
// handleTipJobMessage and go to job or intake, which call back into the host methods here for
// windows, timers, messages and the clipboard. Timers and self-posted messages need appWindow_, so
// they do nothing until it is set. A clipboard worker runs on its own thread and shares a
// ClipboardToolShared with this object; shutdown must run at quit to wait for it and, if it hangs,
// take over the restore. Window handles travel through the shared interfaces as plain WindowId
// integers.
HWND hwnd(WindowId id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
WindowId idOf(HWND window) { return static_cast<WindowId>(reinterpret_cast<uintptr_t>(window)); }

// Gives an empty string for a null window or a failed call. The buffer holds 64 characters and the
// terminator, so a longer class name is cut.
std::string windowClassOf(HWND window) {
  char name[65] = {};
  int n = window ? GetClassNameA(window, name, sizeof(name)) : 0;
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// Thread 0 is refused here because GetGUIThreadInfo takes it to mean the foreground thread, which
// would return the focus of an unrelated window.
HWND focusOfThread(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

}  // namespace

// Searches message-only windows, which an ordinary top-level search does not find. The id is
// written in decimal: thread 4120 is looked up as "SelvarineTip:4120".
HWND findTipWindow(DWORD threadId) {
  if (threadId == 0) return nullptr;
  std::wstring title = L"SelvarineTip:" + std::to_wstring(threadId);
  return FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str());
}

WinTextTools::WinTextTools(TextToolsEnvironment env) : env_(std::move(env)) {}

WinTextTools::~WinTextTools() {
  // Closing the handle neither stops the thread nor waits for it. After shutdown worker_ is null,
  // so the handle is not closed twice.
  if (worker_) CloseHandle(worker_);
}

bool WinTextTools::isWindow(WindowId window) { return window != 0 && IsWindow(hwnd(window)); }

void WinTextTools::activate(WindowId window) { SetForegroundWindow(hwnd(window)); }

void WinTextTools::startTimer(uintptr_t id, uint32_t ms) {
  if (appWindow_) SetTimer(appWindow_, id, ms, nullptr);
}

void WinTextTools::killTimer(uintptr_t id) {
  if (appWindow_) KillTimer(appWindow_, id);
}

void WinTextTools::postToSelf(uint32_t message) {
  if (appWindow_) PostMessageW(appWindow_, message, 0, 0);
}

TextToolTarget WinTextTools::inspectTarget(WindowId id) {
  TextToolTarget t;
  HWND target = hwnd(id);
  t.exists = IsWindow(target) != 0;
  if (!t.exists) return t;
  DWORD own = kDefaultIntegrityLevel;
  // Process id 0 asks for this process. The default is assigned again on failure, so the result
  // does not depend on what the reader left in own.
  if (!integrity->readIntegrityLevel(0, own)) own = kDefaultIntegrityLevel;
  t.ownIntegrity = own;
  DWORD pid = 0;
  DWORD thread = GetWindowThreadProcessId(target, &pid);
  DWORD level = 0;
  // The window can vanish after the check above, leaving pid at 0. Passing that on would read this
  // process's own level and report it as the target's.
  t.integrityReadable = pid != 0 && integrity->readIntegrityLevel(pid, level);
  t.integrity = level;
  HWND focus = focusOfThread(thread);
  // The focused child can belong to another thread than its top-level window, and tip windows are
  // named by thread. The focus thread is therefore tried first, then the window's own thread; if
  // neither has one, tipWindow is 0.
  DWORD focusThread = focus ? GetWindowThreadProcessId(focus, nullptr) : 0;
  if (!focusThread) focusThread = thread;
  HWND tip = findTipWindow(focusThread);
  if (!tip && focusThread != thread) tip = findTipWindow(thread);
  t.tipWindow = idOf(tip);
  return t;
}

ClipboardTargetInfo WinTextTools::clipboardTarget(WindowId id) {
  ClipboardTargetInfo info;
  HWND target = hwnd(id);
  info.windowClass = windowClassOf(target);
  DWORD pid = 0;
  DWORD thread = GetWindowThreadProcessId(target, &pid);
  if (env_.appKeyOfProcess && pid) info.appKey = env_.appKeyOfProcess(pid);
  info.console = info.windowClass == "ConsoleWindowClass" || info.appKey == "conhost.exe";
  HWND focus = focusOfThread(thread);
  if (focus) {
    std::string cls = windowClassOf(focus);
    // Lowers ASCII letters so that one search covers the edit classes: "RICHEDIT50W" becomes
    // "richedit50w", which contains "edit".
    for (char& c : cls) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // The class is tested first because ES_PASSWORD is an edit-control style; the same bit means
    // something else in other window classes.
    info.passwordFocus = cls.find("edit") != std::string::npos && (GetWindowLongW(focus, GWL_STYLE) & ES_PASSWORD) != 0;
  }
  return info;
}

bool WinTextTools::postToolRequest(WindowId tipWindow, uint32_t tool, uint32_t requestId) {
  // True means only that the message was queued, not that the tip window has handled it.
  return PostMessageW(hwnd(tipWindow), kTextToolRequestMessage, tool, requestId) != 0;
}

bool WinTextTools::sendResult(WindowId tipWindow, uint32_t requestId, uint32_t tool, const std::u16string& text) {
  std::vector<uint8_t> payload;
  if (buildTextToolPayload(TextToolPayload{requestId, tool, text}, payload) != PayloadStatus::Ok) return false;
  COPYDATASTRUCT cds = {kTagSls2, static_cast<DWORD>(payload.size()), payload.data()};
  DWORD_PTR answer = 0;
  // WM_COPYDATA has to be sent, since the payload must stay alive while the receiver reads it. The
  // wait is at most 1000 ms. A zero sent is a timeout or failure and a zero answer a refusal; both
  // return false.
  LRESULT sent = SendMessageTimeoutW(hwnd(tipWindow), WM_COPYDATA, reinterpret_cast<WPARAM>(appWindow_),
                                     reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 1000, &answer);
  return sent != 0 && answer != 0;
}

void WinTextTools::sendReply(WindowId to, const std::vector<uint8_t>& payload) {
  COPYDATASTRUCT cds = {kTagSlh2, static_cast<DWORD>(payload.size()), const_cast<uint8_t*>(payload.data())};
  DWORD_PTR answer = 0;
  // Waits at most 250 ms and drops the outcome, so a slow receiver holds up the app window only
  // briefly.
  SendMessageTimeoutW(hwnd(to), WM_COPYDATA, reinterpret_cast<WPARAM>(appWindow_), reinterpret_cast<LPARAM>(&cds),
                      SMTO_ABORTIFHUNG, 250, &answer);
}

WorkerStart WinTextTools::startClipboardWorker(uint32_t tool, WindowId target) {
  auto job = std::make_unique<ClipboardToolJob>();
  auto shared = std::make_shared<ClipboardToolShared>();
  job->tool = tool;
  job->target = hwnd(target);
  job->appWindow = appWindow_;
  job->keys = keys;
  job->languageData = env_.languageData;
  // The job and this object both own the shared state, so it outlives whichever side lets go
  // first.
  job->shared = shared;
  job->maxSaveBytes = clipboardMaxBytes;
  job->maxSaveFormats = clipboardMaxFormats;
  job->log = clipboardLog;
  job->modifiersHeld = clipboardModifiersHeld;
  HANDLE thread = startClipboardTextTool(std::move(job));
  // On failure the earlier worker_ and workerShared_ stay as they were. They are replaced together
  // only after a successful start, so shutdown finds a matching pair.
  if (!thread) return WorkerStart::NoThread;
  if (worker_) CloseHandle(worker_);
  worker_ = thread;
  workerShared_ = std::move(shared);
  return WorkerStart::Started;
}

void WinTextTools::startLearnedWordsSaveTimer() {
  // An environment callback takes over completely. Otherwise the timer runs on the app window and
  // its WM_TIMER does the save; starting it again before it fires restarts the delay.
  if (env_.startLearnedWordsSaveTimer) env_.startLearnedWordsSaveTimer();
  else startTimer(kLearnedWordsSaveTimer, kLearnedWordsSaveDelayMs);
}

void WinTextTools::releaseLearnedWordsIfDisabled() {
  if (LearnedWordsStore* store = env_.learnedWords ? env_.learnedWords() : nullptr) store->releaseLearnedWordsIfDisabled();
}

void WinTextTools::onAddTonesHotkey() {
  HWND foreground = GetForegroundWindow();
  // Like the menu: never the taskbar, the desktop or a shell flyout.
  if (!foreground || isShellWindowClass(windowClassOf(foreground))) {
    beep();
    return;
  }
  // The window is already in front, so no reactivation is asked for.
  startTextTool(0, foreground, false);
}

void WinTextTools::trackTextToolTarget(HWND window) {
  // Shell windows are skipped, so clicking the taskbar to reach the tray keeps the window used
  // before it as the target.
  if (window && IsWindowVisible(window) && !isShellWindowClass(windowClassOf(window))) trayTarget_ = window;
}

void WinTextTools::shutdown() {
  if (!worker_) return;
  // Only a timeout leads to the restore; a worker that ended in time is just closed below.
  if (WaitForSingleObject(worker_, workerWaitAtQuitMs) == WAIT_TIMEOUT && workerShared_) {
    ClipboardToolShared& shared = *workerShared_;
    // Not under the lock: emptying the clipboard sends to the worker's window, and the worker
    // takes the lock before it touches the clipboard; once abandoned it never reads `saved`.
    AcquireSRWLockExclusive(&shared.lock);
    shared.abandoned = true;
    // Reading and clearing replaced in the same locked step that sets abandoned hands the restore
    // to this thread, with no moment when the worker can see half of the change.
    bool replaced = shared.replaced;
    shared.replaced = false;
    ReleaseSRWLockExclusive(&shared.lock);
    if (replaced) {
      restoreClipboard(appWindow_, shared.saved);
      if (logEnabled()) log("text", "text tool: the clipboard worker still runs at quit -> clipboard restored");
    }
  }
  CloseHandle(worker_);
  worker_ = nullptr;
}

bool WinTextTools::handleTipJobMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Set before any test, so a message that is not taken leaves a result of 0.
  result = 0;
  switch (message) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds) return false;
      HWND sender = reinterpret_cast<HWND>(wParam);
      if (cds->dwData == kTagSls1) {
        result = job.onSelection(idOf(sender), cds->lpData, cds->cbData) ? 1 : 0;
        return true;
      }
      if (cds->dwData == kTagSlh1) {
        wchar_t title[65] = {};
        // Reads up to 64 characters of the sender's title for the intake to judge along with the
        // payload. A missing or closed sender gives an empty title.
        int n = sender && IsWindow(sender) ? GetWindowTextW(sender, title, 65) : 0;
        std::u16string_view view(reinterpret_cast<const char16_t*>(title), n > 0 ? static_cast<size_t>(n) : 0);
        result = intake.onHintPayload(sender ? idOf(sender) : 0, view, cds->lpData, cds->cbData);
        return true;
      }
      return false;
    }
    case WM_TIMER:
      switch (wParam) {
        case kTextToolStartTimer: job.onStartTimer(); return true;
        case kTextToolAnswerTimer: job.onAnswerTimer(); return true;
        case kTextToolConfirmTimer: job.onConfirmTimer(); return true;
        case kLearnedWordsSaveTimer:
          // A Win32 timer repeats until killed; stopping it first makes this a single save for
          // each start.
          killTimer(kLearnedWordsSaveTimer);
          if (LearnedWordsStore* store = env_.learnedWords ? env_.learnedWords() : nullptr) store->saveLearnedWords();
          return true;
        default: return false;
      }
    case WM_HOTKEY:
      if (wParam != static_cast<WPARAM>(kAddTonesHotkeyId)) return false;
      onAddTonesHotkey();
      return true;
    case kTextToolSelectionMessage: job.onSelectionMessage(); return true;
    case kTextToolClipboardDoneMessage:
      job.onClipboardDone(wParam != 0);
      return true;
    case kSuggestionJobMessage: intake.onSuggestionJobMessage(); return true;
    case kLearnBatchMessage: intake.onLearnBatchMessage(); return true;
    case kSystemTextPredictionChangedMessage:
      // Rearmed before the setting is read, so a change falling between the two steps can still be
      // noticed.
      if (env_.rearmPredictionWatch) env_.rearmPredictionWatch();
      intake.onTextPredictionChanged(env_.windowsTextPredictionOn && env_.windowsTextPredictionOn());
      return true;
    default: return false;
  }
}

}  // namespace sln::app
