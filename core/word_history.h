// The last words of the current run and the retroactive rewrite offered from them.
#pragma once

#include "core/input_engine.h"

namespace sln {

// After each commit, before the word is cleared. wordClass is classifyWord's answer, or -1
// until someone asks (then it is filled in, for updateEnglishContext to reuse).
void updateHistory(InputEngine& e, bool restored, bool teencodeRewrite, int& wordClass);
void dropHistory(InputEngine& e);
void dropRetroOffer(InputEngine& e);
// The last history word when it was restored only by frequency and one or two spaces follow it.
const WordHistoryEntry* previousHistoryWord(const InputEngine& e);
// previous then the word in progress read as a Vietnamese pair (or the same keys twice).
bool isVietnamesePair(const InputEngine& e, const WordHistoryEntry& previous, bool onlySame);
// Function-word class bits of the lower-cased keys (0 when none).
uint8_t functionWordClass(const char* lowerKeys, int length);
// Rewrites history entries from indexes[0] to the last; false when a text would reach 255 units.
bool buildRetroOffer(InputEngine& e, const int* indexes, int count, uint8_t direction);

}  // namespace sln
