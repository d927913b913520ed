// The real DLL on the test host: activation through its class factory leaves nothing
// behind, and secure mode, which stays for the life of a process, in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/tip/host/process.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/win/guids.h"

namespace sln::tip::host {
namespace {

constexpr wchar_t kSecureChildVariable[] = L"SLN_TIP_SECURE_CHILD";

ComPtr<ITfTextInputProcessorEx> createFromDll(TipDll& dll) {
  ComPtr<IClassFactory> factory;
  ComPtr<ITfTextInputProcessorEx> processor;
  if (dll.getClassObject(kTextServiceClsid, IID_IClassFactory, factory.putVoid()) == S_OK) {
    factory->CreateInstance(nullptr, IID_ITfTextInputProcessorEx, processor.putVoid());
  }
  return processor;
}

HWND messageWindowOfThisThread() {
  std::wstring title = L"SelvarineTip:" + std::to_wstring(GetCurrentThreadId());
  return FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str());
}

// The DLL's object, activated on a host with one focused document.
struct ActiveDll {
  TsfHost host;
  HostDocumentMgr* document = nullptr;
  ComPtr<ITfTextInputProcessorEx> processor;
};

void activateFromDll(TipDll& dll, ActiveDll& active, DWORD flags) {
  active.document = active.host.addDocument({}, u"");
  active.host.focus(active.document);
  active.processor = createFromDll(dll);
  ASSERT_TRUE(active.processor);
  ASSERT_EQ(active.host.activate(active.processor.get(), flags), S_OK);
}

void expectCleanHost(TsfHost& host) {
  host.shutdown();
  EXPECT_EQ(host.leakReport(), "");
  for (const auto& violation : host.ledger().violations) ADD_FAILURE() << violation;
}

TEST(TextServiceDll, ActivateThenDeactivateLeavesNothingAndTheDllCanUnload) {
  ComApartment com;
  TipDll dll(tipDllPath());
  ASSERT_TRUE(dll.loaded());
  {
    ActiveDll active;
    activateFromDll(dll, active, 0);
    TsfHost& host = active.host;
    HostDocumentMgr* document = active.document;
    EXPECT_EQ(host.advisedSinks(), 3);
    EXPECT_NE(messageWindowOfThisThread(), nullptr);
    EXPECT_NE(GetPropW(host.window(document), L"Selvarine.Lang"), nullptr);
    EXPECT_EQ(dll.canUnloadNow(), S_FALSE);

    ASSERT_EQ(host.deactivate(), S_OK);
    EXPECT_EQ(host.advisedSinks(), 0);
    EXPECT_EQ(messageWindowOfThisThread(), nullptr);
    EXPECT_EQ(GetPropW(host.window(document), L"Selvarine.Lang"), nullptr);
    active.processor.reset();
    expectCleanHost(host);
  }
  EXPECT_EQ(dll.canUnloadNow(), S_OK);
}

TEST(TextServiceDll, SecureModeInAProcessOfItsOwn) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(kSecureChildVariable, L"1");
  ProcessResult child = runProcess(L"\"" + std::wstring(self) + L"\" --gtest_filter=TextServiceDllSecureChild.*");
  SetEnvironmentVariableW(kSecureChildVariable, nullptr);
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.exitCode, 0u) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

// Runs only as the child of the test above: the secure flag cannot be undone in a process.
TEST(TextServiceDllSecureChild, NoWindowNoMarkAndTheFlagStays) {
  if (GetEnvironmentVariableW(kSecureChildVariable, nullptr, 0) == 0) GTEST_SKIP() << "runs as a child process";
  ComApartment com;
  TipDll dll(tipDllPath());
  ASSERT_TRUE(dll.loaded());
  ActiveDll active;
  activateFromDll(dll, active, TF_TMAE_SECUREMODE);
  TsfHost& host = active.host;
  HostDocumentMgr* document = active.document;
  ComPtr<ITfTextInputProcessorEx>& processor = active.processor;
  EXPECT_EQ(messageWindowOfThisThread(), nullptr);
  EXPECT_EQ(GetPropW(host.window(document), L"Selvarine.Lang"), nullptr);
  ASSERT_EQ(host.deactivate(), S_OK);

  // A later activation without the flag is still on the secure desktop.
  ASSERT_EQ(host.activate(processor.get(), 0), S_OK);
  EXPECT_EQ(messageWindowOfThisThread(), nullptr);
  EXPECT_EQ(GetPropW(host.window(document), L"Selvarine.Lang"), nullptr);
  ASSERT_EQ(host.deactivate(), S_OK);
  processor.reset();
  expectCleanHost(host);
}

}  // namespace
}  // namespace sln::tip::host
