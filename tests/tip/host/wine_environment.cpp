// Paths and prefix checks of the test host.
#include "tests/tip/host/wine_environment.h"

#include <windows.h>

#include <vector>

namespace sln::tip::host {
namespace {

// Converts in two calls: the first measures, the second fills. The count includes the terminating
// null, so "abc" measures 4 and the string gets 3 units; a failed conversion measures 0 and gives
// an empty string.
std::wstring widen(const char* text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<size_t>(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  return result;
}

std::wstring environment(const wchar_t* name) {
  std::vector<wchar_t> buffer(32768);
  DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  // On success the length leaves out the null, so a value that fits is shorter than the buffer.
  // Unset, empty and oversized values all come back empty.
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring(buffer.data(), length);
}

}  // namespace

std::wstring windowsPathFromUnix(const char* unixPath) {
  std::wstring path = widen(unixPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"Z:" + path;
}

bool inThrowawayPrefix() {
  std::wstring prefix = environment(L"WINEPREFIX");
  // The empty check matters because two unset variables would otherwise compare equal and pass.
  if (prefix.empty() || environment(L"SLN_TIP_TEST_PREFIX") != prefix) return false;
  std::string unix(prefix.begin(), prefix.end());
  std::wstring marker = windowsPathFromUnix((unix + "/sln-throwaway-prefix").c_str());
  return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring tipDllPath() { return windowsPathFromUnix(SLN_TIP_DLL); }
std::wstring recorderDllPath() { return windowsPathFromUnix(SLN_TSF_RECORDER_DLL); }

bool copyFileTo(const std::wstring& from, const std::wstring& to) { return CopyFileW(from.c_str(), to.c_str(), FALSE); }

}  // namespace sln::tip::host
