// Windows backend of the learned-words store.
#include "language/win/learned_words_platform_win.h"

#include <shlobj.h>

#include "core/debug_log.h"
#include "core/win/atomic_file.h"

namespace sln {
namespace {

// Gives the learned-words store its clock, file access, save timer and log on Windows. Paths come
// in as UTF-16 and are turned into wide strings for the Win32 calls. readFile hands back the whole
// file or an empty buffer, and replaceFile creates the folder before it passes the bytes to the
// atomic writer. The timer calls do nothing until a window has been set.
std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring localAppData() {
  PWSTR raw = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw)) && raw) out = raw;
  // The shell call wants its buffer freed even when it fails; CoTaskMemFree accepts null.
  CoTaskMemFree(raw);
  return out;
}

}  // namespace

uint64_t WinLearnedWordsPlatform::nowMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601 to 1970 in 100 ns
  // 10000 steps of 100 ns make one millisecond. A clock set before 1970 gives 0, since the
  // unsigned subtraction would wrap to a huge time.
  return ticks < kEpochDifference ? 0 : (ticks - kEpochDifference) / 10000;
}

std::u16string WinLearnedWordsPlatform::learnedWordsPath() {
  std::wstring base = folder_.empty() ? localAppData() : folder_;
  // Without a base folder the path is empty, not relative to the current directory.
  if (base.empty()) return {};
  if (base.back() != L'\\') base += L'\\';
  base += L"Selvarine\\learned-words.bin";
  return std::u16string(base.begin(), base.end());
}

LearnedWordsPlatform::ReadStatus WinLearnedWordsPlatform::readFile(const std::u16string& path, size_t maxSize,
                                                                   std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadStatus::Missing;
  ReadStatus status = ReadStatus::Failed;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size)) {
    if (size.QuadPart < 1 || static_cast<uint64_t>(size.QuadPart) > maxSize) {
      status = ReadStatus::TooLarge;
    } else {
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD read = 0;
      if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size())
        status = ReadStatus::Ok;
    }
  }
  CloseHandle(file);
  // The buffer was sized before the read, so after a failed or short read it would still hold
  // bytes that did not come from the file.
  if (status != ReadStatus::Ok) bytes.clear();
  return status;
}

bool WinLearnedWordsPlatform::replaceFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  const std::wstring target = wide(path);
  const size_t slash = target.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    const std::wstring folder = target.substr(0, slash);
    // CreateDirectoryW makes only the last level, so the parent folder must exist. A folder that
    // is already there counts as success.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return writeFileAtomically(target, bytes.data(), bytes.size(), true) == AtomicWriteStatus::Written;
}

void WinLearnedWordsPlatform::deleteFile(const std::u16string& path) { DeleteFileW(wide(path).c_str()); }

void WinLearnedWordsPlatform::startSaveTimer() {
  // Setting a timer with the same window and id restarts it, so repeated calls push the save back
  // to the full delay after the last one.
  if (window_) SetTimer(window_, kLearnedWordsSaveTimer, kLearnedWordsSaveDelayMs, nullptr);
}

void WinLearnedWordsPlatform::stopSaveTimer() {
  if (window_) KillTimer(window_, kLearnedWordsSaveTimer);
}

void WinLearnedWordsPlatform::log(const char* message) {
  if (debugLogEnabled()) logLine("predict", message);
}

}  // namespace sln
