// Per-user setup and clean-up decisions: the Run value, the setup plan, the keyboard-list icon,
// the update watcher's verdict and the installed package for an uninstall.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sln::app {

inline constexpr char16_t kRunKeyPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kRunValueName[] = u"Selvarine";
inline constexpr char16_t kActiveSetupComponentKey[] =
    u"Software\\Microsoft\\Active Setup\\Installed Components\\{D1246D27-55D1-45DC-96F6-60BF26027142}";
inline constexpr char16_t kInstalledAppKey[] = u"SOFTWARE\\Selvarine";
inline constexpr char16_t kUpgradeCodeX64[] = u"{C7AF803E-D7DC-4371-9318-04EA3B66BF59}";
inline constexpr char16_t kUpgradeCodeArm64[] = u"{5E0A7C41-9B3D-4F62-A8E1-7D2C4B9F3A06}";

// A double quote, the path, a double quote, " --background".
std::u16string runCommandLine(std::u16string_view exePath);

// The value is runCommandLine(exe) with only A-Z folded to a-z; false for an empty exe.
bool isOwnRunCommand(std::u16string_view value, std::u16string_view exePath);

enum class SetupSource : uint8_t { Installer = 0, ActiveSetup = 1, AppStart = 2 };

struct PerUserSetupPlan {
  bool setUp = false;                // add the keyboard, autostart on, userSetupDone := 1
  bool storeWelcomePending = false;  // welcomePending := 1
  std::string logLine;               // for component "app"
};

PerUserSetupPlan planPerUserSetup(uint32_t source, bool localSystem, bool done, bool welcomeShown);

// The IconIndex of a style: the position of its icon group in the program's list.
uint32_t profileIconIndex(std::string_view style);

enum class WatcherAction : uint8_t { Nothing, RelaunchInstalledApp };

// Success (0, 3010, 1641) leaves things alone; otherwise the installed app comes back when
// none runs.
WatcherAction decideWatcher(bool exitKnown, uint32_t exitCode, bool appWindowExists, bool installed);

struct WatcherReport {
  std::string version;
  uint32_t pid = 0;
  bool exitKnown = false;
  uint32_t exitCode = 0;
  std::u16string windowTitle;
  std::u16string installedPath;  // empty: "(none)"
  WatcherAction action = WatcherAction::Nothing;
};

// "watcher <version>: msiexec pid <pid> exit [unknown/]<code>, running="<title>", installed=<path> -> <decision>"
std::string watcherLogLine(const WatcherReport& report);
// "YYYY-MM-DD hh:mm:ss "
std::string watcherTimeStamp(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                             uint32_t second);

// Exactly "{8-4-4-4-12}" of hexadecimal digits.
bool isBracedGuid(std::u16string_view text);
// "/x " + the code, or empty for anything that is not a braced GUID.
std::u16string uninstallArguments(std::u16string_view productCode);

// The products installed under an upgrade code (the Windows Installer's enumeration).
using RelatedProducts = std::function<std::vector<std::u16string>(std::u16string_view upgradeCode)>;
// The first braced GUID under the native architecture's upgrade code, then the other's.
std::u16string installedProductCode(const RelatedProducts& relatedProducts, bool arm64);

}  // namespace sln::app
