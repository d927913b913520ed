// The display-attribute provider of the text service: lookups, the enumerator's
// position rules and the exact look of both attributes.
#include <gtest/gtest.h>

#include "tests/tip/host/com_ptr.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/wine_environment.h"
#include "tests/tip/win/display_attribute_checks.h"
#include "tip/win/guids.h"

namespace sln::tip {
namespace {

using host::ComPtr;

// Loads the text service DLL, gets its display-attribute provider through the class factory and
// checks the COM contract of the provider, its info objects and its enumerator. Each test starts
// with a new provider, and the enumerator tests take a new enumerator from it, so positions begin
// at the first attribute. After each test the provider is released and the DLL is asked whether it
// can unload, which turns any reference left behind into a failure. Error paths are checked next
// to the normal ones: null arguments, unknown GUIDs and reads past the end.
class DisplayAttributeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll_.loaded());
    ComPtr<IClassFactory> cf;
    ASSERT_EQ(dll_.getClassObject(kTextServiceClsid, IID_IClassFactory, cf.putVoid()), S_OK);
    // The factory pointer is local, so after SetUp the provider is the only object the fixture
    // still holds.
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_ITfDisplayAttributeProvider, provider_.putVoid()), S_OK);
  }
  void TearDown() override {
    // Must come before the unload question, because a live provider would itself keep the DLL in
    // use. Pointers local to a test body are already gone by now.
    provider_.reset();
    EXPECT_EQ(dll_.canUnloadNow(), S_OK) << "an attribute object or enumerator leaked";
  }

  // Uses EXPECT because ASSERT returns without a value, which a function with a result cannot do.
  ComPtr<IEnumTfDisplayAttributeInfo> freshEnum() {
    ComPtr<IEnumTfDisplayAttributeInfo> e;
    EXPECT_EQ(provider_->EnumDisplayAttributeInfo(e.put()), S_OK);
    return e;
  }

  // Next(count) into a cleared array; returns the HRESULT, fills fetched and infos.
  HRESULT next(IEnumTfDisplayAttributeInfo* e, ULONG count, ULONG* fetched, ComPtr<ITfDisplayAttributeInfo>* infos) {
    // Four slots, so count may be at most 4 and infos must have room for four. Slots that Next
    // leaves alone stay null and overwrite older entries in infos with empty pointers.
    ITfDisplayAttributeInfo* raw[4] = {};
    HRESULT hr = e->Next(count, raw, fetched);
    for (ULONG i = 0; i < 4; ++i) infos[i] = ComPtr<ITfDisplayAttributeInfo>::adopt(raw[i]);
    return hr;
  }

  // Members are destroyed in reverse order: the provider goes first, then the DLL, and the COM
  // apartment last.
  host::ComApartment com_;
  host::TipDll dll_{host::tipDllPath()};
  ComPtr<ITfDisplayAttributeProvider> provider_;
};

TEST_F(DisplayAttributeTest, LooksUpBothAttributesByGuid) {
  ComPtr<ITfDisplayAttributeInfo> input;
  ASSERT_EQ(provider_->GetDisplayAttributeInfo(kInputDisplayAttributeGuid, input.put()), S_OK);
  expectDisplayAttribute(input.get(), false);
  ComPtr<ITfDisplayAttributeInfo> misspelled;
  ASSERT_EQ(provider_->GetDisplayAttributeInfo(kMisspelledDisplayAttributeGuid, misspelled.put()), S_OK);
  expectDisplayAttribute(misspelled.get(), true);

  // Starting from a non-null junk value proves that a failed lookup clears the output pointer.
  ITfDisplayAttributeInfo* other = reinterpret_cast<ITfDisplayAttributeInfo*>(0x1234);
  // A valid GUID, but the service's class id rather than one of the two attributes.
  EXPECT_EQ(provider_->GetDisplayAttributeInfo(kTextServiceClsid, &other), E_INVALIDARG);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(provider_->GetDisplayAttributeInfo(kInputDisplayAttributeGuid, nullptr), E_INVALIDARG);
  EXPECT_EQ(provider_->EnumDisplayAttributeInfo(nullptr), E_INVALIDARG);
}

TEST_F(DisplayAttributeTest, InfoObjectAnswersOnlyItsOwnInterface) {
  ComPtr<ITfDisplayAttributeInfo> info;
  ASSERT_EQ(provider_->GetDisplayAttributeInfo(kInputDisplayAttributeGuid, info.put()), S_OK);
  EXPECT_TRUE(info.as<IUnknown>(IID_IUnknown));
  EXPECT_TRUE(info.as<ITfDisplayAttributeInfo>(IID_ITfDisplayAttributeInfo));
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(info->QueryInterface(IID_IEnumTfDisplayAttributeInfo, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(info->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

  TF_DISPLAYATTRIBUTE look{};
  EXPECT_EQ(info->SetAttributeInfo(&look), E_NOTIMPL);
  EXPECT_EQ(info->Reset(), S_OK);
  EXPECT_EQ(info->GetGUID(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->GetAttributeInfo(nullptr), E_INVALIDARG);
}

TEST_F(DisplayAttributeTest, NextGivesInputThenMisspelledThenNothing) {
  ComPtr<IEnumTfDisplayAttributeInfo> e = freshEnum();
  ComPtr<ITfDisplayAttributeInfo> infos[4];
  // 99 is no possible result here, so a count that was never written would show up.
  ULONG fetched = 99;
  // Three are asked for and two exist: both are delivered, and S_FALSE reports the shortfall.
  EXPECT_EQ(next(e.get(), 3, &fetched, infos), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  expectDisplayAttribute(infos[0].get(), false);
  expectDisplayAttribute(infos[1].get(), true);
  EXPECT_FALSE(infos[2]);

  fetched = 99;
  EXPECT_EQ(next(e.get(), 1, &fetched, infos), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_FALSE(infos[0]);

  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(e->Reset(), S_OK);
  // fetched may be left out when asking for one.
  EXPECT_EQ(next(e.get(), 1, nullptr, infos), S_OK);
  expectDisplayAttribute(infos[0].get(), false);
  // Asking for none succeeds with a count of 0; S_FALSE is kept for getting fewer than requested.
  EXPECT_EQ(next(e.get(), 0, &fetched, infos), S_OK);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(DisplayAttributeTest, SkipMovesAtMostToTheEnd) {
  ComPtr<IEnumTfDisplayAttributeInfo> e = freshEnum();
  ComPtr<ITfDisplayAttributeInfo> infos[4];
  ULONG fetched = 0;
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ(next(e.get(), 1, &fetched, infos), S_OK);
  EXPECT_EQ(fetched, 1u);
  expectDisplayAttribute(infos[0].get(), true);

  EXPECT_EQ(e->Reset(), S_OK);
  // Skipping 2 lands exactly on the end and still succeeds, as does skipping 0 from there. Only a
  // step beyond the end gives S_FALSE.
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(e->Skip(0), S_OK);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_FALSE);
  // The oversized skip returned S_FALSE but still moved to the end, so nothing is left to fetch.
  EXPECT_EQ(next(e.get(), 1, &fetched, infos), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(DisplayAttributeTest, CloneKeepsThePositionAndMovesOnItsOwn) {
  ComPtr<IEnumTfDisplayAttributeInfo> e = freshEnum();
  ASSERT_EQ(e->Skip(1), S_OK);
  ComPtr<IEnumTfDisplayAttributeInfo> clone;
  ASSERT_EQ(e->Clone(clone.put()), S_OK);
  EXPECT_EQ(e->Clone(nullptr), E_INVALIDARG);

  ComPtr<ITfDisplayAttributeInfo> infos[4];
  ULONG fetched = 0;
  // The clone starts at position 1, so a request for two yields just the misspelled attribute and
  // S_FALSE.
  EXPECT_EQ(next(clone.get(), 2, &fetched, infos), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  expectDisplayAttribute(infos[0].get(), true);
  // The original did not move with the clone.
  EXPECT_EQ(next(e.get(), 1, &fetched, infos), S_OK);
  expectDisplayAttribute(infos[0].get(), true);

  EXPECT_TRUE(clone.as<IUnknown>(IID_IUnknown));
  void* out = reinterpret_cast<void*>(0x1234);
  // The enumerator and the info objects are separate COM objects, so neither answers for the
  // other's interface.
  EXPECT_EQ(clone->QueryInterface(IID_ITfDisplayAttributeInfo, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace sln::tip
