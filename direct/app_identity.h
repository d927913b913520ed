// Which application a window belongs to, under which key its Vietnamese / English choice is
// kept, and whether the hook treats it as Vietnamese.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/tray_logic.h"

namespace sln::direct {

struct AppIdentity {
  std::string appKey;     // lower-case executable name, "conhost.exe" for consoles
  std::string className;  // the window's class, units above 127 as "_"
  uint32_t threadId = 0;
  uint32_t processId = 0;
  uint8_t console = 0;
};

inline constexpr std::string_view kConsoleWindowClass = "ConsoleWindowClass";
inline constexpr std::string_view kConsoleAppKey = "conhost.exe";
using app::kVietnameseLangId;

// Every console window shares one key, whatever program runs in it.
std::string appKeyForWindowClass(std::string_view className, std::string_view loweredExeName);

// The window's "Selvarine.Lang" mark: 1 Vietnamese, 2 English, 0 none.
struct VietnameseOnFacts {
  bool portable = false;
  uint32_t mark = 0;
  uint16_t layoutLangId = 0;  // of the identity's thread
  bool console = false;
};

// Whether the hook types Vietnamese there. remembered() gives the stored per-application
// value and passwordFocus() whether the thread's focus is a password field; each is asked
// only when the answer depends on it (they read the registry or the other thread's focus).
template <class Remembered, class PasswordFocus>
bool decideVietnameseOn(const VietnameseOnFacts& facts, Remembered&& remembered, PasswordFocus&& passwordFocus) {
  if (!facts.portable) {
    if (facts.mark == 1) return true;
    if (facts.mark != 0) return false;
    return facts.layoutLangId == kVietnameseLangId && !facts.console && remembered();
  }
  // The installed text service or another Vietnamese keyboard is in charge there.
  if (facts.mark != 0 || facts.layoutLangId == kVietnameseLangId) return false;
  if (passwordFocus()) return false;
  return remembered();
}

}  // namespace sln::direct
