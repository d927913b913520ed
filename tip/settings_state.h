// The settings a text-service process holds, their file stamp and generation, and the
// rule for taking in a newly read snapshot. The caller provides the lock.
#pragma once

#include <cstdint>
#include <memory>

#include "core/settings_record.h"

namespace sln::tip {

struct SettingsState {
  std::shared_ptr<const SettingsRecord> settings = std::make_shared<const SettingsRecord>();
  uint64_t fileTime = 0;  // last-write stamp of the snapshot loaded; 0 before the first
  uint32_t generation = 0;
};

// A record read after seeing stamp `seen` under the lock, from a file stamped newTime.
// It is taken only when the held stamp is still `seen`: a reader that lost a race to a
// newer file must not put older settings back. Stamps are compared for equality only,
// since the clock may go back. On success the previous record is handed back in
// `record`, so the caller can drop it outside the lock.
bool offerSettings(SettingsState& state, uint64_t seen, uint64_t newTime,
                   std::shared_ptr<const SettingsRecord>& record);

}  // namespace sln::tip
