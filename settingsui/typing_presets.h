// Ready-made mixes of the English-handling switches: which one the settings match, and applying one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_record.h"
#include "settingsui/page_model.h"

namespace sln::app {
class SettingsBackend;
}

namespace sln::settingsui {

inline constexpr size_t kProfileCount = 3;
inline constexpr size_t kProfileKeyCount = 6;
inline constexpr uint32_t kCustomPresetControl = 5103;

struct ProfileKey {
  const char* key;
  uint8_t SettingsRecord::*field;
};
// The fixed order of comparisons and of the confirmation text.
extern const ProfileKey kProfileKeys[kProfileKeyCount];

struct OnboardingProfile {
  const char* name;  // the stored "onboardingProfile" value
  uint32_t label;
  uint32_t example;
  std::array<uint8_t, kProfileKeyCount> values;  // in kProfileKeys order
};
extern const OnboardingProfile kOnboardingProfiles[kProfileCount];

// "vi" 0, "mixed" 1, "en" 2.
std::optional<int> parseProfileName(std::string_view name);

struct ProfileChange {
  size_t keyIndex;  // into kProfileKeys
  uint8_t value;    // what the profile sets
  bool operator==(const ProfileChange&) const = default;
};
// The profile keys, in order, whose value differs from profile t's.
std::vector<ProfileChange> profileDifferences(const SettingsRecord& settings, int t);

// The profile the switches equal; of several, the stored name's wins, else the first.
std::optional<int> matchOnboardingProfile(const SettingsRecord& settings, std::string_view storedName);

// With the stored "onboardingProfile"; -1 when none matches.
int matchedOnboardingProfile(app::SettingsBackend& backend, const SettingsRecord& settings);
std::string storedProfileName(app::SettingsBackend& backend);

// False whenever some profile matches (switching between clean presets asks nothing).
bool differsFromProfile(const SettingsRecord& settings, int t, std::string_view storedName);

// The preset rows of the Typing page; presetShown gets the matched profile (-1 none).
std::vector<SettingsPageItem> presetItems(const SettingsRecord& settings, std::string_view storedName,
                                          int32_t& presetShown);

// The confirmation before switches set by hand change, in the current UI language.
struct PresetQuestion {
  std::u16string caption;
  std::u16string text;
};
PresetQuestion presetQuestion(const SettingsRecord& settings, int t);

// Sets the six switches to profile t's values.
void setProfileSwitches(SettingsRecord& settings, int t);

// What applying a preset needs from the settings window.
class PresetHost {
 public:
  virtual ~PresetHost() = default;
  virtual std::string storedProfileName() = 0;
  virtual void storeProfileName(std::string_view name) = 0;
  // Yes / No message box owned by the settings frame, question icon, No the default.
  virtual bool confirmPreset(const PresetQuestion& question) = 0;
  virtual void saveAndApplySettings() = 0;  // skipped by the host while controls refresh
  virtual void refreshSettingsControls() = 0;
  virtual void refreshProfileState() = 0;
};

enum class PresetOutcome : uint8_t { AlreadyInUse, Declined, Applied };

// The preset button 5100 + t.
PresetOutcome applyOnboardingProfile(PresetHost& host, SettingsRecord& settings, int t);

}  // namespace sln::settingsui
