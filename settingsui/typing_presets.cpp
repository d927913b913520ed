// The three typing mixes: matching the switches against them, the confirmation and applying one.
#include "settingsui/typing_presets.h"

#include "app/settings_store.h"
#include "app/ui_text.h"
#include "core/utf.h"
#include "settingsui/ui_pattern.h"

namespace sln::settingsui {

// Treats a preset as a fixed set of six switch values and finds the one in use by comparing the
// settings with each set, so the stored name is no more than a tie-breaker. profileDifferences
// makes that comparison through the member pointers in this table; matching, the confirmation text
// and the apply step build on it. Applying runs match, question, write, store name, save and
// refresh, and changes nothing before the question is answered. The table's order is also the
// index order of each preset's values and of ProfileChange::keyIndex, so they must change
// together.
const ProfileKey kProfileKeys[kProfileKeyCount] = {
    {"autoRestore", &SettingsRecord::autoRestore},
    {"contextualEnglish", &SettingsRecord::contextualEnglish},
    {"retroactiveEnglish", &SettingsRecord::retroactiveEnglish},
    {"englishByFrequency", &SettingsRecord::englishByFrequency},
    {"collisionPrefersVietnamese", &SettingsRecord::collisionPrefersVietnamese},
    {"startEnglish", &SettingsRecord::startEnglish},
};

// Values in kProfileKeys order.
const OnboardingProfile kOnboardingProfiles[kProfileCount] = {
    {"vi", 216, 217, {1, 1, 0, 0, 1, 0}},
    {"mixed", 218, 219, {1, 1, 1, 1, 1, 0}},
    {"en", 220, 221, {1, 1, 1, 1, 1, 1}},
};

namespace {

constexpr char16_t kProfileValueName[] = u"onboardingProfile";

bool validProfile(int t) { return t >= 0 && t < static_cast<int>(kProfileCount); }

}  // namespace

std::optional<int> parseProfileName(std::string_view name) {
  for (size_t t = 0; t < kProfileCount; ++t) {
    if (name == kOnboardingProfiles[t].name) return static_cast<int>(t);
  }
  return std::nullopt;
}

std::vector<ProfileChange> profileDifferences(const SettingsRecord& settings, int t) {
  std::vector<ProfileChange> changes;
  if (!validProfile(t)) return changes;
  for (size_t k = 0; k < kProfileKeyCount; ++k) {
    uint8_t wanted = kOnboardingProfiles[t].values[k];
    // Both sides are reduced to on or off first, so a field holding 2 counts as equal to a wanted
    // 1.
    if ((settings.*kProfileKeys[k].field != 0) != (wanted != 0)) changes.push_back({k, wanted});
  }
  return changes;
}

std::optional<int> matchOnboardingProfile(const SettingsRecord& settings, std::string_view storedName) {
  std::optional<int> first;
  // A name that is no preset gives nullopt, which equals no index, and the lowest match is
  // returned. The present sets all differ (0 and 1 in entries 2 and 3, 1 and 2 in entry 5), so at
  // most one can match.
  std::optional<int> stored = parseProfileName(storedName);
  for (int t = 0; t < static_cast<int>(kProfileCount); ++t) {
    if (!profileDifferences(settings, t).empty()) continue;
    if (stored == t) return t;
    if (!first) first = t;
  }
  return first;
}

std::string storedProfileName(app::SettingsBackend& backend) {
  return utf16ToUtf8(app::readSettingString(backend, kProfileValueName));
}

int matchedOnboardingProfile(app::SettingsBackend& backend, const SettingsRecord& settings) {
  return matchOnboardingProfile(settings, storedProfileName(backend)).value_or(-1);
}

bool differsFromProfile(const SettingsRecord& settings, int t, std::string_view storedName) {
  // Settings that equal preset 0 differ from preset 2, yet the answer is false, because no choice
  // made by hand would be lost.
  if (matchOnboardingProfile(settings, storedName)) return false;
  return !profileDifferences(settings, t).empty();
}

std::vector<SettingsPageItem> presetItems(const SettingsRecord& settings, std::string_view storedName,
                                          int32_t& presetShown) {
  presetShown = matchOnboardingProfile(settings, storedName).value_or(-1);
  std::vector<SettingsPageItem> items;
  auto add = [&](uint32_t label, uint32_t description, uint32_t id, bool inUse) {
    SettingsPageItem item;
    item.kind = PageElementKind::SettingRow;
    item.label = label;
    item.description = description;
    item.control = PageControlKind::Button;
    item.controlId = id;
    item.controlText = inUse ? 238 : 239;
    item.look = inUse ? ButtonLook::Accent : ButtonLook::Plain;
    item.disabled = inUse;
    items.push_back(std::move(item));
  };
  for (size_t t = 0; t < kProfileCount; ++t) {
    const OnboardingProfile& p = kOnboardingProfiles[t];
    add(p.label, p.example, kPresetControlBase + static_cast<uint32_t>(t), presetShown == static_cast<int32_t>(t));
  }
  // The extra row stands for a mix that equals no preset; passing true shows it as in use and
  // disables its button.
  if (presetShown < 0) add(236, 237, kCustomPresetControl, true);
  return items;
}

PresetQuestion presetQuestion(const SettingsRecord& settings, int t) {
  PresetQuestion q;
  if (!validProfile(t)) return q;
  q.caption = fillUiPattern(app::uiText(240), {app::uiText(kOnboardingProfiles[t].label)});
  q.text = app::uiText(241);
  for (const ProfileChange& change : profileDifferences(settings, t)) {
    int32_t row = settingsSwitchRow(kProfileKeys[change.keyIndex].key);
    q.text += u"\n• ";
    // A key without a switch row keeps its line and its new value but gets no label.
    if (row >= 0) q.text += app::uiText(settingsSwitchTable[row].label);
    q.text += u": ";
    q.text += app::uiText(change.value ? 96 : 97);
  }
  return q;
}

void setProfileSwitches(SettingsRecord& settings, int t) {
  if (!validProfile(t)) return;
  for (size_t k = 0; k < kProfileKeyCount; ++k) settings.*kProfileKeys[k].field = kOnboardingProfiles[t].values[k];
}

PresetOutcome applyOnboardingProfile(PresetHost& host, SettingsRecord& settings, int t) {
  if (!validProfile(t)) return PresetOutcome::AlreadyInUse;
  std::string stored = host.storedProfileName();
  // An empty optional never equals t, so a mix set by hand goes on to the question.
  if (matchOnboardingProfile(settings, stored) == t) return PresetOutcome::AlreadyInUse;
  // The question lists differences from the current settings, so it must be built before
  // setProfileSwitches makes them equal.
  if (differsFromProfile(settings, t, stored) && !host.confirmPreset(presetQuestion(settings, t))) {
    return PresetOutcome::Declined;
  }
  setProfileSwitches(settings, t);
  // Stored before the refresh calls, because a host that matches the settings again reads this
  // name.
  host.storeProfileName(kOnboardingProfiles[t].name);
  host.saveAndApplySettings();
  host.refreshSettingsControls();
  host.refreshProfileState();
  return PresetOutcome::Applied;
}

}  // namespace sln::settingsui
