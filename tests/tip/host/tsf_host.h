// A strict text framework of our own for the text service under test: thread manager,
// keystroke manager, document managers, contexts over string documents, ranges,
// compositions and properties, delivering keys, focus changes and edits as Windows does
// and recording every broken contract (cookies, sinks, references).
#pragma once

#include <windows.h>
#include <msctf.h>
#include <inputscope.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/tip/host/com_ptr.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip::host {

// How the field of a document behaves; the hosts of the field classification are made
// from these.
struct HostProfile {
  bool readOnly = false;        // writes fail with TF_E_READONLY
  bool transitory = false;      // TS_SS_TRANSITORY
  bool noComposition = false;   // no ITfContextComposition
  bool asyncOnly = false;       // synchronous sessions are refused; the rest queue
  bool refuseSessions = false;  // every edit session is refused
  bool notUnicode = false;      // the field's window is an ANSI window
  bool queueSessions = false;   // asynchronous-allowed sessions wait for runQueuedSessions
  std::vector<InputScope> inputScopes;  // GUID_PROP_INPUTSCOPE; none when empty
  std::wstring windowClass;             // the field window's class ("Edit": a real Edit control)
  bool failCompositionText = false;     // writes while a composition is open fail
  // An asynchronous store: what the application types reaches the document only after
  // this many later keys (or catchUp), so the service reads stale text meanwhile.
  int lagKeys = 0;
};

// How the thread manager itself misbehaves.
struct HostOptions {
  bool noSource = false;          // ITfSource is refused on the thread manager
  bool failKeySinkAdvise = false; // AdviseKeyEventSink fails
  bool keyStateAfter = false;     // the key state changes after the key is delivered, not before
};

class TsfHost;
class HostContext;

// Every host object counts itself here while alive.
struct HostLedger {
  std::vector<std::string> violations;
  std::map<std::string, int> live;
  void violation(const std::string& text) { violations.push_back(text); }
};

// The text and state of one field.
struct HostDocument {
  struct Span {
    LONG start, end;
    LONG atom;
  };
  std::u16string text;
  LONG selectionStart = 0, selectionEnd = 0;
  std::vector<Span> attributes;  // GUID_PROP_ATTRIBUTE
  std::vector<Span> composing;   // GUID_PROP_COMPOSING (atom 1)
  bool selectionChanged = false;
  bool textChanged = false;
};

class HostDocumentMgr;

class TsfHost {
 public:
  explicit TsfHost(HostOptions options = {});
  ~TsfHost();
  TsfHost(const TsfHost&) = delete;
  TsfHost& operator=(const TsfHost&) = delete;

  ITfThreadMgr* threadMgr() const;
  TfClientId clientId() const { return clientId_; }
  HostLedger& ledger() { return ledger_; }

  HRESULT activate(ITfTextInputProcessorEx* processor, DWORD flags = 0);
  HRESULT deactivate();

  // A document manager with one context over text, and a top-level window for it.
  HostDocumentMgr* addDocument(const HostProfile& profile = {}, const std::u16string& text = {});
  HostContext* context(HostDocumentMgr* document) const;
  HWND window(HostDocumentMgr* document) const;
  // Pushes a second, transitory context on a document (a parent field's child).
  HostContext* pushContext(HostDocumentMgr* document, const HostProfile& profile);
  void popContext(HostDocumentMgr* document);
  // The transitory extension: child's document manager names parent as its parent.
  void setTransitoryParent(HostDocumentMgr* child, HostDocumentMgr* parent);
  // The CUAS emulation mark on a document manager.
  void setCuasEmulated(HostDocumentMgr* document);

  // Moves the keyboard focus to the document's window (null: none) and tells the sinks.
  void focus(HostDocumentMgr* document);
  HostDocumentMgr* focused() const { return focus_; }

  // A key as Windows delivers it: preserved keys first, then the test and the real call.
  bool keyDown(WPARAM key, LPARAM flags = 0, bool alt = false);
  bool keyUp(WPARAM key, LPARAM flags = 0);
  // lParam as Windows builds it: repeat 1, scan code, extended, Alt, previous and up bits.
  LPARAM keyLParam(WPARAM key, bool up, bool alt) const;
  // The thread's key state as a key press or release leaves it.
  static void setKeyState(WPARAM key, bool down);
  static void resetKeyState();

  // The application's own edits, reported to the text-edit sinks.
  void applicationEdit(HostContext* context, LONG start, LONG end, const std::u16string& text);
  void applicationSelect(HostContext* context, LONG start, LONG end);
  // The application types text at its caret (u"\b": Backspace); in a lagging store it
  // lands later.
  void applicationType(HostContext* context, const std::u16string& text);
  // The lagging store catches up with everything typed; returns the entries landed.
  size_t catchUp(HostContext* context);
  // The application's undo of the service's last replace: the replaced text comes back,
  // the caret stays where it was. False when there is nothing to undo.
  bool undoServiceReplace(HostContext* context);

  size_t runQueuedSessions();
  size_t queuedSessions() const;

  // A composition as the typing road makes one: text composed at [start, end) with an
  // attribute atom, owned by sink. The application may end it later.
  ComPtr<ITfComposition> startComposition(HostContext* context, LONG start, LONG end, LONG atom,
                                          ITfCompositionSink* sink);
  // The application takes the composition away (OnCompositionTerminated).
  void terminateComposition(HostContext* context);

  // Sinks the text service has advised now, of every kind.
  int advisedSinks() const;
  bool preservedKeyRegistered(REFGUID guid) const;
  // Host objects still alive beyond the host's own references, by kind.
  std::string leakReport() const;
  // Drops the host's own references; afterwards every host object must be gone.
  void shutdown();
  // The same, but the field windows stay until shutdown or the host's end.
  void releaseObjects();

  // The source of the thread manager: the sink a cookie names, or a violation when the
  // cookie was unadvised.
  IUnknown* threadMgrSinkFor(DWORD cookie);

 private:
  friend class HostThreadMgr;
  friend class HostContext;
  bool deliverKeyDown(WPARAM key, LPARAM flags, bool alt);
  bool deliverKeyUp(WPARAM key, LPARAM flags);
  void landTyped(HostContext* context);

  HostLedger ledger_;
  HostOptions options_;
  ITfThreadMgr* threadMgr_ = nullptr;
  class HostThreadMgr* threadMgrObject_ = nullptr;
  ComPtr<ITfTextInputProcessorEx> processor_;
  TfClientId clientId_ = 0;
  std::vector<HostDocumentMgr*> documents_;
  std::map<HostDocumentMgr*, HWND> windows_;
  HostDocumentMgr* focus_ = nullptr;
  std::vector<HostContext*> contexts_;  // every context made, for the queue
  bool shutDown_ = false;
};

// The context, with its document, for tests that look inside.
class HostContext final : public ITfContext, public ITfSource, public ITfContextComposition, public ITfCompartmentMgr {
 public:
  HostContext(TsfHost& host, HostDocumentMgr* documentMgr, const HostProfile& profile, const std::u16string& text);

  HostDocument& document() { return document_; }
  const HostProfile& profile() const { return profile_; }
  HostLedger& ledger() { return host_.ledger_; }
  // The cookie check every cookie-taking call makes.
  bool checkCookie(TfEditCookie cookie, bool write, const char* call);
  bool inSession() const { return cookie_ != 0; }
  int requests = 0;  // RequestEditSession calls
  void deliverEndEdit();
  size_t runQueued();
  size_t queued() const { return queue_.size(); }
  void clearQueue();
  void releaseComposition();
  class HostComposition* composition() const { return composition_; }
  void setComposition(class HostComposition* composition);
  // A write replaced [start, end) and changed the length by delta.
  void noteTextReplaced(LONG start, LONG end, LONG delta);
  // The last replace made in an edit session, for the application's undo.
  struct Replace {
    LONG start = 0, end = -1;  // the new text's span; end < 0: none
    std::u16string before;
  };
  Replace lastReplace;
  // The application changed [start, end) by delta: the replace moves or can no longer be undone.
  void moveLastReplace(LONG start, LONG end, LONG delta);
  // Keys typed into a lagging store that have not landed: the text, where it was typed
  // (moved by later changes; an insertion there comes after it) and the keys seen since.
  struct Typed {
    std::u16string text;
    LONG at = 0;
    int keys = 0;
  };
  std::deque<Typed> lagging;
  // [start, end) became newLength units: moves the typed keys still on their way.
  void moveLagging(LONG start, LONG end, LONG newLength);
  int advisedSinks() const { return static_cast<int>(textEditSinks_.size()); }
  void dropSinks();
  ITfDocumentMgr* documentMgr() const;
  void detachDocumentMgr() { documentMgr_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // ITfContext
  HRESULT STDMETHODCALLTYPE RequestEditSession(TfClientId id, ITfEditSession* session, DWORD flags,
                                               HRESULT* result) override;
  HRESULT STDMETHODCALLTYPE InWriteSession(TfClientId id, BOOL* writing) override;
  HRESULT STDMETHODCALLTYPE GetSelection(TfEditCookie ec, ULONG index, ULONG count, TF_SELECTION* selection,
                                         ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE SetSelection(TfEditCookie ec, ULONG count, const TF_SELECTION* selection) override;
  HRESULT STDMETHODCALLTYPE GetStart(TfEditCookie ec, ITfRange** start) override;
  HRESULT STDMETHODCALLTYPE GetEnd(TfEditCookie ec, ITfRange** end) override;
  HRESULT STDMETHODCALLTYPE GetActiveView(ITfContextView** view) override;
  HRESULT STDMETHODCALLTYPE EnumViews(IEnumTfContextViews** views) override;
  HRESULT STDMETHODCALLTYPE GetStatus(TF_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID guid, ITfProperty** property) override;
  HRESULT STDMETHODCALLTYPE GetAppProperty(REFGUID guid, ITfReadOnlyProperty** property) override;
  HRESULT STDMETHODCALLTYPE TrackProperties(const GUID**, ULONG, const GUID**, ULONG, ITfReadOnlyProperty**) override;
  HRESULT STDMETHODCALLTYPE EnumProperties(IEnumTfProperties** properties) override;
  HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** documentMgr) override;
  HRESULT STDMETHODCALLTYPE CreateRangeBackup(TfEditCookie ec, ITfRange* range, ITfRangeBackup** backup) override;
  // ITfSource
  HRESULT STDMETHODCALLTYPE AdviseSink(REFIID iid, IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD cookie) override;
  // ITfContextComposition
  HRESULT STDMETHODCALLTYPE StartComposition(TfEditCookie ec, ITfRange* range, ITfCompositionSink* sink,
                                             ITfComposition** composition) override;
  HRESULT STDMETHODCALLTYPE EnumCompositions(IEnumITfCompositionView** compositions) override;
  HRESULT STDMETHODCALLTYPE FindComposition(TfEditCookie ec, ITfRange* range,
                                            IEnumITfCompositionView** compositions) override;
  HRESULT STDMETHODCALLTYPE TakeOwnership(TfEditCookie ec, ITfCompositionView* view, ITfCompositionSink* sink,
                                          ITfComposition** composition) override;

  // ITfCompartmentMgr, kept by an object the context owns
  HRESULT STDMETHODCALLTYPE GetCompartment(REFGUID guid, ITfCompartment** compartment) override;
  HRESULT STDMETHODCALLTYPE ClearCompartment(TfClientId id, REFGUID guid) override;
  HRESULT STDMETHODCALLTYPE EnumCompartments(IEnumGUID** guids) override;

  // The host's own access for a test helper, outside the text service's sessions.
  HRESULT runHostSession(ITfEditSession* session, DWORD flags);

 private:
  ~HostContext();
  HRESULT runSession(ITfEditSession* session, DWORD flags);

  TsfHost& host_;
  LONG refs_ = 1;
  ITfDocumentMgr* documentMgr_;  // not held: the manager holds the context
  HostProfile profile_;
  HostDocument document_;
  TfEditCookie cookie_ = 0;
  bool cookieWrite_ = false;
  TfEditCookie nextCookie_ = 0x100;
  std::map<DWORD, ITfTextEditSink*> textEditSinks_;
  std::set<DWORD> unadvised_;
  DWORD nextSinkCookie_ = 0x200;
  std::deque<std::pair<ITfEditSession*, DWORD>> queue_;
  class HostComposition* composition_ = nullptr;  // held
  class HostProperty* attributeProperty_ = nullptr;
  class HostProperty* composingProperty_ = nullptr;
  class HostProperty* inputScopeProperty_ = nullptr;
  class HostCompartmentMgr* compartments_ = nullptr;
};

}  // namespace sln::tip::host
