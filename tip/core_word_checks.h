// The caret hints' word tests answered by the typing core itself.
#pragma once

#include "tip/hint_word_checks.h"

namespace sln::tip {

// Syllables from the spelling automata, English from the common-word list, app modes from
// the built-in table.
HintWordChecks coreHintWordChecks();

}  // namespace sln::tip
