// Creating and holding the text service under test.
#include "tests/tip/host/text_service_host.h"

namespace sln::tip::host {

HRESULT TextServiceHost::create(REFCLSID clsid) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITfTextInputProcessorEx, processor_.putVoid());
}

}  // namespace sln::tip::host
