// The key sink and the field classification around it: which keys the text service
// takes, the synchronous key edit session, the Ctrl+Shift chord and the fallbacks.
#include <inputscope.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

#include "core/debug_log.h"
#include "core/typing_session.h"
#include "core/utf.h"
#include "tip/app_language.h"
#include "tip/hint_text.h"
#include "tip/outside_edit.h"
#include "tip/win/edit_session.h"
#include "tip/win/input_scopes.h"
#include "tip/win/com_ptr.h"
#include "tip/win/module.h"
#include "tip/win/text_service.h"
#include "tip/win/tsf_text_sink.h"

namespace sln::tip {
namespace {

// Decides at key down whether the text service takes a key, and runs the taken ones through
// synchronous edit sessions. OnTestKeyDown counts the key, classifies the field between words and
// leaves a memo and an accept-space decision; OnKeyDown uses these only if they still match the
// key. classifyContext chooses the context to edit and the session flags that go with it. A key
// the session leaves alone may still be retyped, for the keyboard layout or for an IMM host.
constexpr UINT kPreservedVirtualKey = 0x5A;

// The range test works because the left and right Shift, Ctrl and Alt codes are consecutive, 0xA0
// to 0xA5. Caps Lock counts as a modifier, so pressing it neither advances keyCounter_ nor makes
// the typed word unknown.
bool isModifierKey(WPARAM key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         (key >= VK_LSHIFT && key <= VK_RMENU) || key == VK_LWIN || key == VK_RWIN;
}

// One read of the thread's key state: every GetKeyState is a trip to the server on some
// systems, and a key asks for up to six of them.
KeyModifiers currentModifiers() {
  BYTE keys[256];
  KeyModifiers modifiers;
  if (!GetKeyboardState(keys)) return modifiers;
  modifiers.shift = (keys[VK_SHIFT] & 0x80) != 0;
  modifiers.ctrl = (keys[VK_CONTROL] & 0x80) != 0;
  modifiers.alt = (keys[VK_MENU] & 0x80) != 0;
  modifiers.win = (keys[VK_LWIN] & 0x80) != 0 || (keys[VK_RWIN] & 0x80) != 0;
  // The toggle lives in the low bit; the high bit would only say that Caps Lock is being held
  // down.
  modifiers.capsLock = (keys[VK_CAPITAL] & 1) != 0;
  return modifiers;
}

// The extra info belongs to the message the thread retrieved last, so this must be asked while
// that key is being handled.
bool injectedKey() { return static_cast<ULONG_PTR>(GetMessageExtraInfo()) == kInjectionMarker; }

// The value is initialised before the early returns, so it may be cleared even after false. After
// true the caller must clear it, since it can hold a reference. An unset compartment can succeed
// with an empty variant, which is why callers check the type.
bool readCompartment(IUnknown* object, REFGUID guid, VARIANT& value) {
  VariantInit(&value);
  ComPtr<ITfCompartmentMgr> manager;
  if (object == nullptr || FAILED(object->QueryInterface(IID_ITfCompartmentMgr, manager.putVoid())) || !manager) {
    return false;
  }
  ComPtr<ITfCompartment> compartment;
  if (FAILED(manager->GetCompartment(guid, compartment.put())) || !compartment) return false;
  return SUCCEEDED(compartment->GetValue(&value));
}

// An unreadable compartment, or one that doesn't hold a VT_I4, counts as not set. A mask of -1
// accepts a nonzero value of whatever kind, while a mask of 1 looks at the low bit alone: the
// value 2 passes the first and fails the second.
bool compartmentFlag(IUnknown* object, REFGUID guid, LONG mask) {
  VARIANT value;
  if (!readCompartment(object, guid, value)) return false;
  bool set = value.vt == VT_I4 && (value.lVal & mask) != 0;
  VariantClear(&value);
  return set;
}

// Runs the key through the typing session with the field open for writing.
class KeyEditSession final : public EditSession {
 public:
  // The pointer to the caller's flag is borrowed. That holds because the session is requested with
  // TF_ES_SYNC, so it has run or been refused before the caller's variable goes out of scope.
  KeyEditSession(TextService* service, ITfContext* context, const KeyEvent& key, BOOL* eaten)
      : service_(service), context_(context), key_(key), eaten_(eaten) {}

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    TypingSession* session = service_->session().typingSession();
    // S_OK with the flag untouched means that the session ran but left the key to the application.
    if (session == nullptr) return S_OK;
    TsfTextSink sink(*service_, context_, cookie);
    // Scopes are read only for the character that would start a word; a word under way isn't cut
    // off by them.
    if (!service_->session().wordInProgress() && key_.kind == KeyClass::Character) {
      InputScope scopes[kMaxScopes];
      size_t count = readInputScopes(context_, cookie, scopes);
      // E-mail, digits, numbers, passwords, telephone, PIN and alphanumeric scopes.
      if (scopeIn(scopes, count, {4, 5, 28, 29, 31, 32, 33, 34, 35, 39, 40, 63, 64, 65, 66})) return S_OK;
      if (session->inPlaceAllowed && !session->inPlaceOff && isChromiumBrowser(service_->holder().exeKey()) &&
          scopeIn(scopes, count, {1})) {
        // inPlaceOff keeps this block from running again while it stands, so the log line isn't
        // repeated for each word. inPlaceWord is cleared as well, because the word about to start
        // must already compose.
        session->inPlaceOff = 1;
        session->inPlaceWord = 0;
        if (debugLogEnabled()) {
          tipLog("browser address bar (IS_URL): composition for this field (in-place breaks on inline autocomplete)");
        }
      }
    }
    *eaten_ = processKey(*session, key_, sink) ? TRUE : FALSE;
    return S_OK;
  }

 private:
  TextService* service_;
  ITfContext* context_;
  KeyEvent key_;
  BOOL* eaten_;
};

// Types one character at the caret, so that a retyped key keeps its place among keys
// typed ahead of it.
class InsertCharSession final : public EditSession {
 public:
  // The caller's flag turns true only once the character is written, which tells a session that
  // typed from one that merely ran.
  InsertCharSession(ITfContext* context, char16_t unit, bool* done) : context_(context), unit_(unit), done_(done) {}

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    TF_SELECTION selection{};
    ULONG fetched = 0;
    if (FAILED(context_->GetSelection(cookie, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) || fetched != 1 ||
        selection.range == nullptr) {
      return S_OK;
    }
    ComPtr<ITfRange> range = ComPtr<ITfRange>::adopt(selection.range);
    const WCHAR text[1] = {static_cast<WCHAR>(unit_)};
    // SetText replaces what the range covers, so selected text is overwritten just as it would be
    // by a typed key.
    if (FAILED(range->SetText(cookie, 0, text, 1))) return S_OK;
    // The range now covers the new character; collapsing it to its end puts the caret behind that
    // character.
    range->Collapse(cookie, TF_ANCHOR_END);
    TF_SELECTION next{};
    next.range = range.get();
    next.style.ase = TF_AE_NONE;
    // A failed SetSelection doesn't undo the success: the character is in the field, and reporting
    // failure would make the caller type it again.
    context_->SetSelection(cookie, 1, &next);
    *done_ = true;
    return S_OK;
  }

 private:
  ITfContext* context_;
  char16_t unit_;
  bool* done_;
};

// Takes back the space after an accepted completion for the punctuation typed next, or
// swallows a space typed after such punctuation.
class AcceptSpaceSession final : public EditSession {
 public:
  AcceptSpaceSession(TextService* service, ITfContext* context, const TextService::AcceptSpaceDecision* decision,
                     bool* done)
      : service_(service), context_(context), decision_(decision), done_(done) {}

  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
    TsfTextSink sink(*service_, context_, cookie);
    // With a selection or an open composition, the text before the caret is not a plain place to
    // attach to, so the key stays an ordinary one.
    if (sink.hasSelection() || service_->heldComposition() != nullptr) return S_OK;
    const std::u16string before = sink.textBeforeCaret(decision_->expected.size() + 2);
    // The text is compared again because the field may have changed since the decision. For an
    // attach, the space before the caret then gives way to the replacement; for a swallowed space
    // nothing is edited, and the match alone is enough.
    if (!sln::endsWithText(before, decision_->expected)) return S_OK;
    *done_ = decision_->mode == AcceptSpaceOutcome::SwallowSpace || sink.replaceBeforeCaret(u" ", decision_->replacement);
    return S_OK;
  }

 private:
  TextService* service_;
  ITfContext* context_;
  const TextService::AcceptSpaceDecision* decision_;
  bool* done_;
};

// Caps Lock is left out, so hint keys behave the same with it on or off.
bool modifierHeld() {
  const KeyModifiers held = currentModifiers();
  return held.shift || held.ctrl || held.alt || held.win;
}

// The pointer is nulled before Release runs, so code reached from the release can't find the old
// object, and a second call does nothing.
template <typename T>
void releaseInto(T*& pointer) {
  if (pointer != nullptr) std::exchange(pointer, nullptr)->Release();
}

}  // namespace

// Forgets what was learned about the last field. The once-per-field log flags are cleared, the
// parent reference is dropped, and a parent given up earlier may be tried again. Clearing the memo
// keeps OnKeyDown from relying on a classification made for the old field.
void TextService::resetField() {
  fieldKind_ = FieldKind::Ordinary;
  immRetypeLogged_ = false;
  fieldWpfDefaultStore_ = false;
  releaseInto(parentContext_);
  parentUnusable_ = false;
  contextLogged_ = false;
  passThroughLogged_ = false;
  memoValid_ = false;
}

// Moves the field from its parent context to composition. parentUnusable_ stops a later
// classifyContext from fetching the parent again, and editTarget returns the field's own context
// from here on. inPlaceWord changes only between words, since a word already started keeps its
// mode.
void TextService::giveParentUp() {
  parentUnusable_ = true;
  releaseInto(parentContext_);
  fieldKind_ = FieldKind::CompositionOnly;
  if (TypingSession* s = session_->typingSession()) {
    s->compositionOnlyContext = 1;
    if (!session_->wordInProgress()) s->inPlaceWord = 0;
  }
}

// Gathers facts about the context and the focus window, has decideField judge them, then copies
// the decision into the members and the session. The session's flags are read into the inputs
// before they are overwritten.
void TextService::classifyContext(ITfContext* context) {
  // A handover that stands is acknowledged, asked again or found unusable first.
  const bool wasHandedOver = handedOver_;
  checkHandoverOnWordStart();
  // True only if a handover stood before the check and is now neither held nor asked for again; a
  // renewed request doesn't count as lost.
  const bool handoverLost = wasHandedOver && !handedOver_ && !handoverRequested_;
  // The old parent must go before the lookup, because the detach below overwrites the pointer
  // without releasing it.
  releaseInto(parentContext_);
  ContextFlags flags;
  flags.console = console_;
  HWND focusWindow = nullptr;
  std::u16string className;
  ComPtr<ITfDocumentMgr> documentMgr;
  // Without a document manager the context counts as absent: the flags keep their defaults and the
  // focus window isn't looked at.
  if (context != nullptr && SUCCEEDED(context->GetDocumentMgr(documentMgr.put())) && documentMgr) {
    flags.hasContext = 1;
    flags.disabled = compartmentFlag(context, GUID_COMPARTMENT_KEYBOARD_DISABLED, -1) ||
                     compartmentFlag(context, GUID_COMPARTMENT_EMPTYCONTEXT, -1);
    TF_STATUS status{};
    if (SUCCEEDED(context->GetStatus(&status))) {
      flags.transitory = (status.dwStaticFlags & TF_SS_TRANSITORY) != 0;
      flags.readOnly = (status.dwDynamicFlags & TF_SD_READONLY) != 0;
    }
    // A parent is looked for only behind a transitory context; an ordinary one is edited itself.
    if (flags.transitory) {
      flags.cuasEmulated = compartmentFlag(documentMgr.get(), kCompartmentCuasEmulated, 1);
      VARIANT parent;
      if (!parentUnusable_ && readCompartment(documentMgr.get(), kCompartmentTransitoryExtensionParent, parent)) {
        if (parent.vt == VT_UNKNOWN && parent.punkVal != nullptr) {
          ComPtr<ITfDocumentMgr> parentMgr;
          parent.punkVal->QueryInterface(IID_ITfDocumentMgr, parentMgr.putVoid());
          // A document manager that names itself as its parent offers no other context to edit, so
          // it counts as having none.
          if (parentMgr && parentMgr.get() != documentMgr.get()) {
            flags.hasParent = 1;
            ComPtr<ITfContext> top;
            TF_STATUS parentStatus{};
            // An unreadable parent keeps parentTransitory at 1: it is never edited.
            if (SUCCEEDED(parentMgr->GetTop(top.put())) && top && SUCCEEDED(top->GetStatus(&parentStatus))) {
              flags.parentTransitory = (parentStatus.dwStaticFlags & TF_SS_TRANSITORY) != 0;
              if (!flags.parentTransitory) parentContext_ = top.detach();
            }
          }
        }
        VariantClear(&parent);
      }
    }
    focusWindow = GetFocus();
    if (focusWindow != nullptr) {
      flags.unicodeWindow = IsWindowUnicode(focusWindow) != FALSE;
      wchar_t real[64] = {};
      wchar_t name[128] = {};
      // RealGetWindowClassW can report the base class of a control registered under another name,
      // so a derived edit control is still recognisable. Both names are therefore compared.
      UINT realUnits = RealGetWindowClassW(focusWindow, real, 64);
      int nameUnits = GetClassNameW(focusWindow, name, 128);
      // wchar_t and char16_t are both 16 bits wide on Windows, so the buffers can be
      // reinterpreted; a count of 0 gives an empty name.
      std::u16string realClass(reinterpret_cast<const char16_t*>(real), realUnits > 0 ? realUnits : 0);
      className.assign(reinterpret_cast<const char16_t*>(name), nameUnits > 0 ? nameUnits : 0);
      flags.editControl = classLooksLikeEdit(realClass, className);
      flags.wpf = isWpfWindowClass(className);
    }
  }

  TypingSession* s = session_->typingSession();
  FieldInputs in;
  in.flags = flags;
  in.parentUnusable = parentUnusable_;
  const std::string exe = holder_.exeKey();
  const std::string effective = holder_.effectiveAppKey();
  in.exeKey = exe;
  in.effectiveAppName = effective;
  in.className = className;
  // The ring is filled by rememberInPlaceFailure, so a control class that failed once influences
  // the decision for later fields of that class.
  in.classInFailureRing = failureRing_.contains(className);
  if (s != nullptr) {
    in.session.wordInProgress = session_->wordInProgress();
    in.session.inPlaceAllowed = s->inPlaceAllowed;
    in.session.inPlaceOff = s->inPlaceOff;
    in.session.passThrough = s->passThrough;
    in.session.asyncStoreLogged = s->asyncStoreLogged;
    in.session.asTyped = s->asTyped;
    in.session.compositionForField = s->compositionForField;
    in.session.compositionOnlyContext = s->compositionOnlyContext;
  }
  FieldDecision d = decideField(in);
  fieldKind_ = d.kind;
  fieldIsWpf_ = d.wpf;
  fieldWpfDefaultStore_ = d.wpfDefaultStore;
  // isTypedWordBeforeEditCaret depends on this window and answers 0 without it.
  editWindow_ = d.editWindow ? focusWindow : nullptr;
  // A parent that was turned down is released here, so editTarget can't return it.
  if (!d.keepParent) releaseInto(parentContext_);
  if (!contextLogged_ && debugLogEnabled()) {
    contextLogged_ = true;
    tipLog(describeContext(flags, d.kind, className));
  }
  className_ = className;
  // The field's own state is complete at this point; the rest only sets up the session, so a
  // missing one can end the work here.
  if (s == nullptr) return;
  const bool word = session_->wordInProgress();
  if (d.setImmHost) {
    s->immHost = 1;
    s->reentryArmed = 0;
  }
  s->asyncStore = d.asyncStore;
  // A word in progress finishes in the mode it began with: inPlaceOff is set at once, but
  // inPlaceWord only between words.
  if (d.composeFromFirstLetter) {
    s->inPlaceOff = 1;
    if (!word) s->inPlaceWord = 0;
    // A WPF text field logs its reason further down, so it is skipped here to avoid a second line.
    if (!d.composeReason.empty() && !d.wpfTextField) logLine(std::string(d.composeReason));
  }
  s->appGetsKeys = d.appGetsKeys;
  setPublishTypedWord(d.publishTypedWord);
  if (d.wpfDefaultStore) {
    if (d.startPassThrough) {
      // The word is dropped as pass-through begins, so no half-typed word stays behind in the
      // session.
      sln::dropWord(*s);
      s->passThrough = 1;
      s->immHost = 0;
      logLine(std::string(kLogWpfDefaultStore));
    }
    publishTypedWord();
    requestHandover(kHandoverWpfDefaultStore.data(), true);
  } else {
    if (d.wpfTextField) {
      s->immHost = 1;
      s->reentryArmed = 0;
      s->checkCompositionStore = 1;
      if (d.composeFromFirstLetter && d.composeReason == kLogWpfTextField) logLine(std::string(kLogWpfTextField));
    }
    // The composition-only settings are needed only if this handover wasn't called for or its
    // request returned false.
    const bool handed =
        d.handover == HandoverAsk::NoSurroundingText && requestHandover(kHandoverNoSurroundingText.data(), false);
    if (!handed && d.applyCompositionOnly) {
      s->compositionOnlyContext = d.compositionOnlyContext;
      if (d.setInPlaceWord) s->inPlaceWord = d.inPlaceWord;
    }
  }
  // A handover that stood may have gone: the field is then typed here, composing.
  if (handoverLost) {
    // This comes last so that it overrides what the decision has just set.
    s->compositionOnlyContext = 1;
    if (!session_->wordInProgress()) s->inPlaceWord = 0;
  }
}

// Turns a failure noted during an edit session into a lasting one, filed under the class name that
// classifyContext stored. The flag is cleared first, so one failure counts once, and the log line
// appears only when remember returns true.
void TextService::rememberInPlaceFailure() {
  TypingSession* s = session_->typingSession();
  if (s == nullptr) return;
  const bool failed = s->inPlaceFailed != 0;
  s->inPlaceFailed = 0;
  if (failed && failureRing_.remember(className_)) {
    logLine("in-place unreliable in this control kind (class " + printableClass(className_) +
            ") -> it composes from now on in this app");
  }
}

// Asks the edit control itself whether the typed word stands before the caret. The answer is 0
// when the question can't be put here, 1 when the text matches, and 2 when there is a selection,
// the control's replies don't fit together or the text differs. The context must be the parent
// being edited.
int TextService::isTypedWordBeforeEditCaret(ITfContext* context, std::u16string_view text) {
  if (fieldKind_ != FieldKind::ParentEdits || context == nullptr || context != parentContext_ ||
      editWindow_ == nullptr || text.empty()) {
    return 0;
  }
  // The window must belong to this thread, because a message sent to another thread would make
  // this one wait for it.
  if (GetFocus() != editWindow_ || GetWindowThreadProcessId(editWindow_, nullptr) != GetCurrentThreadId()) return 0;
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(editWindow_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != end) return 2;
  const LRESULT line = SendMessageW(editWindow_, EM_LINEFROMCHAR, start, 0);
  const LRESULT lineStart = SendMessageW(editWindow_, EM_LINEINDEX, line, 0);
  if (line < 0 || lineStart < 0 || static_cast<LRESULT>(start) < lineStart) return 2;
  // EM_GETSEL counts from the start of the whole text, and EM_LINEINDEX gives where the line
  // starts. A caret at 57 in a line starting at 50 is thus at column 7.
  const size_t column = start - static_cast<DWORD>(lineStart);
  // A word longer than the column can't stand before the caret, and the subtraction in the
  // comparison below would wrap around: a word of 5 at column 3, for example.
  if (column > 0xFFFE || column < text.size()) return 2;
  std::u16string buffer(column + 2, u'\0');
  // EM_GETLINE reads the buffer size from the first unit and adds no terminator, so the returned
  // count is what tells how much was copied.
  buffer[0] = static_cast<char16_t>(column + 2);
  const LRESULT got = SendMessageW(editWindow_, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
  if (got < 0 || static_cast<size_t>(got) < column) return 2;
  // At column 7 with a word of three units, units 4 to 6 are compared.
  if (std::u16string_view(buffer).substr(column - text.size(), text.size()) != text) return 2;
  TypingSession* s = session_->typingSession();
  if (s != nullptr && !s->misreadLogged && debugLogEnabled()) {
    tipLog("Edit: caret " + std::to_string(start) + ", line " + std::to_string(line) + ", column " +
           std::to_string(column) + ", length " + std::to_string(GetWindowTextLengthW(editWindow_)) +
           " -> the typed word is there");
  }
  return 1;
}

// Toggles on release rather than on press, so that Ctrl+Shift plus another key stays a shortcut:
// translateKey disarms the chord for such a key. Ctrl down gives 1, Shift down gives 3 and arms,
// and Shift up gives 1 and toggles. With Alt held too the value is 7, which doesn't arm.
void TextService::modifierHotkey(WPARAM key, bool down) {
  if (hotkeyKind_ != SwitchHotkey::CtrlShift || (suspended_ & 3) != 0 || gameModeInForce_) return;
  const KeyModifiers state = currentModifiers();
  uint8_t held = 0;
  if (state.ctrl) held |= 1;
  if (state.shift) held |= 2;
  if (state.alt) held |= 4;
  if (state.win) held |= 8;
  uint8_t bit = 0;
  if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL) bit = 1;
  if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT) bit = 2;
  if (key == VK_MENU || key == VK_LMENU || key == VK_RMENU) bit = 4;
  if (key == VK_LWIN || key == VK_RWIN) bit = 8;
  // The key state may be set before or after the key is delivered: the key's own bit
  // is taken from the event, not from the state.
  const uint8_t now = down ? (held | bit) : (held & ~bit);
  constexpr uint8_t kChord = 3;
  if (now == kChord) {
    chordArmed_ = true;
    return;
  }
  // Disarming before the toggle makes the release of the second chord key do nothing, since
  // wasArmed is then false. The mask also refuses a release while Alt or a Windows key is held.
  const bool wasArmed = chordArmed_;
  chordArmed_ = false;
  if (!down && (now & ~kChord) == 0 && wasArmed) toggleVietnameseEnglish();
}

// False means that the key is not for the typing session. Modifiers are routed to the chord code
// from here, and other keys disarm it, so the call has effects even when its result is not used.
bool TextService::translateKey(WPARAM key, KeyEvent& out) {
  out = KeyEvent();
  out.kind = KeyClass::NotTyped;
  if (isModifierKey(key)) {
    modifierHotkey(key, true);
    return false;
  }
  chordArmed_ = false;
  if ((suspended_ & 3) != 0 || gameModeInForce_ || !holder_.vietnamese()) return false;
  // The application's mode is looked at only between words, so a word under way stays with the
  // session when the mode changes.
  if (!session_->wordInProgress()) {
    const AppMode mode = holder_.currentAppMode();
    if (handedOver_ || handoverRequested_ || mode == AppMode::Direct) {
      // In direct mode or with a handover, the key is left alone only while the hook really types
      // here; otherwise the session handles it.
      if (isHookTypingHere()) return false;
    } else if (mode == AppMode::HookFallback || mode == AppMode::Off) {
      return false;
    }
  }
  const KeyModifiers modifiers = currentModifiers();
  out = classifyKey(static_cast<uint32_t>(key), modifiers);
  return true;
}

// Folds two results into one: hr tells whether the request itself worked, result what the session
// returned or why it was refused. Release gives up only the creator's reference, after the
// synchronous call is over.
HRESULT TextService::requestKeyEditSession(ITfContext* target, const KeyEvent& key, BOOL& eaten) {
  auto* edit = new (std::nothrow) KeyEditSession(this, target, key, &eaten);
  if (edit == nullptr) return E_OUTOFMEMORY;
  HRESULT result = E_FAIL;
  HRESULT hr = target->RequestEditSession(clientId_, edit, TF_ES_SYNC | TF_ES_READWRITE, &result);
  edit->Release();
  return FAILED(hr) ? hr : result;
}

// Types the US character for a key whose current layout would type something else. With act false
// it only answers whether it would, so OnTestKeyDown can claim the key; OnKeyDown then calls it
// with act true to type it. False leaves the key to the other paths.
bool TextService::retypeForLayout(ITfContext* context, WPARAM key, bool act) {
  // The key is used as an index into retypeCache_, hence the limit of 255.
  if (key > 255 || context == nullptr || isModifierKey(key)) return false;
  const KeyModifiers modifiers = currentModifiers();
  const KeyEvent us = classifyKey(static_cast<uint32_t>(key), modifiers);
  if (us.kind != KeyClass::Character || us.character == 0 || us.character > 0xFFFF) return false;
  HKL layout = layoutProbe_->currentLayout();
  // The low word of a layout handle is its language identifier; layouts of other languages are
  // left to type as they do.
  if ((reinterpret_cast<uintptr_t>(layout) & 0xFFFF) != 0x042A) return false;
  // The cache holds answers for a single layout, so a change of layout wipes it.
  if (layout != retypeLayout_) {
    memset(retypeCache_, 0, sizeof(retypeCache_));
    retypeLayout_ = layout;
  }
  // An entry of 0 means not asked yet, 1 that the layout types the US character and 2 that it
  // doesn't. Caps Lock and Shift select the entry because they change what a key types.
  uint8_t& entry = retypeCache_[modifiers.capsLock][modifiers.shift][key];
  if (entry == 0) {
    BYTE state[256] = {};
    // Only the two states that index the cache are passed on; a third one would get into the
    // stored answer without being part of its index.
    if (modifiers.shift) state[VK_SHIFT] = 0x80;
    if (modifiers.capsLock) state[VK_CAPITAL] = 1;
    wchar_t buffer[8] = {};
    const int units = layoutProbe_->typedBy(static_cast<UINT>(key), state, buffer, 8, layout);
    char32_t typed = 0;
    // Another count leaves typed at 0, which can't equal the US character because that was checked
    // to be nonzero, so the entry becomes 2.
    if (units == 1) typed = buffer[0];
    if (units == 2 && IS_HIGH_SURROGATE(buffer[0]) && IS_LOW_SURROGATE(buffer[1])) {
      // The units 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
      typed = 0x10000 + ((static_cast<char32_t>(buffer[0]) - 0xD800) << 10) + (buffer[1] - 0xDC00);
    }
    entry = typed == us.character ? 1 : 2;
    if (entry == 2 && layout != retypeLoggedLayout_) {
      retypeLoggedLayout_ = layout;
      if (debugLogEnabled()) {
        char line[128];
        wsprintfA(line, "keyboard layout %08I64X does not type like US: keys let through are retyped (#121)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(layout)));
        tipLog(line);
      }
    }
  }
  // The cached answer covers only the key and the layout. The state of the application and the
  // field can change between keys, so it is checked on each call.
  if (entry != 2 || (suspended_ & 3) != 0 || gameModeInForce_ || holder_.currentAppMode() == AppMode::Off ||
      holder_.secureDesktop() || compartmentFlag(context, GUID_COMPARTMENT_KEYBOARD_DISABLED, -1) ||
      compartmentFlag(context, GUID_COMPARTMENT_EMPTYCONTEXT, -1)) {
    return false;
  }
  TF_STATUS status{};
  // A status that can't be read doesn't stop the retyping; only a known read-only field does.
  if (SUCCEEDED(context->GetStatus(&status)) && (status.dwDynamicFlags & TF_SD_READONLY) != 0) return false;
  if (!act) return true;
  const char16_t unit = static_cast<char16_t>(us.character);
  // Typed in the field itself where the session edits it, so that the character keeps
  // its place among keys typed ahead; elsewhere sent as a key, after them.
  TypingSession* s = session_->typingSession();
  const bool edits = s != nullptr && !s->immHost && !s->passThrough && !fieldWpfDefaultStore_;
  if (edits) {
    bool done = false;
    auto* insert = new (std::nothrow) InsertCharSession(context, unit, &done);
    if (insert != nullptr) {
      HRESULT result = E_FAIL;
      ownKeySession_ = true;
      HRESULT hr = context->RequestEditSession(clientId_, insert, TF_ES_SYNC | TF_ES_READWRITE, &result);
      ownKeySession_ = false;
      insert->Release();
      // A refused session or a failed SetText falls through to the injected key. After a success
      // the function must return here, or the character would be typed twice.
      if (SUCCEEDED(hr) && result == S_OK && done) return true;
    }
  }
  return injectUnicodeKey(*injector_, static_cast<wchar_t>(unit));
}

// Sends a key again that was claimed in the test but that the session then left alone. Characters
// go out as Unicode input, editing keys and chords as virtual keys. False means that the kind
// can't be sent again or that the sending failed.
bool TextService::retypeForImmHost(const KeyEvent& key, WPARAM virtualKey, LPARAM flags) {
  bool sent = false;
  if (key.kind == KeyClass::Character && key.character >= 1 && key.character <= 0xFFFF) {
    sent = injectUnicodeKey(*injector_, static_cast<wchar_t>(key.character));
  } else if (key.kind == KeyClass::Backspace || key.kind == KeyClass::TabEnterEscape ||
             key.kind == KeyClass::Navigation || key.kind == KeyClass::Chord) {
    // Bits 16 to 23 of the key message's flags hold the scan code and bit 24 the extended-key
    // mark. Flags of 0x014B0001 give scan code 0x4B with the mark set, which keeps the arrow key
    // apart from the numeric pad. A missing scan code is derived from the virtual key.
    WORD scan = static_cast<WORD>((flags >> 16) & 0xFF);
    if (scan == 0) scan = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC));
    sent = injectVirtualKey(*injector_, static_cast<WORD>(virtualKey), scan, ((flags >> 24) & 1) != 0);
  } else {
    return false;
  }
  if (!immRetypeLogged_) {
    immRetypeLogged_ = true;
    logLine(sent ? "IMM host: claimed key let through -> retyped (#134)"
                 : "IMM host: retyping a claimed key failed (SendInput)");
  }
  return sent;
}

// A field that was handed over isn't typed in here, whatever its kind. A composition-only field
// does count as typed in.
bool TextService::typesInField() const {
  return !handedOver_ && fieldKind_ != FieldKind::NoTyping && fieldKind_ != FieldKind::NoContext;
}

// The pointer is borrowed. A caller that may give the parent up while still using it must hold a
// reference of its own, as OnKeyDown does.
ITfContext* TextService::editTarget(ITfContext* context) const {
  return fieldKind_ == FieldKind::ParentEdits && parentContext_ != nullptr ? parentContext_ : context;
}

// Fills the reused hintInput_ and passes it to the pipeline. The object outlives the key, so most
// fields are reset first. The retro texts and wordInPlace are not, and mean something only while
// retroOffered or wordInProgress is true.
void TextService::reportKeyToHints(const KeyEvent& key, ITfContext* context, bool sessionRan) {
  HintPipeline* hints = hints_->pipeline();
  if (hints == nullptr) return;
  HintKeyInput& in = hintInput_;
  TypingSession* s = session_->typingSession();
  in.key = key;
  in.context = context;
  in.sessionSawKey = sessionRan;
  in.fieldBlocked = holder_.secureDesktop() || console_ || handedOver_ || fieldKind_ == FieldKind::CompositionOnly ||
                    fieldKind_ == FieldKind::NoTyping || fieldKind_ == FieldKind::NoContext || s == nullptr ||
                    s->compositionForField != 0;
  in.englishMode = !holder_.vietnamese();
  in.passwordEdit = false;  // the pipeline asks the focus window itself
  in.committedWord.keys.clear();
  in.committedWord.text.clear();
  in.retroOffered = false;
  in.wordInProgress = false;
  in.wordShown.clear();
  in.rawKeys.clear();
  in.englishWord = false;
  // For a blocked field the key and the flags are still reported, but none of the session's text.
  if (s != nullptr && !in.fieldBlocked) {
    // Set only by the key that ended the word, so a second space repeats nothing.
    if (sessionRan && !s->lastCommitted.text.empty()) {
      in.committedWord.keys = wideToU32(s->lastCommitted.keys);
      in.committedWord.text = wideToU32(s->lastCommitted.text);
    }
    in.retroOffered = !s->retroHint.display.empty();
    if (in.retroOffered) {
      in.retroShown = s->retroHint.display;
      in.retroOld = s->retroHint.oldText;
      in.retroNew = s->retroHint.newText;
    }
    in.wordInProgress = session_->wordInProgress();
    if (in.wordInProgress) {
      // An open composition overrules the session's flag: the word then counts as composed, not as
      // typed in place.
      in.wordInPlace = s->inPlaceWord != 0 && composition_ == nullptr;
      in.wordShown = wideToU32(s->wordInField);
      in.rawKeys = composingWordText(*s);
      in.englishWord = s->rawWord != 0 || (s->engine != nullptr && s->engine->rawWord != 0);
    }
  }
  hints->afterKeyHints(in);
}

// Settles what the key does to the space left by a completion, without editing yet. Asking the
// pipeline uses up its pending state, so the answer is stored with the key and its counter for
// runAcceptSpace to pick up.
bool TextService::decideAcceptSpace(HintPipeline& hints, WPARAM key, bool translated, const KeyEvent& event) {
  acceptSpace_.mode = AcceptSpaceOutcome::Nothing;
  if (!hints.acceptSpacePending() || isModifierKey(key)) return false;
  const char32_t c = translated && event.kind == KeyClass::Character ? static_cast<char32_t>(event.character) : 0;
  AcceptSpaceResult result = hints.acceptSpaceOnKey(c);  // the state is cleared either way
  if (result.outcome == AcceptSpaceOutcome::Nothing || handedOver_ || composition_ != nullptr) return false;
  acceptSpace_.mode = result.outcome;
  // For an attach the two texts swap roles: the field must show result.replacement before the
  // caret, and result.text is written in place of the space. A swallowed space expects result.text
  // and writes nothing.
  const std::u32string& expected = result.outcome == AcceptSpaceOutcome::Attach ? result.replacement : result.text;
  acceptSpace_.expected = utf32ToUtf16(expected);
  acceptSpace_.replacement =
      result.outcome == AcceptSpaceOutcome::Attach ? utf32ToUtf16(result.text) : std::u16string();
  acceptSpace_.keyCounter = keyCounter_;
  acceptSpace_.virtualKey = key;
  return true;
}

// Carries out the stored decision if both the counter and the virtual key match. False means that
// nothing was done and the key goes on as an ordinary one.
bool TextService::runAcceptSpace(HintPipeline& hints, ITfContext* context, WPARAM key) {
  const bool kept = acceptSpace_.mode != AcceptSpaceOutcome::Nothing && acceptSpace_.keyCounter == keyCounter_ &&
                    acceptSpace_.virtualKey == key;
  if (!kept) {
    // The test did not run for this key: decide now.
    acceptSpace_.mode = AcceptSpaceOutcome::Nothing;
    if (!hints.acceptSpacePending() || isModifierKey(key)) return false;
    KeyEvent event;
    const bool translated = translateKey(key, event);
    if (!decideAcceptSpace(hints, key, translated, event)) return false;
  }
  // The decision is copied and the member cleared before the session runs, so it can't be applied
  // twice and the session reads a copy that stays unchanged.
  const AcceptSpaceDecision decision = acceptSpace_;
  acceptSpace_.mode = AcceptSpaceOutcome::Nothing;
  ITfContext* target = editTarget(context);
  bool done = false;
  // If the allocation fails this value stays, and the check below treats it like a refused
  // session.
  HRESULT hr = E_OUTOFMEMORY;
  if (auto* edit = new (std::nothrow) AcceptSpaceSession(this, target, &decision, &done)) {
    HRESULT result = E_FAIL;
    ownKeySession_ = true;
    hr = target->RequestEditSession(clientId_, edit, TF_ES_SYNC | TF_ES_READWRITE, &result);
    ownKeySession_ = false;
    edit->Release();
    if (SUCCEEDED(hr)) hr = result;
  }
  if (hr != S_OK || !done) {
    logLine("accept-space: screen changed -> plain key");
    return false;
  }
  // The key went past processKey, so a word the session still held would no longer match the
  // field.
  session_->dropWord();
  hints.acceptSpaceApplied();
  const bool attach = decision.mode == AcceptSpaceOutcome::Attach;
  // Only attached text that ends in a space could be followed by a doubled one, so only then is
  // the pipeline given the text to watch for.
  if (attach && !decision.replacement.empty() && decision.replacement.back() == u' ') {
    hints.setAcceptAttached(wideToU32(decision.replacement));
  }
  logLine(attach ? "accept-space: punctuation attached" : "accept-space: space swallowed");
  return true;
}

// Tells the system whether OnKeyDown is wanted, but has effects of its own: it counts the key,
// feeds the typed word and classifies the field. A declined key may not reach OnKeyDown, so it is
// passed to the session and reported to the hints here, and sessionSawKey_ records that.
HRESULT TextService::OnTestKeyDown(ITfContext* context, WPARAM key, LPARAM, BOOL* eaten) {
  if (eaten == nullptr) return E_INVALIDARG;
  *eaten = FALSE;
  if (injectedKey()) {
    // Our own or the hook's injected keys: the word the field shows is no longer known.
    if (!isModifierKey(key)) markTypedWordUnknown();
    return S_OK;
  }
  if (key != kPreservedVirtualKey) preservedKeyPressed_ = false;
  // The counter ties the memo and the accept-space decision to one key press. Modifiers don't
  // advance it, so holding Shift doesn't make them stale.
  if (!isModifierKey(key)) {
    ++keyCounter_;
    hints_->countKey();
  }
  sessionSawKey_ = false;
  HintPipeline* hints = hints_->pipeline();
  // A visible hint is asked first, so a key that it takes reaches neither the typing session nor
  // the typed word.
  if (hints != nullptr && hints->hintShown() && hints->handleHintKey(static_cast<uint32_t>(key), modifierHeld())) {
    *eaten = TRUE;
    return S_OK;
  }
  TypingSession* s = session_->typingSession();
  KeyEvent event;
  const bool translated = translateKey(key, event);
  if (translated) {
    feedTypedWord(event);
  } else if (!isModifierKey(key)) {
    // While the typed word is being published, keys that weren't translated still feed it.
    // Otherwise the record would have a gap, so it is cleared and marked unknown.
    if (publishTypedWord_) {
      feedTypedWord(classifyKey(static_cast<uint32_t>(key), currentModifiers()));
    } else {
      packer_.clear();
      markTypedWordUnknown();
    }
  }
  if (hints != nullptr && decideAcceptSpace(*hints, key, translated, event)) {
    *eaten = TRUE;
    return S_OK;
  }
  if (!translated || s == nullptr) {
    publishTypedWord();
    *eaten = retypeForLayout(context, key, false);
    return S_OK;
  }
  // Within a word the earlier classification stands. Between words the result is noted with the
  // counter and the context, which saves OnKeyDown from doing the same work again.
  if (!session_->wordInProgress()) {
    classifyContext(context);
    memoValid_ = true;
    memoCounter_ = keyCounter_;
    memoContext_ = context;
    publishTypedWord();
  }
  const bool typing = typesInField();
  if (typing && wantsKey(*s, event)) {
    *eaten = TRUE;
    return S_OK;
  }
  passKey(*s, event);
  sessionSawKey_ = true;
  reportKeyToHints(event, typing ? editTarget(context) : context, false);
  *eaten = retypeForLayout(context, key, false);
  return S_OK;
}

// Handles the key in a fixed order: hint, accept-space, typing session, then retyping. Each stage
// that takes the key returns at once. A refused edit session costs the word but not the key, which
// then goes on as typed.
HRESULT TextService::OnKeyDown(ITfContext* context, WPARAM key, LPARAM flags, BOOL* eaten) {
  if (eaten == nullptr) return E_INVALIDARG;
  *eaten = FALSE;
  if (injectedKey()) return S_OK;
  if (key != kPreservedVirtualKey) preservedKeyPressed_ = false;
  HintPipeline* hints = hints_->pipeline();
  // This comes before the check for a null context, so a hint can take a key even where there is
  // nothing to edit.
  if (hints != nullptr &&
      hints->onHintKeyDown(context != nullptr ? editTarget(context) : nullptr, static_cast<uint32_t>(key),
                           modifierHeld())) {
    *eaten = TRUE;
    return S_OK;
  }
  if (context == nullptr) return S_OK;
  if (hints != nullptr && runAcceptSpace(*hints, context, key)) {
    *eaten = TRUE;
    return S_OK;
  }
  TypingSession* s = session_->typingSession();
  KeyEvent event;
  // The key is translated again instead of being remembered, since the test may not have run for
  // it.
  if (!translateKey(key, event) || s == nullptr) {
    sessionSawKey_ = false;
    *eaten = retypeForLayout(context, key, true);
    return S_OK;
  }
  const bool memo = memoValid_ && memoCounter_ == keyCounter_ && memoContext_ == context;
  // The memo is good for one key, so it is spent whether or not it matched.
  memoValid_ = false;
  if (!memo && !session_->wordInProgress()) classifyContext(context);
  const bool typing = typesInField();
  if (!typing || !wantsKey(*s, event)) {
    // If the test already passed this key to the session, doing so again would count it twice.
    if (!sessionSawKey_) passKey(*s, event);
    sessionSawKey_ = false;
    *eaten = retypeForLayout(context, key, true);
    return S_OK;
  }
  sessionSawKey_ = false;
  ITfContext* edited = editTarget(context);
  const bool toParent = edited != context;
  // editTarget lends its pointer, and giveParentUp below releases the parent. The extra reference
  // keeps the context alive until the end of this call.
  edited->AddRef();
  ComPtr<ITfContext> target = ComPtr<ITfContext>::adopt(edited);
  const bool wordBefore = session_->wordInProgress();
  BOOL keyEaten = FALSE;
  ownKeySession_ = true;
  HRESULT hr = requestKeyEditSession(target.get(), event, keyEaten);
  bool sessionRan = hr == S_OK;
  if (hr == S_OK) {
    ownKeySession_ = false;
    rememberInPlaceFailure();
  } else {
    bool retried = false;
    // The second try, in the field's own context, is made only if no word was in progress: a word
    // begun in the parent can't be continued in another context. The parent is given up first, so
    // the field already composes when the session runs.
    if (toParent && !wordBefore) {
      logLine("transitory extension parent refused an edit session -> composition");
      giveParentUp();
      keyEaten = FALSE;
      hr = requestKeyEditSession(context, event, keyEaten);
      ownKeySession_ = false;
      rememberInPlaceFailure();
      retried = hr == S_OK;
      sessionRan = retried;
    }
    if (!retried) {
      ownKeySession_ = false;
      rememberInPlaceFailure();
      if (debugLogEnabled()) {
        char line[96];
        wsprintfA(line, "edit session refused (hr 0x%08lx, host %d) -> key as typed, word dropped",
                  static_cast<unsigned long>(hr), static_cast<int>(fieldKind_));
        tipLog(line);
      }
      // Without an edit session the word can't keep step with the field, so it is dropped and the
      // key is left as typed.
      sln::dropWord(*s);
      keyEaten = FALSE;
    }
  }
  if (s->compositionForField && !keyEaten && !s->asyncStore) {
    requestHandover("in-place failed in this field -> direct (hook)", false);
  }
  // The key itself has been handled by now, so giving the parent up takes effect from the next
  // one.
  if (s->misreadLogged && toParent && !parentUnusable_) {
    logLine("Edit: the parent store misreads this field -> keystroke context, direct (hook) asked");
    giveParentUp();
    setPublishTypedWord(true);
    publishTypedWord();
    requestHandover("Edit store misreads -> direct (hook)", true);
  }
  // The flag limits the handover request as well as the log line to once, until resetField clears
  // it.
  if (s->passThrough && !passThroughLogged_) {
    passThroughLogged_ = true;
    logLine("not a text field (host " + std::to_string(static_cast<int>(fieldKind_)) + ") -> keys pass through");
    requestHandover("not a text field -> direct (hook)", false);
  }
  // The fallbacks run in turn, each only while the key is still uneaten, so a press that was typed
  // by one isn't typed again by the next.
  if (!keyEaten) keyEaten = retypeForLayout(context, key, true);
  if (!keyEaten && s->immHost) keyEaten = retypeForImmHost(event, key, flags);
  *eaten = keyEaten;
  // The target is asked for again because giveParentUp may have changed the answer since the
  // session was requested.
  reportKeyToHints(event, editTarget(context), sessionRan);
  return S_OK;
}

}  // namespace sln::tip
