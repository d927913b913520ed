// Taking in a newly read settings snapshot.
#include "tip/settings_state.h"

#include <utility>

namespace sln::tip {

bool offerSettings(SettingsState& state, uint64_t seen, uint64_t newTime,
                   std::shared_ptr<const SettingsRecord>& record) {
  if (record == nullptr || state.fileTime != seen || state.fileTime == newTime) return false;
  std::swap(state.settings, record);
  state.fileTime = newTime;
  ++state.generation;
  return true;
}

}  // namespace sln::tip
