// The diagnostics report at the head of the debug log: the facts of the installation and the
// machine as a plain record, turned into (key, value) entries, and the settings summary line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/keyboard_list.h"
#include "core/debug_log.h"
#include "core/settings_record.h"

namespace sln::app {

// Everything the report says apart from the settings; paths in UTF-8, not yet shortened.
struct DiagnosticsFacts {
  std::string appVersion;
  // The text service's registration in this process's registry view.
  bool tipRegistered = false;
  std::string tipDllPath;
  bool tipDllExists = false;
  // How the app is installed.
  bool portable = false;
  bool packaged = false;
  std::string exePath;
  std::vector<std::string> programFolders;  // ProgramFiles, ProgramW6432, ProgramFiles(x86) that are set
  std::string localAppData;
  std::string profileFolder;  // USERPROFILE; everything under it is written as "~"
  // Windows.
  uint32_t windowsMajor = 0, windowsMinor = 0, windowsBuild = 0, windowsUbr = 0;
  std::string windowsDisplayVersion;
  std::string windowsEdition;
  std::string uiLocaleName;  // empty when the UI language has no name
  uint16_t uiLanguageId = 0;
  // Keyboards.
  std::vector<uint64_t> keyboardLayouts;
  TipProfileState tipProfile = TipProfileState::NotRegistered;
  uint64_t defaultInputLanguage = 0;  // 0 when it cannot be read
  std::vector<uint16_t> otherTipLanguages;
  // Display.
  uint32_t dpi = 0;
  int32_t monitors = 0;
  // Updates.
  uint64_t lastAutoUpdateCheckAt = 0;  // seconds since 1970, 0 never
  uint64_t now = 0;
  std::string updateSiteHost;
};

// The project's web site, where the update channel lives.
inline constexpr char kUpdateSiteHost[] = "selvarine.app";

enum class InstallKind : uint8_t { Portable, Store, MsiPerMachine, MsiPerUser, OtherFolder };

// "portable", "Store (MSIX)", "MSI per-machine", "MSI per-user", "other folder".
const char* installKindName(InstallKind kind);
InstallKind classifyInstall(bool portable, bool packaged, std::string_view exePath,
                            const std::vector<std::string>& programFolders, std::string_view localAppData);
// path lies in folder (ASCII case-insensitive) or is the folder; false for an empty folder.
bool isPathUnder(std::string_view path, std::string_view folder);
// Both versions agree up to their third dot; false for an empty dll version or "0".
bool sameVersionPrefix(std::string_view appVersion, std::string_view dllVersion);
// selvarinetip[_x64|_arm64][_1_3_20_0].dll -> "1.3.20.0", "0" without a version, empty for
// any other name.
std::string tipVersionFromFileName(std::string_view path);
// "Windows 11 Pro 23H2 (10.0.22631.2861)".
std::string formatWindowsVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t ubr,
                                 std::string_view displayVersion, std::string_view edition);
// "never", "in the future (clock changed)" or "<hours> h ago".
std::string formatUpdateAge(uint64_t last, uint64_t now);
// The scheme and the switches that are on, the hotkeys, per-app modes and abbreviations in one line.
std::string formatSettingsSummary(const SettingsRecord& settings);

// The report's entries, in their fixed order, with every path under the profile as "~".
std::vector<ReportEntry> diagnosticsReportEntries(const DiagnosticsFacts& facts, const SettingsRecord& settings);
// The header lines handed to the log.
std::vector<std::string> buildDiagnosticsReport(const DiagnosticsFacts& facts, const SettingsRecord& settings);

// What applying the settings reaches: the log and the gathering of the facts.
class DiagnosticsPort {
 public:
  virtual ~DiagnosticsPort() = default;
  virtual void setLogSwitch(bool on) = 0;
  virtual void logLine(std::string_view component, std::string_view message) = 0;
  virtual void setLogHeader(std::vector<std::string> lines, bool writeNow) = 0;
  // Gathered only when a report is due.
  virtual DiagnosticsFacts gatherFacts() = 0;
};

// The log's view of the settings for the life of the process: the report goes out when
// logging starts, and every change of the summary afterwards is one line and a new header.
class DiagnosticsLog {
 public:
  // logActive: set once the header was handed over in this run, cleared when logging is off.
  void onSettingsApplied(const SettingsRecord& settings, bool& logActive, DiagnosticsPort& port);

 private:
  std::string lastSummary_;
};

}  // namespace sln::app
