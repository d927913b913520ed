// The settings store's Windows half: the registry key, settings.ini on disk, the snapshot file
// "settings.bin" that AppContainer processes may read, and Windows' text-prediction switch.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "app/settings_store.h"

namespace sln::app {

// "Software\Selvarine" under the current user.
class RegistryBackend : public SettingsBackend {
 public:
  // The folder that holds "settings.bin" (deleted with everything else).
  explicit RegistryBackend(std::u16string localDataFolder) : localDataFolder_(std::move(localDataFolder)) {}
  bool portable() const override { return false; }
  std::unique_ptr<StoreSession> open(bool writable) override;
  void deleteAll() override;

 private:
  std::u16string localDataFolder_;
};

class WinIniFiles : public IniFiles {
 public:
  std::optional<std::string> read(const std::u16string& path, uint64_t maxSize) override;
  bool writeReplacing(const std::u16string& path, std::string_view bytes) override;
  void createFolder(const std::u16string& path) override;
  void remove(const std::u16string& path) override;
};

// Adds read access for all application packages (S-1-15-2-1) and all restricted ones
// (S-1-15-2-2) to the file's own DACL; not inheritable. The handle needs READ_CONTROL and
// WRITE_DAC. Failures are ignored: the file stays readable to the user.
void grantAppContainerRead(HANDLE file);

enum class FileWriteStatus : uint8_t { Written, CreateFailed, WriteFailed, ReplaceFailed };

// Bytes to path + ".tmp" (created anew, no sharing), optionally granted to AppContainers,
// flushed, then moved over path (write-through when asked). A failure deletes the temporary
// file and leaves path whole; sharing and access errors are retried a few times, since a reader
// (the text service, an indexer, a virus scanner) may hold the file for a moment.
FileWriteStatus writeFileReplacing(const std::u16string& path, std::string_view bytes, bool writeThrough,
                                   bool appContainerRead);

// Publishes the snapshot as "settings.bin" in the folder (created when missing).
bool publishSettingsSnapshot(const std::u16string& folder, std::string_view bytes);

// "%LOCALAPPDATA%\Selvarine", empty when the variable is missing or too long.
std::u16string localDataFolder();

// Windows' physical-keyboard text suggestions ("EnableHwkbTextPrediction").
bool isWindowsTextPredictionOn();

inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string u16(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }
inline std::u16string u16(std::wstring_view s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.data()), s.size());
}

}  // namespace sln::app
