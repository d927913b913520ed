// The expected look of the text service's two display attributes, checked field by
// field; shared by the suites that reach the provider by different roads.
#pragma once

#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>

#include "tip/win/guids.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {

inline void expectDisplayAttribute(ITfDisplayAttributeInfo* info, bool misspelled) {
  ASSERT_NE(info, nullptr);
  GUID guid{};
  ASSERT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, misspelled ? kMisspelledDisplayAttributeGuid : kInputDisplayAttributeGuid));

  BSTR description = nullptr;
  ASSERT_EQ(info->GetDescription(&description), S_OK);
  EXPECT_EQ(std::wstring(description), misspelled ? L"Selvarine misspelled syllable" : L"Selvarine input");
  SysFreeString(description);

  TF_DISPLAYATTRIBUTE look;
  memset(&look, 0xA5, sizeof look);  // every field must be written
  ASSERT_EQ(info->GetAttributeInfo(&look), S_OK);
  EXPECT_EQ(look.crText.type, TF_CT_NONE);
  EXPECT_EQ(look.crBk.type, TF_CT_NONE);
  EXPECT_EQ(look.fBoldLine, FALSE);
  EXPECT_EQ(look.bAttr, TF_ATTR_INPUT);
  if (misspelled) {
    EXPECT_EQ(look.lsStyle, TF_LS_SQUIGGLE);
    EXPECT_EQ(look.crLine.type, TF_CT_COLORREF);
    EXPECT_EQ(look.crLine.cr, COLORREF{0x2311E8});
    EXPECT_EQ(GetRValue(look.crLine.cr), 232);
    EXPECT_EQ(GetGValue(look.crLine.cr), 17);
    EXPECT_EQ(GetBValue(look.crLine.cr), 35);
  } else {
    EXPECT_EQ(look.lsStyle, TF_LS_NONE);
    EXPECT_EQ(look.crLine.type, TF_CT_NONE);
  }
}

}  // namespace sln::tip
