// The two ways the echo worker reads a field back: a console's screen buffer and UI Automation.
#pragma once

#include <windows.h>

#include <string_view>

#include "direct/win/echo_verify.h"

namespace sln::direct {

// The cursor's row of the console of process processId, up to the cursor, must end with
// word. Attaches this process to that console for the read; unverifiable when this
// process has a console of its own or the cursor stands in column 0.
EchoReading readConsoleEcho(DWORD processId, std::u16string_view word);

}  // namespace sln::direct
