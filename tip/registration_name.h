// Which file the COM class is registered under: the DLL is installed under an
// architecture name but registered under its plain name when that file lies beside it.
#pragma once

#include <string>
#include <string_view>

namespace sln::tip {

// "...\selvarinetip_x64_1_3_20_0.dll" -> "...\SelvarineTIP_1_3_20_0.dll"; a name that
// is no installed text-service name gives an empty path.
std::u16string mapModuleFileName(std::u16string_view path);

// mapModuleFileName(path) when that is not empty and mappedExists says the file is
// there; otherwise path unchanged.
std::u16string registrationPath(std::u16string_view path, bool mappedExists);

}  // namespace sln::tip
