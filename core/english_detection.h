// English detection for the engine: which typed words are English and go back to their keys.
#pragma once

#include <cstdint>

#include "core/input_engine.h"

namespace sln {

// The lower-cased keys begin an English word (4-9 keys).
bool isEnglishBeginningKeys(const char* keys, int length);
// Auto-restore on, not VNI, nothing undone, 4-9 keys, transformed, keys an English beginning.
bool isEnglishPrefix(const InputEngine& e);
// The finished word is English.
bool looksEnglish(InputEngine& e);
// At a commit with autoRestore: the word is restored to its keys. key ended the word.
bool shouldRestoreEnglish(InputEngine& e, uint32_t key);
// Restored at commit only because its English frequency beats its Vietnamese one.
bool englishByFrequencyHolds(const InputEngine& e);

// What the trailing run of capitals asks of the word after a key.
enum class CapitalSplitChange { None, Apply, Rederive };
// Apply: stopIndex, keepMarksToStop and capitalSplit are set; the caller rebuilds the letters.
// Rederive: capitalSplit is cleared; the caller derives the stop again and rebuilds.
CapitalSplitChange capitalSplitChange(InputEngine& e);
// Index where a trailing run of 2-4 capitals starts after a lower-case word, or -1.
int findCapitalSplit(const InputEngine& e);

// The teencode báa: true with the two characters that replace the last one.
bool teencodeDoubleA(const InputEngine& e, char16_t* replacement);
// English-context class of the committed word: 0 function word, 1 English, 2 Vietnamese, 3 neutral.
int classifyWord(const InputEngine& e, bool restored);
// Sets the word class and, for a restored Vietnamese-looking word, the restore notice.
void noteRestore(InputEngine& e, bool restored);
// Updates the English context of the sentence after a committed word; wordClass as for
// updateHistory.
void updateEnglishContext(InputEngine& e, bool restored, int& wordClass);
bool isCommonEnglishWord(const char* word, int length);

// Key tests shared with the word history (keys lower-cased where the lists need it).
bool isEnglishListWord(const InputEngine& e);
bool isWException(const InputEngine& e);
bool isAllWWord(const InputEngine& e);
bool showsVietnameseLetter(const InputEngine& e);
// The lower-cased keys; false when a key is no ASCII letter.
bool lowerLetterKeys(const InputEngine& e, char* out);
// The letters spelled as Telex keys with the placed tone key last; the length, or -1 past capacity.
int spellLettersAsTelex(const InputEngine& e, int letterCount, char* out, int capacity);
// English and Vietnamese frequency bytes of the lower-cased keys in the scored list.
bool englishFrequency(const char* lowerKeys, int length, uint8_t* english, uint8_t* vietnamese);

}  // namespace sln
