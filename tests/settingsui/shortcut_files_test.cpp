// Reading abbreviation files in every accepted form and encoding, merging, the report and export.
#include "settingsui/shortcut_files.h"

#include <gtest/gtest.h>

#include "app/ui_text.h"
#include "core/utf.h"

namespace sln::settingsui {
namespace {

std::string utf16Bytes(std::u16string_view text, bool bigEndian, bool bom) {
  std::string out;
  // Splits one unit into two bytes and writes them in the wanted order. Characters beyond U+FFFF
  // arrive as two units already, so they need no special handling.
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  // The mark goes through put as well, so it comes out as FE FF or FF FE to match the text after
  // it.
  if (bom) put(0xFEFF);
  for (char16_t u : text) put(u);
  return out;
}

// Checks the status and hands back the contents, so a test can look at the entries or just state
// the expected failure. A wrong status is reported but does not stop the test.
ShortcutFileContents read(std::string_view bytes, ShortcutReadStatus want = ShortcutReadStatus::Read) {
  ShortcutFileContents contents;
  EXPECT_EQ(readShortcutFile(bytes, contents), want);
  return contents;
}

TEST(ShortcutFilesTest, StrictUtf8) {
  EXPECT_TRUE(isStrictUtf8(""));
  // A four-byte character and U+FFFF are both well-formed UTF-8, so strict does not mean that
  // noncharacters are refused.
  EXPECT_TRUE(isStrictUtf8("việt \xF0\x9F\x98\x80 \xEF\xBF\xBF"));
  // In order: a NUL byte, two overlong forms, a surrogate, two values above U+10FFFF, a lone
  // continuation byte, a sequence cut short and a lead byte with a wrong follower. The first needs
  // its length given, since the text would otherwise end at the NUL.
  for (std::string_view bad : {std::string_view("a\0b", 3), std::string_view("\xC0\xAF"), std::string_view("\xE0\x80\xAF"),
                               std::string_view("\xED\xA0\x80"), std::string_view("\xF4\x90\x80\x80"),
                               std::string_view("\xF5\x80\x80\x80"), std::string_view("\x80"),
                               std::string_view("\xE1\x80"), std::string_view("\xC3(")}) {
    EXPECT_FALSE(isStrictUtf8(bad)) << testing::PrintToString(bad);
  }
}

TEST(ShortcutFilesTest, Utf16BytesAndTrim) {
  // The extra x makes the byte count odd, and the incomplete last unit is dropped.
  EXPECT_EQ(decodeUtf16Bytes(utf16Bytes(u"vđ", true, false) + "x", 0, true), "vđ");
  // Starting at offset 2 skips the byte order mark. The surrogate pair must become one four-byte
  // character and not two separate ones.
  EXPECT_EQ(decodeUtf16Bytes(utf16Bytes(u"\U0001F600", false, true), 2, false), "\xF0\x9F\x98\x80");
  // A start beyond the end gives an empty string and reads nothing.
  EXPECT_EQ(decodeUtf16Bytes("a", 4, false), "");
  // Spaces, tabs and carriage returns are removed from both ends, but a newline stays, as the next
  // check shows.
  EXPECT_EQ(trimSpaces(" \t\r a b \r\t "), "a b");
  EXPECT_EQ(trimSpaces("\na\n"), "\na\n");
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  ShortcutFileEncoding encoding;
};

class ShortcutEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ShortcutEncodingTest, ReadsOwnForm) {
  ShortcutFileContents contents = read(GetParam().bytes);
  EXPECT_EQ(contents.encoding, GetParam().encoding);
  EXPECT_EQ(contents.format, ShortcutFileFormat::Own);
  // All the encodings must lead to the same entries in UTF-8, in the order of the file and with
  // the comment line and carriage returns gone.
  EXPECT_EQ(contents.entries, (ShortcutEntries{{"vn", "Việt Nam"}, {"ko", "không"}}));
}

// Must stay above the case table: both are built at run time in order of definition, and the table
// reads this text.
const std::u16string kOwnText = u"# mine\r\nvn: Việt Nam\r\nko: không\r\n";
// The first four cases differ only in encoding and mark. The last has no mark at all, so its byte
// order has to be recognised from the bytes themselves.
const EncodingCase kEncodingCases[] = {
    {"Utf8", utf16ToUtf8(kOwnText), ShortcutFileEncoding::Utf8},
    {"Utf8Bom", "\xEF\xBB\xBF" + utf16ToUtf8(kOwnText), ShortcutFileEncoding::Utf8Bom},
    {"Utf16LeBom", utf16Bytes(kOwnText, false, true), ShortcutFileEncoding::Utf16Le},
    {"Utf16BeBom", utf16Bytes(kOwnText, true, true), ShortcutFileEncoding::Utf16Be},
    {"Utf16LeNoBom", utf16Bytes(u"vn: Việt Nam\nko: không\n", false, false), ShortcutFileEncoding::Utf16Le},
};
INSTANTIATE_TEST_SUITE_P(Encodings, ShortcutEncodingTest, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutFilesTest, UndecodableFilesReadNothing) {
  // The byte EA announces a three-byte sequence, but the letter t follows it, so the text is not
  // valid UTF-8.
  read("vn: Vi\xEAt\n", ShortcutReadStatus::Unreadable);                       // a legacy code page
  read("\xEF\xBB\xBFvn: Vi\xEAt\n", ShortcutReadStatus::Unreadable);            // BOM, then invalid bytes
  read(std::string("vn: a\0\nko: b\n", 13), ShortcutReadStatus::Unreadable);  // NUL in UTF-8
  read("", ShortcutReadStatus::Unreadable);
  // A file that decodes well but yields no entry counts as unreadable too, so a successful read
  // has at least one.
  read("# only comments\n; and more\n// here\nno colon\n", ShortcutReadStatus::Unreadable);
  // An abbreviation with a space, a missing abbreviation and an empty expansion are all refused.
  // As nothing remains, the format is None.
  ShortcutFileContents contents = read("a b: x\n:y\nz:\n", ShortcutReadStatus::Unreadable);
  EXPECT_TRUE(contents.entries.empty());
  EXPECT_EQ(contents.format, ShortcutFileFormat::None);
}

TEST(ShortcutFilesTest, OwnTextLines) {
  ShortcutEntries entries;
  // The line is split at the first colon, which keeps the one inside the address. Both parts are
  // trimmed, then one matching pair of quotes is taken off the expansion, so 'ok ' keeps its inner
  // space while the mismatched pair stays. Quotes around an abbreviation are not removed. The
  // second k2 replaces the value of the first without adding an entry.
  ASSERT_EQ(importShortcutText("# header\n"
                               "  k : 'ok '  \n"
                               "q: \"quoted\"\n"
                               "mix: 'one\"\n"
                               "url: http://x.y\n"
                               "// note: skipped\n"
                               "; also: skipped\n"
                               "a b: dropped\n"
                               "x\ty: dropped\n"
                               "k2:v\n"
                               "k2: later\n"
                               "e: \n"
                               "'': x\n",
                               entries),
            ShortcutReadStatus::Read);
  EXPECT_EQ(entries, (ShortcutEntries{{"k", "ok "},
                                      {"q", "quoted"},
                                      {"mix", "'one\""},
                                      {"url", "http://x.y"},
                                      {"k2", "later"},
                                      {"''", "x"}}));

  std::string longKey(65, 'a');
  // The entries are passed by reference, so they are emptied before the length limits of 65 and 64
  // are tried.
  entries.clear();
  EXPECT_EQ(importShortcutText(longKey + ": x\n", entries), ShortcutReadStatus::Unreadable);
  EXPECT_EQ(importShortcutText(std::string(64, 'a') + ": x\n", entries), ShortcutReadStatus::Read);
}

TEST(ShortcutFilesTest, JsonMembersTakenAsTheyAre) {
  ShortcutFileContents contents = read("{\"a b\": \"x\", \"vn\": \"Vi\\u1EC7t\"}");
  EXPECT_EQ(contents.format, ShortcutFileFormat::Own);
  EXPECT_EQ(contents.entries, (ShortcutEntries{{"a b", "x"}, {"vn", "Việt"}}));
  EXPECT_EQ(contents.skipped, 0u);
  read("a b: x\n", ShortcutReadStatus::Unreadable);
}

TEST(ShortcutFilesTest, TabSeparatedLines) {
  // A run of tabs counts as one separator, and the carriage return goes but the space before it
  // stays in the expansion. The comment and the line without a tab are passed over without being
  // counted as skipped.
  ShortcutFileContents contents = read("vn\t\tViệt Nam \r\nko\tkhông\n# c\tx\n a\tb\nhello\n");
  EXPECT_EQ(contents.format, ShortcutFileFormat::Own);
  EXPECT_EQ(contents.entries, (ShortcutEntries{{"vn", "Việt Nam "}, {"ko", "không"}}));
  EXPECT_EQ(contents.skipped, 1u);  // " a" holds a space
}

TEST(ShortcutFilesTest, OpenKeyMacroFile) {
  ShortcutFileContents contents = read(
      ";Compatible OpenKey Macro Data file for UniKey*** version=1 ***\r\n"
      "vn:Việt Nam\r\n"
      "a b:skipped\r\n"
      ":)):cười\r\n"
      "url:http://x\r\n"
      "no colon here\r\n"
      "e:\r\n");
  // The first line also contains a version mark, yet it is recognised as this format and not as
  // VersionLine, so the order of those checks matters.
  EXPECT_EQ(contents.format, ShortcutFileFormat::OpenKey);
  EXPECT_EQ(contents.legacyViqr, 0);
  // A colon in first place belongs to the abbreviation, so the search for the separator starts
  // after it: ":)):cười" splits into ":))" and "cười". Later colons stay in the expansion.
  EXPECT_EQ(contents.entries, (ShortcutEntries{{"vn", "Việt Nam"}, {":))", "cười"}, {"url", "http://x"}}));
  EXPECT_EQ(contents.skipped, 2u);  // the space and the empty expansion
}

TEST(ShortcutFilesTest, VersionLineFiles) {
  ShortcutFileContents legacy = read("DO NOT DELETE THIS LINE*** version=2 ***\nvn:Vie^.t Nam\n");
  EXPECT_EQ(legacy.format, ShortcutFileFormat::VersionLine);
  // Version 2 sets the flag, but the reader leaves the expansion exactly as written and does not
  // convert it.
  EXPECT_EQ(legacy.legacyViqr, 1);
  EXPECT_EQ(legacy.entries, (ShortcutEntries{{"vn", "Vie^.t Nam"}}));

  // Version 1 does not set the flag. Neither text before the stars nor a space after them is
  // needed for the line to be recognised.
  ShortcutFileContents current = read("***version=1\nvn:Việt\n");
  EXPECT_EQ(current.format, ShortcutFileFormat::VersionLine);
  EXPECT_EQ(current.legacyViqr, 0);

  // A long version number stops being read past 999 (no overflow back to 1); no digit, no version line.
  EXPECT_EQ(read("*** version=18446744073709551617\nvn:x\n").legacyViqr, 1);
  EXPECT_EQ(read("*** version=\nvn: x\n").format, ShortcutFileFormat::Own);
  // A valid version line alone is not enough: without entries the read fails like any other.
  read("*** version=3\nno entries\n", ShortcutReadStatus::Unreadable);
}

TEST(ShortcutFilesTest, ReportCountsAndIcon) {
  app::applyUiLanguage("en");
  // Two good lines and one whose abbreviation holds a space give the counts 2 and 1 in the report.
  ShortcutFileContents contents = read(";Compatible OpenKey Macro Data file\na:1\nb:2\nc d:3\n");
  ShortcutMessage report = shortcutImportReport(contents);
  EXPECT_EQ(report.caption, u"Selvarine");
  EXPECT_EQ(report.text, u"Imported 2 shortcuts (another input method’s shortcut file).\n\n1 lines skipped "
                         u"(abbreviation with a space, empty or longer than 64 characters).");
  EXPECT_EQ(report.icon, MessageIcon::Information);

  // Legacy content adds text 176 after a blank line and turns the icon into a warning, although
  // the import succeeded.
  report = shortcutImportReport(read("*** version=2\na:1\n"));
  EXPECT_EQ(report.text, std::u16string(u"Imported 1 shortcuts (another input method’s shortcut file).\n\n") +
                             app::uiText(176));
  EXPECT_EQ(report.icon, MessageIcon::Warning);

  // With nothing skipped and no legacy flag the report is a single sentence without further
  // paragraphs.
  EXPECT_EQ(shortcutImportReport(read("a: 1\n")).text, u"Imported 1 shortcuts (Selvarine / text).");
  EXPECT_EQ(shortcutImportFailure().text, u"Could not read the shortcut file.");
  EXPECT_EQ(shortcutImportFailure().icon, MessageIcon::Warning);
  app::applyUiLanguage("vi");
  EXPECT_EQ(shortcutImportReport(read("a: 1\n")).text, u"Đã nhập 1 mục gõ tắt (Selvarine / văn bản).");
}

TEST(ShortcutFilesTest, ExportRoundTrip) {
  // The expansions are chosen to be hard to read back: outer spaces, a leading quote, a leading
  // hash, inner quotes and a fully quoted text. Written bare, 'both' would lose its quotes on the
  // next read.
  ShortcutTable table{{u"vn", u"Việt Nam"},     {u"sp", u" padded "}, {u"ap", u"'quoted"},
                      {u"hash", u"#tag"},        {u"dq", u"\"x"},      {u"in", u"a \"b\" c"},
                      {u"đc", u"được"},          {u"q2", u"'both'"}};
  std::string text = exportShortcutTable(table);
  // The title starts with a hash, so the reader takes it for a comment and it never becomes an
  // entry.
  EXPECT_EQ(text.substr(0, text.find('\n')), "# Selvarine — bảng gõ tắt");
  // Quotes protect the outer spaces from trimming. The expansion with quotes only in its middle
  // needs none, since the reader strips just an outer pair.
  EXPECT_NE(text.find("\nsp: \" padded \"\n"), std::string::npos);
  EXPECT_NE(text.find("\nin: a \"b\" c\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Byte order of the UTF-8 abbreviations: "đc" (C4 91) after every ASCII one.
  EXPECT_LT(text.find("\nvn:"), text.find("\nđc:"));

  ShortcutFileContents contents = read(text);
  ShortcutTable back;
  mergeShortcuts(back, contents.entries);
  EXPECT_EQ(back, table);
}

// Stands in for dialogs, files and the window. The paths and fileBytes are the answers a test sets
// beforehand, and the other members record what the code under test did.
class RecordingFileHost : public ShortcutFileHost {
 public:
  // An empty optional plays the part of a cancelled file dialog.
  std::optional<std::u16string> importPath = u"C:\\in.txt";
  std::optional<std::u16string> exportPath = u"C:\\out.yml";
  std::string fileBytes;
  std::string written;
  std::vector<ShortcutMessage> messages;
  int saved = 0, refreshed = 0, profileRefreshed = 0;
  uint64_t askedMax = 0;

  std::optional<std::u16string> chooseImportFile() override { return importPath; }
  std::optional<std::u16string> chooseExportFile() override { return exportPath; }
  std::string readFileBytes(const std::u16string&, uint64_t maxSize) override {
    // Keeps the size limit it was asked for, so a test can check that the import passes its
    // maximum on to the host.
    askedMax = maxSize;
    return fileBytes;
  }
  void writeFileBytes(const std::u16string&, std::string_view bytes) override { written = bytes; }
  void showMessage(const ShortcutMessage& message) override { messages.push_back(message); }
  void saveAndApplySettings() override { ++saved; }
  void refreshSettingsControls() override { ++refreshed; }
  void refreshProfileState() override { ++profileRefreshed; }
};

TEST(ShortcutFilesTest, ImportMergesIntoTheTable) {
  RecordingFileHost host;
  host.fileBytes = "vn: Việt Nam\nnew: mới\n";
  SettingsRecord settings;
  settings.shortcuts = {{u"vn", u"old"}, {u"keep", u"kept"}};
  EXPECT_EQ(importShortcutsFromFile(host, settings), ShortcutImportOutcome::Imported);
  EXPECT_EQ(host.askedMax, kMaxShortcutFileSize);
  // The file wins for vn, new entries are added, and entries the file does not mention stay.
  EXPECT_EQ(settings.shortcuts, (ShortcutTable{{u"vn", u"Việt Nam"}, {u"new", u"mới"}, {u"keep", u"kept"}}));
  // One import saves once and refreshes once, not once per entry.
  EXPECT_EQ(host.saved, 1);
  EXPECT_EQ(host.refreshed, 1);
  EXPECT_EQ(host.profileRefreshed, 1);
  ASSERT_EQ(host.messages.size(), 1u);
  // The expected message comes from reading the same bytes again, so this test holds whatever the
  // report's wording is.
  EXPECT_EQ(host.messages[0].text, shortcutImportReport(read(host.fileBytes)).text);
}

TEST(ShortcutFilesTest, FailedImportChangesNothing) {
  SettingsRecord settings;
  settings.shortcuts = {{u"keep", u"kept"}};
  // A copy, because the same record goes through all three attempts and must come out equal each
  // time.
  const ShortcutTable before = settings.shortcuts;
  for (std::string bytes : {std::string(), std::string("vn: Vi\xEAt\n"), std::string("nothing here\n")}) {
    // A new host for each input starts the counters and messages from zero.
    RecordingFileHost host;
    host.fileBytes = bytes;
    EXPECT_EQ(importShortcutsFromFile(host, settings), ShortcutImportOutcome::Unreadable);
    EXPECT_EQ(settings.shortcuts, before);
    EXPECT_EQ(host.saved, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, shortcutImportFailure().text);
  }
  RecordingFileHost cancelled;
  cancelled.importPath.reset();
  EXPECT_EQ(importShortcutsFromFile(cancelled, settings), ShortcutImportOutcome::Cancelled);
  // Cancelling is silent, unlike a failed read, which shows exactly one message.
  EXPECT_TRUE(cancelled.messages.empty());
}

TEST(ShortcutFilesTest, ExportWritesTheTable) {
  RecordingFileHost host;
  SettingsRecord settings;
  settings.shortcuts = {{u"vn", u"Việt Nam"}};
  EXPECT_TRUE(exportShortcutsToFile(host, settings));
  EXPECT_EQ(host.written, "# Selvarine — bảng gõ tắt\nvn: Việt Nam\n");
  host.exportPath.reset();
  // Emptied first, so that text left from the first export cannot be mistaken for a write by the
  // cancelled one.
  host.written.clear();
  EXPECT_FALSE(exportShortcutsToFile(host, settings));
  EXPECT_TRUE(host.written.empty());
}

}  // namespace
}  // namespace sln::settingsui
