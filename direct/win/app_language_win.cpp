// Per-application language memory: identity, registry and portable values, the mirror file, marks.
#include "direct/win/app_language_win.h"

#include <string>

#include "app/app_paths.h"
#include "app/tray_logic.h"
#include "core/app_language_list.h"
#include "core/typed_word.h"
#include "core/utf.h"
#include "core/win/atomic_file.h"
#include "core/window_marks.h"

namespace sln::direct {

namespace {

// Finds out which application a window belongs to, and reads or stores whether Vietnamese is on
// for it. identifyApp builds the identity whose appKey names the stored value; readAppLanguage and
// writeAppLanguage then use the portable store or the registry, as gPlace says. isVietnameseOnFor
// joins that value with the window mark, the keyboard layout and the password check.
// exportAppLanguageFile copies the registry values to a text file. gPlace is shared by these
// functions without a lock, so it must be set before other threads use them.
AppLanguagePlace gPlace;

constexpr DWORD kImagePathUnits = 260;
constexpr int kClassNameUnits = 128;
constexpr int kFocusClassChars = 64;
constexpr DWORD kValueNameUnits = 260;

std::wstring wideKey(const std::string& key) {
  std::wstring wide;
  wide.reserve(key.size());
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, where a
  // signed char would give 0xFFE9.
  for (char c : key) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

std::u16string_view asU16(const wchar_t* text, size_t size) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text), size);
}

bool defaultVietnamese() { return gPlace.defaultVietnamese ? gPlace.defaultVietnamese->load() : true; }

// The low word of a keyboard layout handle is its language identifier; the function in gPlace,
// when set, replaces this lookup.
uint16_t layoutLangIdOf(uint32_t threadId) {
  if (gPlace.layoutLangId) return gPlace.layoutLangId(threadId);
  return LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(threadId)));
}

}  // namespace

void useAppLanguagePlace(const AppLanguagePlace& place) { gPlace = place; }

AppIdentity identifyApp(HWND window) {
  AppIdentity identity;
  if (!window) return identity;
  DWORD processId = 0;
  identity.threadId = GetWindowThreadProcessId(window, &processId);
  identity.processId = processId;
  wchar_t className[kClassNameUnits + 1] = {};
  int classLength = GetClassNameW(window, className, kClassNameUnits + 1);
  for (int i = 0; i < classLength; ++i) {
    // One character per UTF-16 unit, with '_' for anything outside ASCII, so the class name keeps
    // its length and stays plain ASCII.
    identity.className.push_back(className[i] > 127 ? '_' : static_cast<char>(className[i]));
  }
  identity.console = identity.className == kConsoleWindowClass ? 1 : 0;

  std::string exeName;
  if (processId != 0) {
    // The limited right is enough for the image path and is granted for more processes than full
    // query access. If opening fails, exeName stays empty and the key is built from the class name
    // alone.
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
      wchar_t image[kImagePathUnits] = {};
      DWORD size = kImagePathUnits;
      if (QueryFullProcessImageNameW(process, 0, image, &size) && size < kImagePathUnits) {
        std::u16string_view path = asU16(image, size);
        size_t slash = path.find_last_of(u"\\/");
        // Example: in "C:\Apps\Editor.exe" the last separator is at index 7, so the name starts at
        // 8 and becomes "editor.exe". Lower case makes differently written paths give the same
        // name.
        exeName = lowerAsciiNarrow(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
      }
      CloseHandle(process);
    }
  }
  identity.appKey = appKeyForWindowClass(identity.className, exeName);
  return identity;
}

uint32_t readAppLanguage(const AppIdentity& identity) {
  if (gPlace.portable) {
    bool fallback = defaultVietnamese();
    // Without a store the default decides, just as it does below for an application that has no
    // value yet.
    if (!gPlace.portableStore) return fallback ? 1 : 0;
    auto value = app::readPortableAppLanguage(*gPlace.portableStore, utf8ToUtf16(identity.appKey));
    return value.value_or(fallback) ? 1 : 0;
  }
  if (identity.appKey.empty()) return 1;
  DWORD data = 0;
  DWORD size = sizeof(data);
  // The type filter makes a value that is not a DWORD fail, so it reads as 1 like a missing one.
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, wideKey(identity.appKey).c_str(),
                                RRF_RT_REG_DWORD, nullptr, &data, &size);
  if (status != ERROR_SUCCESS) return 1;
  return data != 0 ? 1 : 0;
}

bool writeAppLanguage(const AppIdentity& identity, uint32_t value) {
  if (identity.appKey.empty()) return false;
  const bool vietnamese = value != 0;
  if (gPlace.portable) {
    if (!gPlace.portableStore) return false;
    app::writePortableAppLanguage(*gPlace.portableStore, utf8ToUtf16(identity.appKey), vietnamese);
    return true;
  }
  HKEY key = nullptr;
  // Creates the key on first use and opens it when it exists, with the right to set values only.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD data = vietnamese ? 1 : 0;
  LSTATUS status = RegSetValueExW(key, wideKey(identity.appKey).c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&data), sizeof(data));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

AppLanguageExport exportAppLanguageFile() {
  if (gPlace.portable) return AppLanguageExport::Portable;
  AppLanguageMap map;
  HKEY key = nullptr;
  // If the key cannot be opened, the map stays empty and the file is still written from it.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      wchar_t name[kValueNameUnits] = {};
      // Both sizes are set afresh on each pass, because RegEnumValueW replaces them with the
      // lengths it found; a short name would otherwise shrink the room for the next one.
      DWORD nameUnits = kValueNameUnits;
      DWORD type = 0;
      DWORD data = 0;
      DWORD dataSize = sizeof(data);
      LSTATUS status =
          RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize);
      // A value too big for a DWORD or an app key is no app's value: skipping it keeps the
      // values after it in the mirror.
      if (status == ERROR_MORE_DATA) continue;
      if (status != ERROR_SUCCESS) break;
      if (type != REG_DWORD || dataSize != sizeof(data)) continue;
      setAppLanguage(map, lowerAsciiNarrow(asU16(name, nameUnits)), data != 0);
    }
    RegCloseKey(key);
  }

  wchar_t local[kImagePathUnits] = {};
  DWORD localUnits = GetEnvironmentVariableW(L"LOCALAPPDATA", local, kImagePathUnits);
  // On success the length excludes the terminator and is below 260. A longer path returns the size
  // it needs, so 260 or more means the buffer holds no usable path.
  if (localUnits == 0 || localUnits >= kImagePathUnits) return AppLanguageExport::NoFolder;
  std::u16string folder = app::localDataFolderFrom(asU16(local, localUnits));
  if (folder.empty()) return AppLanguageExport::NoFolder;
  std::wstring folderPath(folder.begin(), folder.end());
  // The result is not checked, because the call also fails when the folder already exists, which
  // is the usual case after the first export.
  CreateDirectoryW(folderPath.c_str(), nullptr);

  std::string text = formatAppLanguageList(map);
  AtomicWriteStatus written = writeFileAtomically(folderPath + L"\\applang.txt",
                                                  reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
  return written == AtomicWriteStatus::Written ? AppLanguageExport::Written : AppLanguageExport::WriteFailed;
}

uint32_t windowLangMark(HWND window) {
  if (!window) return 0;
  // The property is looked up on the top-level window, so a child window gives the same answer as
  // its parent.
  HWND root = GetAncestor(window, GA_ROOT);
  if (!root) return 0;
  auto mark = reinterpret_cast<uintptr_t>(GetPropW(root, kLangMarkProperty));
  // Any other property value counts as no mark.
  return mark == 1 || mark == 2 ? static_cast<uint32_t>(mark) : 0;
}

bool isFocusPasswordField(uint32_t threadId) {
  if (threadId == 0) return false;
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  // Asks for the focus window of the given thread, since GetFocus would only see the calling
  // thread's own. No focus window means no password field.
  if (!GetGUIThreadInfo(threadId, &info) || !info.hwndFocus) return false;
  char className[kFocusClassChars + 1] = {};
  int length = GetClassNameA(info.hwndFocus, className, kFocusClassChars + 1);
  if (length <= 0) return false;
  std::u16string wide;
  for (int i = 0; i < length; ++i) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(className[i])));
  auto style = static_cast<uint32_t>(GetWindowLongW(info.hwndFocus, GWL_STYLE));
  return app::isPasswordField(wide, style);
}

bool isVietnameseOnFor(HWND window, const AppIdentity& identity) {
  VietnameseOnFacts facts;
  facts.portable = gPlace.portable;
  facts.mark = windowLangMark(window);
  // Without a thread the layout is reported as 0; passing 0 on to GetKeyboardLayout would give the
  // layout of the calling thread instead.
  facts.layoutLangId = identity.threadId != 0 ? layoutLangIdOf(identity.threadId) : 0;
  facts.console = identity.console != 0;
  // The stored value and the password check are passed as functions, so the registry read and the
  // query of the other thread run only if the decision asks for them.
  return decideVietnameseOn(
      facts, [&] { return readAppLanguage(identity) != 0; },
      [&] { return isFocusPasswordField(identity.threadId); });
}

uint32_t readTypedWord(HWND target) {
  if (!target) return 0;
  HWND root = GetAncestor(target, GA_ROOT);
  if (!root) return 0;
  auto value = reinterpret_cast<uintptr_t>(GetPropW(root, kTypedWordProperty));
  // Only the low 32 bits carry a word: anything above is not a value the text service set.
  if (value > 0xFFFFFFFFu) return kTypedWordUnknown;
  return static_cast<uint32_t>(value);
}

}  // namespace sln::direct
