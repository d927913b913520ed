// The binary settings snapshot "settings.bin" that the desktop app writes for the text service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/settings_record.h"

namespace sln {

inline constexpr char kSettingsSnapshotMagic[4] = {'S', 'L', 'N', 'S'};
inline constexpr uint16_t kSettingsSnapshotVersion = 1;
inline constexpr uint32_t kSnapshotMaxEntries = 20000;      // per table; readers reject more
inline constexpr size_t kSnapshotMaxStringBytes = 65535;

enum class SnapshotWriteStatus : uint8_t {
  Complete,
  // A table held more than kSnapshotMaxEntries entries: only its first ones (in key
  // order) were written, since every reader rejects a longer table.
  Capped,
};

// Strings longer than kSnapshotMaxStringBytes are cut at the last character boundary
// that fits, never inside a UTF-8 sequence.
[[nodiscard]] SnapshotWriteStatus writeSettingsBinary(const SettingsRecord& settings,
                                                      std::vector<uint8_t>& bytes);

// The one reader of the snapshot. record is set to the defaults first and keeps them
// when the bytes are rejected (false). Invalid UTF-8 in the abbreviations reads as
// U+FFFD; application-mode entries with an unknown mode are skipped and names are
// lowered (ASCII letters) so they match the lowered executable names.
[[nodiscard]] bool parseSettingsSnapshot(const uint8_t* bytes, size_t size, SettingsRecord& record);

}  // namespace sln
