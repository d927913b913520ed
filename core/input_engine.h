// The Telex / VNI input engine: one plain record per typist and the calls that feed it keys.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/option_bits.h"

namespace sln {

// EngineOptions: a 14-bit mask (bits in core/option_bits.h); the engine keeps bit i in
// options[i], and these are the indexes.
using EngineOptions = uint32_t;
namespace engine_option {
inline constexpr int kFreeMarking = 0;        // a mark or doubled vowel may follow later letters
inline constexpr int kModernOrthography = 1;  // hoá, thuỷ instead of hóa, thủy
inline constexpr int kLiveSpellCheck = 2;
inline constexpr int kSimpleTelex = 3;        // a lone w stays w
inline constexpr int kTeencode = 4;
inline constexpr int kQuickTelex = 5;         // cc -> ch, nn -> ng ...
inline constexpr int kBracketVowels = 6;      // [ ] { } type ơ ư Ơ Ư
inline constexpr int kVni = 7;
inline constexpr int kContextualEnglish = 8;
inline constexpr int kEnglishLists = 9;
inline constexpr int kPreferVietnamese = 10;  // on a collision prefer Vietnamese
inline constexpr int kAutoRestore = 11;
inline constexpr int kWordHistory = 12;
inline constexpr int kEnglishByFrequency = 13;
inline constexpr int kCount = 14;
}  // namespace engine_option

static_assert(option_bits::kFreeMarking == 1u << engine_option::kFreeMarking &&
              option_bits::kVni == 1u << engine_option::kVni &&
              option_bits::kCollisionPrefersVietnamese == 1u << engine_option::kPreferVietnamese &&
              option_bits::kEnglishByFrequency == 1u << engine_option::kEnglishByFrequency &&
              option_bits::kAll == (1u << engine_option::kCount) - 1);

inline constexpr int kEngineMaxKeys = 32;
inline constexpr int kEngineMaxLetters = 32;
inline constexpr int kEngineEditUnits = 64;
inline constexpr int kEngineHistoryWords = 6;
inline constexpr int kRetroTextUnits = 256;
inline constexpr int32_t kNoStop = 2147483647;

enum class LetterMark : uint8_t { None = 0, Circumflex = 1, Breve = 2, Horn = 3, Stroke = 4 };
enum class Tone : uint8_t { None = 0, Acute = 1, Grave = 2, HookAbove = 3, Tilde = 4, DotBelow = 5 };

struct EngineLetter {
  uint8_t base;     // a-z; in VNI also a digit, and any refused key as typed
  LetterMark mark;
  uint8_t upper;    // 0 or 1
};

enum class EditKind : int32_t { None = 0, Edit = 1, Keep = 2 };

// "Delete deleteCount characters before the caret, insert text".
struct EngineEdit {
  EditKind kind;
  int32_t deleteCount;
  int32_t insertCount;
  char16_t text[kEngineEditUnits + 1];
};

struct RestoreNotice {
  int32_t keysLength;
  int32_t vietnameseLength;
  char16_t keys[64];
  char16_t vietnamese[64];
};

struct RetroOffer {
  int32_t deleteCount;
  int32_t wordCount;
  int32_t oldLength;
  int32_t newLength;
  char16_t oldText[kRetroTextUnits];
  char16_t newText[kRetroTextUnits];
  uint8_t direction;  // 1 back to Vietnamese, 0 to English
};

struct WordHistoryEntry {
  char keys[kEngineMaxKeys];
  char32_t text[kEngineMaxLetters];
  int32_t keysLength;
  int32_t textLength;
  uint8_t englishFlag;
  uint8_t listed;
  uint8_t functionClass;
  int32_t spacesBefore;
  uint8_t afterNonEnglish;
  uint8_t isBeen;
  uint8_t haveForm;
  uint8_t strongEnglish;
  uint8_t frequencyRestored;
  char32_t vietnameseText[kEngineMaxLetters];
  int32_t vietnameseLength;
};

// The whole engine state. No pointers, so a caller may copy it byte for byte to try a
// key and throw the copy away.
struct InputEngine {
  uint8_t options[engine_option::kCount];
  char keys[kEngineMaxKeys];
  int32_t keyCount;
  uint8_t rawWord;
  char32_t shown[kEngineMaxLetters];
  int32_t shownCount;
  char32_t rendered[kEngineMaxLetters];
  int32_t renderedCount;
  EngineLetter workLetters[kEngineMaxLetters];
  int32_t keyLetter[kEngineMaxKeys];
  int32_t toneKeys[kEngineMaxKeys];
  int32_t vowelSlots[kEngineMaxLetters];
  EngineLetter letters[kEngineMaxLetters];
  int32_t letterCount;
  Tone tone;
  int32_t toneKeyCount;
  uint8_t undone;
  int32_t keysSinceTone;
  int32_t undoKey;
  uint8_t freeUndo;
  int32_t cachedKeyCount;
  uint8_t optionSnapshot[6];  // options 0, 3, 5, 7, 6 and 2 at the last full replay
  int32_t stopIndex;
  uint8_t undoneSeen;
  int32_t undoKeySeen;
  int32_t keysSinceToneSeen;
  uint8_t toneLiteral;
  uint8_t toneWasLiteralised;
  uint8_t keepMarksToStop;
  int32_t lettersAtStop;
  Tone placedTone;
  uint8_t mixedCase;
  uint8_t stopFromMixedCase;
  int32_t capitalSplit;
  uint8_t englishContext;
  uint8_t oneEnglishWord;
  uint8_t afterHave;
  uint8_t vietnameseInSentence;
  char lastKeys[kEngineMaxKeys];
  char32_t lastText[kEngineMaxLetters];
  int32_t lastKeysLength;
  int32_t lastTextLength;
  uint8_t lastContext[3];
  uint8_t noticePending;
  RestoreNotice notice;
  uint8_t lastWordClass;
  uint8_t firstCharAfterWord;
  uint8_t charContext;
  uint8_t wordContext;
  WordHistoryEntry history[kEngineHistoryWords];
  int32_t historyCount;
  int32_t spacesAfterWord;
  uint8_t retroPending;
  RetroOffer offer;
  int32_t retroWords[kEngineHistoryWords];
  int32_t retroWordCount;
  // Memo of the spelling test while a commit runs (the word no longer changes), since the
  // English tests ask it several times per word: 0 no commit, 1 not asked yet, 2 not a
  // valid Vietnamese word, 3 valid.
  mutable uint8_t wordValidity;
};

static_assert(std::is_trivially_copyable_v<InputEngine>);
static_assert(std::is_trivially_copyable_v<EngineEdit>);

// Null when memory is short; every call accepts a null engine and reports no change.
InputEngine* createInputEngine();
void destroyInputEngine(InputEngine* engine);
// Initialises a record the caller owns (what createInputEngine does to its allocation).
void initInputEngine(InputEngine* engine);

void setInputEngineOptions(InputEngine* engine, EngineOptions mask);

// Each returns insertCount of the edit written to out.
int engineKey(InputEngine* engine, uint32_t key, EngineEdit* out);
int engineBackspace(InputEngine* engine, EngineEdit* out);
int engineCommit(InputEngine* engine, bool autoRestore, EngineEdit* out);
int engineCommitWithKey(InputEngine* engine, bool autoRestore, uint32_t key, EngineEdit* out);
// Writes the final word (at most capacity-1 units and a NUL); returns its full length.
int engineCommitToBuffer(InputEngine* engine, bool autoRestore, char16_t* buffer, int capacity,
                         uint32_t key);

bool takeRetroOffer(InputEngine* engine, RetroOffer* out);
bool takeRestoreNotice(InputEngine* engine, RestoreNotice* out);
bool loadWord(InputEngine* engine, const char16_t* text, int length);
void resetEngine(InputEngine* engine);
// Returns the length of the re-entered word, or -1.
int restoreLastWord(InputEngine* engine, char16_t* out, int capacity);
void noteCharAfterWord(InputEngine* engine, uint32_t ch);
int misspelledState(InputEngine* engine, bool autoRestore);

}  // namespace sln
