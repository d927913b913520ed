// Per-program editing strategy: the user's choices, then a built-in table, else in place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace sln {

enum class AppMode : uint8_t {
  Composition = 0,   // every word as a composition
  InPlace = 1,       // edit the text before the caret (the default)
  HookFallback = 2,  // hand over to the hook when in-place editing cannot work
  Off = 3,           // no Vietnamese typing
  Direct = 4,        // the hook types by injected keys
};

inline constexpr uint8_t kAppModeCount = 5;

// Lower-case executable file name -> mode.
using AppModeMap = std::map<std::string, AppMode>;

struct SettingsRecord;

// Exact, case-sensitive names: "composition", "inPlace", "hookFallback", "off", "direct".
bool parseAppMode(std::string_view name, AppMode* mode);
// The stored name of a mode; values outside the five give "composition".
const char* appModeName(AppMode mode);

// ASCII A-Z lowered, every other byte or unit kept as it is.
std::string lowerAsciiLetters(std::string_view text);
// The part after the last backslash or slash, A-Z lowered.
std::string exeNameOf(std::string_view path);
std::u16string exeNameOf(std::u16string_view path);

bool builtinAppMode(std::string_view exeName, AppMode* mode);
// The user's entry first, then the built-in table, else InPlace. exeName is expected
// in the lowered form exeNameOf gives; map keys are lowered when settings are loaded.
AppMode appModeFor(std::string_view exeName, const AppModeMap& userModes);
AppMode appModeFor(std::string_view exeName, const SettingsRecord& settings);

}  // namespace sln
