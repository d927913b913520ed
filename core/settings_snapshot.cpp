// Writer and reader of the settings snapshot; both follow one field order, little-endian.
#include "core/settings_snapshot.h"

#include <string_view>

#include "core/utf.h"

namespace sln {

namespace {

// Turns a settings record into bytes and back. The writer puts down the magic, version, switch
// count and switch mask, then three strings and two counted tables; parseInto takes the same
// pieces in the same order from a Reader that holds the position. The fields carry no tags, so an
// order changed on one side alone would misread all that follows. parseSettingsSnapshot hands over
// a parsed record only after the whole parse succeeded.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

size_t utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  // The four-byte leads were taken above, so 0xF8 to 0xFF arrive here and count as single
  // malformed bytes.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;  // continuation byte or invalid lead
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
// A sequence that straddles the limit is left out whole; malformed bytes are cut anywhere.
size_t utf8CutLength(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  // Steps back from the limit to the last byte that is no continuation byte; a sequence has at
  // most three of those. With max 65535 and a three-byte letter starting at 65534, back is 1, 3 >
  // 1 holds, and the cut falls at 65534.
  for (size_t back = 1; back <= 3 && back <= max; ++back) {
    const auto b = static_cast<uint8_t>(s[max - back]);
    if ((b & 0xC0) != 0x80) {
      return utf8SequenceLength(b) > back ? max - back : max;
    }
  }
  return max;
}

void putString(std::vector<uint8_t>& out, std::string_view s) {
  const size_t n = utf8CutLength(s, kSnapshotMaxStringBytes);
  // The cut keeps n within 65535, so the cast loses nothing.
  putU16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Keeps pos_ at or below size_, so size_ - pos_ cannot wrap, and compares what is left before it
// reads. The views from string() point into the caller's buffer and must be copied before that
// buffer goes away.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool u8(uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (size_ - pos_ < 2) return false;
    v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return true;
  }
  // A 16-bit byte length, then that many bytes.
  bool string(std::string_view& s) {
    uint16_t n;
    if (!u16(n) || size_ - pos_ < n) return false;
    s = std::string_view(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool parseInto(Reader& in, SettingsRecord& r) {
  char magic[4];
  for (char& c : magic) {
    uint8_t b;
    if (!in.u8(b)) return false;
    c = static_cast<char>(b);
  }
  uint16_t version, bitCount;
  uint32_t bits;
  if (!in.u16(version) || !in.u16(bitCount) || !in.u32(bits)) return false;
  if (std::string_view(magic, 4) != std::string_view(kSettingsSnapshotMagic, 4) ||
      version != kSettingsSnapshotVersion) {
    return false;
  }
  // A snapshot with fewer switches leaves the later ones at their defaults: a count of 28 sets
  // rows 0 to 27. Bits beyond the table are ignored.
  const size_t used = bitCount < kSettingsKeyCount ? bitCount : kSettingsKeyCount;
  for (size_t i = 0; i < used; ++i) r.*(settingsKeyTable[i].field) = (bits >> i) & 1u;

  std::string_view s;
  if (!in.string(s)) return false;
  r.switchHotkey.assign(s);
  if (!in.string(s)) return false;
  r.menuIcon.assign(s);
  if (!in.string(s)) return false;
  r.uiLanguage.assign(s);

  uint32_t count;
  if (!in.u32(count) || count > kSnapshotMaxEntries) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view abbreviation, expansion;
    if (!in.string(abbreviation) || !in.string(expansion)) return false;
    // Skipped only after both strings were read, so the next entry starts at the right byte.
    if (abbreviation.empty()) continue;
    r.shortcuts.insert_or_assign(utf8ToUtf16(abbreviation), utf8ToUtf16(expansion));
  }

  if (!in.u32(count) || count > kSnapshotMaxEntries) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view name;
    uint8_t mode;
    if (!in.string(name) || !in.u8(mode)) return false;
    if (mode >= kAppModeCount) continue;
    // Names that differ only in ASCII case become one key, and the later entry wins.
    r.appModes.insert_or_assign(lowerAsciiLetters(name), static_cast<AppMode>(mode));
  }
  return true;  // trailing bytes are ignored
}

}  // namespace

SnapshotWriteStatus writeSettingsBinary(const SettingsRecord& r, std::vector<uint8_t>& out) {
  out.clear();
  for (char c : kSettingsSnapshotMagic) out.push_back(static_cast<uint8_t>(c));
  putU16(out, kSettingsSnapshotVersion);
  putU16(out, static_cast<uint16_t>(kSettingsKeyCount));
  uint32_t bits = 0;
  for (size_t i = 0; i < kSettingsKeyCount; ++i) {
    if (r.*(settingsKeyTable[i].field)) bits |= 1u << i;
  }
  putU32(out, bits);
  putString(out, r.switchHotkey);
  putString(out, r.menuIcon);
  putString(out, r.uiLanguage);

  SnapshotWriteStatus status = SnapshotWriteStatus::Complete;
  // The count stands before the entries, so the cap must be settled first; the loops below then
  // run by left and write exactly that many.
  auto countOf = [&status](size_t size) {
    if (size <= kSnapshotMaxEntries) return static_cast<uint32_t>(size);
    status = SnapshotWriteStatus::Capped;
    return kSnapshotMaxEntries;
  };

  uint32_t left = countOf(r.shortcuts.size());
  putU32(out, left);
  for (auto it = r.shortcuts.begin(); left > 0; ++it, --left) {
    putString(out, utf16ToUtf8(it->first));
    putString(out, utf16ToUtf8(it->second));
  }

  left = countOf(r.appModes.size());
  putU32(out, left);
  for (auto it = r.appModes.begin(); left > 0; ++it, --left) {
    putString(out, it->first);
    out.push_back(static_cast<uint8_t>(it->second));
  }
  return status;
}

bool parseSettingsSnapshot(const uint8_t* bytes, size_t size, SettingsRecord& record) {
  SettingsRecord defaults;
  assignSettingsRecord(record, defaults);
  if (bytes == nullptr) return false;
  Reader in(bytes, size);
  // Parsing fills a separate record, so input that fails halfway leaves the caller with plain
  // defaults. It has to be a fresh one, since the move above emptied the strings of defaults.
  SettingsRecord parsed;
  if (!parseInto(in, parsed)) return false;
  assignSettingsRecord(record, parsed);
  return true;
}

}  // namespace sln
