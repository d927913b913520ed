// The word in progress published for the app's hook, and handing a field over to it.
#include <string>

#include "core/debug_log.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

// Decides, field by field, whether the text service composes the text or the app's hook types it.
// The two sides talk through window properties and posted commands: a request is posted, and the
// hook's consent is later read from a property on the root window. Until that shows up, callers
// are told false and keep composing. Both flags, requested and handed over, live in the service
// and are cleared together when a field is given up.
bool hasProp(HWND window, const wchar_t* name) { return window != nullptr && GetPropW(window, name) != nullptr; }

}  // namespace

void TextService::feedTypedWord(const KeyEvent& key) { packer_.add(key); }

void TextService::markTypedWordUnknown() { packer_.markUnknown(); }

void TextService::publishTypedWord() {
  uint32_t value = packer_.markValue();
  uint32_t wanted = publishTypedWord_ ? value : 0;
  // Nothing to publish and nothing published, so even the focus lookup is spared.
  if (wanted == 0 && typedWordWindow_ == nullptr) return;
  HWND root = focusRoot();
  if (wanted == typedWordValue_ && root == typedWordWindow_) return;
  // A new value for the same window simply overwrites the property below; a mark is removed first
  // when it moves to another window or is no longer wanted.
  if (!(wanted != 0 && root == typedWordWindow_)) removeTypedWordMark();
  if (wanted != 0 && root != nullptr) {
    SetPropW(root, kTypedWordProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wanted)));
    typedWordWindow_ = root;
    typedWordValue_ = wanted;
  }
}

bool TextService::isHookTypingHere() {
  HWND app = findAppWindow();
  HWND focus = GetFocus();
  if (app == nullptr || focus == nullptr) return false;
  HWND root = GetAncestor(focus, GA_ROOT);
  // A refusal counts on the focused control or on its root, and it wins over the consent property,
  // which is looked for on the root only.
  if (hasProp(focus, kNoDirectProperty) || hasProp(root, kNoDirectProperty)) return false;
  if (!hasProp(root, kDirectOnProperty)) return false;
  return appIntegrityAtLeastOurs(holder_.platform(), app);
}

// Bit 0 asks for the handover and bit 1 says a word was passed along, so the value is 1 or 3.
// endHandover sends 0 to end it.
void TextService::postHandoverRequest() { postCommand(AppCommand::TipHandover, 1 | (wordPassed_ ? 2 : 0)); }

bool TextService::requestHandover(const char* text, bool wordPassed) {
  if (handedOver_) return true;
  HWND app = findAppWindow();
  HWND focus = GetFocus();
  if (app == nullptr || hasProp(focus, kNoDirectProperty)) return false;
  // Only the first call posts a request; later calls skip to the check below and act as polling.
  if (!handoverRequested_) {
    if (!appIntegrityAtLeastOurs(holder_.platform(), app)) {
      if (!uipiLogged_) {
        uipiLogged_ = true;
        logLine(std::string(text) + " -> not requested: this app runs above Selvarine.exe (UIPI), composition");
      }
      return false;
    }
    handoverRequested_ = true;
    requestWindow_ = focus;
    requestWasWpf_ = fieldIsWpf_;
    wordPassed_ = wordPassed;
    postHandoverRequest();
    logLine(std::string(text) + " (requested; composing until the hook acks)");
  }
  if (!isHookTypingHere()) return false;
  handedOver_ = true;
  // The hook owns the word from here on, so the session must not keep working on its own copy.
  session_->dropWord();
  logLine("handover acked: the hook types in this field");
  return true;
}

// True means the hook types this word. The consent is read afresh at each word start because it
// can vanish after an earlier handover.
bool TextService::checkHandoverOnWordStart() {
  if (!handedOver_ && !handoverRequested_) return false;
  if (isHookTypingHere()) {
    if (!handedOver_) {
      handedOver_ = true;
      session_->dropWord();
      logLine("handover acked: the hook types in this field");
    }
    return true;
  }
  HWND app = findAppWindow();
  HWND focus = GetFocus();
  HWND root = focus != nullptr ? GetAncestor(focus, GA_ROOT) : nullptr;
  bool refused = app == nullptr || focus == nullptr || hasProp(focus, kNoDirectProperty) ||
                 hasProp(root, kNoDirectProperty) || !appIntegrityAtLeastOurs(holder_.platform(), app);
  if (refused) {
    // The hook cannot or must not type here: the text service types the field itself.
    if (handedOver_) logLine("direct mode unusable in this field -> composition");
    clearHandover();
    return false;
  }
  // The app forgets a handover on a foreground change and on every settings save: ask
  // again, and compose meanwhile.
  handedOver_ = false;
  handoverRequested_ = true;
  postHandoverRequest();
  logLine("handover not in force (no Selvarine.DirectOn) -> direct (hook) asked again");
  return false;
}

void TextService::clearHandover() {
  handedOver_ = false;
  handoverRequested_ = false;
  requestWindow_ = nullptr;
  requestWasWpf_ = false;
  wordPassed_ = false;
  publishTypedWord_ = false;
}

void TextService::endHandover() {
  // Has to come before clearHandover, which wipes the flags that tell whether the app was ever
  // asked.
  if (handedOver_ || handoverRequested_) postCommand(AppCommand::TipHandover, 0);
  clearHandover();
  uipiLogged_ = false;
}

}  // namespace sln::tip
