// A minimal text service object until the real one lands: it activates and deactivates
// doing nothing, and already answers as the display-attribute provider.
#include "tip/win/text_service.h"

#include <new>

#include "tip/win/com_object.h"
#include "tip/win/display_attribute.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {
namespace {

class TextService final : public ComObject<ITfTextInputProcessorEx, ITfDisplayAttributeProvider> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfTextInputProcessor) ||
        IsEqualIID(iid, IID_ITfTextInputProcessorEx)) {
      return giveInterface(static_cast<ITfTextInputProcessorEx*>(this), out);
    }
    if (IsEqualIID(iid, IID_ITfDisplayAttributeProvider)) {
      return giveInterface(static_cast<ITfDisplayAttributeProvider*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE Activate(ITfThreadMgr* threadMgr, TfClientId clientId) override {
    return ActivateEx(threadMgr, clientId, 0);
  }
  HRESULT STDMETHODCALLTYPE ActivateEx(ITfThreadMgr*, TfClientId, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Deactivate() override { return S_OK; }

  HRESULT STDMETHODCALLTYPE EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out) override {
    return enumDisplayAttributeInfo(out);
  }
  HRESULT STDMETHODCALLTYPE GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out) override {
    return getDisplayAttributeInfo(guid, out);
  }
};

}  // namespace

HRESULT createTextService(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  TextService* service = new (std::nothrow) TextService();
  if (service == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = service->QueryInterface(iid, out);
  service->Release();
  return hr;
}

}  // namespace sln::tip
