// The hook thread's decisions that need no Windows call: the Ctrl+Shift chord, which hooks are
// wanted, the watchdog's rule, the hook's typing options and the per-foreground verdict.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_mode.h"
#include "core/input_engine.h"
#include "core/settings_record.h"

namespace sln::direct {

// Modifier bits of the chord watcher.
inline constexpr uint8_t kCtrlBit = 1;
inline constexpr uint8_t kShiftBit = 2;
inline constexpr uint8_t kAltBit = 4;
inline constexpr uint8_t kWinBit = 8;
inline constexpr uint8_t kSwitchChordMask = kCtrlBit | kShiftBit;

// The bit of a virtual key (generic, left and right forms), 0 for every other key.
uint8_t modifierBitForKey(uint32_t virtualKey);

// One key event as the watcher sees it; heldModifiers are the bits held before the event.
struct ChordEvent {
  uint32_t virtualKey = 0;
  bool keyDown = false;
  uint8_t heldModifiers = 0;
  bool mouseButtonHeld = false;
  bool suspended = false;
};

struct ChordStep {
  bool postSwitch = false;    // the chord was released alone: tell the app window
  bool armedChanged = false;  // re-check the hooks (the mouse hook follows the chord)
  bool passKey = false;       // the event ends here and goes on to the next hook
};

// Advances chordArmed by one event (not marked, not injected).
ChordStep watchChord(uint8_t& chordArmed, uint8_t chordMask, const ChordEvent& event);

struct HooksWanted {
  bool keyboard = false;
  bool mouse = false;
};

HooksWanted hooksWanted(bool suspended, bool direct, bool watcherOn, bool chordArmed);

inline constexpr uint32_t kWatchdogThresholdMs = 1000;

// A raw key-down that the keyboard hook did not see for thresholdMs means Windows dropped it.
bool watchdogShouldReinstall(uint64_t lastHookEventTick, uint64_t now, uint32_t thresholdMs);

// The engine options of the hook's session: the settings' options without word history.
EngineOptions hookEngineOptions(const SettingsRecord& settings);

// The watcher runs while the switch key is Ctrl+Shift.
bool watcherWanted(const SettingsRecord& settings);

// ---- The per-foreground decision ------------------------------------------------------

// Integrity levels are mandatory-label RIDs; the own level falls back to medium.
inline constexpr uint32_t kMediumIntegrity = 0x2000;

struct IntegrityLevel {
  bool readable = false;
  uint32_t rid = 0;
};

// What the UI thread gathered about the foreground window.
struct ForegroundFacts {
  bool portable = false;
  AppMode mode = AppMode::InPlace;
  bool tipHandoverRequested = false;
  bool focusNoDirect = false;       // "Selvarine.NoDirect" on the focus window
  bool foregroundNoDirect = false;  // ... on the foreground window
  IntegrityLevel target;
  uint32_t ownLevel = kMediumIntegrity;
  uint32_t langMark = 0;            // portable: "Selvarine.Lang" on the root, 1 or 2
  bool vietnameseLayout = false;    // portable: the target thread's layout is 0x042A
  bool passwordField = false;       // portable
};

struct ForegroundVerdict {
  bool hook = false;
  bool verify = false;          // DIRECT mode: echo check and the DirectOn mark
  const char* reason = "";
  bool warnRefusedApp = false;  // tell the user once that this app cannot be typed into
};

ForegroundVerdict decideForeground(const ForegroundFacts& facts);

// The app key as the log shows it: ASCII lowered, every other unit "_".
std::string logAppKey(std::u16string_view appKey);

// The decision's log line (component "hook").
std::string foregroundLogLine(const ForegroundFacts& facts, const ForegroundVerdict& verdict,
                              std::u16string_view appKey, std::string_view className, bool newForeground);

}  // namespace sln::direct
