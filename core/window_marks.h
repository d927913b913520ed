// Names of the window properties through which the text service and the app's hook tell each
// other about a top-level window, and the message that suspends a text service.
#pragma once

#include <cstdint>

namespace sln {

inline constexpr wchar_t kLangMarkProperty[] = L"Selvarine.Lang";            // 1 Vietnamese, 2 English
inline constexpr wchar_t kTypedWordProperty[] = L"Selvarine.TypedWord";      // the packed word in progress
inline constexpr wchar_t kSuspendProperty[] = L"Selvarine.Suspend";          // typing suspended here
inline constexpr wchar_t kDirectOnProperty[] = L"Selvarine.DirectOn";        // the hook types here
inline constexpr wchar_t kNoDirectProperty[] = L"Selvarine.NoDirect";        // never type directly here

// From the app to the text service's message windows: bit 0 this is the suspended window,
// bit 1 game mode.
inline constexpr uint32_t kTipSuspendMessage = 0x805E;

}  // namespace sln
