// Temporary folders and whole-file reads for tests that touch real files under Wine.
#pragma once

#include <string>

namespace sln::test {

// A new empty folder under the temporary folder; removed by removeTree.
std::wstring makeTempFolder(const wchar_t* tag);
void removeTree(const std::wstring& folder);

// The whole file; empty when it cannot be opened.
std::string readFileUtf8(const std::wstring& path);

}  // namespace sln::test
