// The text service object: its interfaces, activation in order and its undoing,
// settings application and the thread-manager, text-edit and composition sinks.
#include "tip/win/text_service.h"

#include <new>
#include <string>
#include <utility>

#include "core/debug_log.h"
#include "core/option_bits.h"
#include "tip/core_typing_session.h"
#include "tip/outside_edit.h"
#include "tip/win/com_ptr.h"
#include "tip/win/tsf_text_sink.h"
#include "tip/win/display_attribute.h"
#include "tip/win/edit_session.h"
#include "tip/win/guids.h"
#include "tip/win/hint_port.h"
#include "tip/win/message_window.h"

namespace sln::tip {
namespace {

// Keeps bits 0 to 11 and bit 13, and clears bit 12 and everything from bit 14 up. applySettings
// ANDs it into the engine bits, so 0x3fff would become 0x2fff.
constexpr uint32_t kNoWordHistoryMask = 0x2fff;
constexpr UINT kPreservedVirtualKey = 0x5A;  // Z, with Alt
constexpr wchar_t kPreservedKeyDescription[] = L"Selvarine: Vi\u1EC7t/Anh";

// Shared by PreserveKey and UnpreserveKey, because the key is found again by its GUID and this
// description together.
const TF_PRESERVEDKEY kAltZ = {kPreservedVirtualKey, TF_MOD_ALT};

// Ends the held composition in an edit session; after a commit of the word first when
// asked. It acts only while that composition is still the one the service holds.
class EndCompositionSession final : public EditSession {
 public:
  // Takes its own references on all three objects, because an asynchronous request can run this
  // session long after the caller has let go of them.
  EndCompositionSession(TextService* service, ITfContext* context, ITfComposition* composition, bool commitWord)
      : service_(service), context_(context), composition_(composition), commitWord_(commitWord) {
    service_->AddRef();
    context_->AddRef();
    composition_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    // By the time the session runs, the composition may have ended or been replaced. The reference
    // held here keeps its address from being reused, so equal pointers do mean the same
    // composition.
    if (service_->heldComposition() != composition_) return S_OK;
    if (commitWord_) {
      // With a typing session the boundary is handled through a sink that edits under this cookie,
      // as a navigation key would do it. Without one the port commits the word itself.
      if (TypingSession* session = service_->session().typingSession()) {
        TsfTextSink sink(*service_, context_, cookie);
        handleWordBoundary(*session, sink, KeyClass::Navigation, 0);
        // The boundary may have ended the composition itself.
        if (service_->heldComposition() != composition_) return S_OK;
      } else {
        service_->session().commitWordAtBoundary();
      }
    }
    // The display attribute is cleared while the composition can still give its range. Left in
    // place, it would keep decorating the text after the composition is gone. A failure here does
    // not stop the ending below.
    ComPtr<ITfRange> range;
    if (SUCCEEDED(composition_->GetRange(range.put())) && range) {
      ComPtr<ITfProperty> attribute;
      if (SUCCEEDED(context_->GetProperty(GUID_PROP_ATTRIBUTE, attribute.put())) && attribute) {
        attribute->Clear(cookie, range.get());
      }
    }
    HRESULT hr = composition_->EndComposition(cookie);
    // Compared again because the calls above may have changed what the service holds. The hold is
    // dropped even when EndComposition failed, so the service is not left with a composition it
    // could not end.
    if (service_->heldComposition() == composition_) service_->releaseHeldComposition();
    return hr;
  }

 private:
  ~EndCompositionSession() override {
    composition_->Release();
    context_->Release();
    service_->Release();
  }

  TextService* service_;
  ITfContext* context_;
  ITfComposition* composition_;
  bool commitWord_;
};

// Sets the pointer to null before calling Release, so code that Release re-enters sees an empty
// field and a second call does nothing.
template <typename T>
void releaseInto(T*& pointer) {
  if (pointer != nullptr) std::exchange(pointer, nullptr)->Release();
}

using CreateCategoryMgrFn = HRESULT(WINAPI*)(ITfCategoryMgr**);

// Wine exports TF_CreateCategoryMgr as a stub that ends the process when called.
bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Asks the already loaded msctf.dll for the manager first and falls back to COM creation, which
// needs COM initialised on this thread. The result is empty when both fail, so callers must test
// it.
ComPtr<ITfCategoryMgr> categoryManager() {
  ComPtr<ITfCategoryMgr> manager;
  HMODULE msctf = GetModuleHandleW(L"msctf.dll");
  if (msctf != nullptr && !underWine()) {
    auto create = reinterpret_cast<CreateCategoryMgrFn>(
        reinterpret_cast<void*>(GetProcAddress(msctf, "TF_CreateCategoryMgr")));
    if (create != nullptr && SUCCEEDED(create(manager.put())) && manager) return manager;
  }
  CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfCategoryMgr, manager.putVoid());
  return manager;
}

}  // namespace

// Returns null without a session or without an engine in it. Missing hints are replaced by
// NoCaretHints, which is why the methods below use hints_ without a null check. On failure the
// unique_ptr parameters free both ports; on success the caller owns one reference.
TextService* TextService::create(SettingsHolder& holder, std::unique_ptr<TypingSessionPort> session,
                                 std::unique_ptr<CaretHintPort> hints) {
  if (session == nullptr || !session->hasEngine()) return nullptr;
  if (hints == nullptr) hints.reset(new (std::nothrow) NoCaretHints());
  if (hints == nullptr) return nullptr;
  return new (std::nothrow) TextService(holder, std::move(session), std::move(hints));
}

TextService::TextService(SettingsHolder& holder, std::unique_ptr<TypingSessionPort> session,
                         std::unique_ptr<CaretHintPort> hints)
    : holder_(holder), session_(std::move(session)), hints_(std::move(hints)), peer_(holder.platform()) {}

// A composition still held is released here, not ended: an edit session would call AddRef on an
// object that is already being destroyed.
TextService::~TextService() {
  // Released without a Deactivate: the window must not keep pointing at this object,
  // or a message the app posts later would reach freed memory.
  sln::tip::destroyMessageWindow(std::exchange(messageWindow_, nullptr));
  resetTextToolSlot();
  removeLangMark();
  removeTypedWordMark();
  releaseHeldComposition();
  releaseInto(parentContext_);
  unadviseTextEditSink();
  releaseInto(threadMgr_);
}

HRESULT TextService::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  // IUnknown is answered with the same base pointer as the text input processor interfaces, since
  // COM compares IUnknown pointers to tell whether two interfaces belong to one object.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfTextInputProcessor) ||
      IsEqualIID(iid, IID_ITfTextInputProcessorEx)) {
    return giveInterface(static_cast<ITfTextInputProcessorEx*>(this), out);
  }
  if (IsEqualIID(iid, IID_ITfThreadMgrEventSink)) return giveInterface(static_cast<ITfThreadMgrEventSink*>(this), out);
  if (IsEqualIID(iid, IID_ITfTextEditSink)) return giveInterface(static_cast<ITfTextEditSink*>(this), out);
  if (IsEqualIID(iid, IID_ITfKeyEventSink)) return giveInterface(static_cast<ITfKeyEventSink*>(this), out);
  if (IsEqualIID(iid, IID_ITfCompositionSink)) return giveInterface(static_cast<ITfCompositionSink*>(this), out);
  if (IsEqualIID(iid, IID_ITfDisplayAttributeProvider)) {
    return giveInterface(static_cast<ITfDisplayAttributeProvider*>(this), out);
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TextService::Activate(ITfThreadMgr* threadMgr, TfClientId clientId) { return ActivateEx(threadMgr, clientId, 0); }

// A failed step is undone by Deactivate, which tests the fields and flags that activateSteps sets
// and so can start from a half-finished activation. The caller gets E_FAIL whichever step failed.
HRESULT TextService::ActivateEx(ITfThreadMgr* threadMgr, TfClientId clientId, DWORD flags) {
  if (threadMgr == nullptr) return E_INVALIDARG;
  if (FAILED(activateSteps(threadMgr, clientId, flags))) {
    Deactivate();
    return E_FAIL;
  }
  logLine("activated");
  return S_OK;
}

// Stores the thread manager and client id first, because the later steps use them. The key sink
// and thread-manager cookie are recorded as soon as they are obtained, so that Deactivate removes
// just what was registered.
HRESULT TextService::activateSteps(ITfThreadMgr* threadMgr, TfClientId clientId, DWORD flags) {
  releaseInto(threadMgr_);
  threadMgr_ = threadMgr;
  threadMgr_->AddRef();
  clientId_ = clientId;
  console_ = (flags & TF_TMAE_CONSOLE) != 0;

  // Must come before applySettings, which reads the secure flag, the executable name and the
  // application mode from the holder.
  holder_.initSettings((flags & TF_TMAE_SECUREMODE) != 0);
  applySettings(true);
  publishLangMark();
  if (debugLogEnabled()) {
    logLine("activated in " + holder_.exeKey() + (console_ ? " (console)" : "") + " rule " +
            std::to_string(static_cast<int>(holder_.currentAppMode())));
  }

  ComPtr<ITfSource> source;
  threadMgr_->QueryInterface(IID_ITfSource, source.putVoid());
  if (!source) return E_FAIL;
  DWORD cookie = kNoCookie;
  if (FAILED(source->AdviseSink(IID_ITfThreadMgrEventSink, static_cast<ITfThreadMgrEventSink*>(this), &cookie))) {
    return E_FAIL;
  }
  threadMgrCookie_ = cookie;

  // Without the key sink the service could not see typing, so a failure here fails the activation.
  // The display attributes, preserved key, message window and text-edit sink further down are
  // optional.
  ComPtr<ITfKeystrokeMgr> keystrokes;
  threadMgr_->QueryInterface(IID_ITfKeystrokeMgr, keystrokes.putVoid());
  if (!keystrokes) return E_FAIL;
  keySinkAdvised_ =
      SUCCEEDED(keystrokes->AdviseKeyEventSink(clientId_, static_cast<ITfKeyEventSink*>(this), TRUE));
  if (!keySinkAdvised_) return E_FAIL;

  registerDisplayAttributes();
  // applySettings above has normally registered the key, and this call then returns at once. If
  // that attempt failed, the flag is still false and the registration is tried again.
  updatePreservedKey();
  if (messageWindow_ == nullptr && !holder_.secureDesktop()) createMessageWindow();

  // A document may have had the focus before the service was activated, with no focus event to
  // come for it, so its edit sink is attached here.
  ComPtr<ITfDocumentMgr> focus;
  if (SUCCEEDED(threadMgr_->GetFocus(focus.put())) && focus) adviseTextEditSink(focus.get());
  return S_OK;
}

// Turns the two attribute GUIDs into the atoms that text properties store. An atom of 0 means
// unavailable; one registration can fail without affecting the other.
void TextService::registerDisplayAttributes() {
  inputAtom_ = 0;
  misspelledAtom_ = 0;
  ComPtr<ITfCategoryMgr> manager = categoryManager();
  if (!manager) return;
  if (FAILED(manager->RegisterGUID(kInputDisplayAttributeGuid, &inputAtom_))) inputAtom_ = 0;
  if (FAILED(manager->RegisterGUID(kMisspelledDisplayAttributeGuid, &misspelledAtom_))) misspelledAtom_ = 0;
}

void TextService::createMessageWindow() { messageWindow_ = sln::tip::createMessageWindow(this); }

void TextService::destroyMessageWindow() { sln::tip::destroyMessageWindow(std::exchange(messageWindow_, nullptr)); }

// Undoes activation in an order that matters: the composition is ended while the client id and
// thread manager are still valid, then the sinks go, and the thread manager and client id are
// cleared last. Fields and flags are reset along the way, so a second call finds nothing
// registered.
HRESULT TextService::Deactivate() {
  logLine("deactivated");
  suspended_ = 0;
  hints_->onDeactivate();
  acceptSpace_.mode = AcceptSpaceOutcome::Nothing;
  resetTextToolSlot();
  destroyMessageWindow();
  removeLangMark();
  removeTypedWordMark();
  endHandover();
  packer_.clear();

  if (composition_ != nullptr && compositionContext_ != nullptr) {
    // The edit session makes the service drop compositionContext_ while RequestEditSession is
    // still running on that context, so a local reference keeps it alive until the call returns.
    compositionContext_->AddRef();
    ComPtr<ITfContext> context = ComPtr<ITfContext>::adopt(compositionContext_);
    auto* session = new (std::nothrow) EndCompositionSession(this, compositionContext_, composition_, true);
    if (session != nullptr) {
      HRESULT result = S_OK;
      // Synchronous, because the word must be committed before the typing session is reset and the
      // client id given up below.
      context->RequestEditSession(clientId_, session, TF_ES_SYNC | TF_ES_READWRITE, &result);
      session->Release();
    }
  }
  // Normally the edit session has already done this. It matters when the session could not be
  // allocated or the request was refused.
  releaseHeldComposition();
  session_->resetTypingSession();
  resetField();
  unadviseTextEditSink();

  if (threadMgr_ != nullptr) {
    ComPtr<ITfKeystrokeMgr> keystrokes;
    threadMgr_->QueryInterface(IID_ITfKeystrokeMgr, keystrokes.putVoid());
    if (preservedKeyRegistered_) {
      if (keystrokes) keystrokes->UnpreserveKey(kPreservedKeyGuid, &kAltZ);
      preservedKeyRegistered_ = false;
    }
    // The flags and the cookie are cleared even when the manager's interface cannot be obtained,
    // so a later activation starts from a clean state.
    if (keySinkAdvised_) {
      if (keystrokes) keystrokes->UnadviseKeyEventSink(clientId_);
      keySinkAdvised_ = false;
    }
    if (threadMgrCookie_ != kNoCookie) {
      ComPtr<ITfSource> source;
      threadMgr_->QueryInterface(IID_ITfSource, source.putVoid());
      if (source) source->UnadviseSink(threadMgrCookie_);
      threadMgrCookie_ = kNoCookie;
    }
  }
  releaseInto(threadMgr_);
  clientId_ = kNoClientId;
  return S_OK;
}

// Works in two parts. The large block passes a new settings snapshot to the session and hints, and
// runs when forced, when the generation moved or when no snapshot is held yet. The rest runs on
// each call, because the application window can come or go without a new generation.
void TextService::applySettings(bool force) {
  uint32_t generation = holder_.reloadSettingsIfChanged();
  if (force || generation != settingsGeneration_ || settings_ == nullptr) {
    settingsGeneration_ = generation;
    // Holding the snapshot as a member keeps the shortcuts pointer handed out below valid until a
    // later reload replaces it.
    settings_ = holder_.currentSettings();
    const SettingsRecord& s = *settings_;
    bool secure = holder_.secureDesktop();

    uint32_t bits = engineOptionBits(s);
    AppMode builtin;
    // builtin has a value only when builtinAppMode returned true, so the order of the && operands
    // matters. The secure desktop and built-in modes above 1 lose the masked bits.
    if (secure || (builtinAppMode(holder_.exeKey(), &builtin) && static_cast<uint8_t>(builtin) > 1)) {
      bits &= kNoWordHistoryMask;
    }
    // True for contextual English on with retroactive English off. With both on, or with
    // contextual English off, it is false.
    bool retroAsHint = s.contextualEnglish != 0 && s.retroactiveEnglish == 0;

    SessionSettings options;
    options.optionBits = bits;
    options.autoRestore = s.autoRestore != 0;
    // On the secure desktop word re-editing and shortcuts are withheld here, and hints, prediction
    // and learning below, whatever the settings say.
    options.reEditWord = s.reEditWord != 0 && !secure;
    options.underlineMisspelled = s.underlineMisspelled != 0;
    options.retroAsHint = retroAsHint;
    options.shortcuts = secure ? nullptr : &s.shortcuts;
    options.log = &tipLog;
    options.verbose = s.debugLogging != 0;
    session_->applySettings(options);

    HintSwitches hints;
    hints.mathResults = s.mathResults != 0;
    hints.numberChips = s.numberChips != 0;
    hints.typoHints = s.typoHints != 0;
    hints.toneHints = s.toneHints != 0;
    hints.dateHints = s.dateHints != 0;
    hints.hintsEnabled =
        !secure && (hints.mathResults || hints.numberChips || hints.typoHints || hints.toneHints || hints.dateHints);
    hints.prediction = !secure && s.systemTextPrediction != 0;
    // Learning depends on prediction: learnWords = 1 with systemTextPrediction = 0 still gives
    // false.
    hints.learning = hints.prediction && s.learnWords != 0;
    // Tests the bits after masking, so a process whose word history was taken away gets no offers
    // that would need it.
    hints.retroOffers = retroAsHint && (bits & option_bits::kWordHistory) != 0;
    hints.hostExe = holder_.exeKey();
    hints_->applySwitches(hints);

    // A chord half pressed under the previous hotkey must not complete under the new one, so it is
    // disarmed. The preserved key is then registered or removed to match.
    hotkeyKind_ = parseSwitchHotkey(s.switchHotkey);
    chordArmed_ = false;
    updatePreservedKey();
    // Forgetting what was last posted makes the next focus change send the language again,
    // provided the tray icon is shown and the desktop is not secure.
    lastPostedState_ = kNoPostedState;
    lastPostedWindow_ = nullptr;
  }

  gameModeInForce_ = settings_->gameMode != 0 && findAppWindow() != nullptr;

  bool inPlace = holder_.currentAppMode() == AppMode::InPlace;
  // Acts only on a change of mode. A composition begun under the old mode is asked to end before
  // the session is switched.
  if (inPlace != session_->inPlaceAllowed()) {
    if (composition_ != nullptr) endCompositionAsync();
    session_->setInPlaceMode(inPlace);
  }
}

// Drops the old pair before taking references on the new one, so the caller must hold its own
// references, above all when passing the pair already held. Either argument may be null.
void TextService::holdComposition(ITfComposition* composition, ITfContext* context) {
  releaseHeldComposition();
  composition_ = composition;
  compositionContext_ = context;
  if (composition_ != nullptr) composition_->AddRef();
  if (compositionContext_ != nullptr) compositionContext_->AddRef();
}

void TextService::releaseHeldComposition() {
  releaseInto(composition_);
  releaseInto(compositionContext_);
}

// Requests the end of the composition without committing the word. Leaving out TF_ES_SYNC lets TSF
// postpone the session, which makes this usable from OnEndEdit, where a synchronous write lock
// would be refused.
void TextService::endCompositionAsync() {
  if (composition_ == nullptr || compositionContext_ == nullptr) return;
  compositionContext_->AddRef();
  ComPtr<ITfContext> context = ComPtr<ITfContext>::adopt(compositionContext_);
  auto* session = new (std::nothrow) EndCompositionSession(this, context.get(), composition_, false);
  if (session == nullptr) {
    releaseHeldComposition();
    return;
  }
  HRESULT result = S_OK;
  HRESULT hr = context->RequestEditSession(clientId_, session, TF_ES_READWRITE, &result);
  session->Release();
  // A postponed session reports TF_S_ASYNC, which is a success code, so the hold stays until the
  // session runs. After a real failure no session will come, and the hold is dropped here.
  if (FAILED(hr) || FAILED(result)) releaseHeldComposition();
}

// Commits the current word in an edit session that also ends the composition. Without a context or
// composition there is nothing to commit into, so the word is just dropped, as it is when the
// request fails.
void TextService::commitWordAsync(ITfContext* context) {
  if (context == nullptr || composition_ == nullptr) {
    session_->dropWord();
    return;
  }
  auto* session = new (std::nothrow) EndCompositionSession(this, context, composition_, true);
  if (session == nullptr) {
    session_->dropWord();
    return;
  }
  // toggleVietnameseEnglish passes compositionContext_ itself, and the service gives up that
  // reference when the session runs. This one keeps the context alive for the length of the call.
  context->AddRef();
  ComPtr<ITfContext> hold = ComPtr<ITfContext>::adopt(context);
  HRESULT result = S_OK;
  HRESULT hr = context->RequestEditSession(clientId_, session, TF_ES_READWRITE, &result);
  session->Release();
  if (FAILED(hr) || FAILED(result)) session_->dropWord();
}

// Watches the top context of the document, after detaching from the previous one, so at most one
// context is watched. A null document manager leaves the service detached.
void TextService::adviseTextEditSink(ITfDocumentMgr* documentMgr) {
  unadviseTextEditSink();
  if (documentMgr == nullptr) return;
  ITfContext* top = nullptr;
  if (FAILED(documentMgr->GetTop(&top)) || top == nullptr) return;
  ComPtr<ITfSource> source;
  top->QueryInterface(IID_ITfSource, source.putVoid());
  DWORD cookie = kNoCookie;
  if (source && SUCCEEDED(source->AdviseSink(IID_ITfTextEditSink, static_cast<ITfTextEditSink*>(this), &cookie))) {
    // The reference from GetTop moves into editSinkContext_ without another AddRef; the failure
    // branch releases it instead.
    editSinkContext_ = top;
    editSinkCookie_ = cookie;
  } else {
    top->Release();
    editSinkCookie_ = kNoCookie;
  }
}

void TextService::unadviseTextEditSink() {
  if (editSinkContext_ != nullptr) {
    if (editSinkCookie_ != kNoCookie) {
      ComPtr<ITfSource> source;
      editSinkContext_->QueryInterface(IID_ITfSource, source.putVoid());
      if (source) source->UnadviseSink(editSinkCookie_);
    }
    releaseInto(editSinkContext_);
  }
  editSinkCookie_ = kNoCookie;
}

// GetFocus reports only windows of the calling thread's input queue, so the result is null while
// the focus is elsewhere.
HWND TextService::focusRoot() const {
  HWND focus = GetFocus();
  return focus == nullptr ? nullptr : GetAncestor(focus, GA_ROOT);
}

bool TextService::postCommand(AppCommand command, LPARAM lParam) {
  return postAppCommand(holder_.secureDesktop(), command, lParam);
}

void TextService::logLine(const std::string& message) const {
  if (debugLogEnabled()) tipLog(message);
}

// Marks the root window with 1 for Vietnamese or 2 for English. Zero is not used because GetPropW
// returns null for a missing property. When the focus has moved to another root, the old window
// loses its mark first, so one window at most carries it.
void TextService::publishLangMark() {
  HWND root = focusRoot();
  if (root != langMarkWindow_) removeLangMark();
  if (root != nullptr && !holder_.secureDesktop()) {
    SetPropW(root, kLangMarkProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(holder_.vietnamese() ? 1 : 2)));
    langMarkWindow_ = root;
  }
}

void TextService::removeLangMark() {
  // The window may have been destroyed since it was marked, hence the IsWindow test before
  // touching its property.
  if (langMarkWindow_ != nullptr && IsWindow(langMarkWindow_)) RemovePropW(langMarkWindow_, kLangMarkProperty);
  langMarkWindow_ = nullptr;
}

void TextService::removeTypedWordMark() {
  if (typedWordWindow_ != nullptr && IsWindow(typedWordWindow_)) RemovePropW(typedWordWindow_, kTypedWordProperty);
  typedWordWindow_ = nullptr;
  typedWordValue_ = 0;
}

// Brings the Alt+Z registration in line with the chosen hotkey and does nothing when they already
// agree. If PreserveKey fails the flag stays false, so a later call tries again.
void TextService::updatePreservedKey() {
  if (threadMgr_ == nullptr) return;
  bool wanted = hotkeyKind_ == SwitchHotkey::AltZ;
  if (wanted == preservedKeyRegistered_) return;
  ComPtr<ITfKeystrokeMgr> keystrokes;
  threadMgr_->QueryInterface(IID_ITfKeystrokeMgr, keystrokes.putVoid());
  if (!keystrokes) return;
  if (wanted) {
    preservedKeyRegistered_ =
        SUCCEEDED(keystrokes->PreserveKey(clientId_, kPreservedKeyGuid, &kAltZ, kPreservedKeyDescription,
                                          static_cast<ULONG>(wcslen(kPreservedKeyDescription))));
  } else {
    keystrokes->UnpreserveKey(kPreservedKeyGuid, &kAltZ);
    preservedKeyRegistered_ = false;
  }
}

// Switching to English commits the word in progress, while switching to Vietnamese resets the
// typing session. With no composition a null context is passed on, and commitWordAsync then drops
// the word.
void TextService::toggleVietnameseEnglish() {
  bool toEnglish = holder_.vietnamese();
  if (toEnglish) {
    commitWordAsync(composition_ != nullptr ? compositionContext_ : nullptr);
  } else {
    session_->resetTypingSession();
  }
  // Comes before publishLangMark, which reads the mode back from the holder.
  holder_.saveAppLanguage(!toEnglish);
  publishLangMark();
  logLine(toEnglish ? "mode: english" : "mode: vietnamese");
  LPARAM mode = toEnglish ? 0 : 1;
  // Records what is posted below, so a focus change within the same window does not send the same
  // mode again.
  lastPostedState_ = static_cast<uint8_t>(mode);
  lastPostedWindow_ = langMarkWindow_;
  postCommand(AppCommand::SetLanguage, mode);
  postCommand(AppCommand::LanguageToggled, mode);
}

// Decides on a focus change whether a handover survives. It is kept when the focus is still the
// requesting WPF window and its root is in the foreground; otherwise it is cleared and 0 is
// posted.
void TextService::releaseHandover(HWND focus) {
  if (!handedOver_ && !handoverRequested_) {
    publishTypedWord_ = false;
    return;
  }
  handedOver_ = false;
  HWND foreground = GetForegroundWindow();
  if (focus != nullptr && focus == requestWindow_ && GetAncestor(focus, GA_ROOT) == foreground && requestWasWpf_) {
    // Bit 0 says the handover goes on and bit 1 that the word was passed: 3 with a passed word, 1
    // without.
    postCommand(AppCommand::TipHandover, 1 | (wordPassed_ ? 2 : 0));
    publishTypedWord_ = wordPassed_;
    logLine("focus moved inside the handed-over WPF window -> direct kept");
    return;
  }
  clearHandover();
  postCommand(AppCommand::TipHandover, 0);
}

// Inside the web view host process, GA_ROOTOWNER climbs from the focused window to the window
// owning it, which may belong to another process. That process gives the application name. If the
// owner is this process, or no process id is found, the empty name removes the override.
void TextService::followWebViewHost() {
  if (holder_.exeKey() != kWebViewHostExe) return;
  HWND window = GetFocus();
  if (window == nullptr) window = GetForegroundWindow();
  HWND owner = window == nullptr ? nullptr : GetAncestor(window, GA_ROOTOWNER);
  TipPlatform& platform = holder_.platform();
  DWORD processId = platform.windowProcessId(owner);
  std::wstring host;
  if (processId != 0 && processId != GetCurrentProcessId()) host = fileNameOfPath(platform.processImagePath(processId));
  holder_.setAppNameOverride(host, host.empty() ? 0 : processId);
}

HRESULT TextService::OnSetFocus(ITfDocumentMgr* focus, ITfDocumentMgr*) {
  hints_->onFocusChange();
  acceptSpace_.mode = AcceptSpaceOutcome::Nothing;
  ++keyCounter_;
  hints_->countKey();

  HWND focusWindow = GetFocus();
  if (session_->wordInProgress() && debugLogEnabled()) {
    logLine("focus changed mid-word -> word dropped (" + std::to_string(session_->wordKeyCount()) + " keys, " +
            (focusWindow == lastFocusWindow_ ? "same window" : "other window") + ")");
  }
  lastFocusWindow_ = focusWindow;

  // State of the field being left is cleared first. Then the host name is updated before the
  // language is restored and the settings applied, so those two steps find the holder already
  // following the new application.
  if (composition_ != nullptr) endCompositionAsync();
  session_->resetTypingSession();
  resetField();
  chordArmed_ = false;
  preservedKeyPressed_ = false;
  resetTextToolSlot();
  packer_.clear();
  uipiLogged_ = false;
  removeTypedWordMark();
  releaseHandover(focusWindow);
  followWebViewHost();
  holder_.restoreAppLanguage();
  applySettings(false);

  // If this thread has no focused window, the foreground window stands in for it.
  HWND root = focusWindow != nullptr ? GetAncestor(focusWindow, GA_ROOT) : GetForegroundWindow();
  if (root != nullptr && focusWindow == nullptr) root = GetAncestor(root, GA_ROOT);
  // Only the lowest bit of the property counts: 3 gives 1, 2 gives 0, and a missing property gives
  // 0.
  suspended_ = (root != nullptr && (reinterpret_cast<uintptr_t>(GetPropW(root, kSuspendProperty)) & 1) != 0) ? 1 : 0;

  if (focus != nullptr) {
    publishLangMark();
    // While nothing is posted, the last state is forgotten, so the first focus change after the
    // tray icon is turned on sends the mode again.
    if (settings_->showTrayIcon == 0 || holder_.secureDesktop()) {
      lastPostedState_ = kNoPostedState;
      lastPostedWindow_ = nullptr;
    } else {
      uint8_t mode = holder_.vietnamese() ? 1 : 0;
      // Posts on a change of mode or of root window. Vietnamese in a second window is sent again,
      // while returning to a field in the same window with the same mode sends nothing.
      if (mode != lastPostedState_ || langMarkWindow_ != lastPostedWindow_) {
        postCommand(AppCommand::SetLanguage, mode);
        lastPostedState_ = mode;
        lastPostedWindow_ = langMarkWindow_;
      }
    }
  }
  adviseTextEditSink(focus);
  return S_OK;
}

// A push or pop changes which context is on top, so the edit sink is attached afresh. The word
// belonged to the earlier context and is dropped.
void TextService::contextChanged(const char* change) {
  if (threadMgr_ != nullptr) {
    ComPtr<ITfDocumentMgr> focus;
    if (SUCCEEDED(threadMgr_->GetFocus(focus.put())) && focus) adviseTextEditSink(focus.get());
  }
  if (session_->wordInProgress()) logLine(std::string("context ") + change + " mid-word -> word dropped");
  session_->dropWord();
}

HRESULT TextService::OnPushContext(ITfContext*) {
  contextChanged("pushed");
  return S_OK;
}

HRESULT TextService::OnPopContext(ITfContext*) {
  contextChanged("popped");
  return S_OK;
}

// Compares an edit made outside the service's own key session with the word being typed, and drops
// the word or has it rechecked when the two no longer fit. Edits that left the selection alone go
// no further than the empty-composition test.
HRESULT TextService::OnEndEdit(ITfContext* context, TfEditCookie cookie, ITfEditRecord* record) {
  if (context == nullptr || record == nullptr) return S_OK;
  // Our own key session's edits are the session's business.
  if (ownKeySession_) return S_OK;
  ComPtr<ITfRange> compositionRange;
  if (composition_ != nullptr && SUCCEEDED(composition_->GetRange(compositionRange.put())) && compositionRange) {
    BOOL empty = FALSE;
    // An empty composition with a word in progress means its text was removed from outside, so the
    // word has nothing left to stand on.
    if (SUCCEEDED(compositionRange->IsEmpty(cookie, &empty)) && empty && session_->wordInProgress()) {
      session_->dropWord();
      endCompositionAsync();
      return S_OK;
    }
  }
  BOOL changed = FALSE;
  if (FAILED(record->GetSelectionStatus(&changed)) || !changed) return S_OK;
  chordArmed_ = false;
  TsfTextSink sink(*this, context, cookie);
  HintPipeline* hints = hints_->pipeline();
  if (hints != nullptr && hints->hintShown() && fieldKind_ != FieldKind::ParentEdits) {
    // The hint stays only while the field still shows the text it was built from.
    const bool selection = sink.hasSelection();
    hints->onFieldEdited(selection, selection ? std::u16string() : sink.textBeforeCaret(hints->shownTailLength()));
  }
  // No range means that no composition is held or its range could not be read. The typing session
  // then rechecks its word against the text in the field.
  if (!compositionRange) {
    if (TypingSession* typing = session_->typingSession()) {
      recheckAfterOutsideEdit(*typing, sink);
      rememberInPlaceFailure();
    }
    return S_OK;
  }

  // The caret left the composition (a click elsewhere): the word ends with its text kept.
  TF_SELECTION selection{};
  ULONG fetched = 0;
  // Stays false when the selection cannot be read, so the word is dropped in that case too.
  bool inside = false;
  if (SUCCEEDED(context->GetSelection(cookie, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) && fetched == 1 &&
      selection.range != nullptr) {
    LONG start = 0;
    LONG end = 0;
    // Both ends must lie within the composition, borders included. For a composition from 10 to
    // 14, a caret at 14 gives end = 0 and is inside; a caret at 15 gives end > 0 and is outside.
    inside = SUCCEEDED(selection.range->CompareStart(cookie, compositionRange.get(), TF_ANCHOR_START, &start)) &&
             SUCCEEDED(selection.range->CompareEnd(cookie, compositionRange.get(), TF_ANCHOR_END, &end)) &&
             start >= 0 && end <= 0;
    // GetSelection hands over a reference to the range, which the caller must release.
    selection.range->Release();
  }
  if (!inside) {
    session_->dropWord();
    endCompositionAsync();
  }
  return S_OK;
}

// The composition is already over, so it is released without EndComposition. An end session still
// waiting will find that the held composition no longer matches and do nothing. Calls for other
// compositions are ignored.
HRESULT TextService::OnCompositionTerminated(TfEditCookie, ITfComposition* composition) {
  if (composition == nullptr || composition != composition_) return S_OK;
  if (session_->wordInProgress()) logLine("composition terminated by the app mid-word -> word dropped");
  releaseHeldComposition();
  session_->dropWord();
  return S_OK;
}

// This is the key sink's focus call, not the document one above. Losing the foreground hides the
// hint but leaves the word and the composition alone.
HRESULT TextService::OnSetFocus(BOOL foreground) {
  if (!foreground) {
    ++keyCounter_;
    hints_->countKey();
    if (HintPipeline* hints = hints_->pipeline()) hints->hideHint();
  }
  return S_OK;
}

// Handles the release of a modifier here because the key is left uneaten, and OnKeyUp need not
// follow then. The range VK_LSHIFT to VK_RMENU covers the left and right forms of Shift, Ctrl and
// Alt.
HRESULT TextService::OnTestKeyUp(ITfContext*, WPARAM key, LPARAM, BOOL* eaten) {
  if (eaten == nullptr) return E_INVALIDARG;
  preservedKeyPressed_ = false;
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || (key >= VK_LSHIFT && key <= VK_RMENU) ||
      key == VK_LWIN || key == VK_RWIN) {
    modifierHotkey(key, false);
  }
  *eaten = FALSE;
  return S_OK;
}

HRESULT TextService::OnKeyUp(ITfContext*, WPARAM, LPARAM, BOOL* eaten) {
  if (eaten == nullptr) return E_INVALIDARG;
  preservedKeyPressed_ = false;
  *eaten = FALSE;
  return S_OK;
}

HRESULT TextService::OnPreservedKey(ITfContext*, REFGUID guid, BOOL* eaten) {
  if (eaten == nullptr) return E_INVALIDARG;
  *eaten = FALSE;
  // While suspended or in game mode the key stays uneaten, so the application can use Alt+Z
  // itself.
  if (!IsEqualGUID(guid, kPreservedKeyGuid) || (suspended_ & 3) != 0 || gameModeInForce_) return S_OK;
  *eaten = TRUE;
  // Auto-repeat toggles once per press.
  if (!preservedKeyPressed_) {
    // Cleared again by a key release or a focus change, which makes the next press count as new.
    preservedKeyPressed_ = true;
    toggleVietnameseEnglish();
  }
  return S_OK;
}

HRESULT TextService::EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out) { return enumDisplayAttributeInfo(out); }

HRESULT TextService::GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out) {
  return getDisplayAttributeInfo(guid, out);
}

// Builds the service with its two ports and returns the requested interface. A missing session or
// engine is reported as E_OUTOFMEMORY, while failed hints are tolerated because create puts a
// substitute in their place.
HRESULT createTextService(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  std::unique_ptr<TypingSessionPort> session(new (std::nothrow) CoreTypingSession());
  // The plain pointer is kept because ownership moves into the service, yet the hints need the
  // service's address, which does not exist until create returns.
  auto* hints = new (std::nothrow) PipelineCaretHints();
  TextService* service = TextService::create(settingsHolder(), std::move(session), std::unique_ptr<CaretHintPort>(hints));
  if (service == nullptr) return E_OUTOFMEMORY;
  if (hints != nullptr) hints->setService(service);
  HRESULT hr = service->QueryInterface(iid, out);
  // Gives up the creation reference. After a successful QueryInterface the caller's reference
  // keeps the service alive; after a failed one this destroys it.
  service->Release();
  return hr;
}

}  // namespace sln::tip
