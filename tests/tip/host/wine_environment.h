// Where the test host runs: the Wine prefix, the built binaries, the temporary folder.
#pragma once

#include <string>

#include "tests/support/win/temp_files.h"

namespace sln::tip::host {

// A Unix path as the Windows side sees it (Z: is the Unix root in every Wine prefix).
std::wstring windowsPathFromUnix(const char* unixPath);

// True only inside a prefix made for registration tests (marked by the launcher);
// tests that rewrite machine-wide COM classes run only there.
bool inThrowawayPrefix();

// The built text-service DLL and the recording stand-in, as Windows paths.
std::wstring tipDllPath();
std::wstring recorderDllPath();

using sln::test::makeTempFolder;
using sln::test::readFileUtf8;
using sln::test::removeTree;
bool copyFileTo(const std::wstring& from, const std::wstring& to);

}  // namespace sln::tip::host
