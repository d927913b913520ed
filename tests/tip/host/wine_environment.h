// Where the test host runs: the Wine prefix, the built binaries, the temporary folder.
#pragma once

#include <string>

namespace sln::tip::host {

// A Unix path as the Windows side sees it (Z: is the Unix root in every Wine prefix).
std::wstring windowsPathFromUnix(const char* unixPath);

// True only inside a prefix made for registration tests (marked by the launcher);
// tests that rewrite machine-wide COM classes run only there.
bool inThrowawayPrefix();

// The built text-service DLL and the recording stand-in, as Windows paths.
std::wstring tipDllPath();
std::wstring recorderDllPath();

// A new empty folder under the temporary folder; removed by removeTree.
std::wstring makeTempFolder(const wchar_t* tag);
void removeTree(const std::wstring& folder);

std::string readFileUtf8(const std::wstring& path);
bool copyFileTo(const std::wstring& from, const std::wstring& to);

}  // namespace sln::tip::host
