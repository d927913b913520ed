// The DLL's resources: icon groups in the order the profile's icon index relies on,
// their sizes, and the version.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "sln_version.h"
#include "tests/tip/host/wine_environment.h"

namespace sln::tip {
namespace {

#pragma pack(push, 2)
// The layout of one entry in the icon group resource, 14 bytes long. Without the two-byte packing
// the compiler would pad it to 16, and every entry after the first would be read from the wrong
// place.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

// Collects numeric ids only, as a resource named by a string has no number to store. Returning
// TRUE keeps the enumeration going.
BOOL CALLBACK collectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(param)->push_back(LOWORD(name));
  return TRUE;
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_, nullptr); }
  void TearDown() override { FreeLibrary(module_); }

  // A missing group gives an empty list, which fails the caller's comparison. A width of 0 stands
  // for 256, as the field is one byte and cannot hold that number.
  std::vector<int> groupSizes(WORD id) {
    std::vector<int> sizes;
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    if (found == nullptr) return sizes;
    auto* header = static_cast<const GroupIconHeader*>(LockResource(LoadResource(module_, found)));
    auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    for (WORD i = 0; i < header->count; ++i) sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
    return sizes;
  }

  // Loaded as a data file, so its resources can be read without running the DLL's entry point.
  HMODULE module_ = LoadLibraryExW(host::tipDllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
};

// The icon index is a position, not an id: group 1 is at index 0, groups 100 to 111 at 1 to 12,
// and so group 200 at 13. A group added before it would shift the profile's icon.
TEST_F(ResourcesTest, IconIndexThirteenIsTheKeyboardIcon) {
  std::vector<WORD> ids;
  EnumResourceNamesW(module_, MAKEINTRESOURCEW(14), collectId, reinterpret_cast<LONG_PTR>(&ids));
  std::vector<WORD> want = {1};
  for (WORD id = 100; id <= 111; ++id) want.push_back(id);
  for (WORD id = 200; id <= 204; ++id) want.push_back(id);
  EXPECT_EQ(ids, want);
  ASSERT_GT(ids.size(), 13u);
  EXPECT_EQ(ids[13], 200);

  // ExtractIconEx counts the same way.
  HICON icon = nullptr;
  ASSERT_EQ(ExtractIconExW(host::tipDllPath().c_str(), 13, nullptr, &icon, 1), 1u);
  EXPECT_NE(icon, nullptr);
  DestroyIcon(icon);
}

TEST_F(ResourcesTest, EveryGroupHoldsTheListedSizes) {
  const std::vector<int> sizes = {16, 20, 24, 32, 40, 48};
  std::vector<int> logo = sizes;
  logo.push_back(64);
  logo.push_back(256);
  EXPECT_EQ(groupSizes(1), logo);
  for (WORD id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 200, 201, 202, 203, 204}) {
    EXPECT_EQ(groupSizes(id), sizes) << "group " << id;
  }
  HICON small = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(200), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(small, &info));
  BITMAP bitmap{};
  // GetIconInfo creates both bitmaps for the caller, which is why they are deleted along with the
  // icon.
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 16);
  EXPECT_EQ(bitmap.bmBitsPixel, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(small);
}

TEST_F(ResourcesTest, VersionIsTheBuildVersion) {
  std::wstring path = host::tipDllPath();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  // VerQueryValueW returns pointers into data, so the buffer must outlive them.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The four numbers are packed in pairs. For 1,3,20,0 the high double word is 0x00010003 and the
  // low one 0x00140000.
  const WORD want[] = {SLN_VERSION_COMMAS};
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), want[0]);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), want[1]);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), want[2]);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), want[3]);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text),
                             &length));
  // The empty wide literal makes the whole joined literal wide.
  EXPECT_EQ(std::wstring(text), L"" SLN_VERSION_TEXT);
}

}  // namespace
}  // namespace sln::tip
