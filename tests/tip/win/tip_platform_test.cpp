// The platform answers Wine can give for real, and the integrity rule over the seam.
#include <gtest/gtest.h>

#include "tests/tip/host/fakes.h"
#include "tip/win/tip_platform.h"

namespace sln::tip {
namespace {

// Checks the system platform's answers against facts this process knows about itself, then tests
// the integrity comparison on a fake where both levels can be set or withheld. In the real queries
// process id 0 stands for the calling process, and an id that cannot be opened must give false.
TEST(TipPlatform, ImageNamesAndTokenFactsOfThisProcess) {
  TipPlatform& platform = systemTipPlatform();
  std::wstring own = platform.processImagePath(0);
  EXPECT_EQ(fileNameOfPath(own), L"tests_tip.exe");
  EXPECT_EQ(platform.processImagePath(GetCurrentProcessId()), own);
  EXPECT_FALSE(platform.processIsAppContainer());
  DWORD rid = 0;
  ASSERT_TRUE(platform.integrityRid(0, rid));
  EXPECT_GE(rid, 0x1000u);
  EXPECT_FALSE(platform.integrityRid(0xFFFFFFF0u, rid));
  EXPECT_EQ(fileNameOfPath(L"a/b\\c.exe"), L"c.exe");
  EXPECT_EQ(fileNameOfPath(L"c.exe"), L"c.exe");
}

TEST(TipPlatform, TheAppMustRunAtOurLevelOrAbove) {
  host::FakeTipPlatform platform;
  HWND app = reinterpret_cast<HWND>(0x1234);
  platform.windowOwners[app] = 77;
  struct Case {
    bool oursKnown;
    DWORD ours;
    bool theirsKnown;
    DWORD theirs;
    bool expected;
  };
  // Equal or higher passes: 0x2000 against 0x3000 is accepted, the reverse is not. If our level is
  // unreadable it counts as 0x2000; if theirs is, the answer is no.
  const Case cases[] = {
      {true, 0x2000, true, 0x2000, true},   {true, 0x3000, true, 0x2000, false},
      {true, 0x2000, true, 0x3000, true},   {false, 0, true, 0x2000, true},  // ours unreadable: medium
      {false, 0, true, 0x1000, false},      {true, 0x1000, false, 0, false},  // theirs unreadable
  };
  for (const Case& c : cases) {
    // An absent entry means unreadable, so levels from the previous case must go.
    platform.integrity.clear();
    if (c.oursKnown) platform.integrity[0] = c.ours;
    if (c.theirsKnown) platform.integrity[77] = c.theirs;
    EXPECT_EQ(appIntegrityAtLeastOurs(platform, app), c.expected) << std::hex << c.ours << " " << c.theirs;
  }
  EXPECT_FALSE(appIntegrityAtLeastOurs(platform, nullptr));
}

}  // namespace
}  // namespace sln::tip
