// The text service object: activation, deactivation, settings and the thread-manager,
// text-edit and composition sinks of one thread.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/key_event.h"
#include "core/settings_record.h"
#include "core/tip_payloads.h"
#include "core/window_marks.h"
#include "tip/field_kind.h"
#include "tip/hint_pipeline.h"
#include "tip/typed_word_packer.h"
#include "tip/typing_session_port.h"
#include "tip/win/app_command.h"
#include "tip/win/app_peer.h"
#include "tip/win/com_object.h"
#include "tip/win/key_injection.h"
#include "tip/win/settings_holder.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {

// A null out gives E_INVALIDARG, an outer object CLASS_E_NOAGGREGATION; otherwise the
// new object's answer to iid. The creation reference is always dropped, so a refused
// interface destroys the object again.
HRESULT createTextService(IUnknown* outer, REFIID iid, void** out);

inline constexpr TfClientId kNoClientId = 0;
inline constexpr DWORD kNoCookie = TF_INVALID_COOKIE;
inline constexpr uint8_t kNoPostedState = 255;

// The time-outs of the sends to the app.
inline constexpr UINT kSelectionSendTimeoutMs = 1000;  // SLS1
inline constexpr UINT kJobSendTimeoutMs = 250;         // SLH1

class TextService final : public ComObject<ITfTextInputProcessorEx, ITfThreadMgrEventSink, ITfTextEditSink,
                                           ITfKeyEventSink, ITfCompositionSink, ITfDisplayAttributeProvider> {
 public:
  // Null when the session has no engine.
  static TextService* create(SettingsHolder& holder, std::unique_ptr<TypingSessionPort> session,
                             std::unique_ptr<CaretHintPort> hints);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE Activate(ITfThreadMgr* threadMgr, TfClientId clientId) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE ActivateEx(ITfThreadMgr* threadMgr, TfClientId clientId, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE OnInitDocumentMgr(ITfDocumentMgr*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUninitDocumentMgr(ITfDocumentMgr*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSetFocus(ITfDocumentMgr* focus, ITfDocumentMgr* previous) override;
  HRESULT STDMETHODCALLTYPE OnPushContext(ITfContext* context) override;
  HRESULT STDMETHODCALLTYPE OnPopContext(ITfContext* context) override;
  HRESULT STDMETHODCALLTYPE OnEndEdit(ITfContext* context, TfEditCookie cookie, ITfEditRecord* record) override;
  HRESULT STDMETHODCALLTYPE OnSetFocus(BOOL foreground) override;
  HRESULT STDMETHODCALLTYPE OnTestKeyDown(ITfContext* context, WPARAM key, LPARAM flags, BOOL* eaten) override;
  HRESULT STDMETHODCALLTYPE OnKeyDown(ITfContext* context, WPARAM key, LPARAM flags, BOOL* eaten) override;
  HRESULT STDMETHODCALLTYPE OnTestKeyUp(ITfContext* context, WPARAM key, LPARAM flags, BOOL* eaten) override;
  HRESULT STDMETHODCALLTYPE OnKeyUp(ITfContext* context, WPARAM key, LPARAM flags, BOOL* eaten) override;
  HRESULT STDMETHODCALLTYPE OnPreservedKey(ITfContext* context, REFGUID guid, BOOL* eaten) override;
  HRESULT STDMETHODCALLTYPE OnCompositionTerminated(TfEditCookie cookie, ITfComposition* composition) override;
  HRESULT STDMETHODCALLTYPE EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out) override;

  // Used by the edit sessions and the later key road.
  void applySettings(bool force);
  void holdComposition(ITfComposition* composition, ITfContext* context);
  void endCompositionAsync();
  void commitWordAsync(ITfContext* context);
  void adviseTextEditSink(ITfDocumentMgr* documentMgr);
  void unadviseTextEditSink();
  void toggleVietnameseEnglish();
  void updatePreservedKey();
  void publishLangMark();
  void removeLangMark();
  void removeTypedWordMark();
  // Drops the held composition and its context without any edit.
  void releaseHeldComposition();
  // The message window's handlers.
  void onSuspendMessage(WPARAM suspend);
  void onTextToolRequest(uint32_t tool, uint32_t requestId);
  void onTextToolReadDone();
  void onTextToolWrite();
  // 1 when the payload was taken. Only copies, compares and posts: the app is blocked in
  // its send meanwhile.
  LRESULT onCopyData(HWND sender, const COPYDATASTRUCT* data);
  void onHintComputeMessage(uint32_t jobId);
  void onHintReplyMessage(uint32_t jobId);
  void onHintClickedMessage();
  void onTimer(UINT_PTR id);

  // The app protocol for the caret hints and the learning feed.
  // Sends an SLH1 to the checked app (250 ms); true when it was taken.
  bool sendSuggestionRequest(const SuggestionRequest& request);

  // Text tools: the slot, and what the read and write sessions report into it.
  struct TextToolSlot {
    uint32_t jobId = 0;  // 0: no job
    uint32_t tool = 0;
    ITfContext* context = nullptr;  // held
    ITfRange* range = nullptr;      // held from the read to the write
    std::u16string selection;
    std::u16string result;
    uint8_t readResult = 0;  // 0 read, 1 unreadable, 2 password field, 4 nothing selected or too long
  };
  const TextToolSlot& textToolSlot() const { return textTool_; }
  void resetTextToolSlot();
  void textToolRead(uint8_t readResult, ITfRange* range, std::u16string selection);
  void postTextToolStatus(uint32_t requestId, TextToolStatus status);

  // Language marks and the handover to the app's hook.
  // The key test's view of a key for the packer and the TypedWord mark.
  void feedTypedWord(const KeyEvent& key);
  void markTypedWordUnknown();
  void publishTypedWord();
  void setPublishTypedWord(bool publish) { publishTypedWord_ = publish; }
  // Asks the hook to type in this field; true when it already does.
  bool requestHandover(const char* text, bool wordPassed);
  bool isHookTypingHere();
  // The first key of a word while a handover stands: acknowledge it, or ask again when
  // the app dropped it.
  // Returns whether the hook types here.
  bool checkHandoverOnWordStart();
  // Set by the field classification: the focused field is in a WPF window.
  void setFieldIsWpf(bool wpf) { fieldIsWpf_ = wpf; }
  bool handedOver() const { return handedOver_; }
  bool handoverRequested() const { return handoverRequested_; }
  const TypedWordPacker& typedWordPacker() const { return packer_; }
  AppPeer& peer() { return peer_; }

  // The key road (key_event_sink.cpp).
  // The key test's AcceptSpace decision, used only by the key-down of the same key.
  struct AcceptSpaceDecision {
    AcceptSpaceOutcome mode = AcceptSpaceOutcome::Nothing;
    std::u16string expected;
    std::u16string replacement;
    uint32_t keyCounter = 0;
    WPARAM virtualKey = 0;
  };
  void classifyContext(ITfContext* context);
  // 1 when the field's own Edit window shows text right before its caret.
  int isTypedWordBeforeEditCaret(ITfContext* context, std::u16string_view text);
  void rememberInPlaceFailure();
  void giveParentUp();
  FieldKind fieldKind() const { return fieldKind_; }
  ITfContext* parentContext() const { return parentContext_; }
  const InPlaceFailureRing& failureRing() const { return failureRing_; }
  uint32_t keyCounter() const { return keyCounter_; }
  // Where key retypes are sent and the active layout is asked (tests give fakes).
  void setKeySeams(KeyInjector& injector, KeyboardLayoutProbe& probe) {
    injector_ = &injector;
    layoutProbe_ = &probe;
  }

  ITfComposition* heldComposition() const { return composition_; }
  ITfContext* compositionContext() const { return compositionContext_; }
  HWND messageWindow() const { return messageWindow_; }
  TfClientId clientId() const { return clientId_; }
  TfGuidAtom inputAttributeAtom() const { return inputAtom_; }
  TfGuidAtom misspelledAttributeAtom() const { return misspelledAtom_; }
  uint32_t settingsGeneration() const { return settingsGeneration_; }
  SwitchHotkey hotkeyKind() const { return hotkeyKind_; }
  bool preservedKeyRegistered() const { return preservedKeyRegistered_; }
  bool gameModeInForce() const { return gameModeInForce_; }
  uint32_t suspended() const { return suspended_; }
  TypingSessionPort& session() { return *session_; }
  SettingsHolder& holder() { return holder_; }

 private:
  TextService(SettingsHolder& holder, std::unique_ptr<TypingSessionPort> session,
              std::unique_ptr<CaretHintPort> hints);
  ~TextService() override;

  HRESULT activateSteps(ITfThreadMgr* threadMgr, TfClientId clientId, DWORD flags);
  void registerDisplayAttributes();
  void createMessageWindow();
  void destroyMessageWindow();
  void releaseHandover(HWND focus);
  // Deactivate: the hook stops typing for us and nothing of the field is kept.
  void endHandover();
  // No request, no handover, nothing of the word published.
  void clearHandover();
  void postHandoverRequest();
  void followWebViewHost();
  // A context pushed or popped: the text-edit sink follows the top, the word is lost.
  void contextChanged(const char* change);
  HWND focusRoot() const;
  bool postCommand(AppCommand command, LPARAM lParam);
  void logLine(const std::string& message) const;

  SettingsHolder& holder_;
  std::unique_ptr<TypingSessionPort> session_;
  std::unique_ptr<CaretHintPort> hints_;

  ITfThreadMgr* threadMgr_ = nullptr;
  TfClientId clientId_ = kNoClientId;
  bool console_ = false;
  DWORD threadMgrCookie_ = kNoCookie;
  bool keySinkAdvised_ = false;
  bool preservedKeyRegistered_ = false;
  ITfContext* editSinkContext_ = nullptr;
  DWORD editSinkCookie_ = kNoCookie;
  ITfComposition* composition_ = nullptr;
  ITfContext* compositionContext_ = nullptr;
  TfGuidAtom inputAtom_ = 0;
  TfGuidAtom misspelledAtom_ = 0;

  std::shared_ptr<const SettingsRecord> settings_;
  uint32_t settingsGeneration_ = 0;
  SwitchHotkey hotkeyKind_ = SwitchHotkey::CtrlShift;
  bool gameModeInForce_ = false;
  uint32_t suspended_ = 0;
  bool chordArmed_ = false;
  bool preservedKeyPressed_ = false;
  uint32_t keyCounter_ = 0;

  HWND langMarkWindow_ = nullptr;
  uint8_t lastPostedState_ = kNoPostedState;
  HWND lastPostedWindow_ = nullptr;
  HWND typedWordWindow_ = nullptr;
  uint32_t typedWordValue_ = 0;
  bool publishTypedWord_ = false;
  bool handedOver_ = false;
  bool handoverRequested_ = false;
  HWND requestWindow_ = nullptr;
  bool requestWasWpf_ = false;
  bool wordPassed_ = false;
  HWND lastFocusWindow_ = nullptr;

  HWND messageWindow_ = nullptr;

  // Field classification and the key road.
  bool translateKey(WPARAM key, KeyEvent& out);
  void modifierHotkey(WPARAM key, bool down);
  HRESULT requestKeyEditSession(ITfContext* target, const KeyEvent& key, BOOL& eaten);
  void resetField();
  bool retypeForLayout(ITfContext* context, WPARAM key, bool act);
  bool retypeForImmHost(const KeyEvent& key, WPARAM virtualKey, LPARAM flags);
  // The hook does not type here and the field takes typing (FieldKind neither 3 nor 4).
  bool typesInField() const;
  // Where a key's edits go: the parent of a transitory field that has a usable one.
  ITfContext* editTarget(ITfContext* context) const;
  // The key test's AcceptSpace check; true when the key is taken for an AcceptSpaceSession.
  bool decideAcceptSpace(HintPipeline& hints, WPARAM key, bool translated, const KeyEvent& event);
  // Key down: runs the decision kept for this key (or decides now); true when it acted.
  bool runAcceptSpace(HintPipeline& hints, ITfContext* context, WPARAM key);
  void reportKeyToHints(const KeyEvent& key, ITfContext* context, bool sessionRan);
  AcceptSpaceDecision acceptSpace_;
  HintKeyInput hintInput_;  // reused from key to key
  KeyInjector* injector_ = &systemInputInjector();
  KeyboardLayoutProbe* layoutProbe_ = &systemLayoutProbe();
  HKL retypeLayout_ = nullptr;
  HKL retypeLoggedLayout_ = nullptr;
  uint8_t retypeCache_[2][2][256] = {};
  bool immRetypeLogged_ = false;
  bool fieldWpfDefaultStore_ = false;
  FieldKind fieldKind_ = FieldKind::Ordinary;
  ITfContext* parentContext_ = nullptr;
  bool parentUnusable_ = false;
  bool contextLogged_ = false;
  bool passThroughLogged_ = false;
  HWND editWindow_ = nullptr;
  std::u16string className_;
  InPlaceFailureRing failureRing_;
  uint32_t memoCounter_ = 0;
  ITfContext* memoContext_ = nullptr;  // compared only, never used
  bool memoValid_ = false;
  bool ownKeySession_ = false;
  bool sessionSawKey_ = false;
  AppPeer peer_;
  TypedWordPacker packer_;
  bool uipiLogged_ = false;
  bool fieldIsWpf_ = false;
  TextToolSlot textTool_;
};

}  // namespace sln::tip
