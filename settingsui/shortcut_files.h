// Abbreviation files: reading the program's own, flat JSON, TAB and other input methods' forms,
// merging into the table, the import report and the exported text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings_record.h"

namespace sln::settingsui {

enum class ShortcutFileFormat : uint32_t { None = 0, VersionLine = 1, OpenKey = 2, Own = 3 };
enum class ShortcutFileEncoding : uint32_t { Utf8 = 0, Utf8Bom = 1, Utf16Le = 2, Utf16Be = 3, Undecided = 4 };

// Abbreviation -> expansion as UTF-8 bytes, in byte order.
using ShortcutEntries = std::map<std::string, std::string>;

struct ShortcutFileContents {
  ShortcutFileFormat format = ShortcutFileFormat::None;
  ShortcutFileEncoding encoding = ShortcutFileEncoding::Undecided;
  ShortcutEntries entries;
  uint64_t skipped = 0;     // entry-like lines whose abbreviation broke the rule
  uint8_t legacyViqr = 0;   // accented letters are in the old VIQR notation, not converted
};

enum class ShortcutReadStatus : uint8_t { Read, Unreadable };

inline constexpr uint64_t kMaxShortcutFileSize = 0x7FFFFF;

// Read when at least one entry came out; Unreadable leaves nothing to merge.
[[nodiscard]] ShortcutReadStatus readShortcutFile(std::string_view bytes, ShortcutFileContents& out);
// The own text form or a flat JSON object.
[[nodiscard]] ShortcutReadStatus importShortcutText(std::string_view utf8, ShortcutEntries& out);
// The own text form: header line, then "abbreviation: value" lines in byte order, LF ends.
std::string exportShortcutText(const ShortcutEntries& entries);
// The table as the own text form (entries through UTF-8, ordered by their UTF-8 bytes).
std::string exportShortcutTable(const ShortcutTable& table);

// Stores a pair that passes the file rule, else counts it in skipped.
void addImportedShortcut(std::string_view abbreviation, std::string_view expansion, ShortcutFileContents& out);

// Well-formed UTF-8 without NUL bytes (the empty string included).
bool isStrictUtf8(std::string_view bytes);
// 16-bit units from `start` (an odd last byte dropped) as UTF-8.
std::string decodeUtf16Bytes(std::string_view bytes, size_t start, bool bigEndian);
// Without space, TAB and CR at both ends (LF stays).
std::string_view trimSpaces(std::string_view bytes);

// Puts every entry into the table, replacing existing expansions; returns the count merged.
size_t mergeShortcuts(ShortcutTable& table, const ShortcutEntries& entries);

enum class MessageIcon : uint8_t { Information, Warning };

struct ShortcutMessage {
  std::u16string caption;
  std::u16string text;
  MessageIcon icon = MessageIcon::Information;
};

// The message after a successful import, in the current UI language.
ShortcutMessage shortcutImportReport(const ShortcutFileContents& contents);
// The message when nothing could be read.
ShortcutMessage shortcutImportFailure();

// What the import and export buttons need from the settings window.
class ShortcutFileHost {
 public:
  virtual ~ShortcutFileHost() = default;
  // Open dialog over "*.txt;*.yml;*.yaml;*.json" and "*.*"; nothing on cancel.
  virtual std::optional<std::u16string> chooseImportFile() = 0;
  // Save dialog preset to "selvarine-shortcuts.yml"; nothing on cancel.
  virtual std::optional<std::u16string> chooseExportFile() = 0;
  // The whole file when it holds 1 to maxSize bytes; empty otherwise.
  virtual std::string readFileBytes(const std::u16string& path, uint64_t maxSize) = 0;
  // Created anew and written in one call; failures are not reported.
  virtual void writeFileBytes(const std::u16string& path, std::string_view bytes) = 0;
  virtual void showMessage(const ShortcutMessage& message) = 0;
  virtual void saveAndApplySettings() = 0;  // always, also while controls refresh
  virtual void refreshSettingsControls() = 0;
  virtual void refreshProfileState() = 0;
};

enum class ShortcutImportOutcome : uint8_t { Cancelled, Unreadable, Imported };

// The Import… button.
ShortcutImportOutcome importShortcutsFromFile(ShortcutFileHost& host, SettingsRecord& settings);
// The Export… button; false when the dialog was cancelled.
bool exportShortcutsToFile(ShortcutFileHost& host, const SettingsRecord& settings);

}  // namespace sln::settingsui
