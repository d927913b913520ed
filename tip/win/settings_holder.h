// The settings every text service of a process shares, reloaded from "settings.bin" when
// its stamp changes, and the process's Vietnamese / English choice per application.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_mode.h"
#include "core/settings_record.h"
#include "tip/app_language.h"
#include "tip/settings_state.h"
#include "tip/win/tip_platform.h"

namespace sln::tip {

inline constexpr wchar_t kAppLanguageKey[] = L"Software\\Selvarine\\AppLanguage";

// The V/E choice and what the restore path remembers; one per process with the holder.
struct AppLanguageStore {
  std::atomic<uint32_t> vietnameseMode{1};  // 1 Vietnamese, 0 English
  SRWLOCK mirrorLock = SRWLOCK_INIT;        // taken inside the holder's lock only
  AppLangMirror mirror;
  uint64_t mirrorFileTime = 0;
  SRWLOCK restoreLogLock = SRWLOCK_INIT;    // taken inside the holder's lock only
  AppLangRestoreMemory restoreLog;
};

class SettingsHolder {
 public:
  explicit SettingsHolder(TipPlatform& platform) : platform_(platform) {}
  SettingsHolder(const SettingsHolder&) = delete;
  SettingsHolder& operator=(const SettingsHolder&) = delete;

  // The first call sets the holder up and restores the V/E mode; later ones only add
  // the secure flag, which then stays for the life of the process.
  void initSettings(bool secure);
  // Reads the snapshot again when its stamp changed; returns the generation.
  uint32_t reloadSettingsIfChanged();
  std::shared_ptr<const SettingsRecord> currentSettings();
  AppMode currentAppMode();
  std::string exeKey();
  // The lower-case name of the application the user sees: the web view's host, else exeKey.
  std::string effectiveAppKey();
  uint32_t generation();
  bool secureDesktop() const { return secure_.load(std::memory_order_acquire); }
  bool appContainer();

  void saveAppLanguage(bool vietnamese);
  // Takes the lock shared itself.
  void restoreAppLanguage();
  // hostName: the image name of the application hosting an embedded web view, with the
  // id of its process; empty when there is none.
  void setAppNameOverride(const std::wstring& hostName, DWORD hostProcessId);
  bool vietnamese() const { return store_.vietnameseMode.load(std::memory_order_acquire) != 0; }

  std::wstring settingsBinPath();
  TipPlatform& platform() { return platform_; }
  // Where the app mirrors the per-application language for AppContainer processes.
  std::wstring appLangMirrorPath();

 private:
  // The caller holds lock_ (shared or exclusive).
  void restoreAppLanguageLocked();
  const std::wstring& effectiveAppNameLocked() const { return override_.empty() ? ownExeName_ : override_; }
  std::wstring settingsBinPathFor(bool appContainer) const;

  TipPlatform& platform_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  bool initialised_ = false;
  std::atomic<bool> secure_{false};
  bool appContainer_ = false;
  std::string exeKey_;
  std::wstring ownExeName_;
  std::wstring override_;
  DWORD overrideProcessId_ = 0;
  AppMode appMode_ = AppMode::InPlace;
  SettingsState state_;
  AppLanguageStore store_;
};

// The holder of this process.
SettingsHolder& settingsHolder();

// The whole file, shared for every access, when it holds 1 to 0x3FFFFF bytes.
bool readWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes);

// The text service's log line; nothing unless the debug log is on.
void tipLog(std::string_view message);

}  // namespace sln::tip
