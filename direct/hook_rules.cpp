// The hook thread's platform-free decisions: chord watcher, wanted hooks, watchdog, per-foreground verdict.
#include "direct/hook_rules.h"

#include <cstdio>

#include "core/option_bits.h"

namespace sln::direct {

uint8_t modifierBitForKey(uint32_t virtualKey) {
  switch (virtualKey) {
    case 0x11: case 0xA2: case 0xA3: return kCtrlBit;   // VK_CONTROL, VK_LCONTROL, VK_RCONTROL
    case 0x10: case 0xA0: case 0xA1: return kShiftBit;  // VK_SHIFT, VK_LSHIFT, VK_RSHIFT
    case 0x12: case 0xA4: case 0xA5: return kAltBit;    // VK_MENU, VK_LMENU, VK_RMENU
    case 0x5B: case 0x5C: return kWinBit;               // VK_LWIN, VK_RWIN
    default: return 0;
  }
}

ChordStep watchChord(uint8_t& chordArmed, uint8_t chordMask, const ChordEvent& event) {
  ChordStep step;
  const uint8_t wasArmed = chordArmed;
  const uint8_t bit = modifierBitForKey(event.virtualKey);
  if (bit != 0) {
    // heldModifiers is the state before the event, so the key's own bit is added or removed here
    // to get the state after it.
    const uint8_t after = event.keyDown ? static_cast<uint8_t>(event.heldModifiers | bit)
                                        : static_cast<uint8_t>(event.heldModifiers & ~bit);
    // Only a press completes the chord: releasing Alt out of Ctrl+Alt+Shift is not "nothing else".
    if (after == chordMask && event.keyDown) {
      // Auto-repeat of a chord key gives the same mask again and keeps the chord armed. A third
      // modifier, such as Alt, makes the mask differ and disarms it.
      chordArmed = 1;
    } else {
      chordArmed = 0;
      // With mask 3, Ctrl down gives 1, Shift down gives 3 and arms, and Shift up gives 1, which
      // has no bit outside the mask, so the switch is posted. Ctrl up then finds the chord
      // disarmed and posts nothing more.
      step.postSwitch = wasArmed && (after & ~chordMask) == 0 && !event.keyDown && !event.mouseButtonHeld &&
                        !event.suspended;
    }
  } else if (event.keyDown) {
    // Another key pressed during the chord makes it a shortcut, as in Ctrl+Shift+S. Its release
    // leaves the chord as it is, so a key still held from earlier typing does not spoil it.
    chordArmed = 0;
  }
  step.armedChanged = chordArmed != wasArmed;
  step.passKey = !event.keyDown;
  return step;
}

HooksWanted hooksWanted(bool suspended, bool direct, bool watcherOn, bool chordArmed) {
  HooksWanted wanted;
  wanted.keyboard = !suspended && (direct || watcherOn);
  // The watcher alone needs the mouse hook just while the chord is armed, so this has to be worked
  // out again when watchChord sets armedChanged.
  wanted.mouse = !suspended && (direct || (watcherOn && chordArmed));
  return wanted;
}

bool watchdogShouldReinstall(uint64_t lastHookEventTick, uint64_t now, uint32_t thresholdMs) {
  // The first comparison keeps the unsigned subtraction from wrapping when the last event is newer
  // than now. With a last event at 5000 and a threshold of 1000, 5999 is false and 6000 is true.
  return lastHookEventTick < now && now - lastHookEventTick >= thresholdMs;
}

EngineOptions hookEngineOptions(const SettingsRecord& settings) {
  // The mask with kAll drops bits outside the known options before word history is taken out.
  return engineOptionBits(settings) & option_bits::kAll & ~option_bits::kWordHistory;
}

bool watcherWanted(const SettingsRecord& settings) {
  return parseSwitchHotkey(settings.switchHotkey) == SwitchHotkey::CtrlShift;
}

namespace {

// Only a target at or below our own level accepts injected keys (UIPI).
ForegroundVerdict integrityTest(const ForegroundFacts& f, bool warnOnRefusal, const char* reasonWhenAllowed) {
  ForegroundVerdict v;
  // Equal levels are enough: 0x2000 may inject into 0x2000 but not into 0x3000. An unreadable
  // level is refused, whatever its rid field holds.
  if (f.target.readable && f.ownLevel >= f.target.rid) {
    v.hook = true;
    v.reason = reasonWhenAllowed;
    return v;
  }
  v.reason = f.target.readable ? "target integrity higher (UIPI)" : "target integrity unreadable";
  v.warnRefusedApp = warnOnRefusal;
  return v;
}

ForegroundVerdict decideInstalled(const ForegroundFacts& f) {
  // A handover request outranks the mode: a HookFallback app that asks for it takes the direct
  // branch, obeys the NoDirect marks and gives no refusal warning.
  const bool verify = f.mode == AppMode::Direct || f.tipHandoverRequested;
  ForegroundVerdict v;
  if (verify) {
    if (f.focusNoDirect || f.foregroundNoDirect) {
      v.reason = "field marked NoDirect";
    } else {
      v = integrityTest(f, false, "rule/handover");
    }
  } else if (f.mode == AppMode::HookFallback) {
    v = integrityTest(f, true, "rule/handover");
  } else {
    v.reason = "no hook rule";
  }
  // This is set last because integrityTest replaces the whole verdict. It stays true for a direct
  // field that was refused, so verify alone does not mean that a hook is wanted.
  v.verify = verify;
  return v;
}

ForegroundVerdict decidePortable(const ForegroundFacts& f) {
  ForegroundVerdict v;
  // The tests run in order and the first match supplies the logged reason. An active Vietnamese
  // keyboard comes first because two of them would both edit the same word.
  if (f.langMark != 0 || f.vietnameseLayout) {
    v.reason = "Vietnamese keyboard active (yield)";
  } else if (f.passwordField) {
    v.reason = "password field";
  } else if (f.mode == AppMode::Off) {
    v.reason = "always English";
  } else {
    v = integrityTest(f, true, "portable");
  }
  return v;
}

}  // namespace

ForegroundVerdict decideForeground(const ForegroundFacts& facts) {
  return facts.portable ? decidePortable(facts) : decideInstalled(facts);
}

std::string logAppKey(std::u16string_view appKey) {
  std::string out;
  out.reserve(appKey.size());
  for (char16_t c : appKey) {
    if (c >= u'A' && c <= u'Z') {
      out.push_back(static_cast<char>(c - u'A' + 'a'));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('_');
    }
  }
  return out;
}

std::string foregroundLogLine(const ForegroundFacts& facts, const ForegroundVerdict& verdict,
                              std::u16string_view appKey, std::string_view className, bool newForeground) {
  std::string line = facts.portable ? "portable foreground " : "foreground ";
  line += logAppKey(appKey);
  line += " class ";
  line += className;
  if (facts.portable) {
    line += verdict.hook ? " -> hook" : " -> no hook";
  } else {
    line += " rule ";
    line += std::to_string(static_cast<unsigned>(facts.mode));
    if (facts.tipHandoverRequested) line += " +tip-handover";
    line += " -> ";
    // A hook without verify can come just from the HookFallback branch here, so the two flags are
    // enough to name the kind.
    line += !verdict.hook ? "no hook" : verdict.verify ? "DIRECT (hook types)" : "hookFallback";
  }
  line += " (";
  line += verdict.reason;
  line += ")";
  if (!facts.portable) {
    // Two 32-bit values take at most 8 hex digits each, so the text needs 32 characters and the
    // terminator, which fits in 48.
    char levels[48];
    std::snprintf(levels, sizeof(levels), " integrity 0x%lx/0x%lx", static_cast<unsigned long>(facts.target.rid),
                  static_cast<unsigned long>(facts.ownLevel));
    line += levels;
  }
  if (!newForeground) line += " [mid-focus]";
  return line;
}

}  // namespace sln::direct
