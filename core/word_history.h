// The last words of the current run and the retroactive rewrite offered from them.
#pragma once

#include "core/input_engine.h"

namespace sln {

// After each commit, before the word is cleared.
void updateHistory(InputEngine& e, bool restored, bool teencodeRewrite);
void dropHistory(InputEngine& e);
void dropRetroOffer(InputEngine& e);

}  // namespace sln
