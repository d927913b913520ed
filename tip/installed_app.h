// Which process counts as the installed desktop app: "Selvarine.exe" in the folder of
// the text service's own DLL. Any process can register "SelvarineAppWindow".
#pragma once

#include <string>
#include <string_view>

namespace sln::tip {

inline constexpr char16_t kAppImageName[] = u"Selvarine.exe";

// "C:\Program Files\Selvarine\selvarinetip_x64.dll" -> "C:\Program Files\Selvarine\Selvarine.exe";
// empty for a path without a folder.
std::u16string installedAppImage(std::u16string_view ourModulePath);

// Whether appImage is that file. Windows compares paths without regard to case; the
// "\\?\" form of either path compares equal to the plain one.
bool isInstalledAppImage(std::u16string_view appImage, std::u16string_view ourModulePath);

}  // namespace sln::tip
