// App keys and the lines of "applang.txt".
#include "core/app_language_list.h"

namespace sln {

// Each UTF-16 unit gives one byte, so a surrogate pair becomes two underscores. Different names
// can share a key: "é.exe" and "à.exe" both give "_.exe".
std::string lowerAsciiNarrow(std::u16string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char16_t unit : text) {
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

// The explicit range does not depend on the locale and leaves UTF-8 bytes intact.
void lowerAsciiString(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
}

void setAppLanguage(AppLanguageMap& map, std::string_view key, bool vietnamese) {
  if (key.empty()) return;
  std::string lowered(key);
  lowerAsciiString(lowered);
  map[lowered] = vietnamese;
}

std::string formatAppLanguageList(const AppLanguageMap& map) {
  std::string text;
  for (const auto& [key, vietnamese] : map) {
    bool oneLine = !key.empty();
    for (char c : key) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
      // keys would be dropped.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) oneLine = false;
    }
    if (!oneLine) continue;
    text += key;
    text += '\t';
    text += vietnamese ? '1' : '0';
    text += '\n';
  }
  return text;
}

// Replaces the map's content rather than merging; for a repeated key the last line wins.
void parseAppLangMirror(std::string_view text, AppLanguageMap& map) {
  map.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t tab = line.find('\t');
    // The first tab must be followed by exactly one character: "a<TAB>1" has its tab at 1 and size
    // 3, while "a<TAB>b<TAB>1" has size 5 and is skipped.
    if (tab != std::string_view::npos && tab >= 1 && line.size() == tab + 2 &&
        (line[tab + 1] == '0' || line[tab + 1] == '1')) {
      std::string key(line.substr(0, tab));
      lowerAsciiString(key);
      map[key] = line[tab + 1] == '1';
    }
    start = end + 1;
  }
}

// Only letter case is adjusted here, so a non-ASCII name must already have the underscore form to
// match a key made by lowerAsciiNarrow.
bool appLangFor(const AppLanguageMap& map, std::string_view name) {
  std::string key(name);
  lowerAsciiString(key);
  auto found = map.find(key);
  return found == map.end() ? true : found->second;
}

}  // namespace sln
