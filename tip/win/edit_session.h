// The base of every edit session: ITfEditSession and IUnknown only, counted in the module.
#pragma once

#include <msctf.h>

#include "tip/win/com_object.h"

namespace sln::tip {

class EditSession : public ComObject<ITfEditSession> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfEditSession)) return giveInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
};

}  // namespace sln::tip
