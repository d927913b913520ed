// The settings store: one backend per copy (registry key or "settings.ini"), opened as a short-lived
// accessor for one read or one batch of writes, and the one-off values kept beside the record.
#include "app/settings_store.h"

#include <cstring>

#include "core/utf.h"

namespace sln::app {

// Keeps named settings as typed values behind one accessor, over a registry-shaped key or a table
// saved as an ini file. A SettingsStore asks its backend for a session, forwards calls to it and
// closes it on destruction; without a session, reads give nothing and writes are dropped.
// Registry-shaped writes pass straight to the key, while an ini session changes the shared table
// under a lock and saves the whole table as it closes. The one-off helpers at the end open their
// own store, so a thread must not call them while it still holds an ini session.
std::optional<uint32_t> SettingsStore::readDword(std::u16string_view name) {
  return session_ ? session_->readDword(name) : std::nullopt;
}
std::optional<uint64_t> SettingsStore::readQword(std::u16string_view name) {
  return session_ ? session_->readQword(name) : std::nullopt;
}
std::optional<std::u16string> SettingsStore::readString(std::u16string_view name) {
  return session_ ? session_->readString(name) : std::nullopt;
}
std::optional<std::string> SettingsStore::readBinary(std::u16string_view name) {
  return session_ ? session_->readBinary(name) : std::nullopt;
}
void SettingsStore::writeDword(std::u16string_view name, uint32_t value) {
  if (session_) session_->writeDword(name, value);
}
void SettingsStore::writeQword(std::u16string_view name, uint64_t value) {
  if (session_) session_->writeQword(name, value);
}
void SettingsStore::writeString(std::u16string_view name, std::u16string_view value) {
  if (session_) session_->writeString(name, value);
}
void SettingsStore::writeBinary(std::u16string_view name, std::string_view bytes) {
  if (session_) session_->writeBinary(name, bytes);
}

// --- registry-shaped backend ---

namespace {

// The size test comes before the copy, so memcpy never reads past the stored bytes: a DWORD-typed
// value of 3 bytes counts as absent.
template <typename T>
std::optional<T> fixedValue(const std::optional<RawValue>& v, uint32_t type) {
  if (!v || v->type != type || v->data.size() != sizeof(T)) return std::nullopt;
  T out;
  std::memcpy(&out, v->data.data(), sizeof(T));  // little-endian on every target
  return out;
}

// The inverse of fixedValue: 0x01020304 as a uint32_t becomes the bytes 04 03 02 01.
template <typename T>
std::string fixedBytes(T value) {
  std::string out(sizeof(T), '\0');
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

}  // namespace

std::optional<uint32_t> RawKeySession::readDword(std::u16string_view name) {
  return fixedValue<uint32_t>(key_->query(name), kRegDword);
}

std::optional<uint64_t> RawKeySession::readQword(std::u16string_view name) {
  return fixedValue<uint64_t>(key_->query(name), kRegQword);
}

std::optional<std::u16string> RawKeySession::readString(std::u16string_view name) {
  auto v = key_->query(name);
  if (!v || v->type != kRegSz) return std::nullopt;
  std::u16string out;
  // Stopping at i + 1 < size leaves out an odd last byte: 5 bytes give two units, from offsets 0
  // and 2.
  for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
    // Low byte first. The unsigned casts prevent sign extension: bytes E1 1E give 0x1EE1, where a
    // signed E1 would set all the upper bits.
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(v->data[i]) |
                                       (static_cast<unsigned char>(v->data[i + 1]) << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> RawKeySession::readBinary(std::u16string_view name) {
  auto v = key_->query(name);
  if (!v || v->type != kRegBinary) return std::nullopt;
  return std::move(v->data);
}

void RawKeySession::writeDword(std::u16string_view name, uint32_t value) {
  key_->set(name, kRegDword, fixedBytes(value));
}

void RawKeySession::writeQword(std::u16string_view name, uint64_t value) {
  key_->set(name, kRegQword, fixedBytes(value));
}

void RawKeySession::writeString(std::u16string_view name, std::u16string_view value) {
  std::string data;
  // Two bytes per unit plus the terminator: "AB" takes 6 bytes.
  data.reserve((value.size() + 1) * 2);
  for (char16_t c : value) {
    data.push_back(static_cast<char>(c & 0xFF));
    data.push_back(static_cast<char>(c >> 8));
  }
  data.append(2, '\0');  // the terminator counts in the size
  key_->set(name, kRegSz, data);
}

void RawKeySession::writeBinary(std::u16string_view name, std::string_view bytes) {
  key_->set(name, kRegBinary, bytes);
}

namespace {

// Holds only a reference, so the MemoryRegistry must outlive every session opened on it.
class MemoryKey : public RawKey {
 public:
  explicit MemoryKey(MemoryRegistry& owner) : owner_(owner) {}
  std::optional<RawValue> query(std::u16string_view name) override {
    auto it = owner_.values.find(std::u16string(name));
    if (it == owner_.values.end()) return std::nullopt;
    return it->second;
  }
  void set(std::u16string_view name, uint32_t type, std::string_view data) override {
    owner_.values[std::u16string(name)] = RawValue{type, std::string(data)};
  }

 private:
  MemoryRegistry& owner_;
};

}  // namespace

// A writable open creates the key even if nothing is then written, so later reads get a session
// over an empty map instead of null.
std::unique_ptr<StoreSession> MemoryRegistry::open(bool writable) {
  if (!exists && !writable) return nullptr;
  exists = true;
  return std::make_unique<RawKeySession>(std::make_unique<MemoryKey>(*this));
}

void MemoryRegistry::deleteAll() {
  values.clear();
  exists = false;
}

// --- settings.ini backend ---

std::string iniKeyOf(std::u16string_view name) {
  std::string key;
  key.reserve(name.size());
  // One output byte per UTF-16 unit, so a character stored as a surrogate pair becomes two
  // underscores.
  for (char16_t c : name) key.push_back(c > 0x7F ? '_' : static_cast<char>(c));
  return key;
}

// Holds the backend's lock from construction to destruction: shared for reading, exclusive for
// writing. The lock is not recursive and must be released by the thread that took it, so keep a
// session short, on one thread, and never open a second one there meanwhile.
class IniSession : public StoreSession {
 public:
  IniSession(IniBackend& owner, bool writable) : owner_(owner), writable_(writable) {
    if (writable_) owner_.lock_.lock();
    else owner_.lock_.lock_shared();
  }
  ~IniSession() override {
    if (!writable_) {
      owner_.lock_.unlock_shared();
      return;
    }
    // A writing session that set nothing, or a backend without a path, has no file to save and
    // only releases the lock.
    if (!dirty_ || owner_.path_.empty()) {
      owner_.lock_.unlock();
      return;
    }
    // The number and the text are taken under the same exclusive lock, so a higher generation
    // always means a later state of the table.
    uint64_t generation = ++owner_.generation_;
    std::string text = owner_.ini_.serialize();
    // Must come before persist(), which takes this lock again for the path and would otherwise
    // deadlock.
    owner_.lock_.unlock();
    owner_.persist(generation, std::move(text));
  }

  std::optional<uint32_t> readDword(std::u16string_view name) override { return ini().getDword(iniKeyOf(name)); }
  std::optional<uint64_t> readQword(std::u16string_view name) override { return ini().getQword(iniKeyOf(name)); }
  std::optional<std::u16string> readString(std::u16string_view name) override {
    auto v = ini().getString(iniKeyOf(name));
    if (!v) return std::nullopt;
    return utf8ToUtf16(*v);
  }
  std::optional<std::string> readBinary(std::u16string_view name) override { return ini().getBinary(iniKeyOf(name)); }

  void writeDword(std::u16string_view name, uint32_t value) override {
    // A reading session holds only the shared lock, so changing the table here would race with
    // other readers.
    if (!writable_) return;
    ini().setDword(iniKeyOf(name), value);
    dirty_ = true;
  }
  void writeQword(std::u16string_view name, uint64_t value) override {
    if (!writable_) return;
    ini().setQword(iniKeyOf(name), value);
    dirty_ = true;
  }
  void writeString(std::u16string_view name, std::u16string_view value) override {
    if (!writable_) return;
    ini().setString(iniKeyOf(name), utf16ToUtf8(value));
    dirty_ = true;
  }
  void writeBinary(std::u16string_view name, std::string_view bytes) override {
    if (!writable_) return;
    ini().setBinary(iniKeyOf(name), bytes);
    dirty_ = true;
  }

 private:
  IniStore& ini() { return owner_.ini_; }
  IniBackend& owner_;
  bool writable_;
  bool dirty_ = false;
};

// A file that cannot be read leaves the table empty, and the backend still works from there.
IniBackend::IniBackend(IniFiles& files, std::u16string path) : files_(files), path_(std::move(path)) {
  std::unique_lock guard(lock_);
  ini_.clear();
  if (path_.empty()) return;
  if (auto text = files_.read(path_, kMaxIniFileSize)) ini_.parse(*text);
}

std::unique_ptr<StoreSession> IniBackend::open(bool writable) {
  return std::make_unique<IniSession>(*this, writable);
}

// Closing sessions can arrive here out of order. If generation 6 gets the writer lock before 5,
// written_ becomes 6 and the text of 5 is dropped; 6 already includes its changes, because each
// text is the whole table.
void IniBackend::persist(uint64_t generation, std::string text) {
  std::lock_guard guard(writerLock_);
  if (generation <= written_) return;  // a newer text is already on disk
  std::u16string path;
  {
    // The path is copied under a brief shared lock, so the disk work below does not block
    // sessions.
    std::shared_lock read(lock_);
    path = path_;
  }
  if (path.empty()) return;
  // For "C:\Data\settings.ini" this creates "C:\Data"; a path without a backslash needs no folder.
  size_t cut = path.find_last_of(u'\\');
  if (cut != std::u16string::npos) files_.createFolder(path.substr(0, cut));
  // After a failed write written_ stays as it was, and the next save again carries the whole
  // table.
  if (files_.writeReplacing(path, text)) written_ = generation;
}

// Takes the writer lock first and the table lock second, the same order as persist(); the reverse
// could deadlock against a save.
void IniBackend::deleteAll() {
  std::lock_guard writer(writerLock_);
  std::unique_lock guard(lock_);
  ini_.clear();
  // With generation_ at 6 both counters become 7: a pending save numbered 6 is skipped, while the
  // next new one gets 8 and is written.
  ++generation_;
  written_ = generation_;  // a save still in flight must not bring the file back
  if (!path_.empty()) files_.remove(path_);
}

// --- one-off values ---

bool readSettingFlag(SettingsBackend& backend, std::u16string_view name) {
  SettingsStore store(backend, false);
  auto v = store.readDword(name);
  return v && *v != 0;
}

// Unlike readSettingFlag, this keeps "absent" apart from "off"; any nonzero number, such as 5,
// reads as 1.
uint8_t readSettingTriState(SettingsBackend& backend, std::u16string_view name) {
  SettingsStore store(backend, false);
  auto v = store.readDword(name);
  if (!v) return 255;
  return *v != 0 ? 1 : 0;
}

// The store closes on return, which for the ini backend writes the whole file. Several values are
// better written through one SettingsStore.
void writeSettingFlag(SettingsBackend& backend, std::u16string_view name, bool flag) {
  SettingsStore store(backend, true);
  store.writeDword(name, flag ? 1 : 0);
}

// The fallback also covers a value of the wrong type and a store that did not open.
uint64_t readSettingQword(SettingsBackend& backend, std::u16string_view name, uint64_t fallback) {
  SettingsStore store(backend, false);
  return store.readQword(name).value_or(fallback);
}

void writeSettingQword(SettingsBackend& backend, std::u16string_view name, uint64_t value) {
  SettingsStore store(backend, true);
  store.writeQword(name, value);
}

std::u16string readSettingString(SettingsBackend& backend, std::u16string_view name) {
  SettingsStore store(backend, false);
  return store.readString(name).value_or(std::u16string());
}

void writeSettingString(SettingsBackend& backend, std::u16string_view name, std::u16string_view value) {
  SettingsStore store(backend, true);
  store.writeString(name, value);
}

namespace {

// "editor.exe" becomes the value name "AppLanguage\editor.exe"; reading and writing must both
// build it here to match.
std::u16string appLanguageName(std::u16string_view exeName) {
  std::u16string name = u"AppLanguage\\";
  name.append(exeName);
  return name;
}

}  // namespace

std::optional<bool> readPortableAppLanguage(SettingsBackend& backend, std::u16string_view exeName) {
  if (!backend.portable() || exeName.empty()) return std::nullopt;
  SettingsStore store(backend, false);
  auto v = store.readDword(appLanguageName(exeName));
  if (!v) return std::nullopt;
  return *v != 0;
}

void writePortableAppLanguage(SettingsBackend& backend, std::u16string_view exeName, bool vietnamese) {
  if (!backend.portable() || exeName.empty()) return;
  SettingsStore store(backend, true);
  store.writeDword(appLanguageName(exeName), vietnamese ? 1 : 0);
}

// Presence decides, not content: the string itself is not examined.
bool hasStoredSettings(SettingsBackend& backend) {
  SettingsStore store(backend, false);
  return store.readString(u"switchHotkey").has_value();
}

}  // namespace sln::app
