// The installed-name mapping of the text-service DLL, as registration uses it.
#include "tip/registration_name.h"

#include <gtest/gtest.h>

#include "core/utf.h"

namespace sln::tip {
namespace {

struct MapCase {
  const char16_t* path;
  const char16_t* want;
};

constexpr MapCase kMapCases[] = {
    {u"C:\\Program Files\\Selvarine\\selvarinetip_x64.dll", u"C:\\Program Files\\Selvarine\\SelvarineTIP.dll"},
    {u"C:\\P\\selvarinetip_x64_2.dll", u"C:\\P\\SelvarineTIP_2.dll"},
    {u"C:\\P\\selvarinetip_x64_1_3_20_0.dll", u"C:\\P\\SelvarineTIP_1_3_20_0.dll"},
    {u"C:\\P\\selvarinetip_arm64_1_3_20_0.dll", u"C:\\P\\SelvarineTIP_1_3_20_0.dll"},
    {u"C:\\P\\selvarinetip_x64-2.dll", u""},
    {u"C:\\P\\selvarinetip_x64_2a.dll", u""},
    {u"C:\\P\\selvarinetip_x642.dll", u""},
    {u"C:\\P\\selvarinetip_x64.exe", u""},
    {u"C:\\P\\selvarinetip_x64", u""},
    {u"C:\\P\\SelvarineTIP.dll", u""},
    {u"C:\\P\\other.dll", u""},
    // Upper-case names are matched, but the folder keeps its case and the suffix comes
    // out lower-cased (it holds only digits and underscores anyway).
    {u"C:\\Mixed\\SELVARINETIP_X64.DLL", u"C:\\Mixed\\SelvarineTIP.dll"},
    {u"C:\\Mixed\\SelvarineTip_Arm64_3.Dll", u"C:\\Mixed\\SelvarineTIP_3.dll"},
    {u"C:/fwd/slashes/selvarinetip_x64.dll", u"C:/fwd/slashes/SelvarineTIP.dll"},
    {u"C:\\mixed/last\\selvarinetip_x64.dll", u"C:\\mixed/last\\SelvarineTIP.dll"},
    {u"selvarinetip_x64.dll", u"SelvarineTIP.dll"},
    {u"selvarinetip_x64_9.dll", u"SelvarineTIP_9.dll"},
    // The folder's own name never matters, only the file name after the last separator.
    {u"C:\\selvarinetip_x64.dll\\x.dll", u""},
    {u"", u""},
    {u"C:\\P\\", u""},
};

TEST(RegistrationNameTest, MapsInstalledNamesToThePlainName) {
  for (const MapCase& c : kMapCases) {
    EXPECT_EQ(mapModuleFileName(c.path), std::u16string(c.want)) << utf16ToUtf8(c.path);
  }
}

TEST(RegistrationNameTest, RegistersThePlainNameOnlyWhenItExists) {
  const std::u16string installed = u"C:\\P\\selvarinetip_x64_2.dll";
  EXPECT_EQ(registrationPath(installed, true), u"C:\\P\\SelvarineTIP_2.dll");
  EXPECT_EQ(registrationPath(installed, false), installed);
  // A name that maps to nothing stays itself even when the caller claims a file exists.
  EXPECT_EQ(registrationPath(u"C:\\P\\selvarinetip_x64-2.dll", true), u"C:\\P\\selvarinetip_x64-2.dll");
  EXPECT_EQ(registrationPath(u"", true), u"");
}

}  // namespace
}  // namespace sln::tip
