// Creation of the text service object for the class factory.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace sln::tip {

// A null out gives E_INVALIDARG, an outer object CLASS_E_NOAGGREGATION; otherwise the
// new object's answer to iid. The creation reference is always dropped, so a refused
// interface destroys the object again.
HRESULT createTextService(IUnknown* outer, REFIID iid, void** out);

}  // namespace sln::tip
