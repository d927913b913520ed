// Names under which an application's Vietnamese / English choice is kept, the AppContainer
// mirror file's lines and the memory of restore results already logged.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace sln::tip {

// The exe key: ASCII A-Z lowered, every unit above 127 replaced by "_".
std::string normalizeExeName(std::u16string_view name);

inline constexpr std::string_view kWebViewHostExe = "msedgewebview2.exe";

// The application a process types for: an embedded web view types for the application
// hosting it (hostKey, already normalized); every other process for itself.
std::string effectiveExeName(std::string_view exeKey, std::string_view hostKey);

// exe key -> Vietnamese, as "applang.txt" lists it.
using AppLangMirror = std::map<std::string, bool>;

// Lines "name<TAB>0" or "name<TAB>1" (LF, optional CR); anything else is skipped.
void parseAppLangMirror(std::string_view text, AppLangMirror& map);
// The entry of the lowered name; Vietnamese when absent.
bool appLangFor(const AppLangMirror& map, std::string_view name);

// exe key -> the last restore result logged for it.
using AppLangRestoreMemory = std::map<std::string, std::string>;
inline constexpr size_t kAppLangRestoreMemoryCapacity = 64;

// True when text is new for key (and remembers it); a full memory is emptied first.
bool rememberAppLangRestore(AppLangRestoreMemory& memory, const std::string& key, const std::string& text);

}  // namespace sln::tip
