// The stateless class factory of the text service.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace sln::tip {

// The one factory object; every reference handed out counts in the module count.
IClassFactory* classFactory();

}  // namespace sln::tip
