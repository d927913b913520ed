// Registration under Wine, end to end: regsvr32 and reg.exe against Wine's own text
// framework (which cannot register a profile) and against the recording stand-in for
// the profile and category managers; the COM road into the registered class.
#include <gtest/gtest.h>
#include <msctf.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/tip/host/class_override.h"
#include "tests/tip/host/com_ptr.h"
#include "tests/tip/host/process.h"
#include "tests/tip/host/text_service_host.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/wine_environment.h"
#include "tests/tip/win/display_attribute_checks.h"
#include "tip/win/guids.h"

namespace sln::tip {
namespace {

using host::ComPtr;

// Each wchar_t goes over as one UTF-16 unit, which holds because wchar_t is 16 bits wide on
// Windows. A surrogate pair therefore reaches utf16ToUtf8 intact.
std::string narrow(const std::wstring& text) { return utf16ToUtf8(std::u16string(text.begin(), text.end())); }

// Used before comparing paths, since Windows file names ignore case. The lambda takes unsigned
// char because tolower is undefined for negative values, which bytes above 0x7F would be with a
// signed char.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The path is relative to HKEY_LOCAL_MACHINE, so one string serves the direct registry calls and
// regQuery, which puts HKLM in front of it.
const std::wstring kClassKey = std::wstring(L"Software\\Classes\\CLSID\\") + kTextServiceClsidText;
const std::wstring kTipKey = std::wstring(L"Software\\Microsoft\\CTF\\TIP\\") + kTextServiceClsidText;

// The class id stands on both sides of the category, because the text service is both the owner of
// the entry and the item put into the category.
std::string categoryLine(const char* call, const GuidText& category) {
  std::string clsid = narrow(kTextServiceClsidText);
  return std::string(call) + " " + clsid + " " + narrow(category.text) + " " + clsid;
}

// The text must match the recorder's line in every field and space. Only the icon file varies
// between tests. 13 is the icon index, which resources_test.cpp ties to icon group 200.
std::string registerProfileLine(const std::wstring& iconFile) {
  return "RegisterProfile " + narrow(kTextServiceClsidText) + " 0x042A " + narrow(kTextServiceProfileGuidText) +
         " \"Selvarine\" \"" + narrow(iconFile) + "\" 13 0x04090409 0x0 1 0x0";
}

std::string unregisterProfileLine() {
  return "UnregisterProfile " + narrow(kTextServiceClsidText) + " 0x042A " + narrow(kTextServiceProfileGuidText) +
         " 0x0";
}

// The lines come in the order of kCategories for both directions, and the tests compare whole
// vectors, so a changed call order fails as surely as a missing call.
std::vector<std::string> categoryLines(const char* call) {
  std::vector<std::string> lines;
  for (const GuidText& category : kCategories) lines.push_back(categoryLine(call, category));
  return lines;
}

// The parts are copied into a new vector, so a caller may assign the result to a vector that is
// also one of the parts, as the failure test does with want.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class RegistrationTest : public ::testing::Test {
 protected:
  // The prefix check comes first because the tests write to HKEY_LOCAL_MACHINE. GTEST_SKIP leaves
  // SetUp at once and keeps the test body from running.
  void SetUp() override {
    if (!host::inThrowawayPrefix()) GTEST_SKIP() << "needs the throwaway prefix of tests/support/win/private_prefix.sh";
    folder_ = host::makeTempFolder(L"registration");
    ASSERT_FALSE(folder_.empty());
    log_ = folder_ + L"\\calls.txt";
    // Child processes inherit this variable, so calls recorded inside regsvr32 land in the same
    // file as those made in this process.
    SetEnvironmentVariableW(L"SLN_TSF_RECORDER_LOG", log_.c_str());
    SetEnvironmentVariableW(L"SLN_TSF_RECORDER_FAIL", nullptr);
    // Every test later reads absent keys as a successful clean-up, which proves something only if
    // it started without them. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(nothingOfOursLeft()) << "an earlier run left a registration behind";
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"SLN_TSF_RECORDER_LOG", nullptr);
    SetEnvironmentVariableW(L"SLN_TSF_RECORDER_FAIL", nullptr);
    // Whatever a failed test left must not break the next one.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey.c_str());
    host::removeTree(folder_);
  }

  // A test that does not call this meets Wine's own text framework. The overrides stay in force
  // until the fixture is destroyed, which comes after TearDown.
  void useStandIns() {
    profiles_.emplace(CLSID_TF_InputProcessorProfiles, host::recorderDllPath());
    categories_.emplace(CLSID_TF_CategoryMgr, host::recorderDllPath());
    ASSERT_TRUE(profiles_->ok() && categories_->ok());
  }

  // /s keeps regsvr32 from showing message boxes, which would wait for a click until the time
  // limit. The exit code is not checked here; the tests judge by the registry and the recorded
  // calls.
  host::ProcessResult regsvr32(const std::wstring& arguments) {
    host::ProcessResult run = host::runProcess(host::systemTool(L"regsvr32.exe") + L" /s " + arguments);
    EXPECT_TRUE(run.started && !run.timedOut) << "regsvr32 " << narrow(arguments);
    return run;
  }

  // /s makes reg.exe descend into subkeys, so the values under InprocServer32 show up in the
  // output too. A missing key is no failure here, only a non-zero exit code that the caller
  // interprets.
  host::ProcessResult regQuery(const std::wstring& key) {
    host::ProcessResult run = host::runProcess(host::systemTool(L"reg.exe") + L" query \"HKLM\\" + key + L"\" /s");
    EXPECT_TRUE(run.started && !run.timedOut);
    return run;
  }

  // reg.exe finds neither the class nor a profile or category of ours.
  bool nothingOfOursLeft() {
    // The keys are looked up in two ways, by a separate reg.exe process and directly from this
    // one, and both must find nothing.
    host::ProcessResult classKey = regQuery(kClassKey);
    host::ProcessResult tipKey = regQuery(kTipKey);
    return classKey.exitCode != 0 && tipKey.exitCode != 0 && !host::keyExists(HKEY_LOCAL_MACHINE, kClassKey) &&
           !host::keyExists(HKEY_LOCAL_MACHINE, kTipKey);
  }

  // Reading also deletes the log, so each call returns just the lines recorded since the previous
  // one. Call it between two registrations, or their lines run together.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> lines;
    std::istringstream text(host::readFileUtf8(log_));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    DeleteFileW(log_.c_str());
    return lines;
  }

  std::wstring folder_;
  std::wstring log_;
  // Empty until useStandIns fills them, so that a test can choose to run without any override.
  std::optional<host::ClassOverride> profiles_;
  std::optional<host::ClassOverride> categories_;
};

TEST_F(RegistrationTest, WineFrameworkRefusesTheProfileAndNothingIsLeft) {
  {
    // The apartment is declared before the DLL and so outlives it: the DLL object is destroyed
    // while COM is still up.
    host::ComApartment com;
    host::TipDll dll(host::tipDllPath());
    ASSERT_TRUE(dll.loaded());
    EXPECT_EQ(dll.registerServer(), E_FAIL);
    EXPECT_TRUE(nothingOfOursLeft());
  }
  // The same refusal again through regsvr32, where the registration runs in another process.
  regsvr32(L"\"" + host::tipDllPath() + L"\"");
  EXPECT_TRUE(nothingOfOursLeft());
}

TEST_F(RegistrationTest, Regsvr32RegistersClassProfileAndCategoriesAndUnregistersThemAll) {
  useStandIns();
  const std::wstring dll = host::tipDllPath();
  regsvr32(L"\"" + dll + L"\"");

  host::ProcessResult query = regQuery(kClassKey);
  EXPECT_EQ(query.exitCode, 0u) << query.output;
  std::string shown = lower(query.output);
  for (const char* part : {"selvarine text service", "inprocserver32", "threadingmodel", "apartment"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << " not in:\n" << query.output;
  }
  EXPECT_NE(shown.find(lower(narrow(dll))), std::string::npos) << query.output;
  // A null value name reads the key's default value.
  EXPECT_EQ(host::readString(HKEY_LOCAL_MACHINE, kClassKey, nullptr), L"Selvarine Text Service");
  std::optional<std::wstring> server = host::readString(HKEY_LOCAL_MACHINE, kClassKey + L"\\InprocServer32", nullptr);
  ASSERT_TRUE(server);
  EXPECT_EQ(lower(narrow(*server)), lower(narrow(dll)));
  EXPECT_EQ(host::readString(HKEY_LOCAL_MACHINE, kClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");

  std::vector<std::string> calls = takeCalls();
  // One profile and seven categories. The check must be fatal, since the lines below index the
  // first call and step past it.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(lower(calls[0]), lower(registerProfileLine(dll)));
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()), categoryLines("RegisterCategory"));

  regsvr32(L"/u \"" + dll + L"\"");
  // Removal runs the other way round from registration: the seven categories go first and the
  // profile last.
  EXPECT_EQ(takeCalls(), concat({categoryLines("UnregisterCategory"), {unregisterProfileLine()}}));
  EXPECT_TRUE(nothingOfOursLeft());
}

// One step made to fail, and which groups of calls the recorder must then have seen. A refused
// call is still logged, so the flags tell what was attempted, not what succeeded.
struct FailCase {
  const char* name;
  // Value for SLN_TSF_RECORDER_FAIL: the name of a step, or RegisterCategory with one category's
  // id to refuse that one alone.
  const wchar_t* fail;
  bool profileCalled;
  bool categoriesCalled;
  // Kept apart from categoriesCalled because the clean-up removes categories even when the run
  // stopped before registering any, as in the first two rows.
  bool categoriesUnregistered;
};

// A refused profile gives 1 profile line, no category registrations, 7 removals and 1 profile
// removal, 9 lines in all. A refused category does not stop the others: all 7 are still tried, so
// the log holds 1 + 7 + 7 + 1 = 16 lines. Without a category manager just the 2 profile lines
// remain.
const FailCase kFailCases[] = {
    {"profile refused", L"RegisterProfile", true, false, true},
    {"profile manager missing", L"CreateProfileManager", false, false, true},
    {"one category refused", L"RegisterCategory={13A016DF-560B-46CD-947A-4C3AF1E0E35D}", true, true, true},
    {"last category refused", L"RegisterCategory={364215D9-75BC-11D7-A6EF-00065B84435C}", true, true, true},
    {"category manager missing", L"CreateCategoryManager", true, false, false},
};

TEST_F(RegistrationTest, AnyFailedStepCleansEverythingUp) {
  useStandIns();
  const std::wstring dll = host::tipDllPath();
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.name);
    SetEnvironmentVariableW(L"SLN_TSF_RECORDER_FAIL", c.fail);
    {
      host::ComApartment com;
      host::TipDll tip(dll);
      ASSERT_TRUE(tip.loaded());
      EXPECT_EQ(tip.registerServer(), E_FAIL);
    }
    // The expected log is built in call order: profile, categories, then the removal of categories
    // and of the profile.
    std::vector<std::string> want;
    if (c.profileCalled) want.push_back(registerProfileLine(dll));
    if (c.categoriesCalled) want = concat({want, categoryLines("RegisterCategory")});
    if (c.categoriesUnregistered) want = concat({want, categoryLines("UnregisterCategory")});
    // The profile manager is asked again for the removal even when it was missing.
    if (std::wstring(c.fail) != L"CreateProfileManager") want.push_back(unregisterProfileLine());
    std::vector<std::string> calls = takeCalls();
    for (std::string& line : calls) line = lower(line);
    for (std::string& line : want) line = lower(line);
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(nothingOfOursLeft());

    // regsvr32 goes the same way.
    regsvr32(L"\"" + dll + L"\"");
    EXPECT_TRUE(nothingOfOursLeft());
    // Throws away what regsvr32 recorded, so the next case starts with an empty log.
    takeCalls();
  }
}

// When the plainly named copy lies in the same folder, its path goes into InprocServer32, although
// the other file is the one loaded and asked to register.
TEST_F(RegistrationTest, PlainNameBesideTheInstalledFileIsTheRegisteredServer) {
  useStandIns();
  const std::wstring installed = folder_ + L"\\selvarinetip_x64_1_3_20_0.dll";
  const std::wstring plain = folder_ + L"\\SelvarineTIP_1_3_20_0.dll";
  ASSERT_TRUE(host::copyFileTo(host::tipDllPath(), installed));
  ASSERT_TRUE(host::copyFileTo(host::tipDllPath(), plain));
  {
    host::ComApartment com;
    host::TipDll tip(installed);
    ASSERT_TRUE(tip.loaded());
    ASSERT_EQ(tip.registerServer(), S_OK);
    // value_or turns a missing value into an empty string, which then fails the comparison with a
    // readable message.
    EXPECT_EQ(lower(narrow(host::readString(HKEY_LOCAL_MACHINE, kClassKey + L"\\InprocServer32", nullptr).value_or(L""))),
              lower(narrow(plain)));
    // The profile's icon stays the file that was loaded.
    std::vector<std::string> calls = takeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(lower(calls[0]), lower(registerProfileLine(installed)));

    // With the plain copy gone, registering again over the existing entry must replace the server
    // path with the loaded file's own.
    ASSERT_TRUE(DeleteFileW(plain.c_str()));
    ASSERT_EQ(tip.registerServer(), S_OK);
    EXPECT_EQ(lower(narrow(host::readString(HKEY_LOCAL_MACHINE, kClassKey + L"\\InprocServer32", nullptr).value_or(L""))),
              lower(narrow(installed)));
    EXPECT_EQ(tip.unregisterServer(), S_OK);
  }
  EXPECT_TRUE(nothingOfOursLeft());
}

// Installers call DllRegisterServer from threads in any COM state.
TEST_F(RegistrationTest, RegistersFromThreadsInAnyApartment) {
  useStandIns();
  struct Case {
    const char* name;
    bool initialise;
    DWORD model;
  };
  const Case cases[] = {
      {"no COM yet", false, 0},
      {"single-threaded apartment", true, COINIT_APARTMENTTHREADED},
      {"multithreaded apartment", true, COINIT_MULTITHREADED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Run {
      const Case* c;
      // E_PENDING marks a call that was never made, so a DLL that fails to load on the thread
      // shows up in the checks below.
      HRESULT registered = E_PENDING;
      HRESULT unregistered = E_PENDING;
    } run{&c};
    // A fresh thread, so the test's own apartment does not decide.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
          auto* run = static_cast<Run*>(param);
          // The thread that skips COM gets E_FAIL here, so the SUCCEEDED test further down leaves
          // out a CoUninitialize that would have no matching initialisation.
          HRESULT init = run->c->initialise ? CoInitializeEx(nullptr, run->c->model) : E_FAIL;
          {
            // The inner block destroys the DLL object before the thread leaves its apartment.
            host::TipDll tip(host::tipDllPath());
            if (tip.loaded()) {
              run->registered = tip.registerServer();
              run->unregistered = tip.unregisterServer();
            }
          }
          if (SUCCEEDED(init)) CoUninitialize();
          return 0;
        },
        &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(run.registered, S_OK);
    EXPECT_EQ(run.unregistered, S_OK);
    EXPECT_EQ(takeCalls().size(), 16u);  // profile and seven categories, each way
    EXPECT_TRUE(nothingOfOursLeft());
  }
}

TEST_F(RegistrationTest, HostCreatesTheRegisteredTextServiceThroughCom) {
  useStandIns();
  const std::wstring dll = host::tipDllPath();
  regsvr32(L"\"" + dll + L"\"");
  ASSERT_TRUE(host::keyExists(HKEY_LOCAL_MACHINE, kClassKey));
  {
    host::ComApartment com;
    host::TextServiceHost tip;
    ASSERT_EQ(tip.create(kTextServiceClsid), S_OK);
    EXPECT_EQ(host::canUnloadLoadedDll(dll), S_FALSE);

    ComPtr<ITfDisplayAttributeProvider> provider = tip.displayAttributeProvider();
    ASSERT_TRUE(provider);
    ComPtr<IEnumTfDisplayAttributeInfo> attributes;
    ASSERT_EQ(provider->EnumDisplayAttributeInfo(attributes.put()), S_OK);
    // There is room for three but the service has two attributes, so Next fills two entries and
    // answers S_FALSE for the short count.
    ITfDisplayAttributeInfo* raw[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(attributes->Next(3, raw, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    expectDisplayAttribute(raw[0], false);
    expectDisplayAttribute(raw[1], true);
    // Next hands its references to the caller. Left unreleased, they would spoil the unload check
    // at the end.
    raw[0]->Release();
    raw[1]->Release();
    attributes.reset();
    provider.reset();
    // The enumerator and provider are gone, yet the text service itself still keeps the DLL
    // loaded.
    EXPECT_EQ(host::canUnloadLoadedDll(dll), S_FALSE);

    tip.release();
    EXPECT_EQ(host::canUnloadLoadedDll(dll), S_OK);
  }
  regsvr32(L"/u \"" + dll + L"\"");
  EXPECT_TRUE(nothingOfOursLeft());
}

}  // namespace
}  // namespace sln::tip
