// The keyboard list, default input method, switch request and hotkeys on Windows.
#include "direct/win/keyboard_control_win.h"

#include "app/win/profile_manager_win.h"
#include "core/app_language_list.h"
#include "core/utf.h"
#include "direct/win/app_language_win.h"

namespace sln::direct {
namespace {

// Changes which keyboard Windows uses: it requests an input language for a window, installs and
// enables keyboards, sets the default input method, and reads or writes the language hotkeys under
// HKCU. KeyboardControl makes the decisions, and WinKeyboardPlatform carries them out through
// input.dll, the profile manager and hidden processes. Success of the default input method is
// judged mainly by reading the registry back, not by what the calls return. A posted language
// request only reaches the window's queue, so the switch itself happens later.
constexpr wchar_t kToggleKey[] = L"Keyboard Layout\\Toggle";
constexpr wchar_t kUserProfileKey[] = L"Control Panel\\International\\User Profile";

std::wstring wide(const std::string& text) {
  std::u16string u = utf8ToUtf16(text);
  return std::wstring(u.begin(), u.end());
}

// A REG_SZ value of HKCU into a buffer of the given size; units of 128 or above become '?',
// since only ASCII digits and GUID texts are compared.
std::optional<std::string> readUserString(const wchar_t* key, const wchar_t* name, DWORD bytes) {
  // One unit more than the call is told about, so the text stays terminated: 32 bytes give 17
  // units, of which 16 are offered. A value that is missing, of another type or too long gives
  // nullopt.
  std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD size = bytes;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The returned size is in bytes and counts the terminator. A one-digit value gives size 4, so
  // two units are searched and one is kept.
  buffer.resize(wcsnlen(buffer.c_str(), size / sizeof(wchar_t)));
  std::string out;
  for (wchar_t c : buffer) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

template <typename Fn>
bool callInputDll(const char* exportName, const std::wstring& inputString, DWORD flags) {
  // The search is limited to the system directory, so a DLL of the same name elsewhere is not
  // loaded. The export is looked up at run time, and its absence gives false.
  HMODULE library = LoadLibraryExW(L"input.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library) return false;
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, exportName)));
  bool ok = fn && fn(inputString.c_str(), flags);
  FreeLibrary(library);
  return ok;
}

// The focus window of a GUI thread, else the fallback.
HWND focusWindowOf(DWORD thread, HWND fallback) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (thread && GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
  return fallback;
}

bool postLanguageRequest(HWND target, HKL layout) {
  // True means that the message was queued, not that the window changed its language.
  return PostMessageW(target, WM_INPUTLANGCHANGEREQUEST, 0, reinterpret_cast<LPARAM>(layout)) != 0;
}

using LayoutOrTipFn = BOOL(WINAPI*)(LPCWSTR, DWORD);

// Empty text is valid and means GUID_NULL: a plain keyboard layout has neither class nor profile,
// and activateKeyboardLayout passes both empty.
bool parseGuid(const std::wstring& text, GUID& out) {
  if (text.empty()) {
    out = GUID_NULL;
    return true;
  }
  if (text.size() > 63) return false;
  return SUCCEEDED(CLSIDFromString(text.c_str(), &out));
}

}  // namespace

bool WinKeyboardPlatform::installLayoutOrTip(const std::wstring& inputString, DWORD flags) {
  return callInputDll<LayoutOrTipFn>("InstallLayoutOrTip", inputString, flags);
}

bool WinKeyboardPlatform::setDefaultLayoutOrTip(const std::wstring& inputString, DWORD flags) {
  return callInputDll<LayoutOrTipFn>("SetDefaultLayoutOrTip", inputString, flags);
}

bool WinKeyboardPlatform::activateProfile(DWORD profileType, LANGID langId, const std::wstring& clsid,
                                          const std::wstring& profile, HKL layout, DWORD flags) {
  GUID clsidValue, profileValue;
  if (!parseGuid(clsid, clsidValue) || !parseGuid(profile, profileValue)) return false;
  // Stays false if the callback is not run.
  bool ok = false;
  app::withProfileManager([&](ITfInputProcessorProfileMgr& manager) {
    ok = SUCCEEDED(manager.ActivateProfile(profileType, langId, clsidValue, profileValue, layout, flags));
  });
  return ok;
}

// Succeeds only if the process ends in time with exit code 0. On a timeout it keeps running; only
// the handles are closed.
bool WinKeyboardPlatform::runHidden(const std::wstring& commandLine, uint32_t timeoutMs) {
  std::wstring line = commandLine;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  DWORD code = 1;
  bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  bool ok = ended && GetExitCodeProcess(process.hProcess, &code) && code == 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ok;
}

std::wstring WinKeyboardPlatform::systemDirectory() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, with nothing usable in the buffer. The empty
  // return makes setDefaultInputMethod skip PowerShell.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(buffer, n);
}

bool requestInputLanguage(HWND window, HKL layout) {
  if (!window || !layout) return false;
  // Input languages belong to threads, so the request goes to the focus window of the thread that
  // owns the given window, or to that window if nothing has the focus.
  return postLanguageRequest(focusWindowOf(GetWindowThreadProcessId(window, nullptr), window), layout);
}

std::optional<std::string> readToggleHotkeyValue(const wchar_t* name) {
  auto value = readUserString(kToggleKey, name, 32);
  if (value) lowerAsciiString(*value);
  return value;
}

uint16_t readWindowsInputHotkeys() {
  return packWindowsLanguageHotkeys(readToggleHotkeyValue(L"Hotkey"), readToggleHotkeyValue(L"Language Hotkey"),
                                    readToggleHotkeyValue(L"Layout Hotkey"));
}

DefaultInputMethodState defaultInputMethodState() {
  auto value = readUserString(kUserProfileKey, L"InputMethodOverride", 512);
  // Presence is passed separately so that a missing value can be told from an empty one.
  return compareInputMethodOverride(value.has_value(), value.value_or(std::string()));
}

// The result separates two failures: opened stays false if the key could not be opened or created,
// and writeFailed is set if a value could not be written.
HotkeyWrite writeWindowsLanguageHotkeys(const HotkeyChange& change) {
  HotkeyWrite result;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kToggleKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return result;
  }
  result.opened = true;
  auto write = [&](const wchar_t* name, uint8_t hotkey) {
    // REG_SZ data includes its terminator, so the digit and the zero are written together, 4 bytes
    // in all.
    const wchar_t digit[2] = {static_cast<wchar_t>(hotkeyDigit(hotkey)), 0};
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(digit), sizeof(digit)) == ERROR_SUCCESS;
  };
  if (change.languageChanged) {
    // "Hotkey" is the older name of the same setting; it follows only a written "Language Hotkey".
    if (!write(L"Language Hotkey", change.newLanguage) || !write(L"Hotkey", change.newLanguage)) {
      result.writeFailed = true;
    }
  }
  if (change.layoutChanged && !write(L"Layout Hotkey", change.newLayout)) result.writeFailed = true;
  RegCloseKey(key);
  // Makes Windows read the hotkeys again from the registry, so it must come after the writes.
  SystemParametersInfoW(SPI_SETLANGTOGGLE, 0, nullptr, SPIF_SENDCHANGE);
  return result;
}

bool KeyboardControl::installLayoutOrTip(const std::string& inputString, DWORD flags) {
  if (inputString.empty()) return false;
  return platform_.installLayoutOrTip(wide(inputString), flags);
}

bool KeyboardControl::enableTipProfile() {
  return platform_.activateProfile(kProfileTypeInputProcessor, kVietnameseLangId, wide(utf16ToUtf8(kTipClsidText)),
                                   wide(utf16ToUtf8(kTipProfileGuidText)), nullptr,
                                   kActivateEnableProfile | kActivateDontCareCurrentLanguage);
}

// Gives two answers: the return value says whether the profile is in the user's list, and
// registered whether Windows knows it at all. A registered profile outside the list gives false
// with registered true.
bool KeyboardControl::queryTipProfile(bool& registered) {
  app::TipProfileState state = keyboards_.tipProfileState();
  registered = state != app::TipProfileState::NotRegistered;
  return state == app::TipProfileState::InList;
}

bool KeyboardControl::activateKeyboardLayout(HKL layout) {
  if (!layout) return false;
  // The low 16 bits of a layout handle are its language id: 0x04090409 gives 0x0409.
  auto lang = static_cast<LANGID>(reinterpret_cast<uintptr_t>(layout) & 0xFFFF);
  return platform_.activateProfile(kProfileTypeKeyboardLayout, lang, {}, {}, layout,
                                   kActivateEnableProfile | kActivateDontCareCurrentLanguage);
}

// Tries input.dll first and reads the override back. PowerShell is started only if the override is
// still not ours, since that costs a process and a wait of up to kPowerShellWaitMs.
bool KeyboardControl::setDefaultInputMethod() {
  bool setByInputDll = platform_.setDefaultLayoutOrTip(wide(inputTipWithHexPrefix()), 0);
  if (defaultInputMethodState() == DefaultInputMethodState::Ours) return true;
  bool ran = false;
  std::wstring system = platform_.systemDirectory();
  std::string arguments = powershellOverrideArguments(inputTipForPowerShell());
  if (!system.empty() && system.size() < MAX_PATH && !arguments.empty()) {
    // The program path is quoted because a system directory may contain spaces.
    std::wstring line = L"\"" + system + L"\\WindowsPowerShell\\v1.0\\powershell.exe\" " + wide(arguments);
    ran = platform_.runHidden(line, kPowerShellWaitMs);
  }
  DefaultInputMethodState state = defaultInputMethodState();
  if (log_.on()) {
    log_(std::string("default input method override: ") + (ran ? "set" : "powershell failed") +
         (state == DefaultInputMethodState::Ours ? " -> Selvarine" : " -> not Selvarine"));
  }
  // A missing override still counts as success if input.dll accepted the call and PowerShell did
  // not succeed. If PowerShell reported success and the value is still missing, the result is
  // false.
  return state == DefaultInputMethodState::Ours ||
         (setByInputDll && state == DefaultInputMethodState::NotSet && !ran);
}

bool KeyboardControl::switchToVietnameseFromOtherKeyboard(SwitchHotkey switchKey, bool suspended) {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return false;
  SwitchFromOtherKeyboard in;
  in.switchKey = switchKey;
  in.suspended = suspended;
  in.foreground = true;
  in.marked = windowLangMark(foreground) != 0;
  AppIdentity identity = identifyApp(foreground);
  // GetKeyboardLayout takes thread 0 as the calling thread and would return this program's own
  // layout, so an unknown thread gives language 0 instead.
  in.layoutLangId =
      identity.threadId ? layoutLangId(reinterpret_cast<uintptr_t>(GetKeyboardLayout(identity.threadId))) : 0;
  if (!shouldRequestVietnamese(in)) return false;
  uint64_t vietnamese = firstVietnameseLayout(keyboards_.layouts());
  if (!vietnamese) {
    log_("Ctrl+Shift on another keyboard: no Vietnamese input language in the list");
    return false;
  }
  // The choice is stored and exported before the request is posted, so it is in place when the
  // window reacts. It stays stored even if the post fails.
  writeAppLanguage(identity, 1);
  exportAppLanguageFile();
  bool posted = postLanguageRequest(focusWindowOf(identity.threadId, foreground),
                                    reinterpret_cast<HKL>(static_cast<uintptr_t>(vietnamese)));
  if (log_.on()) {
    log_("Ctrl+Shift on another keyboard (lang " + std::to_string(in.layoutLangId) + ") in " + identity.appKey +
         ": requested the Vietnamese input language" + (posted ? "" : " (post failed)"));
  }
  return posted;
}

}  // namespace sln::direct
