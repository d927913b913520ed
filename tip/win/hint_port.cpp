// The caret hints bound to Windows: timers and posts on the message window, the SLH1 sends,
// the read and apply edit sessions, the caret hint window and the focus queries.
#include "tip/win/hint_port.h"

#include <new>
#include <string>

#include "core/debug_log.h"
#include "core/tip_payloads.h"
#include "tip/core_word_checks.h"
#include "tip/win/com_ptr.h"
#include "tip/win/edit_session.h"
#include "tip/win/input_scopes.h"
#include "tip/win/message_window.h"
#include "tip/win/text_service.h"
#include "tip/win/tsf_text_sink.h"

namespace sln::tip {
namespace {

// Connects the hint pipeline to Windows and the text framework. The port sets timers and posts job
// ids to the message window, and it requests edit sessions, whose cookie is needed to read or
// change a document. A context read travels out through requestContextRead and returns through the
// pipeline's onContextRead, called inside the session. A hint is applied either at once with a
// result or later with a ticket. PipelineCaretHints sits on top, turning switches into settings
// and routing timer ids to the pipeline.
ITfContext* asContext(HintContextHandle context) { return static_cast<ITfContext*>(context); }

// The caret's screen rectangle from the context's view: the selection's text extent, else
// the extent of the character before the caret with its left edge moved to its right.
bool caretFromView(ITfContext* context, TfEditCookie cookie, HintRect& out) {
  TF_SELECTION selection{};
  ULONG fetched = 0;
  if (FAILED(context->GetSelection(cookie, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) || fetched != 1 ||
      selection.range == nullptr) {
    return false;
  }
  // GetSelection hands over a reference to the range; adopting it releases it on every return
  // below.
  ComPtr<ITfRange> range = ComPtr<ITfRange>::adopt(selection.range);
  ComPtr<ITfContextView> view;
  if (FAILED(context->GetActiveView(view.put())) || !view) return false;
  RECT rect{};
  BOOL clipped = FALSE;
  if (SUCCEEDED(view->GetTextExt(cookie, range.get(), &rect, &clipped))) {
    out = HintRect{rect.left, rect.top, rect.right, rect.bottom};
    // A successful call can still report a useless rectangle, so an implausible one falls through
    // to the character before the caret.
    if (caretRectOnScreen(out)) return true;
  }
  ComPtr<ITfRange> before;
  if (FAILED(range->Clone(before.put())) || !before) return false;
  before->Collapse(cookie, TF_ANCHOR_START);
  LONG moved = 0;
  // The collapsed range grows back by one character. Any other count means there is no character
  // before the caret to measure.
  if (FAILED(before->ShiftStart(cookie, -1, &moved, nullptr)) || moved != -1) return false;
  if (FAILED(view->GetTextExt(cookie, before.get(), &rect, &clipped))) return false;
  // A zero-width caret at the character's right edge: a character from 100 to 108 gives left and
  // right both 108.
  out = HintRect{rect.right, rect.top, rect.right, rect.bottom};
  return caretRectOnScreen(out);
}

// Reads the text before the caret for one job. The context is counted because the session may run
// after the request returns; service and pipeline are plain references and must outlive it.
class ContextReadSession final : public EditSession {
 public:
  ContextReadSession(TextService& service, HintPipeline& pipeline, ITfContext* context, uint32_t jobId,
                     uint32_t count)
      : service_(service), pipeline_(pipeline), context_(context), jobId_(jobId), count_(count) {
    context_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    // A key typed since the request voided the job.
    if (pipeline_.hintJobId() != jobId_) return S_OK;
    ContextReadResult result;
    TsfTextSink sink(service_, context_, cookie);
    // In a password field or with text selected nothing is read, but the pipeline is still called
    // below, so the job gets its answer.
    if (!passwordLikeField(context_, cookie) && !sink.hasSelection()) {
      result.text = sink.textBeforeCaret(count_);
      result.ok = !result.text.empty();
      // The caret is measured in the same session as the text, so both describe the same document
      // state.
      if (result.ok) result.caretFromView = caretFromView(context_, cookie, result.caret);
    }
    pipeline_.onContextRead(jobId_, result);
    return S_OK;
  }

 private:
  ~ContextReadSession() override { context_->Release(); }
  TextService& service_;
  HintPipeline& pipeline_;
  ITfContext* context_;
  uint32_t jobId_;
  uint32_t count_;
};

class SyncApplySession final : public EditSession {
 public:
  SyncApplySession(TextService& service, ITfContext* context, const CaretHint& hint)
      : service_(service), context_(context), hint_(hint) {
    context_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    TsfTextSink sink(service_, context_, cookie);
    // Whether a composition is held is asked here, inside the session, so the answer fits the
    // moment of the change.
    applied_ = applyHintInSession(sink, hint_, service_.heldComposition() != nullptr);
    ran_ = true;
    return S_OK;
  }
  HintApplyResult result() const {
    // Three outcomes: a session that was refused never sets ran_ and gives NotRun, while one that
    // ran but changed nothing gives NotApplied.
    return !ran_ ? HintApplyResult::NotRun : applied_ ? HintApplyResult::Applied : HintApplyResult::NotApplied;
  }

 private:
  ~SyncApplySession() override { context_->Release(); }
  TextService& service_;
  ITfContext* context_;
  CaretHint hint_;
  bool ran_ = false;
  bool applied_ = false;
};

// Applies a hint when the framework gets round to it. With no caller left waiting for a result,
// the ticket and context go to the pipeline, which finishes the job itself.
class AsyncApplySession final : public EditSession {
 public:
  AsyncApplySession(TextService& service, HintPipeline& pipeline, ITfContext* context,
                    const HintApplyTicket& ticket)
      : service_(service), pipeline_(pipeline), context_(context), ticket_(ticket) {
    context_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    TsfTextSink sink(service_, context_, cookie);
    pipeline_.completeAsyncApply(ticket_, context_, sink, service_.heldComposition() != nullptr);
    return S_OK;
  }

 private:
  ~AsyncApplySession() override { context_->Release(); }
  TextService& service_;
  HintPipeline& pipeline_;
  ITfContext* context_;
  HintApplyTicket ticket_;
};

// Sends one session; the session's own reference is dropped either way.
template <typename Session>
HRESULT requestSession(ITfContext* context, TfClientId client, Session* session, DWORD flags) {
  HRESULT sessionResult = E_FAIL;
  HRESULT hr = context->RequestEditSession(client, session, flags, &sessionResult);
  if (FAILED(hr)) return hr;
  // The first result says whether the request was accepted, the second what the session did. A
  // queued session reports TF_S_ASYNC, which is a success code, so waiting counts as success for
  // the callers.
  return sessionResult;
}

}  // namespace

HWND WinHintPipelinePort::messageWindow() const {
  // A window set on the port takes precedence over the service's own; without either the result is
  // null, and timers and posts do nothing.
  if (window_ != nullptr) return window_;
  return service_ != nullptr ? service_->messageWindow() : nullptr;
}

bool WinHintPipelinePort::messageWindowExists() {
  HWND window = messageWindow();
  return window != nullptr && IsWindow(window);
}

bool WinHintPipelinePort::appWindowExists() {
  return service_ != nullptr && service_->peer().trustedAppWindow() != nullptr;
}

void WinHintPipelinePort::startLearningFeedTimer(uint32_t ms) {
  // Setting a timer id that is already running on the window restarts it with the new time instead
  // of adding a second one.
  if (HWND window = messageWindow()) SetTimer(window, kLearningFeedTimer, ms, nullptr);
}

void WinHintPipelinePort::killLearningFeedTimer() {
  if (HWND window = messageWindow()) KillTimer(window, kLearningFeedTimer);
}

void WinHintPipelinePort::sendLearnBatch(std::u16string_view batch) {
  sendSuggestionRequest(0, 4, 0, batch);
}

void WinHintPipelinePort::retainContext(HintContextHandle context) {
  if (context != nullptr) asContext(context)->AddRef();
}

void WinHintPipelinePort::releaseContext(HintContextHandle context) {
  if (context != nullptr) asContext(context)->Release();
}

void WinHintPipelinePort::startHintTimer(uint32_t id, uint32_t ms) {
  // Only the two hint timers can be reached by id here, so a wrong id cannot disturb another timer
  // of the shared message window.
  if (id != kHintDelayTimer && id != kHintHideTimer) return;
  if (HWND window = messageWindow()) SetTimer(window, id, ms, nullptr);
}

void WinHintPipelinePort::killHintTimer(uint32_t id) {
  if (id != kHintDelayTimer && id != kHintHideTimer) return;
  if (HWND window = messageWindow()) KillTimer(window, id);
}

bool WinHintPipelinePort::sendSuggestionRequest(uint32_t jobId, uint32_t kind, uint32_t value,
                                                std::u16string_view text) {
  if (service_ == nullptr) return false;
  // Text that is too long is cut to its first kSuggestionTextMaxUnits UTF-16 units rather than
  // refused.
  if (text.size() > kSuggestionTextMaxUnits) text = text.substr(0, kSuggestionTextMaxUnits);
  return service_->sendSuggestionRequest(SuggestionRequest{jobId, kind, value, std::u16string(text)});
}

bool WinHintPipelinePort::requestContextRead(HintContextHandle context, uint32_t jobId, uint32_t count) {
  if (service_ == nullptr || pipeline_ == nullptr || context == nullptr) return false;
  auto* session = new (std::nothrow) ContextReadSession(*service_, *pipeline_, asContext(context), jobId, count);
  if (session == nullptr) return false;
  // The framework may run the read before this returns or queue it, so onContextRead can be called
  // while the caller is still inside this method.
  HRESULT hr = requestSession(asContext(context), service_->clientId(), session, TF_ES_ASYNCDONTCARE | TF_ES_READ);
  // Drops the reference from creation. A queued session stays alive on the one the framework
  // holds.
  session->Release();
  return SUCCEEDED(hr);
}

bool WinHintPipelinePort::postHintCompute(uint32_t jobId) {
  HWND window = messageWindow();
  // Posting returns at once, and the work starts when the message loop delivers the job id carried
  // in wParam.
  return window != nullptr && PostMessageW(window, kTipHintComputeMessage, jobId, 0) != FALSE;
}

bool WinHintPipelinePort::postHintReply(uint32_t jobId) {
  HWND window = messageWindow();
  return window != nullptr && PostMessageW(window, kTipHintReplyMessage, jobId, 0) != FALSE;
}

HintApplyResult WinHintPipelinePort::applyHintSync(HintContextHandle context, const CaretHint& hint) {
  if (service_ == nullptr || context == nullptr) return HintApplyResult::NotRun;
  auto* session = new (std::nothrow) SyncApplySession(*service_, asContext(context), hint);
  if (session == nullptr) return HintApplyResult::NotRun;
  // The returned code is not needed: the session object itself records whether it ran and what it
  // did, and it is read before its release.
  requestSession(asContext(context), service_->clientId(), session, TF_ES_SYNC | TF_ES_READWRITE);
  HintApplyResult result = session->result();
  session->Release();
  return result;
}

bool WinHintPipelinePort::requestHintApplyAsync(HintContextHandle context, const HintApplyTicket& ticket) {
  if (service_ == nullptr || pipeline_ == nullptr || context == nullptr) return false;
  auto* session = new (std::nothrow) AsyncApplySession(*service_, *pipeline_, asContext(context), ticket);
  if (session == nullptr) return false;
  HRESULT hr =
      requestSession(asContext(context), service_->clientId(), session, TF_ES_ASYNCDONTCARE | TF_ES_READWRITE);
  session->Release();
  return SUCCEEDED(hr);
}

bool WinHintPipelinePort::showHintWindow(std::u16string_view text, const HintRect& caret, bool clickable) {
  // Without a message window a clickable hint has nowhere to report to, so null is passed and the
  // popup lets the mouse through.
  HWND notify = clickable ? messageWindow() : nullptr;
  return hintWindow_.showCaretHint(text, caret, notify, kTipHintClickedMessage);
}

void WinHintPipelinePort::hideHintWindow() { hintWindow_.hideCaretHint(); }

bool WinHintPipelinePort::isFocusedPasswordEdit() {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  HWND focus = GetGUIThreadInfo(GetCurrentThreadId(), &info) ? info.hwndFocus : nullptr;
  if (focus == nullptr) focus = GetFocus();
  if (focus == nullptr) return false;
  wchar_t name[16] = {};
  // The whole class name must be Edit, ignoring case. Longer names are cut to 15 characters, which
  // still cannot match. Controls of other classes give false, whatever they contain.
  if (GetClassNameW(focus, name, 16) == 0 || lstrcmpiW(name, L"Edit") != 0) return false;
  return (GetWindowLongW(focus, GWL_STYLE) & ES_PASSWORD) != 0;
}

bool WinHintPipelinePort::win32CaretRect(HintRect& out) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || info.hwndCaret == nullptr) return false;
  RECT rect = info.rcCaret;
  // The caret rectangle comes in client coordinates; mapping its two corners together turns it
  // into screen coordinates.
  MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  HintRect caret{rect.left, rect.top, rect.right, rect.bottom};
  if (!caretRectOnScreen(caret)) return false;
  // Written only after the check, so the caller's value is untouched on failure.
  out = caret;
  return true;
}

LocalTime WinHintPipelinePort::localTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

bool WinHintPipelinePort::compositionHeld() { return service_ != nullptr && service_->heldComposition() != nullptr; }

void WinHintPipelinePort::dropSessionWord() {
  if (service_ != nullptr) service_->session().dropWord();
}

void WinHintPipelinePort::log(std::string_view line) { logLine("tip", line); }

void PipelineCaretHints::applySwitches(const HintSwitches& switches) {
  HintPipelineSettings settings;
  settings.switches = HintTriggerSwitches{switches.mathResults, switches.numberChips, switches.typoHints,
                                          switches.toneHints, switches.dateHints};
  settings.hintsOn = switches.hintsEnabled;
  settings.predictionOn = switches.prediction;
  settings.checks = coreHintWordChecks();
  // Uses settings.checks, so the checks have to be filled in before this line.
  settings.hintsAllowedHere = hintsAllowedInApp(switches.hostExe, settings.checks);
  settings.retroAsHint = switches.retroOffers;
  // Typed words are captured only with both switches on; learning without prediction collects
  // nothing.
  settings.learnCapture = switches.learning && switches.prediction;
  settings.verbose = debugLogEnabled();
  pipeline_.applySettings(settings);
}

void PipelineCaretHints::onDeactivate() {
  // The pipeline stops first, while its port and popup still exist. Destroying the popup also
  // frees its fonts, and a later show creates both again.
  pipeline_.onDeactivate();
  port_.hintWindow().destroy();
}

void PipelineCaretHints::onTimer(uint32_t id) {
  // Each id leads to one pipeline handler, and an id that matches none of the three is ignored.
  if (id == kHintDelayTimerId) {
    pipeline_.onHintTimer();
  } else if (id == kHintHideTimerId) {
    pipeline_.onHideTimer();
  } else if (id == kLearningFeedTimerId) {
    pipeline_.onLearningFeedTimer();
  }
}

}  // namespace sln::tip
