// Text tools on the text service's side: the app asks for the selection, gets it as SLS1,
// sends the transformed text as SLS2, and is told the outcome as a status.
#include <inputscope.h>

#include <new>
#include <string>
#include <utility>

#include "core/debug_log.h"
#include "tip/win/com_ptr.h"
#include "tip/win/input_scopes.h"
#include "tip/win/message_window.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

// The compartments the framework uses for fields that take no keyboard input, and for
// transitory contexts (their parent document and the CUAS emulation flag).
constexpr GUID kKeyboardDisabledCompartment = {
    0x71a5b253, 0x1951, 0x466b, {0x9c, 0x8c, 0x98, 0x08, 0xfa, 0x84, 0xf2, 0xf2}};
constexpr GUID kEmptyContextCompartment = {
    0xd7487dbf, 0x804e, 0x41c5, {0x89, 0x4d, 0xad, 0x96, 0xfd, 0x4e, 0xea, 0x13}};
constexpr GUID kTransitoryParentCompartment = {
    0x8be347f8, 0xc7a0, 0x11d7, {0xb4, 0x08, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
constexpr GUID kTransitoryFlagsCompartment = {
    0xa94c5fd2, 0xc471, 0x4031, {0x95, 0x46, 0x70, 0x9c, 0x17, 0x30, 0x0c, 0xb9}};

constexpr ULONG kReadChunkUnits = 1024;

template <typename T>
void releaseInto(T*& pointer) {
  if (pointer != nullptr) std::exchange(pointer, nullptr)->Release();
}

bool compartmentValue(IUnknown* owner, REFGUID guid, VARIANT& value) {
  VariantInit(&value);
  ComPtr<ITfCompartmentMgr> manager;
  if (owner == nullptr || FAILED(owner->QueryInterface(IID_ITfCompartmentMgr, manager.putVoid())) || !manager) {
    return false;
  }
  ComPtr<ITfCompartment> compartment;
  if (FAILED(manager->GetCompartment(guid, compartment.put())) || !compartment) return false;
  return SUCCEEDED(compartment->GetValue(&value));
}

bool compartmentSet(IUnknown* owner, REFGUID guid, LONG mask = -1) {
  VARIANT value;
  if (!compartmentValue(owner, guid, value)) return false;
  bool set = value.vt == VT_I4 && (value.lVal & mask) != 0;
  VariantClear(&value);
  return set;
}

enum class Target : uint8_t { Found, None, ReadOnly };

Target topContextOf(ITfDocumentMgr* documentMgr, ComPtr<ITfContext>& out) {
  if (documentMgr == nullptr || FAILED(documentMgr->GetTop(out.put())) || !out) return Target::None;
  return Target::Found;
}

// The context a text tool reads and writes, as the framework shows the focused field.
Target findTextToolTarget(ITfThreadMgr* threadMgr, bool console, ComPtr<ITfContext>& out) {
  if (console || threadMgr == nullptr) return Target::None;
  ComPtr<ITfDocumentMgr> focus;
  if (FAILED(threadMgr->GetFocus(focus.put())) || !focus) return Target::None;
  ComPtr<ITfContext> top;
  if (topContextOf(focus.get(), top) != Target::Found) return Target::None;
  if (compartmentSet(top.get(), kKeyboardDisabledCompartment) || compartmentSet(top.get(), kEmptyContextCompartment)) {
    return Target::None;
  }
  TF_STATUS status{};
  if (FAILED(top->GetStatus(&status))) {
    out = top;
    return Target::Found;
  }
  if ((status.dwDynamicFlags & TS_SD_READONLY) != 0) return Target::ReadOnly;
  if ((status.dwStaticFlags & TS_SS_TRANSITORY) == 0) {
    out = top;
    return Target::Found;
  }
  VARIANT parent;
  if (compartmentValue(focus.get(), kTransitoryParentCompartment, parent) && parent.vt == VT_UNKNOWN &&
      parent.punkVal != nullptr) {
    ComPtr<ITfDocumentMgr> parentMgr;
    parent.punkVal->QueryInterface(IID_ITfDocumentMgr, parentMgr.putVoid());
    VariantClear(&parent);
    if (parentMgr && parentMgr.get() != focus.get()) {
      ComPtr<ITfContext> parentTop;
      if (topContextOf(parentMgr.get(), parentTop) != Target::Found) return Target::None;
      TF_STATUS parentStatus{};
      if (FAILED(parentTop->GetStatus(&parentStatus)) || (parentStatus.dwStaticFlags & TS_SS_TRANSITORY) != 0) {
        return Target::None;
      }
      out = parentTop;
      return Target::Found;
    }
  } else {
    VariantClear(&parent);
    if (compartmentSet(focus.get(), kTransitoryFlagsCompartment, 1)) return Target::None;
  }
  out = top;
  return Target::Found;
}

// GetText in chunks on a clone; false past the payload's 20000 units.
bool readRangeText(TfEditCookie cookie, ITfRange* range, std::u16string& out) {
  out.clear();
  ComPtr<ITfRange> rest;
  if (range == nullptr || FAILED(range->Clone(rest.put())) || !rest) return false;
  WCHAR chunk[kReadChunkUnits];
  for (;;) {
    ULONG count = 0;
    if (FAILED(rest->GetText(cookie, TF_TF_MOVESTART, chunk, kReadChunkUnits, &count)) || count == 0) break;
    out.append(reinterpret_cast<const char16_t*>(chunk), count);
    if (out.size() > kTextToolMaxUnits) return false;
  }
  return true;
}

bool firstSelection(TfEditCookie cookie, ITfContext* context, ComPtr<ITfRange>& out) {
  TF_SELECTION selection{};
  ULONG fetched = 0;
  if (FAILED(context->GetSelection(cookie, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) || fetched == 0 ||
      selection.range == nullptr) {
    return false;
  }
  out = ComPtr<ITfRange>::adopt(selection.range);
  return true;
}

class TextToolReadSession final : public ComObject<ITfEditSession> {
 public:
  TextToolReadSession(TextService* service, ITfContext* context, uint32_t jobId)
      : service_(service), context_(context), jobId_(jobId) {
    service_->AddRef();
    context_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfEditSession)) return giveInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    if (service_->textToolSlot().jobId != jobId_) return S_OK;
    ComPtr<ITfRange> selection;
    bool have = firstSelection(cookie, context_, selection);
    if (have && passwordLikeField(context_, cookie)) {
      service_->textToolRead(2, nullptr, {});
      return S_OK;
    }
    if (!have) {
      service_->textToolRead(1, nullptr, {});
      return S_OK;
    }
    BOOL empty = FALSE;
    if (SUCCEEDED(selection->IsEmpty(cookie, &empty)) && empty) {
      service_->textToolRead(4, nullptr, {});
      return S_OK;
    }
    std::u16string text;
    if (!readRangeText(cookie, selection.get(), text)) {
      service_->textToolRead(4, nullptr, {});
    } else if (text.empty()) {
      service_->textToolRead(1, nullptr, {});
    } else {
      service_->textToolRead(0, selection.get(), std::move(text));
    }
    return S_OK;
  }

 private:
  ~TextToolReadSession() override {
    context_->Release();
    service_->Release();
  }

  TextService* service_;
  ITfContext* context_;
  uint32_t jobId_;
};

class TextToolWriteSession final : public ComObject<ITfEditSession> {
 public:
  TextToolWriteSession(TextService* service, ITfContext* context, ITfRange* range, std::u16string selection,
                       std::u16string result, uint32_t jobId)
      : service_(service),
        context_(context),
        range_(range),
        selection_(std::move(selection)),
        result_(std::move(result)),
        jobId_(jobId) {
    service_->AddRef();
    context_->AddRef();
    range_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfEditSession)) return giveInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    // A write that runs after its job was replaced or the service deactivated writes nothing.
    const bool current = service_->textToolSlot().jobId == jobId_ && service_->messageWindow() != nullptr;
    TextToolStatus status = current && replace(cookie) ? TextToolStatus::Replaced : TextToolStatus::NotDone;
    service_->session().dropWord();
    if (service_->textToolSlot().jobId == jobId_) service_->resetTextToolSlot();
    if (debugLogEnabled()) {
      tipLog(status == TextToolStatus::Replaced ? "text tool: selection replaced"
                                                : "text tool: selection changed -> not replaced");
    }
    service_->postTextToolStatus(jobId_, status);
    return S_OK;
  }

 private:
  // Only while the field still shows, selected, exactly the text that was read.
  bool replace(TfEditCookie cookie) {
    ComPtr<ITfRange> selection;
    if (!firstSelection(cookie, context_, selection)) return false;
    LONG start = 1, end = 1;
    if (FAILED(selection->CompareStart(cookie, range_, TF_ANCHOR_START, &start)) || start != 0) return false;
    if (FAILED(selection->CompareEnd(cookie, range_, TF_ANCHOR_END, &end)) || end != 0) return false;
    std::u16string shown;
    if (!readRangeText(cookie, range_, shown) || shown != selection_) return false;
    if (FAILED(range_->SetText(cookie, 0, reinterpret_cast<const WCHAR*>(result_.data()),
                               static_cast<LONG>(result_.size())))) {
      return false;
    }
    range_->Collapse(cookie, TF_ANCHOR_END);
    TF_SELECTION caret{};
    caret.range = range_;
    caret.style.ase = TF_AE_NONE;
    caret.style.fInterimChar = FALSE;
    context_->SetSelection(cookie, 1, &caret);
    return true;
  }

  ~TextToolWriteSession() override {
    range_->Release();
    context_->Release();
    service_->Release();
  }

  TextService* service_;
  ITfContext* context_;
  ITfRange* range_;
  std::u16string selection_;
  std::u16string result_;
  uint32_t jobId_;
};

}  // namespace

void TextService::resetTextToolSlot() {
  releaseInto(textTool_.range);
  releaseInto(textTool_.context);
  textTool_.jobId = 0;
  textTool_.tool = 0;
  textTool_.readResult = 0;
  textTool_.selection.clear();
  textTool_.result.clear();
}

void TextService::textToolRead(uint8_t readResult, ITfRange* range, std::u16string selection) {
  textTool_.readResult = readResult;
  releaseInto(textTool_.range);
  if (range != nullptr) {
    textTool_.range = range;
    range->AddRef();
  }
  textTool_.selection = std::move(selection);
  if (messageWindow_ != nullptr) PostMessageW(messageWindow_, kTipTextToolReadDoneMessage, 0, 0);
}

void TextService::onTextToolRequest(uint32_t tool, uint32_t requestId) {
  resetTextToolSlot();
  // The chord that started the tool must not also switch the language.
  chordArmed_ = false;
  if (holder_.secureDesktop()) {
    postTextToolStatus(requestId, TextToolStatus::Refused);
    return;
  }
  ComPtr<ITfContext> target;
  Target found = findTextToolTarget(threadMgr_, console_, target);
  if (found == Target::None) {
    logLine("text tool: no TSF selection here -> app clipboard fallback");
    postTextToolStatus(requestId, TextToolStatus::ClipboardFallback);
    return;
  }
  if (found == Target::ReadOnly) {
    logLine("text tool: read-only field");
    postTextToolStatus(requestId, TextToolStatus::NotDone);
    return;
  }
  if (composition_ != nullptr) {
    session_->dropWord();
    endCompositionAsync();
  }
  textTool_.jobId = requestId;
  textTool_.tool = tool;
  textTool_.context = target.get();
  textTool_.context->AddRef();
  auto* session = new (std::nothrow) TextToolReadSession(this, target.get(), requestId);
  HRESULT result = E_FAIL;
  HRESULT hr = session == nullptr ? E_OUTOFMEMORY : target->RequestEditSession(clientId_, session, TF_ES_READ, &result);
  if (session != nullptr) session->Release();
  if (FAILED(hr) || FAILED(result)) {
    logLine("text tool: the app refused a read session -> app clipboard fallback");
    if (textTool_.jobId == requestId) resetTextToolSlot();
    postTextToolStatus(requestId, TextToolStatus::ClipboardFallback);
  }
}

void TextService::onTextToolReadDone() {
  uint32_t job = textTool_.jobId;
  if (job == 0) return;
  switch (textTool_.readResult) {
    case 0: {
      // The selection is typed text: only the checked app gets it.
      HWND app = peer_.trustedAppWindow();
      if (app == nullptr || messageWindow_ == nullptr) {
        resetTextToolSlot();
        return;
      }
      std::vector<uint8_t> bytes;
      bool built = buildTextToolPayload({job, textTool_.tool, textTool_.selection}, bytes) == PayloadStatus::Ok;
      COPYDATASTRUCT data{kTagSls1, static_cast<DWORD>(bytes.size()), bytes.data()};
      DWORD_PTR taken = 0;
      bool sent = built && SendMessageTimeoutW(app, WM_COPYDATA, reinterpret_cast<WPARAM>(messageWindow_),
                                               reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                               kSelectionSendTimeoutMs, &taken) != 0;
      if (!sent || taken == 0) {
        // The app's own wait for the selection falls back to the clipboard.
        logLine("text tool: Selvarine.exe did not take the selection");
        if (textTool_.jobId == job) resetTextToolSlot();
      }
      return;
    }
    case 2:
      logLine("text tool: password field -> refused");
      resetTextToolSlot();
      postTextToolStatus(job, TextToolStatus::Refused);
      return;
    case 1:
      logLine("text tool: selection unreadable -> app clipboard fallback");
      resetTextToolSlot();
      postTextToolStatus(job, TextToolStatus::ClipboardFallback);
      return;
    default:
      logLine("text tool: nothing selected / too long");
      resetTextToolSlot();
      postTextToolStatus(job, TextToolStatus::NotDone);
      return;
  }
}

void TextService::onTextToolWrite() {
  uint32_t job = textTool_.jobId;
  if (job == 0 || textTool_.context == nullptr || textTool_.range == nullptr) return;
  session_->dropWord();
  // The session may reset the slot while it runs; this reference keeps the context.
  textTool_.context->AddRef();
  ComPtr<ITfContext> context = ComPtr<ITfContext>::adopt(textTool_.context);
  auto* session = new (std::nothrow)
      TextToolWriteSession(this, textTool_.context, textTool_.range, textTool_.selection, textTool_.result, job);
  HRESULT result = E_FAIL;
  HRESULT hr =
      session == nullptr ? E_OUTOFMEMORY : context->RequestEditSession(clientId_, session, TF_ES_READWRITE, &result);
  if (session != nullptr) session->Release();
  if (FAILED(hr) || FAILED(result)) {
    logLine("text tool: the app refused a write session");
    if (textTool_.jobId == job) resetTextToolSlot();
    postTextToolStatus(job, TextToolStatus::NotDone);
  }
}

}  // namespace sln::tip
