// The settings store's Windows half: the registry key, settings.ini on disk, the snapshot file
// "settings.bin" that AppContainer processes may read, and Windows' text-prediction switch.
#include "app/win/settings_store_win.h"

#include <aclapi.h>
#include <sddl.h>

#include "app/app_paths.h"
#include "core/win/atomic_file.h"

namespace sln::app {
namespace {

// Keeps settings in the user's registry or in files, and publishes a snapshot that sandboxed
// processes can read. RegistryBackend::open() hands the opened key to a RegistryKey, which owns
// the handle and closes it when destroyed. publishSettingsSnapshot() goes through
// writeFileReplacing(), which fills a temporary file, has grantAppContainerRead() extend its
// access list and only then moves it over the real name, so a reader meets either the old contents
// or the new.
constexpr wchar_t kSettingsKey[] = L"Software\\Selvarine";

class RegistryKey : public RawKey {
 public:
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() override { RegCloseKey(key_); }

  std::optional<RawValue> query(std::u16string_view name) override {
    std::u16string n(name);
    // Size and data come from separate calls, so another writer may enlarge the value in between.
    // Each retry asks for the size afresh; after four such losses the value counts as absent.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0, size = 0;
      if (RegQueryValueExW(key_, wide(n), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
      RawValue v;
      v.type = type;
      v.data.resize(size);
      LONG r = RegQueryValueExW(key_, wide(n), nullptr, &type,
                                reinterpret_cast<BYTE*>(v.data.data()), &size);
      if (r == ERROR_MORE_DATA) continue;  // it grew in between
      if (r != ERROR_SUCCESS) return std::nullopt;
      v.type = type;
      // The value may also have shrunk: if 40 bytes were announced and 24 read, the string is cut
      // to 24 so that no padding zeros remain.
      v.data.resize(size);
      return v;
    }
    return std::nullopt;
  }

  void set(std::u16string_view name, uint32_t type, std::string_view data) override {
    std::u16string n(name);
    RegSetValueExW(key_, wide(n), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
  }

 private:
  HKEY key_;
};

// Errors that usually pass once another process lets go of the file; writeFileReplacing() gives up
// at once on other create or move errors.
bool retryable(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::unique_ptr<StoreSession> RegistryBackend::open(bool writable) {
  HKEY key = nullptr;
  // Only a writable open creates the key. A read before anything was stored returns null and
  // leaves the registry untouched.
  LONG r = writable ? RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                      nullptr, &key, nullptr)
                    : RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS || !key) return nullptr;
  return std::make_unique<RawKeySession>(std::make_unique<RegistryKey>(key));
}

void RegistryBackend::deleteAll() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kSettingsKey);
  // With no folder known only the registry part is cleared.
  if (localDataFolder_.empty()) return;
  DeleteFileW(wide(joinPath(localDataFolder_, u"settings.bin")));
  // A write that was cut short, for example by the process ending, can leave this file behind.
  DeleteFileW(wide(joinPath(localDataFolder_, u"settings.bin.tmp")));
  RemoveDirectoryW(wide(localDataFolder_));  // fails while other files remain
}

std::optional<std::string> WinIniFiles::read(const std::u16string& path, uint64_t maxSize) {
  HANDLE file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> out;
  LARGE_INTEGER size{};
  // The size is checked before the buffer is allocated. An empty file gives no result, just like a
  // missing one: with maxSize 1000, lengths 1 to 1000 are accepted.
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 1 && static_cast<uint64_t>(size.QuadPart) <= maxSize) {
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size()) {
      out = std::move(bytes);
    }
  }
  CloseHandle(file);
  return out;
}

bool WinIniFiles::writeReplacing(const std::u16string& path, std::string_view bytes) {
  return writeFileAtomically(wide(path), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true) ==
         AtomicWriteStatus::Written;
}

void WinIniFiles::createFolder(const std::u16string& path) { CreateDirectoryW(wide(path), nullptr); }

void WinIniFiles::remove(const std::u16string& path) { DeleteFileW(wide(path)); }

void grantAppContainerRead(HANDLE file) {
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldDacl, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return;
  }
  const wchar_t* sidTexts[] = {L"S-1-15-2-1", L"S-1-15-2-2"};
  PSID sids[2] = {};
  EXPLICIT_ACCESS_W entries[2] = {};
  ULONG count = 0;
  for (const wchar_t* text : sidTexts) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) continue;
    // count advances only for a converted SID, so both arrays stay dense: if the first text fails,
    // the second takes index 0.
    sids[count] = sid;
    EXPLICIT_ACCESS_W& e = entries[count++];
    e.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
    e.grfAccessMode = GRANT_ACCESS;
    e.grfInheritance = NO_INHERITANCE;
    e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    e.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    e.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  }
  PACL newDacl = nullptr;
  // Merging with oldDacl keeps the entries already there; a list built from the new ones alone
  // would take away the user's own access.
  if (count > 0 && SetEntriesInAclW(count, entries, oldDacl, &newDacl) == ERROR_SUCCESS) {
    SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, newDacl, nullptr);
    LocalFree(newDacl);
  }
  for (ULONG i = 0; i < count; ++i) LocalFree(sids[i]);
  // oldDacl points into this block, so it must live until the merge above is done.
  LocalFree(descriptor);
}

// Makes up to four attempts, 50 ms apart, so a blocked file costs about 150 ms of sleep. Only
// create and move failures are retried; a failed write or flush returns at once. Otherwise the
// status is that of the last attempt.
FileWriteStatus writeFileReplacing(const std::u16string& path, std::string_view bytes, bool writeThrough,
                                   bool appContainerRead) {
  constexpr int kAttempts = 4;
  std::u16string temp = path + u".tmp";
  FileWriteStatus status = FileWriteStatus::CreateFailed;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) Sleep(50);
    DWORD access = GENERIC_WRITE | (appContainerRead ? READ_CONTROL | WRITE_DAC : 0);
    HANDLE file = CreateFileW(wide(temp), access, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      status = FileWriteStatus::CreateFailed;
      if (retryable(GetLastError())) continue;
      return status;
    }
    // The grant goes on this file alone before it becomes visible under its real name.
    if (appContainerRead) grantAppContainerRead(file);
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
      // WriteFile takes a 32-bit length, so long data goes out in pieces of at most 1 GiB: 2.5 GiB
      // needs three writes.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      DWORD wrote = 0;
      ok = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
      done += wrote;
    }
    // The contents must reach the disk before the move, or a power loss could leave the real name
    // on an incomplete file.
    if (ok) ok = FlushFileBuffers(file) != 0;
    // The handle was opened without sharing, so the move would fail while it is open.
    CloseHandle(file);
    if (!ok) {
      DeleteFileW(wide(temp));
      return FileWriteStatus::WriteFailed;
    }
    DWORD flags = MOVEFILE_REPLACE_EXISTING | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExW(wide(temp), wide(path), flags)) return FileWriteStatus::Written;
    // Saved before DeleteFileW, which may overwrite the last error.
    DWORD error = GetLastError();
    DeleteFileW(wide(temp));
    status = FileWriteStatus::ReplaceFailed;
    if (!retryable(error)) return status;
  }
  return status;
}

bool publishSettingsSnapshot(const std::u16string& folder, std::string_view bytes) {
  if (folder.empty()) return false;
  // No inheritable grant on the folder: it also holds the learned words and the debug log.
  CreateDirectoryW(wide(folder), nullptr);
  return writeFileReplacing(joinPath(folder, u"settings.bin"), bytes, true, true) == FileWriteStatus::Written;
}

std::u16string localDataFolder() {
  wchar_t buffer[300];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 300);
  // When the buffer is too small, n is the size needed including the terminator, and the buffer
  // holds nothing usable. The longest accepted value is therefore 299 characters.
  if (n == 0 || n >= 300) return {};
  return localDataFolderFrom(u16(std::wstring_view(buffer, n)));
}

bool isWindowsTextPredictionOn() {
  DWORD value = 0, size = sizeof(value);
  // The type filter rejects anything but a DWORD, so a missing, mistyped or zero value reads as
  // off.
  LONG r = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Input\\Settings", L"EnableHwkbTextPrediction",
                        RRF_RT_REG_DWORD, nullptr, &value, &size);
  return r == ERROR_SUCCESS && value != 0;
}

}  // namespace sln::app
