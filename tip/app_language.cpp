// Exe keys, the AppContainer mirror's lines and the restore-log memory.
#include "tip/app_language.h"

#include "core/app_mode.h"

namespace sln::tip {

std::string normalizeExeName(std::u16string_view name) {
  std::string key;
  key.reserve(name.size());
  for (char16_t unit : name) {
    if (unit > 127) {
      key.push_back('_');
    } else if (unit >= u'A' && unit <= u'Z') {
      key.push_back(static_cast<char>(unit - u'A' + 'a'));
    } else {
      key.push_back(static_cast<char>(unit));
    }
  }
  return key;
}

std::string effectiveExeName(std::string_view exeKey, std::string_view hostKey) {
  if (exeKey == kWebViewHostExe && !hostKey.empty() && hostKey != exeKey) return std::string(hostKey);
  return std::string(exeKey);
}

void parseAppLangMirror(std::string_view text, AppLangMirror& map) {
  map.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t tab = line.find('\t');
    if (tab != std::string_view::npos && tab >= 1 && line.size() == tab + 2 &&
        (line[tab + 1] == '0' || line[tab + 1] == '1')) {
      map[lowerAsciiLetters(line.substr(0, tab))] = line[tab + 1] == '1';
    }
    start = end + 1;
  }
}

bool appLangFor(const AppLangMirror& map, std::string_view name) {
  auto found = map.find(lowerAsciiLetters(name));
  return found == map.end() ? true : found->second;
}

bool rememberAppLangRestore(AppLangRestoreMemory& memory, const std::string& key, const std::string& text) {
  auto found = memory.find(key);
  if (found != memory.end()) {
    if (found->second == text) return false;
    found->second = text;
    return true;
  }
  if (memory.size() >= kAppLangRestoreMemoryCapacity) memory.clear();
  memory.emplace(key, text);
  return true;
}

}  // namespace sln::tip
