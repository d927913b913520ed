// Taking in a newly read snapshot: only over the stamp the reader saw, never by time order.
#include "tip/settings_state.h"

#include <gtest/gtest.h>

namespace sln::tip {
namespace {

std::shared_ptr<const SettingsRecord> recordWithVni(uint8_t vni) {
  auto record = std::make_shared<SettingsRecord>();
  record->vniMode = vni;
  return record;
}

TEST(SettingsState, ANewStampRaisesTheGenerationAndHandsBackTheOldRecord) {
  SettingsState state;
  auto defaults = state.settings;
  auto offered = recordWithVni(1);
  ASSERT_TRUE(offerSettings(state, 0, 500, offered));
  EXPECT_EQ(state.generation, 1u);
  EXPECT_EQ(state.fileTime, 500u);
  EXPECT_EQ(state.settings->vniMode, 1);
  EXPECT_EQ(offered, defaults);
}

TEST(SettingsState, AReadThatLostTheRaceIsDropped) {
  SettingsState state;
  auto newer = recordWithVni(1);
  auto older = recordWithVni(0);
  // Both readers saw stamp 0; the one with the newer file swaps first.
  ASSERT_TRUE(offerSettings(state, 0, 900, newer));
  EXPECT_FALSE(offerSettings(state, 0, 800, older));
  EXPECT_EQ(state.settings->vniMode, 1);
  EXPECT_EQ(state.generation, 1u);
  EXPECT_EQ(older->vniMode, 0);  // still the caller's, to drop
}

TEST(SettingsState, AnEarlierStampIsNewSettingsWhenTheClockWentBack) {
  SettingsState state;
  auto first = recordWithVni(1);
  ASSERT_TRUE(offerSettings(state, 0, 900, first));
  auto second = recordWithVni(0);
  EXPECT_TRUE(offerSettings(state, 900, 100, second));
  EXPECT_EQ(state.settings->vniMode, 0);
  EXPECT_EQ(state.generation, 2u);
}

TEST(SettingsState, TheSameStampTwiceCountsOnce) {
  SettingsState state;
  auto a = recordWithVni(1);
  auto b = recordWithVni(1);
  ASSERT_TRUE(offerSettings(state, 0, 700, a));
  EXPECT_FALSE(offerSettings(state, 700, 700, b));
  EXPECT_EQ(state.generation, 1u);
}

}  // namespace
}  // namespace sln::tip
