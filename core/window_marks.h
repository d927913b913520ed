// Names of the window properties through which the text service and the app's hook tell each
// other about a top-level window.
#pragma once

namespace sln {

inline constexpr wchar_t kLangMarkProperty[] = L"Selvarine.Lang";            // 1 Vietnamese, 2 English
inline constexpr wchar_t kTypedWordProperty[] = L"Selvarine.TypedWord";      // the packed word in progress
inline constexpr wchar_t kSuspendProperty[] = L"Selvarine.Suspend";          // typing suspended here
inline constexpr wchar_t kDirectOnProperty[] = L"Selvarine.DirectOn";        // the hook types here
inline constexpr wchar_t kNoDirectProperty[] = L"Selvarine.NoDirect";        // never type directly here

}  // namespace sln
