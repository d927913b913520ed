// Atomic replace of a per-user file through a ".tmp" sibling and MoveFileExW.
#include "core/win/atomic_file.h"

#include <windows.h>

#include <string>

namespace sln {

AtomicWriteStatus writeFileAtomically(std::wstring_view path, const uint8_t* bytes, size_t size,
                                      bool writeThrough) {
  std::wstring target(path);
  std::wstring temp = target + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Not created by us (it may be a directory or another process's file): leave it be.
  if (file == INVALID_HANDLE_VALUE) return AtomicWriteStatus::CreateFailed;

  AtomicWriteStatus status = AtomicWriteStatus::Written;
  size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(size - done > 0x10000000 ? 0x10000000 : size - done);
    DWORD written = 0;
    if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) {
      status = AtomicWriteStatus::WriteFailed;
      break;
    }
    done += written;
  }
  if (status == AtomicWriteStatus::Written && writeThrough && !FlushFileBuffers(file)) {
    status = AtomicWriteStatus::FlushFailed;
  }
  CloseHandle(file);
  if (status == AtomicWriteStatus::Written) {
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (writeThrough) flags |= MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(temp.c_str(), target.c_str(), flags)) status = AtomicWriteStatus::ReplaceFailed;
  }
  if (status != AtomicWriteStatus::Written) DeleteFileW(temp.c_str());
  return status;
}

}  // namespace sln
