// The registry keys of the text service's profile.
#include "core/tip_identity.h"

#include <cstdio>

#include "core/utf.h"

namespace sln {

std::string tipProfileRegistryKey() { return "SOFTWARE\\Microsoft\\CTF\\TIP\\" + utf16ToUtf8(kTipClsidText); }

std::string tipLanguageProfileKey() {
  char lang[16];
  std::snprintf(lang, sizeof(lang), "0x%08x", static_cast<unsigned>(kVietnameseLangId));
  return tipProfileRegistryKey() + "\\LanguageProfile\\" + lang + "\\" + utf16ToUtf8(kTipProfileGuidText);
}

}  // namespace sln
