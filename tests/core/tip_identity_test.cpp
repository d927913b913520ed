// The registry keys of the text service's profile.
#include "core/tip_identity.h"

#include <gtest/gtest.h>

namespace sln {
namespace {

// Pins the full registry paths of the text service and its language profile, since a single
// changed character names another key, and checks that sameUnits refuses a string with an extra
// unit.
TEST(TipIdentityTest, ProfileKeysNameOurClassAndProfile) {
  EXPECT_EQ(tipProfileRegistryKey(), "SOFTWARE\\Microsoft\\CTF\\TIP\\{A93425B6-980D-4BB2-83C4-2DA555A30D85}");
  EXPECT_EQ(tipLanguageProfileKey(),
            "SOFTWARE\\Microsoft\\CTF\\TIP\\{A93425B6-980D-4BB2-83C4-2DA555A30D85}\\LanguageProfile\\0x0000042a\\"
            "{A4D93021-292F-4C97-97A1-45F50D970649}");
  EXPECT_TRUE(sameUnits(u"{A}", L"{A}"));
  EXPECT_FALSE(sameUnits(u"{A}", L"{A}x"));
}

}  // namespace
}  // namespace sln
