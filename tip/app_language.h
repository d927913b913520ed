// Names under which an application's Vietnamese / English choice is kept, the AppContainer
// mirror file's lines and the memory of restore results already logged.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "core/app_language_list.h"

namespace sln::tip {

// The exe key: the same rule as the app's app keys.
inline std::string normalizeExeName(std::u16string_view name) { return lowerAsciiNarrow(name); }

inline constexpr std::string_view kWebViewHostExe = "msedgewebview2.exe";

// The application a process types for: an embedded web view types for the application
// hosting it (hostKey, already normalized); every other process for itself.
std::string effectiveExeName(std::string_view exeKey, std::string_view hostKey);

// exe key -> Vietnamese, as "applang.txt" lists it (read with sln::parseAppLangMirror).
using AppLangMirror = AppLanguageMap;
using sln::appLangFor;
using sln::parseAppLangMirror;

// exe key -> the last restore result logged for it.
using AppLangRestoreMemory = std::map<std::string, std::string>;
inline constexpr size_t kAppLangRestoreMemoryCapacity = 64;

// True when text is new for key (and remembers it); a full memory is emptied first.
bool rememberAppLangRestore(AppLangRestoreMemory& memory, const std::string& key, const std::string& text);

}  // namespace sln::tip
