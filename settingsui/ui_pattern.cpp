// Placeholder filling for UI texts.
#include "settingsui/ui_pattern.h"

namespace sln::settingsui {

// Copies the pattern character by character and swaps in arguments from left to right: with the
// single argument "a", "%s 5%% %d" becomes "a 5% %d", as none is left for the last placeholder.
std::u16string fillUiPattern(std::u16string_view pattern, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  const std::u16string_view* next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size()) {
      char16_t kind = pattern[i + 1];
      if (kind == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if ((kind == u's' || kind == u'd') && next != args.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace sln::settingsui
