// The text service's identity in the text framework, shared by the text service and the app.
#pragma once

#include <cstdint>
#include <string>

namespace sln {

inline constexpr uint16_t kVietnameseLangId = 0x042A;
inline constexpr char16_t kTipClsidText[] = u"{A93425B6-980D-4BB2-83C4-2DA555A30D85}";
inline constexpr char16_t kTipProfileGuidText[] = u"{A4D93021-292F-4C97-97A1-45F50D970649}";

// "SOFTWARE\Microsoft\CTF\TIP\{CLSID}", the text framework's key of the text service.
std::string tipProfileRegistryKey();
// The key of its Vietnamese profile under it, where the profile's IconIndex lives.
std::string tipLanguageProfileKey();

// Whether two NUL-terminated texts of 16-bit units agree, for compile-time checks of copies
// spelled with another character type.
template <typename A, typename B>
constexpr bool sameUnits(const A* a, const B* b) {
  for (; *a || *b; ++a, ++b) {
    if (static_cast<uint32_t>(*a) != static_cast<uint32_t>(*b)) return false;
  }
  return true;
}

}  // namespace sln
