// The installed app is Selvarine.exe beside our DLL, and nothing else.
#include "tip/installed_app.h"

#include <gtest/gtest.h>

namespace sln::tip {
namespace {

constexpr char16_t kDll[] = u"C:\\Program Files\\Selvarine\\selvarinetip_x64_1_3_20_0.dll";

TEST(InstalledAppTest, TheAppIsSelvarineExeBesideOurDll) {
  EXPECT_EQ(installedAppImage(kDll), u"C:\\Program Files\\Selvarine\\Selvarine.exe");
  // A bare DLL name has no folder to look in, so the result is empty and not a relative path.
  EXPECT_EQ(installedAppImage(u"selvarinetip_x64.dll"), u"");
  struct Case {
    const char16_t* image;
    bool installed;
  } cases[] = {
      {u"C:\\Program Files\\Selvarine\\Selvarine.exe", true},
      {u"c:\\program files\\selvarine\\SELVARINE.EXE", true},
      {u"\\\\?\\C:\\Program Files\\Selvarine\\Selvarine.exe", true},
      {u"C:/Program Files/Selvarine/Selvarine.exe", true},
      {u"C:\\Users\\me\\Downloads\\Selvarine.exe", false},
      {u"C:\\Program Files\\Selvarine\\Selvarine.exe.bak", false},
      {u"C:\\Program Files\\Selvarine\\xSelvarine.exe", false},
      {u"C:\\Program Files\\Selvarine\\sub\\Selvarine.exe", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // The message shows the path's length because a char16_t string cannot be written to a narrow
    // stream.
    EXPECT_EQ(isInstalledAppImage(c.image, kDll), c.installed) << std::u16string(c.image).size();
  }
  // Neither side has a folder here. The DLL yields an empty app path, and the bare exe name must
  // not count as a match for it.
  EXPECT_FALSE(isInstalledAppImage(u"Selvarine.exe", u"selvarinetip_x64.dll"));
}

}  // namespace
}  // namespace sln::tip
