// The whole settings record through the store: loading over the defaults, saving every value, and
// the snapshot the installed copy publishes for the text service.
#include "app/settings_record_store.h"

#include <vector>

#include "app/flat_json.h"
#include "core/settings_snapshot.h"
#include "core/utf.h"

namespace sln::app {
namespace {

// Moves a SettingsRecord between memory and a SettingsBackend. loadSettings starts from the
// defaults and overwrites only what the store yields; saveSettings writes the record out. Both
// walk settingsKeyTable for switches and kTextFields for texts through member pointers, so a row
// added to either table is loaded and saved alike. systemTextPrediction is the exception: the
// caller supplies it on loading, and it is saved under a separate name.
struct TextField {
  const char16_t* name;
  std::string SettingsRecord::*field;
};

const TextField kTextFields[] = {
    {u"switchHotkey", &SettingsRecord::switchHotkey},     {u"menuIcon", &SettingsRecord::menuIcon},
    {u"uiLanguage", &SettingsRecord::uiLanguage},         {u"addTonesHotkey", &SettingsRecord::addTonesHotkey},
    {u"gameModeHotkey", &SettingsRecord::gameModeHotkey}, {u"switchIndicator", &SettingsRecord::switchIndicator},
    {u"trayIconStyle", &SettingsRecord::trayIconStyle},
};

std::u16string keyName(const char* key) {
  std::u16string name;
  // Widens byte by byte, which is correct for ASCII names only; the cast keeps higher bytes from
  // being sign-extended.
  for (const char* p = key; *p; ++p) name.push_back(static_cast<unsigned char>(*p));
  return name;
}

bool isSystemTextPrediction(const SettingsKey& row) { return row.field == &SettingsRecord::systemTextPrediction; }

}  // namespace

SettingsRecord loadSettings(SettingsBackend& backend, bool windowsTextPrediction) {
  SettingsRecord record;
  record.systemTextPrediction = windowsTextPrediction ? 1 : 0;
  SettingsStore store(backend, false);
  // An unusable store is not reported: the caller gets the defaults with the given prediction
  // value.
  if (!store.usable()) return record;
  for (const SettingsKey& row : settingsKeyTable) {
    if (isSystemTextPrediction(row)) continue;
    if (auto v = store.readDword(keyName(row.key))) record.*row.field = *v != 0 ? 1 : 0;
  }
  for (const TextField& text : kTextFields) {
    if (auto v = store.readString(text.name)) record.*text.field = utf16ToUtf8(*v);
  }
  JsonObject members;
  // A value that does not parse is passed over whole, because parseJsonObject may leave some
  // members behind on Invalid.
  if (auto bytes = store.readBinary(u"shortcuts"); bytes && parseJsonObject(*bytes, members) == JsonStatus::Ok) {
    for (const auto& [key, value] : members) record.shortcuts[utf8ToUtf16(key)] = utf8ToUtf16(value);
  }
  members.clear();
  if (auto bytes = store.readBinary(u"appModes"); bytes && parseJsonObject(*bytes, members) == JsonStatus::Ok) {
    for (const auto& [key, value] : members) {
      AppMode mode;
      // Entries with an unrecognised mode are skipped. If exeNameOf maps two keys to one name, the
      // bytewise later key wins.
      if (parseAppMode(value, &mode)) record.appModes[exeNameOf(key)] = mode;
    }
  }
  return record;
}

std::string settingsSnapshotBytes(const SettingsRecord& record) {
  std::vector<uint8_t> bytes;
  (void)writeSettingsBinary(record, bytes);  // a capped table is still the best the readers take
  return std::string(bytes.begin(), bytes.end());
}

bool saveSettings(SettingsBackend& backend, const SettingsRecord& record, const SnapshotPublisher& publish) {
  // Declared outside the block so that it outlives the store, which must close before publishing.
  std::string snapshot;
  {
    SettingsStore store(backend, true);
    if (!store.usable()) return false;
    for (const SettingsKey& row : settingsKeyTable) {
      if (!isSystemTextPrediction(row)) store.writeDword(keyName(row.key), record.*row.field != 0 ? 1 : 0);
    }
    // loadSettings does not read this name back; it takes the current value as its argument.
    store.writeDword(u"systemTextPredictionPublished", record.systemTextPrediction != 0 ? 1 : 0);
    for (const TextField& text : kTextFields) store.writeString(text.name, utf8ToUtf16(record.*text.field));
    JsonObject shortcuts;
    for (const auto& [key, value] : record.shortcuts) shortcuts[utf16ToUtf8(key)] = utf16ToUtf8(value);
    store.writeBinary(u"shortcuts", writeJsonObject(shortcuts));
    JsonObject modes;
    for (const auto& [exe, mode] : record.appModes) modes[exe] = appModeName(mode);
    store.writeBinary(u"appModes", writeJsonObject(modes));
    if (!backend.portable()) {
      snapshot = settingsSnapshotBytes(record);
      store.writeBinary(u"snapshot", snapshot);
    }
  }  // closing writes settings.ini for the portable copy
  if (backend.portable()) return true;
  // A missing publisher counts as failure. The values are already written to the store by now, so
  // false does not mean that nothing was saved.
  return publish && publish(snapshot);
}

}  // namespace sln::app
