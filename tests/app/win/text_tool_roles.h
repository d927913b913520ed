// Child roles of the text-tool tests: a target with an Edit control and a fake text-service peer.
#pragma once

#include <string>

namespace sln::test {

// True when `role` is one of them; `code` is the exit code.
bool runTextToolRole(const std::wstring& role, const std::wstring& args, int& code);

}  // namespace sln::test
