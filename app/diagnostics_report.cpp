// The diagnostics report's entries, the settings summary and when the log hears of them.
#include "app/diagnostics_report.h"

#include <algorithm>
#include <cstdio>

#include "core/app_mode.h"

namespace sln::app {
namespace {

// Turns gathered facts and the settings record into the named entries of the diagnostics report,
// and decides when the log gets them. Small formatters build the values, diagnosticsReportEntries
// puts them in order, and buildDiagnosticsReport makes text lines of the list. DiagnosticsLog
// keeps the last summary, so that a settings change is logged only when the summary text differs.
// Nothing here asks Windows: the facts come in as DiagnosticsFacts, for the log through its port.
// The executable's folder and the DLL path go through maskUserProfile before they enter an entry.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
  }
  return true;
}

bool isSlash(char c) { return c == '\\' || c == '/'; }

std::string_view folderOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// The text up to (not including) its third dot, or all of it.
std::string_view upToThirdDot(std::string_view version) {
  size_t dots = 0;
  for (size_t i = 0; i < version.size(); ++i) {
    if (version[i] == '.' && ++dots == 3) return version.substr(0, i);
  }
  return version;
}

std::string hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value & 0xFFFF));
  return text;
}

std::string tipDllEntry(const DiagnosticsFacts& f) {
  if (!f.tipRegistered) return "not registered for this process's view";
  // An empty version means the file name did not fit the pattern. It shows as "?" and also counts
  // as different from the app, since sameVersionPrefix rejects it. The notes add up, so one entry
  // can say both that the file is missing and that it differs.
  std::string version = tipVersionFromFileName(f.tipDllPath);
  std::string value = version.empty() ? "?" : version;
  value += " (" + maskUserProfile(f.tipDllPath, f.profileFolder) + ")";
  if (!f.tipDllExists) value += ", FILE MISSING";
  if (!sameVersionPrefix(f.appVersion, version)) value += ", DIFFERS FROM THE APP";
  return value;
}

std::string keyboardsEntry(const DiagnosticsFacts& f) {
  std::string value;
  for (uint64_t layout : f.keyboardLayouts) {
    char text[24];
    // Layout handles are pointer-sized and may be sign-extended on 64-bit Windows. The mask keeps
    // the low 32 bits, so 0xFFFFFFFFF0C00409 prints as "f0c00409".
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(layout & 0xFFFFFFFFu));
    if (!value.empty()) value += ' ';
    value += text;
  }
  value += " | Selvarine ";
  switch (f.tipProfile) {
    case TipProfileState::InList: value += "in the list"; break;
    case TipProfileState::NotInList: value += "NOT in the list"; break;
    case TipProfileState::NotRegistered: value += "NOT registered"; break;
  }
  value += " | default input language " + hex4(static_cast<uint32_t>(f.defaultInputLanguage & 0xFFFF));
  return value;
}

// The list names a language once per enabled text service; the entry counts languages.
std::string otherTextServicesEntry(const DiagnosticsFacts& f) {
  std::vector<uint16_t> languages;
  for (uint16_t lang : f.otherTipLanguages) {
    // First-seen order is kept: 0409, 042a, 0409 becomes "2 (lang 0409 042a)".
    if (std::find(languages.begin(), languages.end(), lang) == languages.end()) languages.push_back(lang);
  }
  std::string value = std::to_string(languages.size());
  if (languages.empty()) return value;
  value += " (lang";
  for (uint16_t lang : languages) value += " " + hex4(lang);
  return value + ")";
}

std::string displayEntry(const DiagnosticsFacts& f) {
  char text[96];
  // 96 dpi is 100 percent, and the integer division rounds down: 144 gives 144 * 100 / 96 = 150.
  std::snprintf(text, sizeof text, "%u dpi (%u%%), %d monitor(s)", static_cast<unsigned>(f.dpi),
                static_cast<unsigned>(f.dpi * 100 / 96), static_cast<int>(f.monitors));
  return text;
}

}  // namespace

const char* installKindName(InstallKind kind) {
  switch (kind) {
    case InstallKind::Portable: return "portable";
    case InstallKind::Store: return "Store (MSIX)";
    case InstallKind::MsiPerMachine: return "MSI per-machine";
    case InstallKind::MsiPerUser: return "MSI per-user";
    case InstallKind::OtherFolder: break;
  }
  return "other folder";
}

// Ignores ASCII case and accepts the folder itself or something below it. The character after the
// prefix must be a slash, so "C:\Program Files (x86)\App" is not under "C:\Program Files". An
// empty folder matches nothing.
bool isPathUnder(std::string_view path, std::string_view folder) {
  while (!folder.empty() && isSlash(folder.back())) folder.remove_suffix(1);
  if (folder.empty() || !startsWithNoCase(path, folder)) return false;
  return path.size() == folder.size() || isSlash(path[folder.size()]);
}

// The first match wins, so the order matters: a portable copy kept under a program folder is still
// reported as portable, and a packaged one as Store.
InstallKind classifyInstall(bool portable, bool packaged, std::string_view exePath,
                            const std::vector<std::string>& programFolders, std::string_view localAppData) {
  if (portable) return InstallKind::Portable;
  if (packaged) return InstallKind::Store;
  for (const std::string& folder : programFolders) {
    if (isPathUnder(exePath, folder)) return InstallKind::MsiPerMachine;
  }
  if (isPathUnder(exePath, localAppData)) return InstallKind::MsiPerUser;
  return InstallKind::OtherFolder;
}

bool sameVersionPrefix(std::string_view appVersion, std::string_view dllVersion) {
  // Empty stands for a name that did not fit and "0" for a name without a version; neither can
  // confirm a match.
  if (dllVersion.empty() || dllVersion == "0") return false;
  return upToThirdDot(appVersion) == upToThirdDot(dllVersion);
}

// Reads the version from the name alone; the file is not opened. "SelvarineTip_x64_1_3_20.dll" is
// lowered, loses ".dll", the stem and "_x64", and the remaining "_1_3_20" becomes "1.3.20". With
// no version part the result is "0"; a leftover with other characters gives an empty string.
std::string tipVersionFromFileName(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  std::string name = lowerAsciiLetters(cut == std::string_view::npos ? path : path.substr(cut + 1));
  constexpr std::string_view kExtension = ".dll", kStem = "selvarinetip";
  if (name.size() < kExtension.size() || name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
    return {};
  }
  std::string_view stem(name.data(), name.size() - kExtension.size());
  if (stem.substr(0, kStem.size()) != kStem) return {};
  std::string_view rest = stem.substr(kStem.size());
  for (std::string_view arch : {std::string_view("_arm64"), std::string_view("_x64")}) {
    if (rest.substr(0, arch.size()) == arch) {
      rest.remove_prefix(arch.size());
      break;
    }
  }
  if (rest.empty()) return "0";
  if (rest == "_" || rest[0] != '_') return {};
  std::string version;
  for (char c : rest.substr(1)) {
    if (c == '_') version += '.';
    else if (c >= '0' && c <= '9') version += c;
    else return {};
  }
  return version;
}

std::string formatWindowsVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t ubr,
                                 std::string_view displayVersion, std::string_view edition) {
  char text[96];
  // Windows 11 still reports version 10.0, so the build number decides: 22000 and up is 11.
  if (major == 10 && minor == 0) std::snprintf(text, sizeof text, "Windows %d", build > 21999 ? 11 : 10);
  else std::snprintf(text, sizeof text, "Windows %u.%u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
  std::string value = text;
  if (!edition.empty()) value += " " + std::string(edition);
  if (!displayVersion.empty()) value += " " + std::string(displayVersion);
  std::snprintf(text, sizeof text, " (%u.%u.%u.%u)", static_cast<unsigned>(major), static_cast<unsigned>(minor),
                static_cast<unsigned>(build), static_cast<unsigned>(ubr));
  return value + text;
}

std::string formatUpdateAge(uint64_t last, uint64_t now) {
  if (last == 0) return "never";
  // Checked before the subtraction, which is unsigned and would wrap round to a huge age.
  if (now < last) return "in the future (clock changed)";
  // The times are in seconds and part hours are dropped, so 7199 seconds reads "1 h ago".
  return std::to_string((now - last) / 3600) + " h ago";
}

std::string formatSettingsSummary(const SettingsRecord& s) {
  std::string line = s.vniMode ? "VNI" : s.simpleTelex ? "Telex (simple)" : "Telex";
  line += " | on:";
  for (const SettingsKey& row : settingsKeyTable) {
    // The two typing keys already chose the first word of the line, so they are not listed again
    // under "on:".
    if (row.field == &SettingsRecord::vniMode || row.field == &SettingsRecord::simpleTelex ||
        row.field == &SettingsRecord::debugLogging) {
      continue;
    }
    if (s.*row.field == 1) line += std::string(" ") + row.key;
  }
  line += " | switch " + s.switchHotkey + " | ui " + s.uiLanguage + " | game hotkey " + s.gameModeHotkey +
          " | add-tones hotkey " + s.addTonesHotkey + " | indicator " + s.switchIndicator;
  line += " | per-app " + std::to_string(s.appModes.size());
  if (!s.appModes.empty()) {
    size_t counts[kAppModeCount] = {};
    // Only totals per mode go into the line, not the applications' names. The value is checked
    // before it serves as an index, so a mode out of range is missing from the groups but still
    // part of the per-app total.
    for (const auto& entry : s.appModes) {
      auto mode = static_cast<uint8_t>(entry.second);
      if (mode < kAppModeCount) ++counts[mode];
    }
    std::string parts;
    for (uint8_t mode = 0; mode < kAppModeCount; ++mode) {
      if (counts[mode] == 0) continue;
      if (!parts.empty()) parts += ", ";
      parts += std::string(appModeName(static_cast<AppMode>(mode))) + " " + std::to_string(counts[mode]);
    }
    line += " (" + parts + ")";
  }
  line += " | shortcuts " + std::to_string(s.shortcuts.size());
  return line;
}

std::vector<ReportEntry> diagnosticsReportEntries(const DiagnosticsFacts& f, const SettingsRecord& settings) {
  std::vector<ReportEntry> entries;
  entries.emplace_back("app", f.appVersion);
  entries.emplace_back("TIP DLL", tipDllEntry(f));
  InstallKind kind = classifyInstall(f.portable, f.packaged, f.exePath, f.programFolders, f.localAppData);
  entries.emplace_back("install", std::string(installKindName(kind)) + ", " +
                                      maskUserProfile(folderOf(f.exePath), f.profileFolder));
  entries.emplace_back("windows", formatWindowsVersion(f.windowsMajor, f.windowsMinor, f.windowsBuild, f.windowsUbr,
                                                       f.windowsDisplayVersion, f.windowsEdition));
  entries.emplace_back("ui language", f.uiLocaleName.empty() ? hex4(f.uiLanguageId) : f.uiLocaleName);
  entries.emplace_back("keyboards", keyboardsEntry(f));
  entries.emplace_back("other enabled text services", otherTextServicesEntry(f));
  entries.emplace_back("display", displayEntry(f));
  entries.emplace_back("settings", formatSettingsSummary(settings));
  entries.emplace_back("updates", std::string("auto check ") + (settings.autoUpdateCheck ? "on" : "off") +
                                      ", channel stable (" + f.updateSiteHost + "/stable.json), last auto check " +
                                      formatUpdateAge(f.lastAutoUpdateCheckAt, f.now));
  return entries;
}

std::vector<std::string> buildDiagnosticsReport(const DiagnosticsFacts& facts, const SettingsRecord& settings) {
  return formatDebugLogHeader(diagnosticsReportEntries(facts, settings));
}

// The caller owns logActive, which tells whether a header was already given since logging went on.
// Turning logging off clears it, so the next time it goes on a full header is written again. While
// logging stays on, only a changed summary adds a line: going from Telex to VNI does, a change the
// summary does not show does not.
void DiagnosticsLog::onSettingsApplied(const SettingsRecord& settings, bool& logActive, DiagnosticsPort& port) {
  // The port gets the switch before any line or header, and also when logging is being turned off.
  port.setLogSwitch(settings.debugLogging != 0);
  if (!settings.debugLogging) {
    logActive = false;
    return;
  }
  std::string summary = formatSettingsSummary(settings);
  if (logActive) {
    if (summary == lastSummary_) return;
    lastSummary_ = summary;
    port.logLine("app", "settings changed: " + summary);
    // The next day's or file's header tells the new state; nothing is written now.
    port.setLogHeader(buildDiagnosticsReport(port.gatherFacts(), settings), false);
    return;
  }
  logActive = true;
  lastSummary_ = std::move(summary);
  port.setLogHeader(buildDiagnosticsReport(port.gatherFacts(), settings), true);
}

}  // namespace sln::app
