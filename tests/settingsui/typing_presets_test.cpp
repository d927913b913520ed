// Which typing mix the switches match, the confirmation it needs and applying it.
#include "settingsui/typing_presets.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "app/ui_text.h"

namespace sln::settingsui {
namespace {

// Checks how a settings record is matched to one of three typing profiles, numbered 0 to 2 and
// named "vi", "mixed" and "en", and how a profile is put into a record. Most tests start from
// setProfileSwitches or from the defaults, which match profile 0, then change single switches and
// look at the match, the differences, the rows or the question text. The last two drive
// applyOnboardingProfile through a recording host whose counters show whether it asked, saved and
// refreshed. The stored name is passed as text, kept in that host or read from an in-memory
// registry.
SettingsRecord withProfile(int t) {
  SettingsRecord s;
  setProfileSwitches(s, t);
  return s;
}

TEST(TypingPresetsTest, NamesParse) {
  EXPECT_EQ(parseProfileName("vi"), 0);
  EXPECT_EQ(parseProfileName("mixed"), 1);
  EXPECT_EQ(parseProfileName("en"), 2);
  // Names are compared with their case, so "EN" is no profile name rather than profile 2.
  EXPECT_EQ(parseProfileName("EN"), std::nullopt);
  EXPECT_EQ(parseProfileName(""), std::nullopt);
}

TEST(TypingPresetsTest, MatchesProfiles) {
  SettingsRecord defaults;
  EXPECT_EQ(matchOnboardingProfile(defaults, ""), 0);
  EXPECT_EQ(matchOnboardingProfile(withProfile(1), "vi"), 1);
  EXPECT_EQ(matchOnboardingProfile(withProfile(2), ""), 2);

  // A hand-made change of startEnglish on top of "mixed" is exactly "en".
  SettingsRecord mixed = withProfile(1);
  mixed.startEnglish = 1;
  EXPECT_EQ(matchOnboardingProfile(mixed, "mixed"), 2);
  // False although the record does differ from profile 0: it equals a preset, here 2, so there is
  // no hand-made mix to lose.
  EXPECT_FALSE(differsFromProfile(mixed, 0, "mixed"));

  SettingsRecord custom;
  custom.collisionPrefersVietnamese = 0;
  EXPECT_EQ(matchOnboardingProfile(custom, "vi"), std::nullopt);
  // Each pair holds a switch's key and the value the profile wants, not the current one:
  // collisionPrefersVietnamese is 0 here, and {4, 1} says it would become 1.
  EXPECT_EQ(profileDifferences(custom, 0), (std::vector<ProfileChange>{{4, 1}}));
  EXPECT_EQ(profileDifferences(custom, 2),
            (std::vector<ProfileChange>{{2, 1}, {3, 1}, {4, 1}, {5, 1}}));  // fixed key order
  EXPECT_TRUE(differsFromProfile(custom, 0, ""));

  // Unrelated switches are no part of a profile.
  defaults.vniMode = 1;
  defaults.teencode = 1;
  EXPECT_EQ(matchOnboardingProfile(defaults, ""), 0);
}

TEST(TypingPresetsTest, StoredNameComesFromTheStore) {
  app::MemoryRegistry registry;
  EXPECT_EQ(matchedOnboardingProfile(registry, SettingsRecord{}), 0);
  app::writeSettingString(registry, u"onboardingProfile", u"en");
  EXPECT_EQ(storedProfileName(registry), "en");
  SettingsRecord custom;
  custom.autoRestore = 0;
  // This variant reports no match as -1, where matchOnboardingProfile returns an empty optional.
  EXPECT_EQ(matchedOnboardingProfile(registry, custom), -1);
}

TEST(TypingPresetsTest, RowsShowTheProfileInUse) {
  // Starts as neither a profile number nor the -1 for no match, so the check below proves that
  // presetItems wrote it.
  int32_t shown = -2;
  std::vector<SettingsPageItem> rows = presetItems(withProfile(2), "", shown);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(rows.size(), 3u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(rows[t].controlId, 5100u + t);
    EXPECT_EQ(rows[t].label, kOnboardingProfiles[t].label);
    EXPECT_EQ(rows[t].description, kOnboardingProfiles[t].example);
    EXPECT_EQ(rows[t].controlText, t == 2 ? 238u : 239u);
    EXPECT_EQ(rows[t].disabled, t == 2);
    EXPECT_EQ(rows[t].look, t == 2 ? ButtonLook::Accent : ButtonLook::Plain);
  }

  SettingsRecord custom;
  custom.startEnglish = 1;
  rows = presetItems(custom, "vi", shown);
  EXPECT_EQ(shown, -1);
  // A hand-made mix adds a fourth, disabled row after the three presets, and the first preset's
  // button goes back to the text of a preset not in use.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].controlId, 5103u);
  EXPECT_EQ(rows[3].label, 236u);
  EXPECT_EQ(rows[3].description, 237u);
  EXPECT_TRUE(rows[3].disabled);
  EXPECT_EQ(rows[0].controlText, 239u);
}

TEST(TypingPresetsTest, QuestionListsTheChanges) {
  // The question's wording follows the current UI language, so the language has to be set before
  // each question is built.
  app::applyUiLanguage("en");
  SettingsRecord custom;
  custom.collisionPrefersVietnamese = 0;
  PresetQuestion q = presetQuestion(custom, 0);
  EXPECT_EQ(q.caption, u"Apply “Mostly Vietnamese”?");
  EXPECT_EQ(q.text, u"Switches you changed yourself will change:\n• Word is both English and Vietnamese: prefer "
                    u"Vietnamese: On");
  custom.startEnglish = 1;
  q = presetQuestion(custom, 0);
  EXPECT_EQ(q.text, u"Switches you changed yourself will change:\n• Word is both English and Vietnamese: prefer "
                    u"Vietnamese: On\n• Start new apps in English: Off");
  app::applyUiLanguage("vi");
  EXPECT_EQ(presetQuestion(custom, 1).caption, u"Áp dụng “Nhiều tiếng Việt + tiếng Anh”?");
}

// Keeps the stored name in memory and counts the calls. The answer starts as a refusal, so a
// question nobody expected would end as Declined instead of passing unnoticed.
class RecordingPresetHost : public PresetHost {
 public:
  std::string stored;
  bool answer = false;
  int asked = 0, saved = 0, refreshed = 0, profileRefreshed = 0;
  std::string storedProfileName() override { return stored; }
  void storeProfileName(std::string_view name) override { stored = name; }
  bool confirmPreset(const PresetQuestion&) override {
    ++asked;
    return answer;
  }
  void saveAndApplySettings() override { ++saved; }
  void refreshSettingsControls() override { ++refreshed; }
  void refreshProfileState() override { ++profileRefreshed; }
};

TEST(TypingPresetsTest, ApplyingBetweenCleanPresetsAsksNothing) {
  RecordingPresetHost host;
  SettingsRecord settings;
  // The default record already matches profile 0, so this returns early and saves nothing.
  EXPECT_EQ(applyOnboardingProfile(host, settings, 0), PresetOutcome::AlreadyInUse);
  EXPECT_EQ(host.saved, 0);

  EXPECT_EQ(applyOnboardingProfile(host, settings, 2), PresetOutcome::Applied);
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(host.stored, "en");
  EXPECT_EQ(matchOnboardingProfile(settings, host.stored), 2);
  EXPECT_EQ(host.saved, 1);
  EXPECT_EQ(host.refreshed, 1);
  EXPECT_EQ(host.profileRefreshed, 1);
}

TEST(TypingPresetsTest, ApplyingOverHandChangesAsks) {
  RecordingPresetHost host;
  host.stored = "vi";
  SettingsRecord settings;
  settings.collisionPrefersVietnamese = 0;
  // Belongs to no profile, so it must still be 1 after a preset has been applied.
  settings.teencode = 1;

  // A refusal has to leave the record, the stored name and the save count as they were, so the
  // question comes before the first write.
  EXPECT_EQ(applyOnboardingProfile(host, settings, 1), PresetOutcome::Declined);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(settings.collisionPrefersVietnamese, 0);
  EXPECT_EQ(host.stored, "vi");
  EXPECT_EQ(host.saved, 0);

  host.answer = true;
  EXPECT_EQ(applyOnboardingProfile(host, settings, 1), PresetOutcome::Applied);
  EXPECT_EQ(host.stored, "mixed");
  // An empty stored name is passed, so the match rests on the switches alone.
  EXPECT_EQ(matchOnboardingProfile(settings, ""), 1);
  EXPECT_EQ(settings.teencode, 1);
  EXPECT_EQ(host.saved, 1);
}

}  // namespace
}  // namespace sln::settingsui
