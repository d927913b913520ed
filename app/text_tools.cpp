// The text tools' transformations and the text-tool job.
#include "app/text_tools.h"

#include "core/tip_payloads.h"
#include "core/app_mode.h"
#include "core/unicode.h"
#include "core/utf.h"
#include "language/text_transform.h"

namespace sln::app {

// Changes the selected text of another window, one job at a time. startTextTool moves the job from
// Idle to asking the text service in the target's thread; its selection is checked, transformed
// and sent back, and a status or timer ends the job. When the service is absent, silent or cannot
// read the text, a clipboard worker takes over if the app permits it. Callbacks act only in the
// state they belong to, and finishTextTool returns the job to Idle.
const char* textToolLogName(uint32_t tool) {
  static const char* const kNames[kTextToolCount] = {"addTones", "upper", "lower", "title", "sentence", "stripDiacritics"};
  return tool < kTextToolCount ? kNames[tool] : "?";
}

bool transformText(uint32_t tool, std::u16string_view text, const LanguageData* data, std::u16string& out) {
  if (tool == 0) return sln::transformText(kAddTonesTool, text, data, out);
  // These limits apply to the case tools only; tool 0 has already been handed on above.
  if (tool >= kTextToolCount || text.empty() || text.size() > 20000) return false;
  std::u32string input = utf16ToUtf32(text);
  std::u32string result = transformCase(static_cast<int>(tool), input);
  // An unchanged result counts as failure and leaves out untouched, so the caller does not replace
  // text with itself.
  if (result.empty() || result == input) return false;
  out = utf32ToUtf16(result);
  return true;
}

bool clipboardFallbackAllowed(bool console, std::string_view windowClass, std::string_view appKey) {
  if (console || windowClass == "ConsoleWindowClass" || windowClass == "CASCADIA_HOSTING_WINDOW_CLASS") return false;
  AppMode mode = AppMode::InPlace;
  // An app without a built-in mode keeps InPlace and is allowed.
  if (!appKey.empty() && builtinAppMode(appKey, &mode) && (mode == AppMode::Off || mode == AppMode::Direct)) return false;
  return true;
}

// Ids stay within 28 bits because onTextToolStatus receives them packed above a 4-bit status.
// After 0x0FFFFFFF the sum masks to 0, which stands for no request, so 1 is used.
uint32_t nextTextToolRequestId(uint32_t previous) {
  uint32_t next = (previous + 1) & 0x0FFFFFFFu;
  return next == 0 ? 1 : next;
}

void TextToolJob::logText(std::string_view text) {
  if (host_.logEnabled()) host_.log("text", text);
}

// A call during a running job only beeps and leaves that job as it is.
void TextToolJob::startTextTool(uint32_t tool, WindowId window, bool reactivate) {
  if (state_ != Idle || window == 0 || !host_.isWindow(window)) {
    host_.beep();
    return;
  }
  tool_ = tool;
  target_ = window;
  state_ = WaitingToAsk;
  if (reactivate) {
    host_.activate(window);
    host_.startTimer(kTextToolStartTimer, kTextToolStartDelayMs);
  } else {
    requestSelectionFromTip();
  }
}

void TextToolJob::requestSelectionFromTip() {
  TextToolTarget t = host_.inspectTarget(target_);
  if (!t.exists) {
    finishTextTool(true, "target window gone");
    return;
  }
  // Windows blocks messages and input to a process of higher integrity, so neither route is tried;
  // an unreadable level is treated the same way.
  if (!t.integrityReadable || t.integrity > t.ownIntegrity) {
    finishTextTool(true, "the app runs elevated (UIPI)");
    return;
  }
  if (t.tipWindow == 0) {
    logText("no Selvarine TIP in that thread (another keyboard active?) -> clipboard");
    startClipboardFallback();
    return;
  }
  requestCounter_ = nextTextToolRequestId(requestCounter_);
  requestId_ = requestCounter_;
  tipWindow_ = t.tipWindow;
  // State, id and window are set before posting, because onSelection accepts an answer only when
  // all of them match.
  state_ = Requested;
  if (host_.postToolRequest(tipWindow_, tool_, requestId_)) {
    host_.startTimer(kTextToolAnswerTimer, kTextToolAnswerDelayMs);
  } else {
    startClipboardFallback();
  }
}

// Reached from a timeout, a failed post, a missing service or an "unreadable" status; the last can
// come before the answer timer fires, so that timer is stopped here.
void TextToolJob::startClipboardFallback() {
  host_.killTimer(kTextToolAnswerTimer);
  ClipboardTargetInfo info = host_.clipboardTarget(target_);
  if (!clipboardFallbackAllowed(info.console, info.windowClass, info.appKey)) {
    finishTextTool(true, "no Ctrl+C/Ctrl+V fallback in this app (terminal / remote)");
    return;
  }
  if (info.passwordFocus) {
    finishTextTool(true, "password field");
    return;
  }
  // Set before the worker starts, since onClipboardDone ignores a result in any other state.
  state_ = Clipboard;
  switch (host_.startClipboardWorker(tool_, target_)) {
    case WorkerStart::Started: break;
    case WorkerStart::OutOfMemory: finishTextTool(true, "out of memory"); break;
    case WorkerStart::NoThread: finishTextTool(true, "no worker thread"); break;
  }
}

// The single way back to Idle. The log line must precede the resets, because it takes the tool's
// name from tool_.
void TextToolJob::finishTextTool(bool failed, std::string_view message) {
  host_.killTimer(kTextToolStartTimer);
  host_.killTimer(kTextToolAnswerTimer);
  host_.killTimer(kTextToolConfirmTimer);
  if (!message.empty()) logText(std::string("text tool ") + textToolLogName(tool_) + ": " + std::string(message));
  state_ = Idle;
  requestId_ = 0;
  tool_ = 0;
  target_ = 0;
  tipWindow_ = 0;
  selection_.clear();
  // clear() keeps the capacity, so this asks for a large selection's memory to be released.
  selection_.shrink_to_fit();
  if (failed) host_.beep();
}

// True only for an answer to the current request. A late one, with an old id or from another
// window, is refused and does not disturb the job.
bool TextToolJob::onSelection(WindowId sender, const void* bytes, size_t size) {
  if (state_ != Requested || sender != tipWindow_) return false;
  TextToolPayload payload;
  if (parseTextToolPayload(bytes, size, payload) != PayloadStatus::Ok) return false;
  if (payload.requestId != requestId_ || payload.tool != tool_) return false;
  host_.killTimer(kTextToolAnswerTimer);
  selection_ = std::move(payload.text);
  state_ = SelectionReceived;
  // Transforming and replying wait for this message, so the sender's call returns first.
  host_.postSelectionMessage();
  return true;
}

void TextToolJob::onSelectionMessage() {
  if (state_ != SelectionReceived) return;
  std::u16string result;
  if (!transformText(tool_, selection_, tool_ == 0 ? host_.languageData() : nullptr, result)) {
    finishTextTool(true, "unchanged / nothing to do");
    return;
  }
  state_ = ResultSent;
  if (host_.sendResult(tipWindow_, requestId_, tool_, result)) {
    host_.startTimer(kTextToolConfirmTimer, kTextToolConfirmDelayMs);
  } else {
    finishTextTool(true, "the TIP did not take the result");
  }
}

// The low 4 bits are the status and the next 28 the request id: 0x53 means status 3 for request 5.
// Another id belongs to an earlier job and is dropped.
void TextToolJob::onTextToolStatus(uint64_t lParam) {
  uint32_t status = static_cast<uint32_t>(lParam & 15u);
  uint32_t id = static_cast<uint32_t>((lParam >> 4) & 0x0FFFFFFFu);
  if (state_ == Idle || id != requestId_) return;
  switch (status) {
    case kToolStatusUnreadable:
      // Once the timeout has moved the job to the clipboard, a late status must not start a second
      // worker.
      if (state_ == Requested) startClipboardFallback();
      break;
    case kToolStatusPassword: finishTextTool(true, "password field (TIP)"); break;
    case kToolStatusReplaced: finishTextTool(false, "replaced (TSF)"); break;
    case kToolStatusNothing: finishTextTool(true, "nothing selected / selection changed (TIP)"); break;
    default: break;
  }
}

void TextToolJob::onStartTimer() {
  host_.killTimer(kTextToolStartTimer);
  if (state_ == WaitingToAsk) requestSelectionFromTip();
}

void TextToolJob::onAnswerTimer() {
  host_.killTimer(kTextToolAnswerTimer);
  if (state_ != Requested) return;
  logText("the TIP did not answer -> clipboard");
  startClipboardFallback();
}

// In Idle this only stops a leftover timer.
void TextToolJob::onConfirmTimer() {
  // The text service may have replaced the text without saying so: no beep.
  if (state_ != Idle) finishTextTool(false, "no confirmation from the TIP");
  else host_.killTimer(kTextToolConfirmTimer);
}

// Success ends without a beep or a log line, as the message is empty.
void TextToolJob::onClipboardDone(bool succeeded) {
  if (state_ == Clipboard) finishTextTool(!succeeded, {});
}

}  // namespace sln::app
