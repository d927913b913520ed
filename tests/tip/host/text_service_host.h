// The host side of a text service: creates it through COM as the text framework does
// and holds it for a test. This is where the document, thread manager, contexts and
// key delivery of a full text-framework stand-in attach as they are built.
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
