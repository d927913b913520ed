// Per-application Vietnamese / English memory on Windows: who a window is, its stored value
// (registry or the portable store), the "applang.txt" mirror, the window marks the text
// service sets, and the word it hands over.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "app/settings_store.h"
#include "direct/app_identity.h"

namespace sln::direct {

inline constexpr wchar_t kAppLanguageRegistryKey[] = L"Software\\Selvarine\\AppLanguage";

// Where the values live for this run. Set on the UI thread before the hook thread starts.
struct AppLanguagePlace {
  bool portable = false;
  app::SettingsBackend* portableStore = nullptr;         // the portable copy's store
  const std::atomic<bool>* defaultVietnamese = nullptr;  // the portable default (startEnglish off)
  // The LANGID of a thread's keyboard layout; null reads GetKeyboardLayout.
  uint16_t (*layoutLangId)(uint32_t threadId) = nullptr;
};
void useAppLanguagePlace(const AppLanguagePlace& place);

AppIdentity identifyApp(HWND window);

// 1 Vietnamese, 0 English; missing values read as Vietnamese (installed) or the default (portable).
uint32_t readAppLanguage(const AppIdentity& identity);
// True when the value was stored; nothing for an empty key.
bool writeAppLanguage(const AppIdentity& identity, uint32_t value);

enum class AppLanguageExport : uint8_t {
  Written = 0,
  Portable = 1,      // the portable copy keeps no mirror
  NoFolder = 2,      // LOCALAPPDATA missing or too long
  WriteFailed = 3,   // the previous file stays
};
// Mirrors the registry values into LOCALAPPDATA\Selvarine\applang.txt.
AppLanguageExport exportAppLanguageFile();

// "Selvarine.Lang" of the window's root: 0, 1 or 2.
uint32_t windowLangMark(HWND window);
bool isFocusPasswordField(uint32_t threadId);
bool isVietnameseOnFor(HWND window, const AppIdentity& identity);

// "Selvarine.TypedWord" of the target's root window; 0 when there is none.
uint32_t readTypedWord(HWND target);

}  // namespace sln::direct
