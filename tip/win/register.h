// Registration of the text service: the COM class, the Vietnamese keyboard profile and
// the text-framework categories.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace sln::tip {

// Writes everything; the first failure is returned and nothing is undone here
// (DllRegisterServer runs unregisterServer then).
HRESULT registerServer();
// Removes whatever is there; results are not checked.
HRESULT unregisterServer();
// All seven categories, each tried even after one failed; true when all succeeded.
bool registerCategories(bool doRegister);

}  // namespace sln::tip
