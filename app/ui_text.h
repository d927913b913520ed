// The user-interface text table: one Vietnamese and one English text per id.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace sln::app {

inline constexpr size_t kUiTextCount = 270;

struct UiTextEntry {
  const char16_t* vietnamese;
  const char16_t* english;
};

// The English column is shown exactly when the uiLanguage setting is "en". Read on every
// fetch, so a change applies to texts fetched afterwards.
extern std::atomic<bool> uiEnglish;

// Sets uiEnglish from the uiLanguage setting (only the exact value "en" selects English).
void applyUiLanguage(std::string_view uiLanguage);

// Both texts of one entry; an id past the table gives two empty texts.
const UiTextEntry& uiTextEntry(size_t id);

// The text of the chosen column, NUL-terminated; some are wsprintfW patterns (%s, %d).
const char16_t* uiText(size_t id);

}  // namespace sln::app
