// Path helpers of the app: its folder, the portable markers, the settings locations, archive folders.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sln::app {

// Everything before the last backslash or slash; empty when there is none.
std::u16string dirName(std::u16string_view path);

// The name alone for an empty folder; a backslash between unless the folder ends with one.
std::u16string joinPath(std::u16string_view folder, std::u16string_view name);

// "portable.ini" or "Selvarine.portable" beside the executable (anything existing counts).
bool hasPortableMarker(std::u16string_view exeFolder,
                       const std::function<bool(const std::u16string&)>& exists);

// The folder's "settings.ini" when writable, else "Selvarine\settings.ini" under APPDATA,
// else empty (nothing is read or written).
std::u16string settingsIniPath(std::u16string_view exeFolder, bool writable,
                               std::u16string_view appData);

// True when a folder on the path is the temporary folder of the shell's zip view, 7-Zip or
// WinRAR; the last element (the executable itself) is never tested.
bool isInsideArchiveFolder(std::u16string_view exePath);

// The image's file name is "selvarine.exe" in any ASCII case.
bool isOwnExecutable(std::u16string_view imagePath);

// LOCALAPPDATA + "\Selvarine"; empty when the variable is missing (empty) or 260 or longer.
std::u16string localDataFolderFrom(std::u16string_view localAppData);

// An environment value of 1 to 259 characters, else empty.
std::u16string boundedFolderValue(std::u16string_view value);

}  // namespace sln::app
