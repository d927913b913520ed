// Reading and writing abbreviation files, and the import / export buttons over the window's host.
#include "settingsui/shortcut_files.h"

#include <vector>

#include "app/flat_json.h"
#include "app/ui_text.h"
#include "core/utf.h"
#include "settingsui/ui_pattern.h"

namespace sln::settingsui {
namespace {

constexpr size_t kMaxAbbreviationUnits = 64;
constexpr size_t kReportBufferUnits = 512;  // the report's first sentence is cut to fit, as wsprintfW would
constexpr std::string_view kOpenKeyHeader = "Compatible OpenKey Macro Data file";
// The leading '#' makes importShortcutText and readTabLines pass over this line when an exported
// file is read back.
constexpr std::string_view kExportHeader = "# Selvarine — bảng gõ tắt";

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Scanning byte by byte works on UTF-8 because every byte of a multi-byte character is 0x80 or
// above, so none can be mistaken for TAB to CR or a space.
bool hasBlankByte(std::string_view text) {
  for (char ch : text) {
    unsigned char b = static_cast<unsigned char>(ch);
    if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return true;
  }
  return false;
}

// The limit counts UTF-16 units, not bytes: "ă" is two bytes but one unit, while a character
// beyond U+FFFF is four bytes and two units.
bool validAbbreviation(std::string_view abbreviation) {
  return !abbreviation.empty() && !hasBlankByte(abbreviation) &&
         utf8ToUtf16(abbreviation).size() <= kMaxAbbreviationUnits;
}

std::string_view withoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Lines split at LF; the piece after a final LF counts too.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // Even an empty text yields one empty piece, which lets readShortcutFile call lines.front()
      // without a check.
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// "***", optional spaces, "version=" and at least one digit, anywhere in the line.
std::optional<uint32_t> versionOf(std::string_view line) {
  // The search resumes one character on, not three, so overlapping stars still match: in
  // "****version=1" the try at 0 fails on the fourth star and the try at 1 succeeds.
  for (size_t at = line.find("***"); at != std::string_view::npos; at = line.find("***", at + 1)) {
    size_t i = at + 3;
    while (i < line.size() && line[i] == ' ') ++i;
    if (line.substr(i, 8) != "version=") continue;
    i += 8;
    if (i >= line.size() || line[i] < '0' || line[i] > '9') continue;
    uint32_t version = 0;
    // Reading stops once the value passes 999, which keeps it from overflowing: "12345" gives
    // 1234. The caller only asks whether the version is 1.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && version <= 999) {
      version = version * 10 + static_cast<uint32_t>(line[i] - '0');
      ++i;
    }
    return version;
  }
  return std::nullopt;
}

// Guesses UTF-16LE from the high bytes: at least half of the units must have a zero one, as ASCII
// letters do. Eight bytes are four units, so two zeros are enough (2 * 2 >= 4). A zero low byte,
// as in a NUL unit, rules the guess out.
bool looksLikeBomlessUtf16Le(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.size() % 2 != 0) return false;
  size_t zerosAtOdd = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    if (bytes[i] == 0) return false;
    if (bytes[i + 1] == 0) ++zerosAtOdd;
  }
  return zerosAtOdd * 2 >= bytes.size() / 2;
}

bool decodeFile(std::string_view bytes, ShortcutFileContents& out, std::string& text) {
  auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (bytes.size() >= 3 && starts("\xEF\xBB\xBF")) {
    if (!isStrictUtf8(bytes.substr(3))) return false;
    out.encoding = ShortcutFileEncoding::Utf8Bom;
    text = bytes.substr(3);
  } else if (bytes.size() >= 2 && starts("\xFE\xFF")) {
    out.encoding = ShortcutFileEncoding::Utf16Be;
    text = decodeUtf16Bytes(bytes, 2, true);
  } else if (bytes.size() >= 2 && starts("\xFF\xFE")) {
    out.encoding = ShortcutFileEncoding::Utf16Le;
    text = decodeUtf16Bytes(bytes, 2, false);
  } else if (looksLikeBomlessUtf16Le(bytes)) {
    // This guess has to come before the plain UTF-8 branch, because isStrictUtf8 refuses the NUL
    // bytes such a text is full of. There is no mark to skip, so decoding starts at 0.
    out.encoding = ShortcutFileEncoding::Utf16Le;
    text = decodeUtf16Bytes(bytes, 0, false);
  } else {
    if (!isStrictUtf8(bytes)) return false;
    out.encoding = ShortcutFileEncoding::Utf8;
    text = bytes;
  }
  return true;
}

// Other input methods' "abbreviation:expansion" lines after their header line.
void readMacroLines(const std::vector<std::string_view>& lines, ShortcutFileContents& out) {
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = withoutCr(lines[i]);
    size_t colon = line.find(':');
    // A line without a colon is dropped uncounted; skipped grows only for lines that reach
    // addImportedShortcut and fail there.
    if (colon == std::string_view::npos) continue;
    std::string_view abbreviation = line.substr(0, colon);
    std::string_view expansion = line.substr(colon + 1);
    // Declared outside the branch because abbreviation may become a view of it, and it must live
    // until the call below.
    std::string leadingColon;
    if (abbreviation.empty()) {
      // ":)):smile" keeps an abbreviation that starts with a colon.
      size_t second = expansion.find(':');
      // For ":)):smile" the first colon is at 0 and expansion is ")):smile"; its colon at 2 gives
      // the abbreviation ":))" and the expansion "smile". With no second colon, as in ":smile",
      // the abbreviation stays empty and the line counts as skipped.
      if (second != std::string_view::npos) {
        leadingColon = ":";
        leadingColon += expansion.substr(0, second);
        expansion = expansion.substr(second + 1);
        abbreviation = leadingColon;
      }
    }
    addImportedShortcut(abbreviation, expansion, out);
  }
}

void readTabLines(const std::vector<std::string_view>& lines, ShortcutFileContents& out) {
  for (std::string_view raw : lines) {
    std::string_view line = withoutCr(raw);
    // Lines with a colon are left to importShortcutText, which readShortcutFile runs first on the
    // same text.
    if (line.empty() || line.find(':') != std::string_view::npos) continue;
    if (line.front() == '#' || line.front() == ';') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    // A run of TABs counts as one separator, so columns padded with several TABs still read.
    std::string_view expansion = line.substr(tab + 1);
    while (!expansion.empty() && expansion.front() == '\t') expansion.remove_prefix(1);
    addImportedShortcut(line.substr(0, tab), expansion, out);
  }
}

// Picks the values importShortcutText would alter if written bare: outer spaces would be trimmed
// and a matching pair of quotes removed. The reader strips just one pair, so a value "hi" that has
// its own quotes is written with two pairs and comes back with one.
bool needsQuotes(std::string_view value) {
  if (value.empty()) return false;
  char first = value.front();
  return first == ' ' || value.back() == ' ' || first == '\'' || first == '"' || first == '#';
}

std::u16string decimal(uint64_t value) { return utf8ToUtf16(std::to_string(value)); }

}  // namespace

bool isStrictUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) return false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    // Only the second byte has bounds that depend on the lead byte; later ones take the full 0x80
    // to 0xBF range. E0 80 80 fails here because 0x80 is below 0xA0.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // overlong
      if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // overlong
      if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      // Reached by stray continuation bytes, by C0 and C1, which could only start overlong forms,
      // and by F5 and above.
      return false;
    }
    // Must precede the reads below: a sequence cut off by the end of the text is malformed, and
    // bytes[i + 1] would lie outside it.
    if (bytes.size() - i < length) return false;
    unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    i += length;
  }
  return true;
}

std::string decodeUtf16Bytes(std::string_view bytes, size_t start, bool bigEndian) {
  std::u16string units;
  if (start < bytes.size()) {
    // Integer division drops an odd last byte: 7 bytes from start 2 leave 5, which make 2 units.
    size_t count = (bytes.size() - start) / 2;
    units.reserve(count);
    for (size_t k = 0; k < count; ++k) {
      auto first = static_cast<unsigned char>(bytes[start + 2 * k]);
      auto second = static_cast<unsigned char>(bytes[start + 2 * k + 1]);
      units.push_back(bigEndian ? static_cast<char16_t>(first << 8 | second)
                                : static_cast<char16_t>(second << 8 | first));
    }
  }
  return utf16ToUtf8(units);
}

std::string_view trimSpaces(std::string_view bytes) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!bytes.empty() && blank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && blank(bytes.back())) bytes.remove_suffix(1);
  return bytes;
}

void addImportedShortcut(std::string_view abbreviation, std::string_view expansion, ShortcutFileContents& out) {
  if (!validAbbreviation(abbreviation) || expansion.empty()) {
    ++out.skipped;
    return;
  }
  // A repeated abbreviation overwrites the earlier one, so the last line in the file wins.
  out.entries[std::string(abbreviation)] = std::string(expansion);
}

// Tries the whole text as one JSON object first, and falls back to reading lines when that fails
// or the object is empty. Entries are added to out, which is not cleared.
ShortcutReadStatus importShortcutText(std::string_view utf8, ShortcutEntries& out) {
  app::JsonObject members;
  if (app::parseJsonObject(utf8, members) == app::JsonStatus::Ok && !members.empty()) {
    for (auto& [key, value] : members) out[key] = value;
    return ShortcutReadStatus::Read;
  }
  // Tracked separately because out may already hold entries from the caller, so its size would not
  // show whether this text gave one.
  bool any = false;
  for (std::string_view raw : splitLines(utf8)) {
    std::string_view line = trimSpaces(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.substr(0, 2) == "//") continue;
    // Splitting at the first colon lets the expansion hold more of them: "t: 10:30" gives "t" and
    // "10:30".
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view abbreviation = trimSpaces(line.substr(0, colon));
    std::string_view expansion = trimSpaces(line.substr(colon + 1));
    // Quotes come off after trimming, so spaces inside them survive. The size test keeps a lone
    // quote character as it is, and "" becomes empty and is dropped below.
    if (expansion.size() >= 2 && (expansion.front() == '\'' || expansion.front() == '"') &&
        expansion.back() == expansion.front()) {
      expansion = expansion.substr(1, expansion.size() - 2);
    }
    if (!validAbbreviation(abbreviation) || expansion.empty()) continue;
    out[std::string(abbreviation)] = std::string(expansion);
    any = true;
  }
  return any ? ShortcutReadStatus::Read : ShortcutReadStatus::Unreadable;
}

ShortcutReadStatus readShortcutFile(std::string_view bytes, ShortcutFileContents& out) {
  out = ShortcutFileContents{};
  std::string text;
  if (!decodeFile(bytes, out, text)) return ShortcutReadStatus::Unreadable;
  // The lines are views into text, so text must stay alive and unchanged until the readers below
  // are done.
  std::vector<std::string_view> lines = splitLines(text);
  std::string_view firstLine = withoutCr(lines.front());
  bool openKey = firstLine.find(kOpenKeyHeader) != std::string_view::npos;
  std::optional<uint32_t> version = versionOf(firstLine);
  if (!openKey && !version) {
    ShortcutEntries own;
    // Assigned before the TAB lines are read, since the assignment replaces the whole map. A TAB
    // line with the same abbreviation then overrides the entry found here.
    if (importShortcutText(text, own) == ShortcutReadStatus::Read) out.entries = std::move(own);
    readTabLines(lines, out);
    if (out.entries.empty()) return ShortcutReadStatus::Unreadable;
    out.format = ShortcutFileFormat::Own;
    return ShortcutReadStatus::Read;
  }
  out.format = openKey ? ShortcutFileFormat::OpenKey : ShortcutFileFormat::VersionLine;
  // Reading *version is valid here: without the OpenKey header, the test above has returned unless
  // a version was found. Version 1 leaves the flag at 0; any other number, 0 included, sets it.
  out.legacyViqr = !openKey && *version != 1;
  readMacroLines(lines, out);
  return out.entries.empty() ? ShortcutReadStatus::Unreadable : ShortcutReadStatus::Read;
}

std::string exportShortcutText(const ShortcutEntries& entries) {
  std::string text(kExportHeader);
  text += '\n';
  for (const auto& [abbreviation, value] : entries) {
    text += abbreviation;
    text += ": ";
    if (needsQuotes(value)) {
      text += '"';
      text += value;
      text += '"';
    } else {
      text += value;
    }
    text += '\n';
  }
  return text;
}

// Going through ShortcutEntries re-sorts by UTF-8 bytes, which can differ from UTF-16 unit order:
// U+1F600 starts with unit 0xD83D, below U+FF01, yet its UTF-8 form sorts after it.
std::string exportShortcutTable(const ShortcutTable& table) {
  ShortcutEntries entries;
  for (const auto& [abbreviation, value] : table) entries[utf16ToUtf8(abbreviation)] = utf16ToUtf8(value);
  return exportShortcutText(entries);
}

// The count includes entries that replaced an existing expansion, so it can exceed the table's
// growth.
size_t mergeShortcuts(ShortcutTable& table, const ShortcutEntries& entries) {
  for (const auto& [abbreviation, value] : entries) table[utf8ToUtf16(abbreviation)] = utf8ToUtf16(value);
  return entries.size();
}

ShortcutMessage shortcutImportReport(const ShortcutFileContents& contents) {
  ShortcutMessage message;
  message.caption = app::uiText(0);
  uint32_t kind = contents.format == ShortcutFileFormat::Own ? 251 : 250;
  message.text = fillUiPattern(app::uiText(174), {decimal(contents.entries.size()), app::uiText(kind)});
  // Cuts the first sentence to 511 units, leaving room for a terminator in 512. It happens before
  // the paragraphs on skipped lines and VIQR are appended, so those are never shortened.
  if (message.text.size() > kReportBufferUnits - 1) message.text.resize(kReportBufferUnits - 1);
  if (contents.skipped) {
    message.text += u"\n\n";
    message.text += fillUiPattern(app::uiText(175), {decimal(contents.skipped)});
  }
  if (contents.legacyViqr) {
    message.text += u"\n\n";
    message.text += app::uiText(176);
  }
  message.icon = contents.legacyViqr ? MessageIcon::Warning : MessageIcon::Information;
  return message;
}

ShortcutMessage shortcutImportFailure() { return {app::uiText(0), app::uiText(102), MessageIcon::Warning}; }

ShortcutImportOutcome importShortcutsFromFile(ShortcutFileHost& host, SettingsRecord& settings) {
  std::optional<std::u16string> path = host.chooseImportFile();
  if (!path) return ShortcutImportOutcome::Cancelled;
  std::string bytes = host.readFileBytes(*path, kMaxShortcutFileSize);
  ShortcutFileContents contents;
  // An empty result stands for a failed read as well as an empty or oversized file. Everything
  // that can fail is settled before the merge, so settings stay untouched on this path.
  if (bytes.empty() || bytes.size() > kMaxShortcutFileSize ||
      readShortcutFile(bytes, contents) != ShortcutReadStatus::Read) {
    host.showMessage(shortcutImportFailure());
    return ShortcutImportOutcome::Unreadable;
  }
  mergeShortcuts(settings.shortcuts, contents.entries);
  // Saving follows the merge so that the new entries are included, and the refreshes come after
  // it; the report is shown last, once the import has taken effect.
  host.saveAndApplySettings();
  host.refreshSettingsControls();
  host.refreshProfileState();
  host.showMessage(shortcutImportReport(contents));
  return ShortcutImportOutcome::Imported;
}

bool exportShortcutsToFile(ShortcutFileHost& host, const SettingsRecord& settings) {
  std::optional<std::u16string> path = host.chooseExportFile();
  if (!path) return false;
  host.writeFileBytes(*path, exportShortcutTable(settings.shortcuts));
  // True means a path was chosen and the write was attempted; writeFileBytes returns nothing to
  // tell whether it succeeded.
  return true;
}

}  // namespace sln::settingsui
