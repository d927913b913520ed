// Per-user setup and clean-up decisions: the Run value, the setup plan, the keyboard-list icon,
// the update watcher's verdict and the installed package for an uninstall.
#include "app/user_setup.h"

#include <cstdio>

#include "core/utf.h"

namespace sln::app {
namespace {

// Makes the per-user decisions from values passed in, so the caller reads the system state and
// carries out the result. Separate groups of functions build and recognise the autostart command,
// plan the setup, find an icon's position, judge how an installer run ended, and pick the product
// to uninstall. The uninstall functions share isBracedGuid as their gate.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool isHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

std::u16string runCommandLine(std::u16string_view exePath) {
  return u"\"" + std::u16string(exePath) + u"\" --background";
}

bool isOwnRunCommand(std::u16string_view value, std::u16string_view exePath) {
  if (exePath.empty()) return false;
  // Compares against the full command, so the same path without the quotes or without --background
  // is not recognised as the program's own.
  std::u16string own = runCommandLine(exePath);
  if (own.size() != value.size()) return false;
  for (size_t i = 0; i < own.size(); ++i) {
    if (asciiLower(own[i]) != asciiLower(value[i])) return false;
  }
  return true;
}

PerUserSetupPlan planPerUserSetup(uint32_t source, bool localSystem, bool done, bool welcomeShown) {
  static const char* const kSources[] = {"installer", "active setup", "app start"};
  PerUserSetupPlan plan;
  std::string result;
  if (localSystem) {
    result = "SYSTEM, skipped";
  } else {
    // The installer sets up again even when setup was done before; the other sources only until it
    // is done.
    plan.setUp = source == 0 || !done;
    result = plan.setUp ? "set up" : "already set up";
    // The welcome is queued only for a first setup that has not shown it. An app start leaves the
    // flag false, and so does SYSTEM.
    if (source == 0) plan.storeWelcomePending = !done && !welcomeShown;
    if (source == 1) plan.storeWelcomePending = plan.setUp && !welcomeShown;
  }
  // Numbers from 3 up are logged as "app start", and the rules above treat them that way too.
  plan.logLine = std::string("per-user setup (") + kSources[source < 3 ? source : 2] + "): " + result;
  return plan;
}

uint32_t profileIconIndex(std::string_view style) {
  uint32_t id = style == "vi" ? 204 : style == "star" ? 201 : style == "flag" ? 202 : style == "logo" ? 203 : 200;
  // The result is a position, not an id, so the order here must match the program's icon groups.
  // "vi" is id 204 at index 17; an unknown style falls back to id 200 at index 13.
  static const uint32_t kIconGroups[] = {1, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                         200, 201, 202, 203, 204};
  for (uint32_t i = 0; i < sizeof(kIconGroups) / sizeof(kIconGroups[0]); ++i) {
    if (kIconGroups[i] == id) return i;
  }
  return 0;
}

WatcherAction decideWatcher(bool exitKnown, uint32_t exitCode, bool appWindowExists, bool installed) {
  // 3010 and 1641 are the Windows Installer's successes that involve a restart. An unknown exit
  // code counts as a failure.
  if (exitKnown && (exitCode == 0 || exitCode == 3010 || exitCode == 1641)) return WatcherAction::Nothing;
  return !appWindowExists && installed ? WatcherAction::RelaunchInstalledApp : WatcherAction::Nothing;
}

std::string watcherLogLine(const WatcherReport& r) {
  std::string line = "watcher " + r.version + ": msiexec pid " + std::to_string(r.pid) + " exit " +
                     (r.exitKnown ? "" : "unknown/") + std::to_string(r.exitCode) + ", running=\"" +
                     utf16ToUtf8(r.windowTitle) + "\", installed=" +
                     (r.installedPath.empty() ? std::string("(none)") : utf16ToUtf8(r.installedPath)) + " -> " +
                     (r.action == WatcherAction::RelaunchInstalledApp ? "relaunch installed app" : "nothing");
  return line;
}

std::string watcherTimeStamp(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                             uint32_t second) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%04u-%02u-%02u %02u:%02u:%02u ", year, month, day, hour, minute, second);
  return buffer;
}

bool isBracedGuid(std::u16string_view text) {
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // The opening brace is at 0, so the dashes fall at 9, 14, 19 and 24, with the last twelve
    // digits at 25 to 36.
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != u'-' : !isHex(text[i])) return false;
  }
  return true;
}

std::u16string uninstallArguments(std::u16string_view productCode) {
  // The check keeps additional msiexec switches from slipping in with the code.
  return isBracedGuid(productCode) ? u"/x " + std::u16string(productCode) : std::u16string();
}

std::u16string installedProductCode(const RelatedProducts& relatedProducts, bool arm64) {
  const char16_t* codes[2] = {arm64 ? kUpgradeCodeArm64 : kUpgradeCodeX64, arm64 ? kUpgradeCodeX64 : kUpgradeCodeArm64};
  for (const char16_t* code : codes) {
    for (const std::u16string& product : relatedProducts(code)) {
      // Malformed entries are skipped, so a later valid product or the other architecture can
      // still be found.
      if (isBracedGuid(product)) return product;
    }
  }
  return {};
}

}  // namespace sln::app
