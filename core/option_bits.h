// Bits of the engine's 14-bit option mask, as the settings build it and the key tests read it.
#pragma once

#include <cstdint>

namespace sln::option_bits {
inline constexpr uint32_t kFreeMarking = 1u << 0;
inline constexpr uint32_t kModernOrthography = 1u << 1;
inline constexpr uint32_t kLiveSpellCheck = 1u << 2;
inline constexpr uint32_t kSimpleTelex = 1u << 3;
inline constexpr uint32_t kTeencode = 1u << 4;
inline constexpr uint32_t kQuickTelex = 1u << 5;
inline constexpr uint32_t kBracketVowels = 1u << 6;
inline constexpr uint32_t kVni = 1u << 7;
inline constexpr uint32_t kContextualEnglish = 1u << 8;
inline constexpr uint32_t kEnglishLists = 1u << 9;  // always set by the session
inline constexpr uint32_t kCollisionPrefersVietnamese = 1u << 10;
inline constexpr uint32_t kAutoRestore = 1u << 11;
inline constexpr uint32_t kWordHistory = 1u << 12;  // word history and retroactive rewrite
inline constexpr uint32_t kEnglishByFrequency = 1u << 13;
inline constexpr uint32_t kAll = (1u << 14) - 1;
}  // namespace sln::option_bits
