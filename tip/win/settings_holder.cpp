// Reading "settings.bin" and "applang.txt", and the per-application V/E memory.
#include "tip/win/settings_holder.h"

#include <utility>

#include "core/debug_log.h"
#include "core/settings_snapshot.h"
#include "tip/win/app_command.h"

namespace sln::tip {
namespace {

// Keeps the process's view of the settings file and decides whether typing starts in Vietnamese or
// English for the current application. initSettings must run first: it fixes the process facts,
// loads the file and then restores the language. Later calls to reloadSettingsIfChanged swap in a
// new immutable record when the file's time stamp differs. The holder's fields are guarded by
// lock_, while the language mode is an atomic in store_ and the mirror and restore log there have
// locks of their own.
constexpr DWORD kMaxSettingsFileBytes = 0x3FFFFF;
constexpr size_t kMaxPathUnits = 260;

// Holds the lock for the scope. SRW locks are not recursive and cannot be upgraded, so code inside
// the scope must not call a method that takes lock_ again.
class SharedLock {
 public:
  explicit SharedLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockShared(&lock_); }
  ~SharedLock() { ReleaseSRWLockShared(&lock_); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  SRWLOCK& lock_;
};

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};

std::wstring environmentValue(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD units = GetEnvironmentVariableW(name, buffer, 32768);
  // With too small a buffer the call returns the size needed, not the length copied, so such a
  // result must not be used as a length.
  if (units == 0 || units >= 32768) return {};
  return std::wstring(buffer, units);
}

uint64_t lastWriteTime(const std::wstring& path, bool& found) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  found = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
  if (!found) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::wstring widenKey(const std::string& key) { return std::wstring(key.begin(), key.end()); }

std::u16string asU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Leaves bytes empty on every failure. The size must be 1 to 0x3FFFFF bytes, so an empty file
// fails, and so does one that shrinks between the size query and the read. The sharing flags let
// another process write, rename or delete the file meanwhile.
bool readWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 1 && size.QuadPart <= kMaxSettingsFileBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  }
  CloseHandle(file);
  if (!ok) bytes.clear();
  return ok;
}

void tipLog(std::string_view message) {
  if (debugLogEnabled() && !message.empty()) logLine("tip", message);
}

SettingsHolder& settingsHolder() {
  static SettingsHolder holder(systemTipPlatform());
  return holder;
}

// The process facts are gathered on the first call only. A later call can still switch the secure
// flag on, but passing false does not switch it off.
void SettingsHolder::initSettings(bool secure) {
  bool first = false;
  {
    ExclusiveLock lock(lock_);
    if (!initialised_) {
      initialised_ = true;
      first = true;
      if (secure) secure_.store(true, std::memory_order_release);
      appContainer_ = platform_.processIsAppContainer();
      ownExeName_ = fileNameOfPath(platform_.processImagePath(0));
      exeKey_ = normalizeExeName(asU16(ownExeName_));
      appMode_ = appModeFor(exeKey_, state_.settings->appModes);
    } else if (secure) {
      secure_.store(true, std::memory_order_release);
    }
  }
  // Runs after the scope above has released lock_, which it takes itself. The language comes last
  // because its default depends on startEnglish in the record just loaded.
  reloadSettingsIfChanged();
  if (first) restoreAppLanguage();
}

// An AppContainer skips LOCALAPPDATA, which points into the package's own folder there. Otherwise
// an unset value or one of 260 units or more falls back to USERPROFILE; the result is empty when
// that is missing too.
std::wstring SettingsHolder::settingsBinPathFor(bool appContainer) const {
  if (!appContainer) {
    std::wstring local = environmentValue(L"LOCALAPPDATA");
    if (!local.empty() && local.size() < kMaxPathUnits) return local + L"\\Selvarine\\settings.bin";
  }
  std::wstring profile = environmentValue(L"USERPROFILE");
  if (profile.empty()) return {};
  return profile + L"\\AppData\\Local\\Selvarine\\settings.bin";
}

std::wstring SettingsHolder::settingsBinPath() {
  SharedLock lock(lock_);
  return settingsBinPathFor(appContainer_);
}

std::wstring SettingsHolder::appLangMirrorPath() {
  std::wstring path = settingsBinPath();
  size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  return path.substr(0, slash + 1) + L"applang.txt";
}

// Works in three steps so that no file access happens under lock_: copy the current state, read
// and parse the file, then offer the record under the exclusive lock. Returns the generation in
// force afterwards, changed or not.
uint32_t SettingsHolder::reloadSettingsIfChanged() {
  uint32_t generation;
  uint64_t seen;
  std::wstring path;
  {
    SharedLock lock(lock_);
    generation = state_.generation;
    if (secureDesktop()) return generation;
    seen = state_.fileTime;
    path = settingsBinPathFor(appContainer_);
  }
  if (path.empty()) return generation;
  bool found = false;
  uint64_t stamp = lastWriteTime(path, found);
  // Compares for a difference, not for a later time, so a restored older file is loaded as well.
  if (!found || stamp == seen) return generation;

  std::vector<uint8_t> bytes;
  // A failed read or parse does not record the new stamp, so the next call tries the file again.
  if (!readWholeFile(path, bytes)) return generation;
  auto record = std::make_shared<SettingsRecord>();
  if (!parseSettingsSnapshot(bytes.data(), bytes.size(), *record)) return generation;
  bool debugLogging = record->debugLogging != 0;

  std::shared_ptr<const SettingsRecord> offered = std::move(record);
  {
    ExclusiveLock lock(lock_);
    // The offer can be refused. When it is accepted, the mode is worked out again for the
    // effective application, since its entry in appModes may have changed.
    if (offerSettings(state_, seen, stamp, offered)) {
      appMode_ = appModeFor(normalizeExeName(asU16(effectiveAppNameLocked())), state_.settings->appModes);
      setDebugLogEnabled(debugLogging);
    }
    generation = state_.generation;
  }
  // offered now holds the previous record (or the dropped one) and is freed out here.
  return generation;
}

std::shared_ptr<const SettingsRecord> SettingsHolder::currentSettings() {
  std::shared_ptr<const SettingsRecord> settings;
  {
    SharedLock lock(lock_);
    settings = state_.settings;
  }
  if (secureDesktop() && !settings->shortcuts.empty()) {
    // The record is shared with other readers, so the shortcuts are removed from a private copy.
    auto copy = std::make_shared<SettingsRecord>(*settings);
    copy->shortcuts.clear();
    settings = std::move(copy);
  }
  return settings;
}

AppMode SettingsHolder::currentAppMode() {
  SharedLock lock(lock_);
  return appMode_;
}

std::string SettingsHolder::exeKey() {
  SharedLock lock(lock_);
  return exeKey_;
}

std::string SettingsHolder::effectiveAppKey() {
  SharedLock lock(lock_);
  return override_.empty() ? exeKey_ : normalizeExeName(asU16(override_));
}

uint32_t SettingsHolder::generation() {
  SharedLock lock(lock_);
  return state_.generation;
}

bool SettingsHolder::appContainer() {
  SharedLock lock(lock_);
  return appContainer_;
}

void SettingsHolder::saveAppLanguage(bool vietnamese) {
  // The mode changes before the secure desktop check, so switching works there although nothing is
  // stored.
  store_.vietnameseMode.exchange(vietnamese ? 1 : 0, std::memory_order_acq_rel);
  std::string key;
  bool container;
  DWORD processId;
  {
    // Copies what is needed, so the registry write and the post run without lock_.
    SharedLock lock(lock_);
    // One name for writing and reading: the exe key of the application typed for.
    key = normalizeExeName(asU16(effectiveAppNameLocked()));
    container = appContainer_;
    processId = override_.empty() ? GetCurrentProcessId() : overrideProcessId_;
  }
  if (secureDesktop()) return;

  bool stored = false;
  // An AppContainer does not try the registry; stored stays false and the app is asked to save the
  // value instead.
  if (!container && !key.empty()) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kAppLanguageKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                        nullptr) == ERROR_SUCCESS) {
      stored = platform_.setDwordValue(handle, widenKey(key).c_str(), vietnamese ? 1 : 0) == ERROR_SUCCESS;
      RegCloseKey(handle);
    }
  }
  // The high half names the process whose application the value belongs to, so the
  // app stores it there and not under whatever window has come to the front meanwhile.
  uint64_t lParam = (vietnamese ? 1u : 0u) + (stored ? 0u : 2u);
  // Bit 0 is the language and bit 1 asks the app to store it. Vietnamese, not yet stored, for
  // process 0x1234 gives 1 + 2 = 3 and then 0x0000123400000003.
  lParam |= static_cast<uint64_t>(processId) << 32;
  postAppCommand(secureDesktop(), AppCommand::StoreAppLanguage, static_cast<LPARAM>(lParam));

  if (debugLogEnabled()) {
    logLine("tip", "applang save " + key + " -> " + (vietnamese ? "vi" : "en") +
                       (stored ? " (registry)" : " (via app)"));
  }
}

void SettingsHolder::restoreAppLanguage() {
  SharedLock lock(lock_);
  restoreAppLanguageLocked();
}

// The caller must hold lock_, shared or exclusive; setAppNameOverride calls this with it held
// exclusively. A source without an entry for the key leaves the default, which is Vietnamese when
// startEnglish is 0.
void SettingsHolder::restoreAppLanguageLocked() {
  std::string key = normalizeExeName(asU16(effectiveAppNameLocked()));
  bool fallback = state_.settings->startEnglish == 0;
  bool value = fallback;
  const char* source = "default";

  if (secureDesktop()) {
    source = "secure desktop (default)";
  } else if (appContainer_) {
    // The path is built here because appLangMirrorPath would take lock_ a second time.
    std::wstring folder = settingsBinPathFor(true);
    size_t slash = folder.find_last_of(L'\\');
    std::wstring path = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1) + L"applang.txt";
    // Taken while lock_ is held, so code holding mirrorLock must not go on to take lock_.
    ExclusiveLock mirrorLock(store_.mirrorLock);
    bool found = false;
    uint64_t stamp = path.empty() ? 0 : lastWriteTime(path, found);
    if (!found) {
      store_.mirror.clear();
      // Forgetting the stamp makes a file that reappears with the same time be read again.
      store_.mirrorFileTime = 0;
    } else if (stamp != store_.mirrorFileTime) {
      std::vector<uint8_t> bytes;
      AppLangMirror fresh;
      if (readWholeFile(path, bytes)) {
        parseAppLangMirror(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), fresh);
        store_.mirrorFileTime = stamp;
      }
      // After a failed read this stores an empty mirror but keeps the old stamp, so the next
      // restore reads again.
      store_.mirror = std::move(fresh);
    }
    if (store_.mirror.count(key) != 0) {
      value = appLangFor(store_.mirror, key);
      source = "app mirror (AppContainer)";
    }
  } else if (!key.empty()) {
    DWORD data = 0;
    DWORD size = sizeof(data);
    // The type flag rejects a value that is not a DWORD, and the default then stands.
    if (RegGetValueW(HKEY_CURRENT_USER, kAppLanguageKey, widenKey(key).c_str(), RRF_RT_REG_DWORD, nullptr, &data,
                     &size) == ERROR_SUCCESS) {
      value = data != 0;
      source = "registry";
    }
  }
  store_.vietnameseMode.exchange(value ? 1 : 0, std::memory_order_acq_rel);

  if (debugLogEnabled()) {
    std::string text = std::string(value ? "vi" : "en") + " from " + source;
    bool fresh;
    {
      ExclusiveLock logLock(store_.restoreLogLock);
      fresh = rememberAppLangRestore(store_.restoreLog, key, text);
    }
    if (fresh) logLine("tip", "applang restore " + key + " -> " + text);
  }
}

void SettingsHolder::setAppNameOverride(const std::wstring& hostName, DWORD hostProcessId) {
  ExclusiveLock lock(lock_);
  std::string effective = effectiveExeName(exeKey_, normalizeExeName(asU16(hostName)));
  std::string current = normalizeExeName(asU16(effectiveAppNameLocked()));
  // The application is unchanged, so the current language is left alone. Only the process id is
  // refreshed, because saveAppLanguage sends it to the app.
  if (effective == current) {
    if (!override_.empty()) overrideProcessId_ = hostProcessId;
    return;
  }
  if (effective == exeKey_) {
    override_.clear();
    overrideProcessId_ = 0;
  } else {
    override_ = hostName;
    overrideProcessId_ = hostProcessId;
  }
  appMode_ = appModeFor(effective, state_.settings->appModes);
  // Must follow the change to override_, from which the key for the lookup is derived.
  restoreAppLanguageLocked();
}

}  // namespace sln::tip
