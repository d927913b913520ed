// The host side of a text service: creates it through COM as the text framework does
// and holds it for a test. The text framework that activates it is TsfHost (tsf_host.h).
#pragma once

#include <windows.h>

#include "tests/tip/host/com_ptr.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip::host {

class TextServiceHost {
 public:
  // CoCreateInstance of the class, in-process, for ITfTextInputProcessorEx.
  HRESULT create(REFCLSID clsid);
  void release() { processor_.reset(); }

  ITfTextInputProcessorEx* processor() const { return processor_.get(); }
  ComPtr<ITfDisplayAttributeProvider> displayAttributeProvider() const {
    return processor_.as<ITfDisplayAttributeProvider>(IID_ITfDisplayAttributeProvider);
  }

 private:
  ComPtr<ITfTextInputProcessorEx> processor_;
};

}  // namespace sln::tip::host
