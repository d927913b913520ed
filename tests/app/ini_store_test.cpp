/*
 * Checks the text form of the settings store from both sides. Typed setters fill a map of entries,
 * serialize() turns the map into a fixed header plus one key=type:value line per entry, and
 * parse() rebuilds the map from such text. Most tests feed one of those directions and compare the
 * result with literal text or with a second store. Reading is tolerant by line: a malformed line
 * is dropped alone and its neighbours survive. The key rule and the decimal parser are also tested
 * on their own, since lines that break them are dropped.
 */
#include "app/ini_store.h"

#include <gtest/gtest.h>

namespace sln::app {
namespace {

// Expected start of every serialized text, repeated here as a literal so that a change to the
// written header fails the tests. Its two lines begin with ; and [, which the parser skips, so the
// header never turns into an entry when it is read back.
constexpr std::string_view kHeader =
    "; Selvarine portable settings (UTF-8). Delete this file to start over.\r\n[Selvarine]\r\n";

// The setters are called out of order on purpose, so the expected order can only come from the
// store. Keys compare as raw unsigned bytes: Z (0x5A) precedes e (0x65), and 0xC3 follows both.
// Binary values are written as lower-case hex, so the two bytes { and } become 7b7d.
TEST(IniStoreTest, WritesHeaderAndTypedLinesInByteOrder) {
  IniStore store;
  store.setString("switchHotkey", "ctrl-shift");
  store.setDword("vniMode", 0);
  store.setQword("previousKeyboard", 67699721);
  store.setBinary("shortcuts", "{}");
  store.setBinary("empty", "");
  store.setString("Zeta", "x");        // upper case sorts before lower case
  store.setDword("\xC3\xA1key", 1);    // non-ASCII bytes sort last, as unsigned
  EXPECT_EQ(store.serialize(),
            std::string(kHeader) +
                "Zeta=sz:x\r\n"
                "empty=hex:\r\n"
                "previousKeyboard=qword:67699721\r\n"
                "shortcuts=hex:7b7d\r\n"
                "switchHotkey=sz:ctrl-shift\r\n"
                "vniMode=dword:0\r\n"
                "\xC3\xA1key=dword:1\r\n");
  // An empty store still writes the header.
  EXPECT_EQ(IniStore().serialize(), kHeader);
}

TEST(IniStoreTest, RoundTripsEveryTypeAndAwkwardBytes) {
  IniStore store;
  // The value ends in a backslash. It has to be written doubled, because a single backslash at the
  // end of a line is an incomplete escape and would get the line dropped.
  store.setString("path", "C:\\Temp\\new\r\nline\ttab\\");
  store.setString("vietnamese", "ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t");
  // Characters that start comments and sections or split a line are ordinary inside a value,
  // because the line is split at its first = and then at the first colon after it.
  store.setString("controls", std::string("a\x01\x7F=:;#[", 8));
  store.setString("emptyText", "");
  // The string is built in a loop because it holds all 256 byte values, including NUL, which would
  // end a plain C string.
  store.setBinary("allBytes", [] {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    return all;
  }());
  store.setBinary("none", "");
  store.setDword("maxDword", UINT32_MAX);
  store.setQword("maxQword", UINT64_MAX);
  store.setQword("zero", 0);
  // The trailing space belongs to the key. Trimming on either side would make the lookup below
  // fail.
  store.setString("key with spaces ", "v");
  store.setString("x:y", "v");

  IniStore back;
  back.setDword("stale", 1);  // parse replaces everything
  back.parse(store.serialize());
  // Equal sizes plus a successful lookup of each key prove that both stores hold the same keys;
  // the size check alone is what catches a surviving "stale".
  ASSERT_EQ(back.entries().size(), store.entries().size());
  for (const auto& [key, value] : store.entries()) {
    const auto it = back.entries().find(key);
    ASSERT_NE(it, back.entries().end()) << key;
    EXPECT_EQ(it->second.type, value.type) << key;
    EXPECT_EQ(it->second.number, value.number) << key;
    EXPECT_EQ(it->second.bytes, value.bytes) << key;
  }
  EXPECT_EQ(back.serialize(), store.serialize());
}

// Getters return an empty optional on a type mismatch as well as on a missing key. Nothing is
// converted: a dword 7 is not readable as a qword, and text is not readable as binary.
TEST(IniStoreTest, GettersFindOnlyTheirOwnType) {
  IniStore store;
  store.setDword("d", 7);
  store.setQword("q", 8);
  store.setString("s", "text");
  store.setBinary("b", "\x01\x02");
  EXPECT_EQ(store.getDword("d"), 7u);
  EXPECT_EQ(store.getQword("q"), 8u);
  EXPECT_EQ(store.getString("s"), "text");
  EXPECT_EQ(store.getBinary("b"), "\x01\x02");
  EXPECT_FALSE(store.getQword("d"));
  EXPECT_FALSE(store.getDword("q"));
  EXPECT_FALSE(store.getBinary("s"));
  EXPECT_FALSE(store.getString("b"));
  EXPECT_FALSE(store.getDword("missing"));

  // A setter replaces type, number and bytes together.
  store.setDword("s", 3);
  EXPECT_FALSE(store.getString("s"));
  EXPECT_EQ(store.getDword("s"), 3u);
  // Leftover bytes from the old string would make this entry differ from the same dword read back
  // from text.
  EXPECT_TRUE(store.entries().at("s").bytes.empty());
  store.setString("d", "now text");
  EXPECT_EQ(store.entries().at("d").number, 0u);
  EXPECT_EQ(store.getString("d"), "now text");
}

// A key must not be empty, must not start with #, ; or [, and must not contain =, CR or LF, since
// the parser would then skip the line or split it elsewhere. Position matters for the first group:
// "a#" is valid while "#a" is not.
TEST(IniStoreTest, KeyRule) {
  struct Case { std::string key; bool valid; };
  const Case cases[] = {
      {"a", true},          {" a ", true},        {"a#", true},        {"AppLanguage\\x.exe", true},
      {"x:y", true},        {"\xC3\xA1", true},   {"", false},         {"#a", false},
      {";a", false},        {"[a", false},        {"a=b", false},      {"a\nb", false},
      {"a\r", false},       {"=", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidIniKey(c.key), c.valid) << c.key;
    IniStore store;
    store.setDword(c.key, 1);
    store.setQword(c.key, 1);
    store.setString(c.key, "v");
    store.setBinary(c.key, "v");
    // Setters ignore a bad key silently, so the count stays 0. For a good key the four calls
    // replace one another and leave one entry.
    EXPECT_EQ(store.entries().size(), c.valid ? 1u : 0u) << c.key;
  }
}

// Only plain digits are accepted, at most 20 of them, which is the length of UINT64_MAX. Leading
// zeros are fine within that length ("007" gives 7), but 21 characters fail even when the value is
// 1. Overflow gives nullopt rather than a wrapped number.
TEST(IniStoreTest, ParseDecimal) {
  struct Case { const char* text; std::optional<uint64_t> want; };
  const Case cases[] = {
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"000000000000000000001", std::nullopt},  // 21 characters
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDecimalU64(c.text), c.want) << c.text;
}

// One line after the header; `want` is the serialized entry, or empty when the line is dropped.
struct LineCase {
  // Becomes part of the test name, so names must stay distinct after punctuation and spaces turn
  // into underscores.
  const char* name;
  std::string line;
  // The canonical form, which can differ from the input: 0042 comes back as 42, and 7B7d as 7b7d.
  std::string want;
};

// Each case isolates one reason to keep or drop a line. In "a = dword:1" the key "a " is valid,
// but the type reads as " dword", which is unknown; with the space only before the equals sign the
// line is kept.
const LineCase kLineCases[] = {
    {"dword max", "a=dword:4294967295", "a=dword:4294967295"},
    {"dword leading zeros", "a=dword:0042", "a=dword:42"},
    {"dword too big", "a=dword:4294967296", ""},
    {"dword negative", "a=dword:-1", ""},
    {"dword no digits", "a=dword:", ""},
    {"qword max", "a=qword:18446744073709551615", "a=qword:18446744073709551615"},
    {"qword overflow", "a=qword:18446744073709551616", ""},
    {"sz plain", "a=sz:ctrl-shift", "a=sz:ctrl-shift"},
    {"sz empty", "a=sz:", "a=sz:"},
    {"sz keeps later colons and equals", "a=sz:b:c=d", "a=sz:b:c=d"},
    {"sz escapes", "a=sz:\\\\\\r\\n\\t", "a=sz:\\\\\\r\\n\\t"},
    {"sz unknown escape", "a=sz:C:\\Temp", ""},
    {"sz doubled backslash", "a=sz:C:\\\\Temp", "a=sz:C:\\\\Temp"},
    {"sz trailing backslash", "a=sz:abc\\", ""},
    {"sz raw control bytes", "a=sz:\x01\x7F", "a=sz:\x01\x7F"},
    {"hex mixed case", "a=hex:7B7d", "a=hex:7b7d"},
    {"hex empty", "a=hex:", "a=hex:"},
    {"hex odd length", "a=hex:7b7", ""},
    {"hex not digits", "a=hex:zz", ""},
    {"hex half bad pair", "a=hex:7g", ""},
    {"unknown type", "a=b:c=d", ""},
    {"type is case-sensitive", "a=DWORD:1", ""},
    {"key holds colon", "x:y=sz:v", "x:y=sz:v"},
    {"spaces around equals are kept", "a = dword:1", ""},
    {"space in key only", "a =dword:1", "a =dword:1"},
    {"no equals", "just text", ""},
    {"no colon", "a=dword1", ""},
    {"empty key", "=sz:v", ""},
    {"comment", "; a=dword:1", ""},
    {"hash comment", "#a=dword:1", ""},
    {"section", "[a]=dword:1", ""},
    {"bare CR inside line stays in value", "a=sz:x\ry", "a=sz:x\\ry"},
};

class IniLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(IniLineTest, ReadsOrDropsLine) {
  const LineCase& c = GetParam();
  IniStore store;
  store.parse(std::string(kHeader) + c.line + "\r\n");
  // A dropped line must leave the bare header, exactly what an empty store writes.
  const std::string want = c.want.empty() ? std::string(kHeader) : std::string(kHeader) + c.want + "\r\n";
  EXPECT_EQ(store.serialize(), want);
}

INSTANTIATE_TEST_SUITE_P(Lines, IniLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) {
                           std::string name;
                           // GoogleTest names may hold only letters, digits and underscores. The
                           // cast is needed because isalnum is undefined for negative char values.
                           for (const char c : std::string(info.param.name)) name.push_back(isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           return name;
                         });

// Compares decoded values directly, because a mistake made the same way in reading and writing
// would cancel out in the serialized comparisons. After C++ escaping, the first line holds
// C:\\Temp in the text and must decode to C:\Temp.
TEST(IniStoreTest, ParseValuesAreExact) {
  IniStore store;
  store.parse("a=sz:C:\\\\Temp\nb=hex:7B7d\nc=sz:\\t\\r\\n\\\\\n");
  EXPECT_EQ(store.getString("a"), "C:\\Temp");
  EXPECT_EQ(store.getBinary("b"), "\x7B\x7D");
  EXPECT_EQ(store.getString("c"), "\t\r\n\\");
}

// The last valid line for a key wins even when its type differs, here dword, then sz, then sz
// again.
TEST(IniStoreTest, LaterLineWinsAndIsWrittenOnce) {
  IniStore store;
  store.parse("k=dword:1\r\nk=sz:two\r\nother=dword:5\r\nk=sz:three\r\n");
  EXPECT_EQ(store.getString("k"), "three");
  EXPECT_EQ(store.serialize(), std::string(kHeader) + "k=sz:three\r\nother=dword:5\r\n");
  // A dropped later line does not remove the earlier value.
  store.parse("k=dword:1\nk=dword:x\n");
  EXPECT_EQ(store.getDword("k"), 1u);
}

TEST(IniStoreTest, LineEndsBomAndLastLine) {
  const std::string lf = "a=dword:1\nb=sz:x\nc=hex:00";  // last line has no line end
  const std::string crlf = "a=dword:1\r\nb=sz:x\r\nc=hex:00\r\n";
  const std::string bom = "\xEF\xBB\xBF" + crlf;
  // Blank lines, comments and a foreign section name change nothing. Keys after [Other] are still
  // read, so sections do not scope entries.
  const std::string mixed = "\r\n\n# comment\r\n[Other]\na=dword:1\r\n\r\nb=sz:x\nc=hex:00\r\n";
  IniStore want;
  want.parse(crlf);
  // Guards the loop below, which would also pass if every store came out empty.
  ASSERT_EQ(want.entries().size(), 3u);
  for (const std::string* text : {&lf, &bom, &mixed}) {
    IniStore store;
    store.parse(*text);
    EXPECT_EQ(store.serialize(), want.serialize()) << *text;
  }
  // Only a leading mark is skipped, and the writer never writes one.
  IniStore store;
  // The literal is split before b because b is a hex digit and would otherwise extend the \xBF
  // escape. In mid-text the three mark bytes simply become part of the key.
  store.parse("a=dword:1\r\n\xEF\xBB\xBF" "b=dword:2\r\n");
  EXPECT_FALSE(store.getDword("b"));
  EXPECT_TRUE(store.getDword("\xEF\xBB\xBF" "b"));
  EXPECT_NE(store.serialize().substr(0, 3), "\xEF\xBB\xBF");
  // A line with one CR too many keeps the extra CR in the value.
  store.parse("a=sz:x\r\r\n");
  EXPECT_EQ(store.getString("a"), "x\r");
}

// Cuts the text at every byte, from nothing to the full length. A cut inside an escape, a hex pair
// or a type name drops that line, while a cut inside digits or plain text leaves a shorter value.
// No cut may produce a key that was not in the full store.
TEST(IniStoreTest, TruncatedFileKeepsWholeLinesBefore) {
  IniStore full;
  full.setString("alpha", "one\\two");
  full.setDword("beta", 123456);
  full.setBinary("gamma", "\xDE\xAD\xBE\xEF");
  const std::string text = full.serialize();
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    IniStore store;
    store.parse(std::string_view(text).substr(0, cut));
    for (const auto& [key, value] : store.entries()) {
      const auto it = full.entries().find(key);
      ASSERT_NE(it, full.entries().end()) << cut;
      EXPECT_EQ(value.type, it->second.type) << cut;
      // A cut value may be shorter, never different in its kept part.
      if (value.type == IniType::Dword) {
        // rfind with position 0 is a starts-with test: 123456 cut after four digits reads as 1234,
        // which is a prefix.
        EXPECT_EQ(std::to_string(it->second.number).rfind(std::to_string(value.number), 0), 0u) << cut;
      } else {
        // A cut between CR and LF is covered too: if the CR stayed in the value of alpha, the
        // value would be longer than the original and fail here.
        EXPECT_EQ(it->second.bytes.rfind(value.bytes, 0), 0u) << cut;
      }
    }
  }
}

}  // namespace
}  // namespace sln::app
