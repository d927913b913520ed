// The settings store: one backend per copy (registry key or "settings.ini"), opened as a short-lived
// accessor for one read or one batch of writes, and the one-off values kept beside the record.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "app/ini_store.h"

namespace sln::app {

// One open read or batch of writes; closing is the destructor.
class StoreSession {
 public:
  virtual ~StoreSession() = default;
  virtual std::optional<uint32_t> readDword(std::u16string_view name) = 0;
  virtual std::optional<uint64_t> readQword(std::u16string_view name) = 0;
  virtual std::optional<std::u16string> readString(std::u16string_view name) = 0;
  virtual std::optional<std::string> readBinary(std::u16string_view name) = 0;
  virtual void writeDword(std::u16string_view name, uint32_t value) = 0;
  virtual void writeQword(std::u16string_view name, uint64_t value) = 0;
  virtual void writeString(std::u16string_view name, std::u16string_view value) = 0;
  virtual void writeBinary(std::u16string_view name, std::string_view bytes) = 0;
};

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  virtual bool portable() const = 0;
  // Null when the backend cannot be opened (no registry key yet for a read).
  virtual std::unique_ptr<StoreSession> open(bool writable) = 0;
  // Everything stored, for the uninstall-time clean-up.
  virtual void deleteAll() = 0;
};

// The accessor: usable() false when the backend did not open; every call is then skipped.
class SettingsStore {
 public:
  SettingsStore(SettingsBackend& backend, bool writable) : session_(backend.open(writable)) {}
  bool usable() const { return session_ != nullptr; }
  std::optional<uint32_t> readDword(std::u16string_view name);
  std::optional<uint64_t> readQword(std::u16string_view name);
  std::optional<std::u16string> readString(std::u16string_view name);
  std::optional<std::string> readBinary(std::u16string_view name);
  void writeDword(std::u16string_view name, uint32_t value);
  void writeQword(std::u16string_view name, uint64_t value);
  void writeString(std::u16string_view name, std::u16string_view value);
  void writeBinary(std::u16string_view name, std::string_view bytes);
  void close() { session_.reset(); }

 private:
  std::unique_ptr<StoreSession> session_;
};

// Registry value types, by their Windows numbers.
enum RegistryType : uint32_t { kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegQword = 11 };

struct RawValue {
  uint32_t type = 0;
  std::string data;  // the stored bytes as they are
};

// A registry key as raw typed bytes; the store applies the strict reading rules over it.
class RawKey {
 public:
  virtual ~RawKey() = default;
  virtual std::optional<RawValue> query(std::u16string_view name) = 0;
  virtual void set(std::u16string_view name, uint32_t type, std::string_view data) = 0;
};

// The installed copy's session over one opened key: a DWORD is only a 4-byte REG_DWORD, a
// QWORD an 8-byte REG_QWORD, a string only REG_SZ (up to its first NUL), bytes only REG_BINARY;
// anything else counts as absent.
class RawKeySession : public StoreSession {
 public:
  explicit RawKeySession(std::unique_ptr<RawKey> key) : key_(std::move(key)) {}
  std::optional<uint32_t> readDword(std::u16string_view name) override;
  std::optional<uint64_t> readQword(std::u16string_view name) override;
  std::optional<std::u16string> readString(std::u16string_view name) override;
  std::optional<std::string> readBinary(std::u16string_view name) override;
  void writeDword(std::u16string_view name, uint32_t value) override;
  void writeQword(std::u16string_view name, uint64_t value) override;
  void writeString(std::u16string_view name, std::u16string_view value) override;
  void writeBinary(std::u16string_view name, std::string_view bytes) override;

 private:
  std::unique_ptr<RawKey> key_;
};

// An in-memory registry key, for tests and for runs without a registry.
class MemoryRegistry : public SettingsBackend {
 public:
  bool portable() const override { return false; }
  std::unique_ptr<StoreSession> open(bool writable) override;
  void deleteAll() override;
  std::map<std::u16string, RawValue> values;
  bool exists = false;  // a read does not open a key that was never created
};

// Files of the portable store; the Windows side uses the program's atomic file writer.
class IniFiles {
 public:
  virtual ~IniFiles() = default;
  // The whole file when it holds 1 to maxSize bytes; nothing otherwise.
  virtual std::optional<std::string> read(const std::u16string& path, uint64_t maxSize) = 0;
  // Written to a temporary file, flushed and moved over path; on failure path is left whole.
  virtual bool writeReplacing(const std::u16string& path, std::string_view bytes) = 0;
  virtual void createFolder(const std::u16string& path) = 0;
  virtual void remove(const std::u16string& path) = 0;
};

inline constexpr uint64_t kMaxIniFileSize = 0xFFFFFF;

// The portable copy's store: the table under a reader/writer lock, written to "settings.ini"
// after the lock is released, so readers (the hook thread at word starts) never wait for the
// disk. A separate writer lock and a generation number keep an older text from replacing a
// newer one when two saves overlap.
class IniBackend : public SettingsBackend {
 public:
  // Loads the file at once; an empty path keeps everything in memory.
  IniBackend(IniFiles& files, std::u16string path);
  bool portable() const override { return true; }
  std::unique_ptr<StoreSession> open(bool writable) override;
  void deleteAll() override;

  // Called by a closing writing session that set a value, with the lock already released.
  void persist(uint64_t generation, std::string text);

 private:
  friend class IniSession;
  IniFiles& files_;
  std::shared_mutex lock_;  // guards ini_, path_ and generation_
  IniStore ini_;
  std::u16string path_;
  uint64_t generation_ = 0;
  std::mutex writerLock_;  // serialises file writes; guards written_
  uint64_t written_ = 0;
};

// Value names become settings.ini keys byte by byte, every unit above U+007F as "_".
std::string iniKeyOf(std::u16string_view name);

// One-off values, each its own accessor.
bool readSettingFlag(SettingsBackend& backend, std::u16string_view name);
uint8_t readSettingTriState(SettingsBackend& backend, std::u16string_view name);  // 0, 1 or 255 absent
void writeSettingFlag(SettingsBackend& backend, std::u16string_view name, bool flag);
uint64_t readSettingQword(SettingsBackend& backend, std::u16string_view name, uint64_t fallback);
void writeSettingQword(SettingsBackend& backend, std::u16string_view name, uint64_t value);
std::u16string readSettingString(SettingsBackend& backend, std::u16string_view name);
void writeSettingString(SettingsBackend& backend, std::u16string_view name, std::u16string_view value);

// The portable copy's per-application choice under "AppLanguage\" + the executable name;
// nothing for the installed copy or an empty name.
std::optional<bool> readPortableAppLanguage(SettingsBackend& backend, std::u16string_view exeName);
void writePortableAppLanguage(SettingsBackend& backend, std::u16string_view exeName, bool vietnamese);

// True when a "switchHotkey" string is stored: the user saved settings before.
bool hasStoredSettings(SettingsBackend& backend);

}  // namespace sln::app
