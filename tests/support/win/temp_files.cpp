// Temporary folders and whole-file reads for tests under Wine.
#include "tests/support/win/temp_files.h"

#include <windows.h>

namespace sln::test {

// Creates uniquely named temporary folders, deletes them with their contents and reads whole files
// as raw bytes. A folder counts as new because CreateDirectoryW fails on an existing one; the
// suffix then goes up until a name is free, and any other error gives an empty path. removeTree
// accepts that empty path and does nothing.
std::wstring makeTempFolder(const wchar_t* tag) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring base = std::wstring(temp) + L"sln-" + tag + L"-" + std::to_wstring(GetCurrentProcessId());
  for (unsigned i = 0;; ++i) {
    std::wstring folder = base + L"-" + std::to_wstring(i);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS || i > 1000) return {};
  }
}

void removeTree(const std::wstring& folder) {
  // Without this, the search pattern would be "\*", the root of the current drive.
  if (folder.empty()) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // The search handle is closed before the folder is removed, as an open one can hold the
    // folder; RemoveDirectoryW also needs it emptied first.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

std::string readFileUtf8(const std::wstring& path) {
  // Full sharing: the file may be open by a writer that shares delete (the debug log).
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

}  // namespace sln::test
