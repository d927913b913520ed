// Names of the window properties the text service and the desktop app leave on windows for each other.
#pragma once

namespace sln {

// Windows property names (wide strings for SetPropW / GetPropW on the Windows side).
inline constexpr wchar_t kLangMarkProperty[] = L"Selvarine.Lang";
inline constexpr wchar_t kTypedWordProperty[] = L"Selvarine.TypedWord";
inline constexpr wchar_t kSuspendProperty[] = L"Selvarine.Suspend";
inline constexpr wchar_t kDirectOnProperty[] = L"Selvarine.DirectOn";
inline constexpr wchar_t kNoDirectProperty[] = L"Selvarine.NoDirect";

}  // namespace sln
