// Reads the report's facts from the registry, the loader and the display; what cannot be
// read stays empty or 0, so the report always comes out.
#include "app/win/diagnostics_win.h"

#include <windows.h>

#include <ctime>

#include "app/win/app_main.h"
#include "app/win/settings_store_win.h"
#include "core/utf.h"
#include "sln_version.h"

namespace sln::app {
namespace {

// Fills one DiagnosticsFacts record and passes the port's log switch, lines and header on to the
// process's debug log. gatherDiagnosticsFacts calls the small readers in turn; none of them
// reports failure back, so one that fails does not stop the rest. The store and the keyboard list
// are asked only when the sources contain them. Functions that some Windows versions lack are
// looked up at run time, so the program still starts where they are absent.
constexpr LONG kNoPackage = 15700;  // APPMODEL_ERROR_NO_PACKAGE

// Finds only modules already loaded and takes no reference on them, which suits system libraries
// that stay loaded. The result is null when the module or the export is missing.
template <typename Fn>
Fn exportOf(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

std::string utf8(std::wstring_view text) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// The whole value, however long; empty when unset.
std::string environmentUtf8(const wchar_t* name) {
  // The first call counts the terminator and the second does not: a value of 10 characters gives
  // 11, then 10. If the value grew in between, the second result is not below the buffer size and
  // the text becomes empty.
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n < value.size() ? n : 0);
  return utf8(value);
}

// An environment value of 1 to 259 characters, else empty.
std::string boundedEnvironmentUtf8(const wchar_t* name) {
  wchar_t buffer[260];
  DWORD n = GetEnvironmentVariableW(name, buffer, 260);
  // For a value that does not fit, the call returns the size it needs, at least 261, so a long
  // value is dropped rather than cut.
  return n == 0 || n >= 260 ? std::string() : utf8(std::wstring_view(buffer, n));
}

// A value that is longer than maxBytes or not a string fails and leaves `out` alone. The extra
// unit in the buffer keeps it terminated: 520 bytes give 261 units.
bool readRegistryString(HKEY root, const wchar_t* key, const wchar_t* name, DWORD maxBytes, std::wstring& out) {
  std::wstring buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
  DWORD size = maxBytes;
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS) return false;
  buffer.resize(wcsnlen(buffer.c_str(), size / sizeof(wchar_t)));
  out = std::move(buffer);
  return true;
}

void readTipDll(DiagnosticsFacts& f) {
  std::wstring key = L"CLSID\\" + std::wstring(reinterpret_cast<const wchar_t*>(kTipClsidText)) + L"\\InprocServer32";
  std::wstring path;
  // The null name reads the key's default value, where COM keeps the DLL path.
  if (!readRegistryString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, 520, path)) return;
  f.tipRegistered = true;
  f.tipDllPath = utf8(path);
  // Kept apart from tipRegistered, so the report can show a registration whose file is gone.
  f.tipDllExists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void readWindowsVersion(DiagnosticsFacts& f) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion gives the real version, while GetVersionEx depends on the program's manifest.
  // The size field must be set before the call, and 0 means success.
  if (auto rtlGetVersion = exportOf<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion")) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) == 0) {
      f.windowsMajor = info.dwMajorVersion;
      f.windowsMinor = info.dwMinorVersion;
      f.windowsBuild = info.dwBuildNumber;
    }
  }
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  DWORD ubr = 0, size = sizeof(ubr);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"UBR", RRF_RT_REG_DWORD, nullptr, &ubr, &size) == ERROR_SUCCESS) {
    f.windowsUbr = ubr;
  }
  std::wstring text;
  if (readRegistryString(HKEY_LOCAL_MACHINE, key, L"DisplayVersion", 1024, text)) f.windowsDisplayVersion = utf8(text);
  if (readRegistryString(HKEY_LOCAL_MACHINE, key, L"EditionID", 1024, text)) f.windowsEdition = utf8(text);
}

void readUiLanguage(DiagnosticsFacts& f) {
  LANGID lang = GetUserDefaultUILanguage();
  f.uiLanguageId = lang;
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  int n = LCIDToLocaleName(MAKELCID(lang, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
  // The count includes the terminator: "en-US" returns 6, and 5 characters are kept.
  if (n > 1) f.uiLocaleName = utf8(std::wstring_view(name, static_cast<size_t>(n - 1)));
}

void readDisplay(DiagnosticsFacts& f) {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  UINT dpi = 0;
  if (auto getDpiForSystem = exportOf<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem")) dpi = getDpiForSystem();
  // Where GetDpiForSystem is missing, the screen's device context gives the value instead.
  if (dpi == 0) {
    if (HDC screen = GetDC(nullptr)) {
      dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
      ReleaseDC(nullptr, screen);
    }
  }
  f.dpi = dpi;
  f.monitors = GetSystemMetrics(SM_CMONITORS);
}

bool hasPackageIdentity() {
  using GetCurrentPackageFullNameFn = LONG(WINAPI*)(UINT32*, PWSTR);
  auto fn = exportOf<GetCurrentPackageFullNameFn>(L"kernel32.dll", "GetCurrentPackageFullName");
  if (!fn) return false;
  UINT32 length = 0;
  // With no buffer, a packaged process answers that the buffer is too small, and an unpackaged one
  // answers kNoPackage. So any other answer counts as packaged.
  return fn(&length, nullptr) != kNoPackage;
}

}  // namespace

DiagnosticsFacts gatherDiagnosticsFacts(const DiagnosticsSources& sources) {
  DiagnosticsFacts f;
  f.appVersion = SLN_VERSION_TEXT;
  readTipDll(f);
  f.portable = sources.portable;
  f.packaged = hasPackageIdentity();
  f.exePath = utf16ToUtf8(sources.exePath.empty() ? ownExePath() : sources.exePath);
  // The variables may name the same folder, and repeats are kept.
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)"}) {
    std::string folder = boundedEnvironmentUtf8(name);
    if (!folder.empty()) f.programFolders.push_back(std::move(folder));
  }
  f.localAppData = boundedEnvironmentUtf8(L"LOCALAPPDATA");
  f.profileFolder = environmentUtf8(L"USERPROFILE");
  readWindowsVersion(f);
  readUiLanguage(f);
  if (sources.keyboards) {
    f.keyboardLayouts = sources.keyboards->layouts();
    f.tipProfile = sources.keyboards->tipProfileState();
    f.defaultInputLanguage = sources.keyboards->defaultInputLanguage();
    f.otherTipLanguages = sources.keyboards->otherEnabledTipLanguages();
  }
  readDisplay(f);
  if (sources.store) f.lastAutoUpdateCheckAt = readSettingQword(*sources.store, u"lastAutoUpdateCheckAt", 0);
  std::time_t now = std::time(nullptr);
  // std::time returns -1 on failure, which would turn into a huge unsigned number; it is stored as
  // 0.
  f.now = now > 0 ? static_cast<uint64_t>(now) : 0;
  f.updateSiteHost = kUpdateSiteHost;
  return f;
}

void WinDiagnosticsPort::setLogSwitch(bool on) { setDebugLogEnabled(on); }

void WinDiagnosticsPort::logLine(std::string_view component, std::string_view message) {
  // The qualified name reaches the process-wide log; the bare one would call this method again.
  sln::logLine(component, message);
}

void WinDiagnosticsPort::setLogHeader(std::vector<std::string> lines, bool writeNow) {
  sln::setLogHeader(std::move(lines), writeNow);
}

}  // namespace sln::app
