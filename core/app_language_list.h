// The per-application Vietnamese / English list: app keys and "applang.txt", written by the
// app and read by the text service inside an AppContainer.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sln {

// The app key form of a name: ASCII A-Z lowered, every unit of 128 and above as "_".
std::string lowerAsciiNarrow(std::u16string_view text);
// ASCII A-Z lowered in place; every other byte kept.
void lowerAsciiString(std::string& text);

// App key -> Vietnamese, in byte order of the keys.
using AppLanguageMap = std::map<std::string, bool>;

// map[lowered key] = vietnamese; nothing for an empty key.
void setAppLanguage(AppLanguageMap& map, std::string_view key, bool vietnamese);
// One line per key: key, TAB, "0" or "1", LF. A key holding a control character could not be
// read back as one line, so it is left out.
std::string formatAppLanguageList(const AppLanguageMap& map);

// Lines "name<TAB>0" or "name<TAB>1" (LF, optional CR); anything else is skipped.
void parseAppLangMirror(std::string_view text, AppLanguageMap& map);
// The entry of the lowered name; Vietnamese when absent.
bool appLangFor(const AppLanguageMap& map, std::string_view name);

}  // namespace sln
