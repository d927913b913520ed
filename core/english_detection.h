// English detection for the engine: which typed words are English and go back to their keys.
#pragma once

#include <cstdint>

#include "core/input_engine.h"

namespace sln {

// The lower-cased keys begin an English word (4-9 keys).
bool isEnglishBeginningKeys(const char* keys, int length);
// Auto-restore on, not VNI, nothing undone, 4-9 keys, transformed, keys an English beginning.
bool isEnglishPrefix(const InputEngine& e);
// At a commit with autoRestore: the word is restored to its keys. key ended the word.
bool shouldRestoreEnglish(InputEngine& e, uint32_t key);
// Re-examines a trailing run of capitals after a Vietnamese word; true when it changed the word.
bool applyCapitalSplit(InputEngine& e);
// The teencode báa: true with the two characters that replace the last one.
bool teencodeDoubleA(InputEngine& e, char16_t* replacement);
// Sets the word class and, for a restored Vietnamese-looking word, the restore notice.
void noteRestore(InputEngine& e, bool restored);
// Updates the English context of the sentence after a committed word.
void updateEnglishContext(InputEngine& e, bool restored);
bool isCommonEnglishWord(const char* word, int length);

}  // namespace sln
