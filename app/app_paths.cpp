// Path helpers of the app: its folder, the portable markers, the settings locations, archive folders.
#include "app/app_paths.h"

namespace sln::app {
namespace {

// Works out where the app lives and where its settings may go, from path strings alone. Nothing
// here touches the disk itself: hasPortableMarker asks through the caller's function, and whether
// the folder is writable comes in as an argument. Both separators are accepted when a path is
// split, a backslash is added when one is joined, and an empty result stands for no answer.
bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool isArchiveFolderName(std::u16string_view name) {
  // The length test wants at least one character before ".zip". The comparisons are in lower case,
  // so the caller must lower the name first, as isInsideArchiveFolder does.
  if (name.size() >= 5 && name.substr(name.size() - 4) == u".zip") return true;
  return startsWith(name, u"7zo") || startsWith(name, u"rar$ex");
}

}  // namespace

std::u16string dirName(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, cut));
}

std::u16string joinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (!out.empty() && !isSeparator(out.back())) out.push_back(u'\\');
  out.append(name);
  return out;
}

bool hasPortableMarker(std::u16string_view exeFolder,
                       const std::function<bool(const std::u16string&)>& exists) {
  // Without a folder, joinPath would give the bare marker name, which would then be looked up in
  // the current directory.
  if (exeFolder.empty()) return false;
  return exists(joinPath(exeFolder, u"portable.ini")) ||
         exists(joinPath(exeFolder, u"Selvarine.portable"));
}

std::u16string settingsIniPath(std::u16string_view exeFolder, bool writable,
                               std::u16string_view appData) {
  if (writable && !exeFolder.empty()) return joinPath(exeFolder, u"settings.ini");
  if (!appData.empty()) return joinPath(joinPath(appData, u"Selvarine"), u"settings.ini");
  return {};
}

bool isInsideArchiveFolder(std::u16string_view exePath) {
  std::u16string name;
  for (char16_t c : exePath) {
    if (isSeparator(c)) {
      // A name is tested only once a separator follows it: for "C:\Temp\7zO12\a.exe" the tests see
      // "c:", "temp" and "7zo12", and the last one matches.
      if (isArchiveFolderName(name)) return true;
      name.clear();
    } else {
      name.push_back(asciiLower(c));
    }
  }
  return false;  // what is left is the executable's own name
}

bool isOwnExecutable(std::u16string_view imagePath) {
  size_t cut = imagePath.find_last_of(u"\\/");
  std::u16string_view name = cut == std::u16string_view::npos ? imagePath : imagePath.substr(cut + 1);
  std::u16string lower;
  for (char16_t c : name) lower.push_back(asciiLower(c));
  return lower == u"selvarine.exe";
}

std::u16string localDataFolderFrom(std::u16string_view localAppData) {
  if (localAppData.empty() || localAppData.size() >= 260) return {};
  return joinPath(localAppData, u"Selvarine");
}

std::u16string boundedFolderValue(std::u16string_view value) {
  if (value.empty() || value.size() > 259) return {};
  return std::u16string(value);
}

}  // namespace sln::app
