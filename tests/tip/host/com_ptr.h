// The owning COM pointer and the apartment scope, as the test host uses them.
#pragma once

#include "tip/win/com_apartment.h"
#include "tip/win/com_ptr.h"

namespace sln::tip::host {

using sln::tip::ComPtr;
// One single-threaded apartment for the scope, as a text-service thread has.
using sln::tip::ComApartment;

}  // namespace sln::tip::host
