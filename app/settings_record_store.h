// The whole settings record through the store: loading over the defaults, saving every value, and
// the snapshot the installed copy publishes for the text service.
#pragma once

#include <functional>
#include <string_view>

#include "app/settings_store.h"
#include "core/settings_record.h"

namespace sln::app {

// Every stored value applied over the defaults; `systemTextPrediction` is Windows' own switch,
// never read from the store. Malformed or mistyped values leave their default.
SettingsRecord loadSettings(SettingsBackend& backend, bool windowsTextPrediction);

// Publishes the snapshot bytes as "settings.bin"; true when the file was replaced.
using SnapshotPublisher = std::function<bool(std::string_view bytes)>;

// Every value of the record; the installed copy also stores the snapshot and publishes it.
// False when the store did not open or (installed) the snapshot was not published.
bool saveSettings(SettingsBackend& backend, const SettingsRecord& record, const SnapshotPublisher& publish);

// The snapshot bytes of a record, as stored and published.
std::string settingsSnapshotBytes(const SettingsRecord& record);

}  // namespace sln::app
