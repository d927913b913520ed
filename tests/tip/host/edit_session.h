// An edit session running a test's own code, and a thread-manager sink that counts calls.
#pragma once

#include <windows.h>
#include <msctf.h>

#include <functional>
#include <utility>

namespace sln::tip::host {

// Two COM objects for tests, with opposite lifetimes. The edit session lives on the heap, forwards
// DoEditSession to the test's function and deletes itself on its last Release. The sink belongs to
// the test: its reference count is only bookkeeping, and it must be unadvised before it goes out
// of scope.
class LambdaEditSession final : public ITfEditSession {
 public:
  explicit LambdaEditSession(std::function<HRESULT(TfEditCookie)> body) : body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfEditSession)) {
      AddRef();
      *out = static_cast<ITfEditSession*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because refs_ is gone after the delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override { return body_(cookie); }

 private:
  // Private, so the session can be neither a local variable nor deleted directly; Release is the
  // only way out.
  ~LambdaEditSession() = default;
  std::function<HRESULT(TfEditCookie)> body_;
  // The creator owns this first reference and must release it: a holder's AddRef makes 2, its
  // Release 1, and the creator's Release 0, which deletes.
  ULONG refs_ = 1;
};

class CountingThreadMgrSink final : public ITfThreadMgrEventSink {
 public:
  int focusChanges = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfThreadMgrEventSink)) {
      AddRef();
      *out = static_cast<ITfThreadMgrEventSink*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE OnInitDocumentMgr(ITfDocumentMgr*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUninitDocumentMgr(ITfDocumentMgr*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSetFocus(ITfDocumentMgr*, ITfDocumentMgr*) override {
    ++focusChanges;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPushContext(ITfContext*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPopContext(ITfContext*) override { return S_OK; }
  // Back at 1 once every AddRef has been matched by a Release, so a test can check for leaked
  // references.
  ULONG refs() const { return refs_; }

 private:
  ULONG refs_ = 1;
};

}  // namespace sln::tip::host
