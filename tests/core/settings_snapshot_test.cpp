// The settings snapshot: round trip, every reader rule, the writer's caps, and a mutation fuzz.
#include "core/settings_snapshot.h"

// GCC 12 at -O2 warns falsely on assigning short literals to std::u16string (bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace sln {
namespace {

// Builds snapshot bytes by hand, field by field.
struct Bytes {
  // The bytes written so far. Each method appends here and returns the object itself, so calls
  // chain in the order of the layout.
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Little-endian, low byte first: 30 becomes 1E 00.
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  // The low half goes first, so 20001 (0x4E21) becomes 21 4E 00 00.
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Appends without a length, which serves the magic, trailing junk and strings deliberately
  // shorter than their stated length.
  Bytes& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // A string is a 16-bit byte count followed by its bytes, with no terminator: "sl" becomes 02 00
  // 73 6C.
  Bytes& str(std::string_view s) { return u16(static_cast<uint16_t>(s.size())).raw(s); }
  // The header takes 12 bytes: 4 of magic, 2 of version, 2 of bit count and 4 of switch bits.
  Bytes& header(uint16_t bitCount, uint32_t bits, uint16_t version = 1) {
    return raw("SLNS").u16(version).u16(bitCount).u32(bits);
  }
  // The three strings in their fixed order: switch hotkey, menu icon, interface language. Each
  // value differs from its default, so a reader that skipped one would be noticed.
  Bytes& strings() { return str("alt-z").str("x").str("en"); }
};

// Changes everything the snapshot holds, so no field can pass a round trip by merely keeping its
// default. The shortcuts include a character outside the BMP and an empty expansion, which is
// legal although an empty abbreviation is not.
SettingsRecord awayFromDefaults() {
  SettingsRecord s;
  for (const SettingsKey& row : settingsKeyTable) s.*(row.field) ^= 1;
  s.switchHotkey = "win-space";
  s.menuIcon = "classic";
  s.uiLanguage = "en";
  s.shortcuts[u"vn"] = u"Vi\u1EC7t Nam";
  s.shortcuts[u"\u0111c"] = u"\u0111\u01B0\u1EE3c \U0001F600";
  s.shortcuts[u"e"] = u"";
  s.appModes["mstsc.exe"] = AppMode::InPlace;
  s.appModes["notepad.exe"] = AppMode::Composition;
  s.appModes["x.exe"] = AppMode::HookFallback;
  return s;
}

// Compares only what a snapshot carries. addTonesHotkey, gameModeHotkey, switchIndicator and
// trayIconStyle are left out because they do not survive a round trip.
void expectSnapshotFieldsEqual(const SettingsRecord& a, const SettingsRecord& b) {
  for (const SettingsKey& row : settingsKeyTable) EXPECT_EQ(a.*(row.field), b.*(row.field)) << row.key;
  EXPECT_EQ(a.switchHotkey, b.switchHotkey);
  EXPECT_EQ(a.menuIcon, b.menuIcon);
  EXPECT_EQ(a.uiLanguage, b.uiLanguage);
  EXPECT_EQ(a.shortcuts, b.shortcuts);
  EXPECT_EQ(a.appModes, b.appModes);
}

void expectDefaults(const SettingsRecord& r) {
  const SettingsRecord d;
  expectSnapshotFieldsEqual(r, d);
}

// For records expected to fit the table limits: a Capped result is reported as a failure, but the
// bytes are still returned.
std::vector<uint8_t> write(const SettingsRecord& s) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Complete);
  return bytes;
}

TEST(SettingsSnapshotTest, RoundTripsEveryFieldItHolds) {
  const SettingsRecord s = awayFromDefaults();
  const std::vector<uint8_t> bytes = write(s);
  // The checks below index into the header, so a shorter result must stop the test here.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SLNS");
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 1);
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 30);

  SettingsRecord r;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  expectSnapshotFieldsEqual(r, s);
  // Fields the snapshot does not carry read back as their defaults.
  SettingsRecord other = s;
  other.addTonesHotkey = "ctrl-alt-t";
  const std::vector<uint8_t> otherBytes = write(other);
  // A change to a field outside the snapshot must not alter a single byte.
  EXPECT_EQ(otherBytes, bytes);
  ASSERT_TRUE(parseSettingsSnapshot(otherBytes.data(), otherBytes.size(), r));
  EXPECT_EQ(r.addTonesHotkey, "off");
  EXPECT_EQ(r.trayIconStyle, "letter");
}

TEST(SettingsSnapshotTest, WritesTheExactLayout) {
  SettingsRecord s;
  for (const SettingsKey& row : settingsKeyTable) s.*(row.field) = 0;
  s.vniMode = 1;
  s.startEnglish = 1;
  s.shortcuts[u"\u0111"] = u"a";
  s.appModes["b.exe"] = AppMode::Off;
  // Switch rows 0 and 29 give the bits 0x20000001. U+0111 is C4 91 in UTF-8, so its length prefix
  // is 2: lengths count bytes, not characters. Each table starts with a 32-bit count, and an app
  // mode is one byte, 3 for Off. The whole snapshot is 55 bytes.
  const std::vector<uint8_t> want = Bytes()
                                        .header(30, 1u | 1u << 29)
                                        .str("ctrl-shift").str("sl").str("vi")
                                        .u32(1).str("\xC4\x91").str("a")
                                        .u32(1).str("b.exe").u8(3)
                                        .b;
  EXPECT_EQ(write(s), want);
}

struct RejectCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Really writes n pairs, so a count over the limit is refused for its size and not because the
// data runs out. All pairs share one abbreviation.
std::vector<uint8_t> withShortcutCount(uint32_t n) {
  Bytes b;
  b.header(30, 0).strings().u32(n);
  for (uint32_t i = 0; i < n; ++i) b.str("a").str("b");
  return b.u32(0).b;
}

TEST(SettingsSnapshotTest, RejectsBrokenSnapshotsAndKeepsDefaults) {
  const std::vector<uint8_t> good = write(awayFromDefaults());
  std::vector<uint8_t> badMagic = good;
  badMagic[3] = 'T';
  std::vector<uint8_t> version2 = good;
  version2[4] = 2;
  std::vector<uint8_t> version0 = good;
  version0[4] = 0;
  std::vector<uint8_t> version257 = good;
  // Sets the high byte while the low byte stays 1, giving 1 + 256 = 257. A reader that looked at
  // the low byte alone would take this for version 1.
  version257[5] = 1;
  // After the header cases the rows follow the layout, breaking it at one field after another. In
  // "string past the end", for example, the length says 3 but only two bytes follow.
  const RejectCase cases[] = {
      {"empty", {}},
      {"eleven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
      {"wrong magic", badMagic},
      {"version 2", version2},
      {"version 0", version0},
      {"version 257", version257},
      {"string past the end", Bytes().header(30, 0).str("ctrl-shift").u16(3).raw("sl").b},
      {"string length cut", Bytes().header(30, 0).str("ctrl-shift").str("sl").u8(2).b},
      {"third string missing", Bytes().header(30, 0).str("a").str("b").b},
      {"no shortcut count", Bytes().header(30, 0).strings().b},
      {"shortcut count cut", Bytes().header(30, 0).strings().u16(0).b},
      {"20001 shortcuts", withShortcutCount(20001)},
      {"huge shortcut count", Bytes().header(30, 0).strings().u32(0xFFFFFFFF).b},
      {"pair cut after abbreviation", Bytes().header(30, 0).strings().u32(1).str("vn").b},
      {"fewer pairs than counted", Bytes().header(30, 0).strings().u32(2).str("a").str("b").u32(0).b},
      {"no app mode count", Bytes().header(30, 0).strings().u32(0).b},
      {"20001 app modes", Bytes().header(30, 0).strings().u32(0).u32(20001).b},
      {"app mode byte missing", Bytes().header(30, 0).strings().u32(0).u32(1).str("a.exe").b},
      {"app mode name past end", Bytes().header(30, 0).strings().u32(0).u32(1).u16(9).raw("a").b},
  };
  for (const RejectCase& c : cases) {
    // The record starts away from the defaults, so a rejected snapshot has to reset it; leaving it
    // untouched would fail.
    SettingsRecord r = awayFromDefaults();
    EXPECT_FALSE(parseSettingsSnapshot(c.bytes.data(), c.bytes.size(), r)) << c.name;
    expectDefaults(r);
  }
  SettingsRecord r = awayFromDefaults();
  EXPECT_FALSE(parseSettingsSnapshot(nullptr, 12, r));
  expectDefaults(r);
  // No proper prefix is valid, because the counts and lengths already read demand the bytes that
  // were cut off. Even losing the final app mode byte must cause rejection.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(parseSettingsSnapshot(good.data(), cut, r)) << "cut at " << cut;
  }
}

TEST(SettingsSnapshotTest, AcceptsTheLargestTables) {
  // 20000 is the last accepted count; one more is rejected above.
  const std::vector<uint8_t> bytes = withShortcutCount(20000);
  SettingsRecord r;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r.shortcuts.size(), 1u) << "one abbreviation repeated: the later replaces the earlier";
}

TEST(SettingsSnapshotTest, BitCountDecidesWhichSwitchesAreRead) {
  SettingsRecord r;
  auto bytes = Bytes().header(16, 0).strings().u32(0).u32(0).b;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  const SettingsRecord d;
  for (size_t i = 0; i < kSettingsKeyCount; ++i) {
    // A bit count of 16 means that only rows 0 to 15 are stored. freeMarking (row 2) reads as 0
    // although its default is 1, while mathResults (row 16) is not covered and keeps its default
    // of 1.
    EXPECT_EQ(r.*(settingsKeyTable[i].field), i < 16 ? 0 : d.*(settingsKeyTable[i].field)) << i;
  }
  // A count above the number of known switches is accepted and the surplus ignored, so a snapshot
  // with more switches still loads.
  bytes = Bytes().header(40, 0xFFFFFFFF).strings().u32(0).u32(0).b;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  for (const SettingsKey& row : settingsKeyTable) EXPECT_EQ(r.*(row.field), 1) << row.key;
  // With a count of 0 the set bits mean nothing and each switch keeps its default, but the strings
  // after the header are still read.
  bytes = Bytes().header(0, 0xFFFFFFFF).strings().u32(0).u32(0).b;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  for (const SettingsKey& row : settingsKeyTable) EXPECT_EQ(r.*(row.field), d.*(row.field)) << row.key;
  EXPECT_EQ(r.switchHotkey, "alt-z");
  EXPECT_EQ(r.menuIcon, "x");
  EXPECT_EQ(r.uiLanguage, "en");
}

TEST(SettingsSnapshotTest, ReaderEntryRules) {
  // A bad entry is dropped or repaired without rejecting the snapshot. An empty abbreviation is
  // skipped, broken UTF-8 becomes U+FFFD, and a repeated key takes the later value. App mode bytes
  // 4, 7 and 255 are out of range, so those entries vanish, yet b.exe still gets Off from its
  // second, valid entry. App names are lowercased.
  const auto bytes = Bytes()
                         .header(30, 0)
                         .strings()
                         .u32(5)
                         .str("").str("skipped")
                         .str("a\xFF" "b").str("x\xE1\xBA")
                         .str("vn").str("first")
                         .str("vn").str("second")
                         .str("\xED\xA0\x80").str("lone")
                         .u32(5)
                         .str("a.exe").u8(7)
                         .str("b.exe").u8(4)
                         .str("C.EXE").u8(0)
                         .str("b.exe").u8(3)
                         .str("d.exe").u8(255)
                         .raw("trailing bytes are ignored")
                         .b;
  SettingsRecord r;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  const ShortcutTable wantShortcuts = {
      {u"a\uFFFDb", u"x\uFFFD"}, {u"vn", u"second"}, {u"\xD800", u"lone"}};
  EXPECT_EQ(r.shortcuts, wantShortcuts);
  const AppModeMap wantModes = {{"b.exe", AppMode::Off}, {"c.exe", AppMode::Composition}};
  EXPECT_EQ(r.appModes, wantModes);
}

TEST(SettingsSnapshotTest, WriterCapsTablesAndTellsTheCaller) {
  SettingsRecord s;
  // The <= makes 20001 entries, one over the limit in both tables.
  for (uint32_t i = 0; i <= 20000; ++i) {
    char name[32];
    // Starting at 100000 keeps every number at six digits, so text order equals numeric order and
    // the entry left out is known to be 120000.
    std::snprintf(name, sizeof name, "app%u.exe", 100000 + i);
    // Skips "app" and takes the six digits: "app100000.exe" gives "100000".
    const std::string_view digits(name + 3, 6);
    s.shortcuts.emplace(std::u16string(digits.begin(), digits.end()), std::u16string(1, u'x'));
    s.appModes[name] = AppMode::Direct;
  }
  std::vector<uint8_t> bytes;
  EXPECT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Capped);
  SettingsRecord r;
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r.shortcuts.size(), 20000u);
  EXPECT_EQ(r.appModes.size(), 20000u);
  EXPECT_EQ(r.shortcuts.count(u"120000"), 0u) << "the last in key order is left out";
  EXPECT_EQ(r.appModes.count("app119999.exe"), 1u);

  // One entry fewer leaves exactly 20000, which is within the limit and must not be reported as
  // capped.
  s.shortcuts.erase(s.shortcuts.begin());
  s.appModes.erase(s.appModes.begin());
  EXPECT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Complete);
}

TEST(SettingsSnapshotTest, LongStringsAreCutAtACharacterBoundary) {
  struct Case {
    const char* name;
    std::string value;
    size_t wantLength;
  };
  // The 16-bit length allows 65535 bytes. 65534 letters plus C3 A9 make 65536 bytes, and a cut at
  // 65535 would strand C3, so the result shrinks to 65534. With 65533 letters the same character
  // ends exactly at the limit and is kept. A run of bare continuation bytes has no boundary to go
  // back to, so it is cut at 65535.
  const std::string a65534(65534, 'a'), a65533(65533, 'a'), a65532(65532, 'a');
  const Case cases[] = {
      {"fits exactly", std::string(65535, 'a'), 65535},
      {"ascii beyond", std::string(70000, 'a'), 65535},
      {"two-byte across the limit", a65534 + "\xC3\xA9", 65534},
      {"two-byte ending at the limit", a65533 + "\xC3\xA9" "b", 65535},
      {"three-byte across the limit", a65533 + "\xE1\xBB\x87", 65533},
      {"four-byte across the limit", a65532 + "\xF0\x9F\x98\x80", 65532},
      {"four-byte one past", a65534 + "\xF0\x9F\x98\x80", 65534},
      {"broken bytes cut anywhere", std::string(70000, '\x80'), 65535},
  };
  for (const Case& c : cases) {
    SettingsRecord s;
    s.menuIcon = c.value;
    SettingsRecord r;
    // write() expects Complete, so shortening a string does not count as capping; only the tables'
    // entry limits do.
    const std::vector<uint8_t> bytes = write(s);
    ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r)) << c.name;
    EXPECT_EQ(r.menuIcon, c.value.substr(0, c.wantLength)) << c.name;
  }

  // An expansion is converted first, so a surrogate pair is never split in two.
  SettingsRecord s;
  // In UTF-8 this is 65533 + 4 = 65537 bytes, so the whole emoji goes and the letters stay.
  s.shortcuts[u"k"] = std::u16string(65533, u'a') + u"\U0001F600";
  // Map keys obey the same limit: 65534 + 2 bytes is one too many, so the name loses its last
  // character.
  s.appModes[std::string(65534, 'a') + "\xC3\xA9"] = AppMode::Off;
  SettingsRecord r;
  const std::vector<uint8_t> bytes = write(s);
  ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r.shortcuts.at(u"k"), std::u16string(65533, u'a'));
  EXPECT_EQ(r.appModes.count(std::string(65534, 'a')), 1u);
}

// Random edits of a valid snapshot must never crash the reader (run under the
// sanitizers), and a rejected snapshot must leave the defaults.
TEST(SettingsSnapshotTest, FuzzedSnapshotsNeverCrashTheReader) {
  const std::vector<uint8_t> seed = write(awayFromDefaults());
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261219);
  for (int round = 0; round < 20000; ++round) {
    // Each round edits a fresh copy, so damage does not build up and inputs stay close to a valid
    // snapshot.
    std::vector<uint8_t> b = seed;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // An earlier edit may have emptied the buffer, and a remainder by zero is undefined.
      // Position 0 still works for the insert case, where begin() equals end().
      const size_t at = b.empty() ? 0 : rng() % b.size();
      // The edits are: overwrite a byte, flip one bit, truncate, insert, delete, or force a byte
      // to 0x00 or 0xFF, which pushes counts and lengths to extremes.
      switch (rng() % 6) {
        case 0: if (!b.empty()) b[at] = static_cast<uint8_t>(rng()); break;
        case 1: if (!b.empty()) b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: b.resize(at); break;
        case 3: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        case 4: if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 5: if (!b.empty()) b[at] = (rng() & 1) ? 0xFF : 0x00; break;
      }
    }
    SettingsRecord r;
    // Both outcomes are legal after random edits. A rejected snapshot must leave empty tables and
    // the default hotkey, even if parsing failed after some entries had been read.
    if (!parseSettingsSnapshot(b.data(), b.size(), r)) {
      ASSERT_EQ(r.shortcuts.size() + r.appModes.size(), 0u);
      ASSERT_EQ(r.switchHotkey, "ctrl-shift");
      continue;
    }
    // Whatever is accepted must keep the entry rules: modes stay below kAppModeCount and no
    // abbreviation is empty.
    for (const auto& [name, mode] : r.appModes) ASSERT_LT(static_cast<uint8_t>(mode), kAppModeCount);
    for (const auto& [abbreviation, expansion] : r.shortcuts) ASSERT_FALSE(abbreviation.empty());
  }
}

// Random records, with any UTF-16 (lone surrogates included), survive write and read.
TEST(SettingsSnapshotTest, RandomRecordsRoundTrip) {
  std::mt19937 rng(7);
  auto text16 = [&rng](size_t maxLength) {
    std::u16string s(rng() % (maxLength + 1), u'a');
    // About three units in four fall in 1 to 0x80 and the rest anywhere in 1 to 0xFFFF, so
    // surrogates turn up, mostly unpaired. NUL is never produced.
    for (char16_t& c : s) c = static_cast<char16_t>(rng() % 4 ? rng() % 0x80 + 1 : rng() % 0xFFFF + 1);
    return s;
  };
  // Lowercase letters only, because the reader lowercases app names and a capital would not
  // compare equal afterwards. The length may be 0, so empty strings must also come back empty and
  // not as defaults.
  auto text8 = [&rng](size_t maxLength) {
    std::string s(rng() % (maxLength + 1), 'a');
    for (char& c : s) c = static_cast<char>(rng() % 26 + 'a');
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    SettingsRecord s;
    for (const SettingsKey& row : settingsKeyTable) s.*(row.field) = rng() & 1;
    s.switchHotkey = text8(12);
    s.menuIcon = text8(3);
    s.uiLanguage = text8(2);
    for (int i = static_cast<int>(rng() % 8); i > 0; --i) {
      std::u16string key = text16(6);
      // The reader drops empty abbreviations, so storing one would break the comparison.
      if (!key.empty()) s.shortcuts[key] = text16(20);
    }
    for (int i = static_cast<int>(rng() % 5); i > 0; --i) {
      s.appModes[text8(10) + ".exe"] = static_cast<AppMode>(rng() % kAppModeCount);
    }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(writeSettingsBinary(s, bytes), SnapshotWriteStatus::Complete);
    SettingsRecord r;
    ASSERT_TRUE(parseSettingsSnapshot(bytes.data(), bytes.size(), r));
    expectSnapshotFieldsEqual(r, s);
    // The comparison helper uses EXPECT, which does not end the test, so this stops after the
    // first bad round instead of repeating failures for the remaining ones.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace sln
