// Dialogs, message box and file I/O behind the Import… and Export… buttons.
#include "settingsui/win/shortcut_files_win.h"

#include <commdlg.h>

#include "app/ui_text.h"
#include "app/win/settings_store_win.h"

namespace sln::settingsui {
namespace {

// A filter string is pairs of NUL-ended texts, ended by one more NUL.
std::u16string filterPairs(std::initializer_list<std::u16string> parts) {
  // Each part gets its own NUL and the list one more: {"YAML (*.yml)", "*.yml"} becomes "YAML
  // (*.yml)\0*.yml\0\0". The NULs count in the string's length, so the text must not be cut at the
  // first one.
  std::u16string out;
  for (const std::u16string& part : parts) {
    out += part;
    out += u'\0';
  }
  out += u'\0';
  return out;
}

// The open or save dialog owned by the settings frame; the chosen path, nothing on cancel.
std::optional<std::u16string> chooseFile(const std::u16string& filter, const wchar_t* preset, const wchar_t* extension,
                                         DWORD flags, bool save) {
  // The dialog reads this buffer as the initial file name and writes the chosen path back into it,
  // so it must start zeroed when there is no preset.
  wchar_t file[260] = {};
  if (preset) lstrcpynW(file, preset, 260);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = settingsFrameWindow();
  ofn.lpstrFilter = app::wide(filter);
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.lpstrDefExt = extension;
  ofn.Flags = flags;
  // Zero means cancel or a dialog error, such as a path too long for the buffer; both end as
  // nullopt.
  if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(file));
}

}  // namespace

std::optional<std::u16string> WinShortcutFileHost::chooseImportFile() {
  return chooseFile(filterPairs({std::u16string(app::uiText(249)) + u" (*.txt;*.yml;*.yaml;*.json)",
                                 u"*.txt;*.yml;*.yaml;*.json", u"*.*", u"*.*"}),
                    nullptr, nullptr, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, false);
}

std::optional<std::u16string> WinShortcutFileHost::chooseExportFile() {
  // A name typed without an extension gets "yml". The overwrite question has to be asked here,
  // because writeFileBytes replaces an existing file without asking.
  return chooseFile(filterPairs({u"YAML (*.yml)", u"*.yml"}), L"selvarine-shortcuts.yml", L"yml",
                    OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, true);
}

// An empty result stands for a file that cannot be opened, is empty, exceeds maxSize or fails to
// read; the caller cannot tell these apart.
std::string WinShortcutFileHost::readFileBytes(const std::u16string& path, uint64_t maxSize) {
  HANDLE file = CreateFileW(app::wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  LARGE_INTEGER size{};
  // The signed size is tested above zero before the unsigned cast; a file of exactly maxSize bytes
  // is still read.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= maxSize) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as failure, so a partial file is never returned.
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

void WinShortcutFileHost::writeFileBytes(const std::u16string& path, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file at once, before the new bytes are written.
  HANDLE file = CreateFileW(app::wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);  // failures stay silent
  CloseHandle(file);
}

void WinShortcutFileHost::showMessage(const ShortcutMessage& message) {
  MessageBoxW(settingsFrameWindow(), app::wide(message.text), app::wide(message.caption),
              MB_OK | (message.icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace sln::settingsui
