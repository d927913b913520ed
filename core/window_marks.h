// Names of the window properties the text service and the app's hook read on each other's windows.
#pragma once

namespace sln {

inline constexpr char16_t kLangMarkName[] = u"Selvarine.Lang";          // 1 Vietnamese, 2 English
inline constexpr char16_t kTypedWordName[] = u"Selvarine.TypedWord";    // the word in progress, packed
inline constexpr char16_t kSuspendName[] = u"Selvarine.Suspend";        // the fullscreen window that suspended typing
inline constexpr char16_t kDirectOnName[] = u"Selvarine.DirectOn";      // the hook types in this window
inline constexpr char16_t kNoDirectName[] = u"Selvarine.NoDirect";      // never type directly into this field

}  // namespace sln
