// The per-key driver: one input engine typed over one TextSink, in place or as a composition.
//
// A host drives it key by key:
//
//   if (sln::wantsKey(session, key)) {
//     if (!sln::processKey(session, key, sink)) /* let the key reach the application */;
//   } else {
//     sln::passKey(session, key);  // and let it through
//   }
//
// The session checks after every step that the field shows what it believes, and
// downgrades a field that misreads or refuses edits (composition, as typed, pass-through),
// telling each downgrade once through logSink. Nothing typed ever reaches the log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/input_engine.h"
#include "core/key_event.h"
#include "core/settings_record.h"
#include "core/text_sink.h"

namespace sln {

// Receives one finished log message (fixed English, lengths at most).
using SessionLogSink = void (*)(std::string_view message);

// Writes the message to the debug log under the text service's component word.
void logSessionToDebugLog(std::string_view message);

struct LastCommitted {
  std::u16string keys;       // keys of a word ended by a character key
  std::u16string text;       // its final text
  std::u16string finalText;  // final text of a word ended by a character or Tab/Enter/Escape
};

enum class UndoKind : uint8_t { RetroRewrite = 0, RestoreUndo = 1 };

// What the next Backspace may undo: the field shows `shown`, which goes back to `restore`.
struct RetroUndoPair {
  uint8_t present = 0;
  std::u16string shown;
  std::u16string restore;
  UndoKind kind = UndoKind::RetroRewrite;
};

// A rewrite of earlier words offered as a caret hint rather than applied.
struct RetroHint {
  std::u16string display;  // empty: no hint
  std::u16string oldText;  // what stands before the caret now (with the boundary key)
  std::u16string newText;  // its replacement
  uint32_t wordCount = 0;
};

struct TypingSession {
  InputEngine* engine = nullptr;  // missing when memory was short: no keys are wanted
  uint8_t inPlaceAllowed = 1;
  uint8_t inPlaceWord = 1;
  uint8_t compositionForField = 0;
  uint8_t compositionOnlyContext = 0;  // set by the host
  uint8_t inPlaceOff = 0;
  uint8_t asyncStore = 0;              // set by the host: the store lags behind the page
  uint8_t asyncStoreLogged = 0;
  uint8_t immHost = 0;
  std::u16string lastInserted;         // the old word followed by what the last replace inserted
  std::u16string wordBeforeReplace;    // the word before the last replace, plus keys typed since
  uint8_t inPlaceFailed = 0;           // read and cleared by the host
  uint8_t fieldResetting = 0;          // set by the host; cleared at the next check
  EngineOptions options = 0;
  uint8_t autoRestore = 1;
  uint8_t reEditWord = 1;
  uint8_t underlineMisspelled = 0;
  uint8_t retroAsHint = 0;
  const ShortcutTable* shortcuts = nullptr;
  SessionLogSink logSink = nullptr;
  uint8_t verbose = 0;
  std::u16string wordInField;          // the word as the field shows it
  uint8_t rawWord = 0;                 // the rest of this word passes as typed
  uint8_t reentryArmed = 0;
  LastCommitted lastCommitted;
  RetroUndoPair retroUndoPair;
  uint32_t retroWordCount = 0;
  uint32_t restoreUndoCount = 0;
  RetroHint retroHint;
  uint8_t appGetsKeys = 0;             // set by the host
  uint8_t passThrough = 0;
  uint8_t checkCompositionStore = 0;   // set by the host
  uint32_t misses = 0;
  uint8_t misreadLogged = 0;
  uint8_t asTyped = 0;
  std::u16string typedTail;            // at most the last 64 characters since a separator
  uint8_t tailAfterSeparator = 0;

  // Scratch kept between keys so that their capacity is reused.
  std::u16string scratchText;
  std::u16string scratchShown;
  std::u16string scratchExpansion;
  std::u16string scratchCandidate;
};

inline constexpr size_t kTypedTailUnits = 64;

void initTypingSession(TypingSession& session);
void destroyTypingSession(TypingSession& session);
// Stores the engine options and hands them to the engine.
void setSessionOptions(TypingSession& session, EngineOptions options);
// Everything the text service takes from its settings (shortcuts point into settings).
void applySessionSettings(TypingSession& session, const SettingsRecord& settings);
void setInPlaceMode(TypingSession& session, uint8_t inPlace);
void dropWord(TypingSession& session);
void resetTypingSession(TypingSession& session);

bool wantsKey(TypingSession& session, const KeyEvent& key);
// True when the key was consumed (its edits are done); false: it reaches the application.
bool processKey(TypingSession& session, const KeyEvent& key, TextSink& sink);
void passKey(TypingSession& session, const KeyEvent& key);
// Ends the word at a key that is not part of it; kind is Character (with its character),
// TabEnterEscape, Navigation or Chord (character 0).
bool handleWordBoundary(TypingSession& session, TextSink& sink, KeyClass kind, char32_t character);
// Direct typing re-enters a finished word it knows by its keys and shown text.
bool reopenWord(TypingSession& session, const char16_t* keys, int keyCount, const char16_t* shown,
                int shownLength);
bool checkReplaceUndone(TypingSession& session, std::u16string_view textBefore);
bool checkWordBeforeCaret(TypingSession& session, std::u16string_view textBefore);

}  // namespace sln
