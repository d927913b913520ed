// A throwaway user for the text-service tests: LOCALAPPDATA and USERPROFILE point into one
// temporary folder that holds "settings.bin" and the debug log, and the fake app passes for
// the installed one.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_snapshot.h"
#include "tests/tip/host/environment_value.h"
#include "tests/tip/host/fakes.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/installed_app.h"
#include "tip/win/app_peer.h"
#include "tip/win/tip_platform.h"

namespace sln::tip::host {

inline std::wstring installedAppImagePath() {
  std::wstring dll = ownModulePath();
  std::u16string app = installedAppImage(std::u16string(dll.begin(), dll.end()));
  return std::wstring(app.begin(), app.end());
}

// Selvarine.exe beside our module, at medium integrity, owns the app's window.
inline void trustAsInstalledApp(FakeTipPlatform& platform, HWND appWindow, DWORD processId) {
  platform.windowOwners[appWindow] = processId;
  platform.images[processId] = installedAppImagePath();
  platform.integrity[0] = kMediumIntegrityRid;
  platform.integrity[processId] = kMediumIntegrityRid;
}

class ServiceProfile {
 public:
  // The debug log picks its file once per process: every text-service fixture uses the
  // same folder name, so the file stays where the tests read it.
  ServiceProfile() : folder_(makeTempFolder(L"tsvc")) {
    for (const wchar_t* sub : {L"\\Selvarine", L"\\profile", L"\\profile\\AppData", L"\\profile\\AppData\\Local",
                               L"\\profile\\AppData\\Local\\Selvarine"}) {
      CreateDirectoryW((folder_ + sub).c_str(), nullptr);
    }
    local_ = std::make_unique<EnvironmentValue>(L"LOCALAPPDATA", folder_);
    profile_ = std::make_unique<EnvironmentValue>(L"USERPROFILE", folder_ + L"\\profile");
  }
  ~ServiceProfile() {
    local_.reset();
    profile_.reset();
    removeTree(folder_);
  }
  ServiceProfile(const ServiceProfile&) = delete;
  ServiceProfile& operator=(const ServiceProfile&) = delete;

  const std::wstring& folder() const { return folder_; }

  void writeSettings(const SettingsRecord& record) const {
    std::vector<uint8_t> bytes;
    (void)writeSettingsBinary(record, bytes);
    HANDLE file = CreateFileW((folder_ + L"\\Selvarine\\settings.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }

  std::string log() const {
    flushLogRepeats();
    return readFileUtf8(folder_ + L"\\profile\\AppData\\Local\\Selvarine\\debug.log");
  }

 private:
  std::wstring folder_;
  std::unique_ptr<EnvironmentValue> local_, profile_;
};

}  // namespace sln::tip::host
