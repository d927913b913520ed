// The text service's own GUIDs and the text-framework categories it registers in.
#pragma once

#include <windows.h>

#include "core/tip_identity.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {

// A GUID with the text form it must print as; registration refuses to run when the
// two disagree, since a wrong value would register a class nobody asks for.
struct GuidText {
  const GUID& value;
  const wchar_t* text;
};

inline constexpr GUID kTextServiceClsid = {
    0xa93425b6, 0x980d, 0x4bb2, {0x83, 0xc4, 0x2d, 0xa5, 0x55, 0xa3, 0x0d, 0x85}};
inline constexpr wchar_t kTextServiceClsidText[] = L"{A93425B6-980D-4BB2-83C4-2DA555A30D85}";
inline constexpr GUID kTextServiceProfileGuid = {
    0xa4d93021, 0x292f, 0x4c97, {0x97, 0xa1, 0x45, 0xf5, 0x0d, 0x97, 0x06, 0x49}};
inline constexpr wchar_t kTextServiceProfileGuidText[] = L"{A4D93021-292F-4C97-97A1-45F50D970649}";

inline constexpr GUID kInputDisplayAttributeGuid = {
    0x4daa5d7f, 0x65eb, 0x4b15, {0x91, 0x7a, 0xc6, 0xa3, 0xad, 0x2a, 0xc0, 0xf8}};
inline constexpr GUID kMisspelledDisplayAttributeGuid = {
    0x1e557088, 0xa15f, 0x4958, {0x9a, 0xdb, 0x2a, 0x14, 0xb8, 0x91, 0x9f, 0xa2}};

static_assert(sameUnits(kTextServiceClsidText, sln::kTipClsidText), "one CLSID for text service and app");
static_assert(sameUnits(kTextServiceProfileGuidText, sln::kTipProfileGuidText), "one profile for both");

inline constexpr LANGID kVietnameseLangId = sln::kVietnameseLangId;
inline constexpr UINT kProfileIconIndex = 13;  // counts icon groups: 1, 100-111, then 200
inline constexpr ULONG_PTR kUsKeyboardLayout = 0x04090409;

// Registration order.
inline constexpr GuidText kCategories[] = {
    {GUID_TFCAT_TIP_KEYBOARD, L"{34745C63-B2F0-4784-8B67-5E12C8701A31}"},
    {GUID_TFCAT_DISPLAYATTRIBUTEPROVIDER, L"{046B8C80-1647-40F7-9B21-B93B81AABC1B}"},
    {GUID_TFCAT_TIPCAP_UIELEMENTENABLED, L"{49D2F9CF-1F5E-11D7-A6D3-00065B84435C}"},
    {GUID_TFCAT_TIPCAP_IMMERSIVESUPPORT, L"{13A016DF-560B-46CD-947A-4C3AF1E0E35D}"},
    {GUID_TFCAT_TIPCAP_SYSTRAYSUPPORT, L"{25504FB4-7BAB-4BC1-9C69-CF81890F0EF5}"},
    {GUID_TFCAT_TIPCAP_SECUREMODE, L"{49D2F9CE-1F5E-11D7-A6D3-00065B84435C}"},
    {GUID_TFCAT_TIPCAP_COMLESS, L"{364215D9-75BC-11D7-A6EF-00065B84435C}"},
};

}  // namespace sln::tip

namespace sln::tip {

// The Alt+Z switch key registered with the keystroke manager.
inline constexpr GUID kPreservedKeyGuid = {
    0x89fcd694, 0x1d9e, 0x40f6, {0xa3, 0xf9, 0x22, 0x58, 0x44, 0xdb, 0xac, 0xa0}};

}  // namespace sln::tip
