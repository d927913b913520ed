// The two looks the text service asks applications to draw: the plain input look of a
// word being composed and the red squiggle of a misspelled syllable.
#pragma once

#include <windows.h>

#include "tip/win/tsf_declarations.h"

namespace sln::tip {

// The provider calls, as ITfDisplayAttributeProvider of the text service answers them.
HRESULT enumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out);
HRESULT getDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out);

}  // namespace sln::tip
