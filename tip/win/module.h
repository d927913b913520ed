// The DLL's process-wide state: its module handle and the object count that decides
// when it may be unloaded.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace sln::tip {

// Every live object of the DLL and every class-factory reference or lock holds one.
void moduleAddRef();
void moduleRelease();
LONG moduleObjectCount();

void setModuleInstance(HINSTANCE instance);
HINSTANCE moduleInstance();

// Called when the count reached 0 and the DLL may go away: window classes registered
// by text-service objects must be unregistered so a reloaded copy can register them.
void releaseModuleResources();

}  // namespace sln::tip
