// The DLL's COM server entry points: class object, factory, object count and unload.
#include <gtest/gtest.h>
#include <msctf.h>

#include "tests/tip/host/com_ptr.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/win/guids.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {
namespace {

using host::ComPtr;

// A non-null marker, never dereferenced. It shows that a failing call really sets the output
// pointer to null and does not just leave it alone.
void* const kSentinel = reinterpret_cast<void*>(0x1234);

class ServerTest : public ::testing::Test {
 protected:
  // The tests count on starting at zero objects and locks, because their closing S_OK checks would
  // otherwise blame the wrong test.
  void SetUp() override {
    ASSERT_TRUE(dll_.loaded()) << "cannot load the text-service DLL";
    ASSERT_EQ(dll_.canUnloadNow(), S_OK) << "an earlier test leaked an object";
  }

  // The returned pointer holds a reference that keeps the DLL loaded, so tests must drop it before
  // they expect S_OK from canUnloadNow.
  ComPtr<IClassFactory> factory() {
    ComPtr<IClassFactory> result;
    EXPECT_EQ(dll_.getClassObject(kTextServiceClsid, IID_IClassFactory, result.putVoid()), S_OK);
    return result;
  }

  // Declared before dll_, and so destroyed after it: the DLL is let go while COM is still
  // initialised.
  host::ComApartment com_;
  host::TipDll dll_{host::tipDllPath()};
};

TEST_F(ServerTest, ClassObjectOnlyForTheTextServiceClass) {
  EXPECT_EQ(dll_.getClassObject(kTextServiceClsid, IID_IClassFactory, nullptr), E_INVALIDARG);

  void* out = kSentinel;
  EXPECT_EQ(dll_.getClassObject(CLSID_TF_CategoryMgr, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);

  out = kSentinel;
  EXPECT_EQ(dll_.getClassObject(kTextServiceClsid, IID_ITfCategoryMgr, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  out = kSentinel;
  ASSERT_EQ(dll_.getClassObject(kTextServiceClsid, IID_IUnknown, &out), S_OK);
  ASSERT_NE(out, nullptr);
  // The one successful request handed out a reference. Once it is released the count must be back
  // at zero, which also shows that the refused requests left nothing behind.
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

TEST_F(ServerTest, FactoryReferencesAndLocksKeepTheDllLoaded) {
  ComPtr<IClassFactory> cf = factory();
  ASSERT_TRUE(cf);
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE);

  // The factory is static: its counts only feed the module count.
  EXPECT_EQ(cf->AddRef(), 2u);
  EXPECT_EQ(cf->Release(), 1u);
  ComPtr<IUnknown> unknown = cf.as<IUnknown>(IID_IUnknown);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(cf->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  void* out = kSentinel;
  EXPECT_EQ(cf->QueryInterface(IID_ITfTextInputProcessor, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(cf->LockServer(TRUE), S_OK);
  // With both references dropped, the lock alone must hold the DLL.
  cf.reset();
  unknown.reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE) << "a lock must keep the DLL";
  // The first factory pointer is gone, so a new one is fetched to undo the lock. LockServer acts
  // on the whole module, not on one pointer.
  ComPtr<IClassFactory> again = factory();
  EXPECT_EQ(again->LockServer(FALSE), S_OK);
  again.reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

TEST_F(ServerTest, CreateInstanceRefusesBadCallsWithoutLeaking) {
  ComPtr<IClassFactory> cf = factory();
  ASSERT_TRUE(cf);
  // Any non-null outer object asks for aggregation, so the factory's own IUnknown will do.
  ComPtr<IUnknown> outer = cf.as<IUnknown>(IID_IUnknown);

  void* out = kSentinel;
  EXPECT_EQ(cf->CreateInstance(outer.get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IUnknown, nullptr), E_INVALIDARG);

  // A refused interface destroys the new object again.
  out = kSentinel;
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_ITfCategoryMgr, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Both factory references must go first, or they would hide whether the refused calls leaked an
  // object.
  outer.reset();
  cf.reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

TEST_F(ServerTest, TextServiceAnswersItsInterfacesAndUnloadsAfterTheLastRelease) {
  ComPtr<IClassFactory> cf = factory();
  ComPtr<ITfTextInputProcessorEx> service;
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_ITfTextInputProcessorEx, service.putVoid()), S_OK);
  // Without the factory, just the service object can keep the DLL loaded from here on.
  cf.reset();

  const IID* answered[] = {&IID_IUnknown, &IID_ITfTextInputProcessor, &IID_ITfTextInputProcessorEx,
                           &IID_ITfDisplayAttributeProvider};
  for (const IID* iid : answered) {
    // Each pass releases its reference at the end of the loop body, so the queries leave the
    // object's count unchanged.
    ComPtr<IUnknown> part;
    EXPECT_EQ(service->QueryInterface(*iid, part.putVoid()), S_OK);
    EXPECT_TRUE(part);
  }
  void* out = kSentinel;
  EXPECT_EQ(service->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(service->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

  // Every interface of one object gives the same identity.
  ComPtr<IUnknown> fromService = service.as<IUnknown>(IID_IUnknown);
  ComPtr<ITfDisplayAttributeProvider> provider =
      service.as<ITfDisplayAttributeProvider>(IID_ITfDisplayAttributeProvider);
  ComPtr<IUnknown> fromProvider = provider.as<IUnknown>(IID_IUnknown);
  EXPECT_EQ(fromService.get(), fromProvider.get());

  // All extra references go before the check, so that S_FALSE is owed to service alone and its
  // release must bring S_OK.
  fromService.reset();
  fromProvider.reset();
  provider.reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE);
  service.reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace sln::tip
