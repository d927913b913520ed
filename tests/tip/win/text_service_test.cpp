// The text service object on the test host: activation and its undoing, deactivation and
// focus changes with a composition, settings application, the V/E memory and secure mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_snapshot.h"
#include "tests/tip/host/app_window_recorder.h"
#include "tests/tip/host/environment_value.h"
#include "tests/tip/host/fakes.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/win/guids.h"
#include "tip/win/message_window.h"
#include "tip/win/settings_holder.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

using host::AppWindowRecorder;
using host::EnvironmentValue;
using host::FakeTipPlatform;
using host::FakeTypingSession;
using host::HostContext;
using host::HostDocumentMgr;
using host::HostOptions;
using host::HostProfile;
using host::TsfHost;

// Runs a real TextService against an in-process TSF host, with a fake typing session and a fake
// platform standing behind it. The fixture redirects the environment to a temporary folder and
// clears the registry key first, so a test can plant settings files and language values before
// activation reads them. Tests then act through the host (focus, keys, edits, activation) and read
// the outcome from the shared session state, the host's documents, the window marks and the
// recorded app commands. The last tests leave the host aside or run one per thread to check how
// SettingsHolder counts new files. File stamps start from this fixed value, so a test decides
// which file counts as new instead of the clock.
constexpr uint64_t kBaseStamp = 133000000000000000ull;

// Creates or truncates the file and gives it a chosen last-write time. The stamp is set after the
// data, because writing would replace it with the current time. An empty vector leaves a
// zero-length file. A failed open ends only this helper, and the calling test runs on with the
// failure recorded.
void writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes, uint64_t stamp) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // FILETIME counts 100 ns units in two 32-bit halves, so stamps that differ by 10000000 are one
  // second apart.
  FILETIME time{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

// A missing value, or one that is not a DWORD, also returns 0, which is the number stored for
// English. Callers that must tell the two apart have to look at found.
DWORD readAppLanguage(const std::wstring& name, bool& found) {
  DWORD data = 0;
  DWORD size = sizeof(data);
  found = RegGetValueW(HKEY_CURRENT_USER, kAppLanguageKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size) ==
          ERROR_SUCCESS;
  return data;
}

// Creates the key when needed, since SetUp deletes the whole tree. It writes straight to the
// registry, as another process would, so the service learns of the value only when it next reads
// it.
void writeAppLanguage(const std::wstring& name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppLanguageKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// GetPropW gives null for a window without the property, so 0 means no mark. The tests expect 1
// while Vietnamese is on and 2 while English is on.
uintptr_t langMark(HWND window) { return reinterpret_cast<uintptr_t>(GetPropW(window, kLangMarkProperty)); }

// Owns the surroundings of one service at a time: folders, environment, holder, host and the
// fakes. A test may prepare files, registry values, platform answers or host options before it
// activates, and TearDown finishes a service that the test left alive.
class TextServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::makeTempFolder(L"tsvc");
    // CreateDirectoryW makes one level only, so each parent comes before its child.
    CreateDirectoryW((folder_ + L"\\Selvarine").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\profile").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\profile\\AppData").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\profile\\AppData\\Local").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\profile\\AppData\\Local\\Selvarine").c_str(), nullptr);
    // The two variables lead to different trees: settings.bin is found through LOCALAPPDATA, while
    // the mirror file and the debug log are found under USERPROFILE. A reader that used the wrong
    // variable would miss its file.
    local_ = std::make_unique<EnvironmentValue>(L"LOCALAPPDATA", folder_);
    profile_ = std::make_unique<EnvironmentValue>(L"USERPROFILE", folder_ + L"\\profile");
    // A value left by an earlier run would otherwise decide the starting language.
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageKey);
    // Built once the environment is redirected, so that no path it resolves can lead to the real
    // user's folders.
    holder_ = std::make_unique<SettingsHolder>(platform_);
  }

  void TearDown() override {
    // The service goes first, while the host it is advised on and the holder it refers to still
    // exist.
    if (service_ != nullptr) finish();
    // Logging is switched outside the fixture's own objects, so a test that turned it on would
    // carry it into the next one and keep writing to a folder about to be removed.
    setDebugLogEnabled(false);
    host_.reset();
    holder_.reset();
    local_.reset();
    profile_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageKey);
    host::removeTree(folder_);
  }

  // Replaces an earlier host. The new one is constructed before the old one is destroyed, so both
  // exist for a moment; a service on the old host must have been finished by then.
  TsfHost& makeHost(HostOptions options = {}) {
    host_ = std::make_unique<TsfHost>(options);
    return *host_;
  }

  // The session handed over works on session_, which is how tests set key counts and read commits,
  // drops and resets from outside. The result is null when the session has no engine. The returned
  // pointer carries the one reference that service_ owns, so a second call without finish() would
  // lose the first object.
  TextService* makeService() {
    service_ = TextService::create(*holder_, std::make_unique<FakeTypingSession>(session_), nullptr);
    return service_;
  }

  // A host with one focused document and the service activated on it.
  HostContext* activateOnDocument(const std::u16string& text = u"", DWORD flags = 0, HostProfile profile = {}) {
    // A host the test made with its own options is kept, and so is a service it already created.
    if (!host_) makeHost();
    document_ = host_->addDocument(profile, text);
    // Focus comes before activation, so the service finds a focused context at once and can put
    // its text-edit sink on it.
    host_->focus(document_);
    if (service_ == nullptr) makeService();
    EXPECT_EQ(host_->activate(service_, flags), S_OK);
    return host_->context(document_);
  }

  // Deactivates, drops every reference and checks that nothing is left on the host.
  void finish() {
    if (host_) {
      // This also runs after a test has called Deactivate itself, which the service has to
      // tolerate.
      host_->deactivate();
      EXPECT_EQ(host_->advisedSinks(), 0);
    }
    // The member is cleared along with the release, so TearDown does not finish the same object
    // twice.
    std::exchange(service_, nullptr)->Release();
    if (host_) {
      host_->shutdown();
      // Read after the service's last reference is gone and the host has let go of its own
      // objects, so whatever is still counted here was leaked.
      EXPECT_EQ(host_->leakReport(), "");
      for (const auto& violation : host_->ledger().violations) ADD_FAILURE() << violation;
    }
  }

  std::wstring settingsPath() const { return folder_ + L"\\Selvarine\\settings.bin"; }

  // The holder goes by the stamp and not by the content: the same record under a new stamp counts
  // as a new file, so a test that wants a reload has to pass a different one.
  void writeSettings(const SettingsRecord& record, uint64_t stamp) {
    std::vector<uint8_t> bytes;
    (void)writeSettingsBinary(record, bytes);
    writeFile(settingsPath(), bytes, stamp);
  }

  // A composition over [start, end) that the service holds, as the key road leaves one.
  ComPtr<ITfComposition> holdComposition(HostContext* context, LONG start, LONG end) {
    // The service is passed as the composition's sink, which is how it hears that the application
    // ended the composition. The call after it makes the service hold the same object; starting it
    // on the host alone would leave heldComposition() null.
    ComPtr<ITfComposition> composition =
        host_->startComposition(context, start, end, service_->inputAttributeAtom() + 1, service_);
    service_->holdComposition(composition.get(), context);
    return composition;
  }

  std::wstring folder_;
  std::unique_ptr<EnvironmentValue> local_, profile_;
  // Declared before holder_, which is constructed on it, so it is also destroyed later.
  FakeTipPlatform platform_;
  std::unique_ptr<SettingsHolder> holder_;
  // Has to outlive the service, whose fake session keeps updating it until the last release.
  FakeTypingSession::State session_;
  AppWindowRecorder app_;
  std::unique_ptr<TsfHost> host_;
  // Belongs to the host and is invalid once host_ is replaced or reset.
  HostDocumentMgr* document_ = nullptr;
  TextService* service_ = nullptr;
};

TEST_F(TextServiceTest, AnswersItsInterfacesOnly) {
  makeService();
  // Starts as a non-null value so that the check below can see a failed query clear it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(service_->QueryInterface(IID_ITfThreadMgrEventSink, nullptr), E_INVALIDARG);
  EXPECT_EQ(service_->QueryInterface(IID_ITfSource, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  for (REFIID iid : {IID_IUnknown, IID_ITfTextInputProcessor, IID_ITfTextInputProcessorEx, IID_ITfThreadMgrEventSink,
                     IID_ITfTextEditSink, IID_ITfKeyEventSink, IID_ITfCompositionSink, IID_ITfDisplayAttributeProvider}) {
    ASSERT_EQ(service_->QueryInterface(iid, &out), S_OK);
    // A successful query adds a reference, and keeping it would leave the object alive after the
    // test.
    static_cast<IUnknown*>(out)->Release();
  }
  EXPECT_EQ(service_->ActivateEx(nullptr, 1, 0), E_INVALIDARG);
  std::exchange(service_, nullptr)->Release();
}

TEST_F(TextServiceTest, NoObjectWithoutAnEngine) {
  // Creation then returns null, service_ stays null and TearDown has nothing to finish.
  session_.engine = false;
  EXPECT_EQ(makeService(), nullptr);
}

TEST_F(TextServiceTest, ActivationSetsUpEverythingAndDeactivationTakesItAllBack) {
  HostContext* context = activateOnDocument(u"abc");
  HWND root = host_->window(document_);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(GetFocus(), root) << "the host could not focus its window";

  // Thread-manager sink, key sink and the focused context's text-edit sink.
  EXPECT_EQ(host_->advisedSinks(), 3);
  EXPECT_EQ(context->advisedSinks(), 1);
  // The window handles are read before Deactivate, so that the later checks look at the very
  // windows that activation touched.
  HWND window = service_->messageWindow();
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(std::wstring(title), L"SelvarineTip:" + std::to_wstring(GetCurrentThreadId()));
  wchar_t className[128] = {};
  GetClassNameW(window, className, 128);
  EXPECT_EQ(std::wstring(className), messageWindowClassName());
  EXPECT_EQ(std::wstring(className).rfind(L"SelvarineTip_1.3.20.0_", 0), 0u);
  // Exactly 16 more characters follow the fixed prefix.
  EXPECT_EQ(std::wstring(className).size(), std::wstring(L"SelvarineTip_1.3.20.0_").size() + 16);
  EXPECT_EQ(langMark(root), 1u);
  EXPECT_FALSE(service_->preservedKeyRegistered());  // the default switch key is Ctrl+Shift

  // Called on the service directly. The host still counts it as active, so TearDown deactivates
  // once more.
  ASSERT_EQ(service_->Deactivate(), S_OK);
  EXPECT_EQ(host_->advisedSinks(), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(langMark(root), 0u);
  // Deactivating again is harmless.
  EXPECT_EQ(service_->Deactivate(), S_OK);
}

TEST_F(TextServiceTest, AFailedAdviseFailsActivationAndLeavesNothing) {
  // Each round needs its own host and service, because the options are fixed at construction. The
  // finish() at the end of the round also proves that the failed activation left no reference
  // behind.
  for (HostOptions options : {HostOptions{.noSource = true}, HostOptions{.failKeySinkAdvise = true}}) {
    SCOPED_TRACE(options.noSource ? "no ITfSource" : "AdviseKeyEventSink fails");
    makeHost(options);
    document_ = host_->addDocument({}, u"");
    host_->focus(document_);
    makeService();
    EXPECT_EQ(host_->activate(service_, 0), E_FAIL);
    EXPECT_EQ(host_->advisedSinks(), 0);
    EXPECT_EQ(service_->messageWindow(), nullptr);
    EXPECT_EQ(langMark(host_->window(document_)), 0u);
    EXPECT_EQ(service_->Deactivate(), S_OK);
    finish();
  }
}

TEST_F(TextServiceTest, DeactivatingMidCompositionCommitsTheTextWithoutItsAttribute) {
  HostContext* context = activateOnDocument(u"");
  // Set directly in the document, without an edit session, so the service sees no change before
  // the composition is laid over it. The word is four UTF-16 units long, which makes the range [0,
  // 4).
  context->document().text = u"vi\u1EC7t";
  holdComposition(context, 0, 4);
  session_.keys = 5;
  // Makes sure there is an attribute to remove; otherwise the empty check after Deactivate would
  // prove nothing.
  ASSERT_FALSE(context->document().attributes.empty());

  ASSERT_EQ(service_->Deactivate(), S_OK);
  EXPECT_EQ(session_.commits, 1);
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
  EXPECT_TRUE(context->document().attributes.empty());
  EXPECT_EQ(context->composition(), nullptr);
  EXPECT_EQ(service_->heldComposition(), nullptr);
}

TEST_F(TextServiceTest, AFocusChangeMidWordEndsTheCompositionKeepsItsTextAndRestoresTheLanguage) {
  HostContext* first = activateOnDocument(u"");
  first->document().text = u"chao";
  holdComposition(first, 0, 4);
  session_.keys = 4;
  EXPECT_TRUE(holder_->vietnamese());
  writeAppLanguage(L"notepad.exe", 0);  // the app stored English meanwhile

  HostDocumentMgr* second = host_->addDocument({}, u"x");
  // One focus change does two jobs here: it ends the word in the old document and it reads the
  // language again. The stored 0 turns the holder to English, hence mark 2 on the new window.
  host_->focus(second);
  EXPECT_EQ(first->document().text, u"chao");
  EXPECT_TRUE(first->document().attributes.empty());
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_EQ(session_.keys, 0u);
  EXPECT_GE(session_.resets, 1);
  EXPECT_FALSE(holder_->vietnamese());
  EXPECT_EQ(langMark(host_->window(second)), 2u);
  // The text-edit sink followed the focus.
  EXPECT_EQ(first->advisedSinks(), 0);
  EXPECT_EQ(host_->context(second)->advisedSinks(), 1);
}

TEST_F(TextServiceTest, AQueuedEndOfCompositionRunsLaterAndOnlyForTheHeldOne) {
  HostProfile queued;
  queued.queueSessions = true;
  HostContext* context = activateOnDocument(u"", 0, queued);
  context->document().text = u"ab";
  holdComposition(context, 0, 2);
  service_->endCompositionAsync();
  // With sessions queued the request has only been noted, so the composition must stay held until
  // the queue runs and the attribute can be removed under a write cookie.
  EXPECT_EQ(host_->queuedSessions(), 1u);
  EXPECT_NE(service_->heldComposition(), nullptr);
  EXPECT_EQ(host_->runQueuedSessions(), 1u);
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_TRUE(context->document().attributes.empty());

  // A refusing field lets go of the composition at once.
  HostProfile refusing;
  refusing.refuseSessions = true;
  HostDocumentMgr* other = host_->addDocument(refusing, u"cd");
  // The first composition is gone by now, so this one is the only one held. Its context grants no
  // session, and waiting for one would keep it forever.
  holdComposition(host_->context(other), 0, 2);
  service_->endCompositionAsync();
  EXPECT_EQ(service_->heldComposition(), nullptr);
}

TEST_F(TextServiceTest, TheApplicationEndingTheCompositionDropsTheWord) {
  HostContext* context = activateOnDocument(u"");
  context->document().text = u"ab";
  holdComposition(context, 0, 2);
  session_.keys = 2;
  // The end comes from the host and not from the service, so the service must forget both the
  // composition and the typed keys without asking for the end itself.
  host_->terminateComposition(context);
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_EQ(session_.drops, 1);
}

TEST_F(TextServiceTest, ACaretLeavingTheCompositionEndsItKeepingTheText) {
  HostContext* context = activateOnDocument(u"");
  context->document().text = u"ab cd";
  holdComposition(context, 3, 5);
  session_.keys = 2;
  // The caret at 1 lies outside the composition over [3, 5). Moving there leaves the word, so the
  // keys are dropped while \"cd\" stays as typed.
  host_->applicationSelect(context, 1, 1);
  EXPECT_EQ(session_.drops, 1);
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_EQ(context->document().text, u"ab cd");
}

TEST_F(TextServiceTest, AnEmptiedCompositionDropsTheWord) {
  HostContext* context = activateOnDocument(u"");
  context->document().text = u"ab";
  holdComposition(context, 0, 2);
  session_.keys = 2;
  // Replacing [0, 2) with nothing leaves a composition of zero length, with no text that the
  // remembered keys could still describe.
  host_->applicationEdit(context, 0, 2, u"");
  EXPECT_EQ(session_.drops, 1);
  EXPECT_EQ(service_->heldComposition(), nullptr);
}

TEST_F(TextServiceTest, PushingOrPoppingAContextDropsTheWord) {
  activateOnDocument(u"a");
  session_.keys = 1;
  HostProfile transitory;
  transitory.transitory = true;
  // The pushed context becomes the top one, so the text-edit sink moves to it. The pop moves the
  // sink back and drops once more, which brings the count to 2.
  HostContext* child = host_->pushContext(document_, transitory);
  EXPECT_EQ(session_.drops, 1);
  EXPECT_EQ(child->advisedSinks(), 1);
  host_->popContext(document_);
  EXPECT_EQ(session_.drops, 2);
  EXPECT_EQ(host_->context(document_)->advisedSinks(), 1);
}

TEST_F(TextServiceTest, ANewGenerationIsAppliedAndAModeChangeEndsTheCompositionFirst) {
  HostContext* context = activateOnDocument(u"");
  EXPECT_EQ(service_->settingsGeneration(), 0u);
  EXPECT_TRUE(session_.inPlace);
  context->document().text = u"ab";
  holdComposition(context, 0, 2);

  SettingsRecord record;
  record.vniMode = 1;
  record.switchHotkey = "alt-z";
  record.appModes["notepad.exe"] = AppMode::Composition;
  writeSettings(record, kBaseStamp);
  // Starts as true, so the test also fails if the callback never runs.
  bool heldAtChange = true;
  // Samples the service at the moment the session changes mode. The composition must already be
  // gone by then, since it was begun under the old mode.
  session_.onInPlaceChange = [&] { heldAtChange = service_->heldComposition() != nullptr; };
  service_->applySettings(false);

  EXPECT_EQ(service_->settingsGeneration(), 1u);
  EXPECT_NE(session_.last.optionBits & (1u << 7), 0u);  // VNI
  EXPECT_NE(session_.last.optionBits & (1u << 12), 0u);  // word history in an ordinary app
  EXPECT_EQ(service_->hotkeyKind(), SwitchHotkey::AltZ);
  EXPECT_TRUE(host_->preservedKeyRegistered(kPreservedKeyGuid));
  EXPECT_FALSE(session_.inPlace);
  EXPECT_FALSE(heldAtChange);
  EXPECT_TRUE(context->document().attributes.empty());

  // Unchanged file: nothing is applied again.
  int applies = session_.applies;
  service_->applySettings(false);
  EXPECT_EQ(session_.applies, applies);
}

TEST_F(TextServiceTest, ABuiltInDirectApplicationLosesTheWordHistoryWhateverTheUserChose) {
  SettingsRecord record;
  record.contextualEnglish = 1;
  record.appModes["windowsterminal.exe"] = AppMode::InPlace;
  // Written before activation, because activation already applies the settings. The entry is in
  // lower case while the image path is not, so the match must ignore case.
  writeSettings(record, kBaseStamp);
  platform_.ownImage = L"C:\\Apps\\WindowsTerminal.exe";
  activateOnDocument(u"");
  // The user's choice stands as the mode; only the word history bit is withheld.
  EXPECT_EQ(holder_->currentAppMode(), AppMode::InPlace);
  EXPECT_EQ(session_.last.optionBits & (1u << 12), 0u);
  EXPECT_NE(session_.last.optionBits & (1u << 8), 0u);
  EXPECT_TRUE(session_.last.retroAsHint);
}

TEST_F(TextServiceTest, TheAltZToggleIsStoredAndPostedAndRestoredAtTheNextFocusChange) {
  SettingsRecord record;
  record.switchHotkey = "alt-z";
  record.showTrayIcon = 1;
  writeSettings(record, kBaseStamp);
  activateOnDocument(u"");
  ASSERT_TRUE(host_->preservedKeyRegistered(kPreservedKeyGuid));
  // Activation has already posted commands of its own; clearing them lets the counts below cover
  // the toggle alone.
  app_.clear();

  EXPECT_TRUE(host_->keyDown('Z', 0, true));
  // There is no key-up in between. If this press toggled too, the language would be back at
  // Vietnamese and the next check would fail.
  EXPECT_TRUE(host_->keyDown('Z', 0, true));  // auto-repeat: one toggle per press
  EXPECT_FALSE(holder_->vietnamese());
  host_->keyUp('Z');
  bool found = false;
  EXPECT_EQ(readAppLanguage(L"notepad.exe", found), 0u);
  // Needed beside the value, because a missing entry reads as 0 as well.
  EXPECT_TRUE(found);
  EXPECT_EQ(langMark(host_->window(document_)), 2u);

  const uint64_t pid = GetCurrentProcessId();
  auto stored = app_.commandsOf(8);
  ASSERT_EQ(stored.size(), 1u);
  // The low half carries the state and the high half the process id: for a process id of 1000 this
  // is 1000 << 32, with bit 0 clear for English and bit 1 clear because the value is already
  // stored.
  EXPECT_EQ(stored[0].lParam, pid << 32);  // English, stored by us
  ASSERT_EQ(app_.commandsOf(6).size(), 1u);
  EXPECT_EQ(app_.commandsOf(6)[0].lParam, 0u);
  ASSERT_EQ(app_.commandsOf(10).size(), 1u);

  // Stands for a change made elsewhere. The service takes it up at the next focus change and not
  // before.
  writeAppLanguage(L"notepad.exe", 1);
  app_.clear();
  HostDocumentMgr* next = host_->addDocument({}, u"");
  host_->focus(next);
  EXPECT_TRUE(holder_->vietnamese());
  EXPECT_EQ(langMark(host_->window(next)), 1u);
  // The tray icon follows the new window's state.
  ASSERT_EQ(app_.commandsOf(6).size(), 1u);
  EXPECT_EQ(app_.commandsOf(6)[0].lParam, 1u);
}

TEST_F(TextServiceTest, ARefusedRegistryWriteAsksTheAppWithTheProcessId) {
  // The fake platform refuses the write, so the toggle has to fall back on asking the app.
  platform_.setValueResult = ERROR_ACCESS_DENIED;
  activateOnDocument(u"");
  app_.clear();
  service_->toggleVietnameseEnglish();
  auto stored = app_.commandsOf(8);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].lParam & 0xffffffffu, 2u);  // English, bit 1: please store it
  EXPECT_EQ(stored[0].lParam >> 32, GetCurrentProcessId());
  bool found = true;
  readAppLanguage(L"notepad.exe", found);
  EXPECT_FALSE(found);
}

TEST_F(TextServiceTest, StartEnglishIsTheDefaultWithoutAStoredValue) {
  SettingsRecord record;
  // SetUp removed the stored values, so nothing overrides this default.
  record.startEnglish = 1;
  writeSettings(record, kBaseStamp);
  activateOnDocument(u"");
  EXPECT_FALSE(holder_->vietnamese());
  EXPECT_EQ(langMark(host_->window(document_)), 2u);
}

TEST_F(TextServiceTest, AnAppContainerReadsTheMirrorFile) {
  platform_.appContainer = true;
  platform_.ownImage = L"C:\\Program Files\\VS Code\\Code.exe";
  // Only the second line says English, so the result shows that it beats the line before it, that
  // case is ignored in names, and that the later \"01\" is not taken as a 1.
  std::string mirror = "\tcode.exe\t1\nCode.exe\t0\ncode.exe\t01\n";
  writeFile(folder_ + L"\\profile\\AppData\\Local\\Selvarine\\applang.txt",
            std::vector<uint8_t>(mirror.begin(), mirror.end()), kBaseStamp);
  activateOnDocument(u"");
  EXPECT_FALSE(holder_->vietnamese());
  // Inside the container nothing is written to the registry: the app is asked.
  app_.clear();
  service_->toggleVietnameseEnglish();
  EXPECT_EQ(platform_.setValueCalls, 0);
  ASSERT_EQ(app_.commandsOf(8).size(), 1u);
  // 3 is bit 0 for Vietnamese, since the toggle started from English, plus bit 1 for the request
  // to store it.
  EXPECT_EQ(app_.commandsOf(8)[0].lParam & 0xffffffffu, 3u);
}

TEST_F(TextServiceTest, AWebViewTypesForTheApplicationHostingIt) {
  platform_.ownImage = L"C:\\EdgeWebView\\msedgewebview2.exe";
  constexpr DWORD kHostProcess = 4242;
  platform_.images[kHostProcess] = L"C:\\Apps\\Teams.exe";
  SettingsRecord record;
  record.appModes["teams.exe"] = AppMode::Composition;
  writeSettings(record, kBaseStamp);
  writeAppLanguage(L"teams.exe", 0);
  makeHost();
  document_ = host_->addDocument({}, u"");
  // The owner is keyed by the window, which exists only once the document has been added, and it
  // must be known before focus and activation. That is why the steps of activateOnDocument are
  // spelled out here.
  platform_.windowOwners[host_->window(document_)] = kHostProcess;
  host_->focus(document_);
  makeService();
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  EXPECT_TRUE(holder_->vietnamese());  // first activation: the web view's own entry
  // Focusing the same document again makes the service look up the window's owner, and the host
  // application's entry and mode take over from the web view's.
  host_->focus(document_);
  EXPECT_FALSE(holder_->vietnamese());
  EXPECT_EQ(holder_->currentAppMode(), AppMode::Composition);

  app_.clear();
  service_->toggleVietnameseEnglish();
  bool found = false;
  EXPECT_EQ(readAppLanguage(L"teams.exe", found), 1u);
  readAppLanguage(L"msedgewebview2.exe", found);
  EXPECT_FALSE(found);
  ASSERT_EQ(app_.commandsOf(8).size(), 1u);
  // The command names the host application's process, 4242, and not the one running the service.
  EXPECT_EQ(app_.commandsOf(8)[0].lParam >> 32, kHostProcess);
}

TEST_F(TextServiceTest, SecureModePostsNothingAndKeepsTheDefaults) {
  SettingsRecord record;
  // The file and the registry both ask for English, so Vietnamese below can only come from the
  // built-in defaults.
  record.startEnglish = 1;
  record.shortcuts[u"vn"] = u"Vi\u1EC7t Nam";
  writeSettings(record, kBaseStamp);
  writeAppLanguage(L"notepad.exe", 0);
  activateOnDocument(u"", TF_TMAE_SECUREMODE);

  EXPECT_TRUE(holder_->secureDesktop());
  EXPECT_EQ(service_->messageWindow(), nullptr);
  EXPECT_EQ(langMark(host_->window(document_)), 0u);
  EXPECT_EQ(service_->settingsGeneration(), 0u);  // the file is never read
  EXPECT_TRUE(holder_->vietnamese());              // the defaults, not the registry
  EXPECT_FALSE(session_.last.reEditWord);
  EXPECT_EQ(session_.last.shortcuts, nullptr);
  EXPECT_EQ(session_.last.optionBits & (1u << 12), 0u);

  service_->toggleVietnameseEnglish();
  // A focus change would normally restore a language and post the tray state, so it is tried as
  // well as the toggle.
  host_->focus(host_->addDocument({}, u""));
  EXPECT_TRUE(app_.commands().empty());
  EXPECT_EQ(platform_.setValueCalls, 0);
  bool found = false;
  EXPECT_EQ(readAppLanguage(L"notepad.exe", found), 0u);
}

TEST_F(TextServiceTest, ReleasedWithoutDeactivateTheWindowNoLongerReachesTheObject) {
  activateOnDocument(u"");
  HWND window = service_->messageWindow();
  ASSERT_NE(window, nullptr);
  HWND root = host_->window(document_);
  ASSERT_NE(langMark(root), 0u);
  // Skips finish() on purpose. With service_ null, TearDown does not try to deactivate an object
  // that may be gone.
  std::exchange(service_, nullptr)->Release();
  // The host still holds the sinks the object never unadvised; dropping them ends it.
  host_->releaseObjects();
  // Sinks dropped without an unadvise are what this test sets up, so what the host noted about
  // them is discarded.
  host_->ledger().violations.clear();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessageW(window, kTipSuspendMessage, 1, 0));
  EXPECT_EQ(langMark(root), 0u);
}

TEST_F(TextServiceTest, TheSuspendMessageReachesTheObject) {
  activateOnDocument(u"");
  // SendMessageW returns after the window procedure has run, so the state can be read on the next
  // line.
  SendMessageW(service_->messageWindow(), kTipSuspendMessage, 1, 0);
  EXPECT_EQ(service_->suspended(), 1u);
  SendMessageW(service_->messageWindow(), kTipSuspendMessage, 0, 0);
  EXPECT_EQ(service_->suspended(), 0u);
}

TEST_F(TextServiceTest, DecisionsGoToTheDebugLogWhenItIsOn) {
  SettingsRecord record;
  record.debugLogging = 1;
  writeSettings(record, kBaseStamp);
  activateOnDocument(u"");
  session_.keys = 3;
  host_->focus(host_->addDocument({}, u""));
  // Called here and not left to TearDown, because the deactivation line must be in the log before
  // it is read.
  finish();
  // Repeated lines are held back by the log, so they are flushed before the file is read.
  flushLogRepeats();
  std::string log = host::readFileUtf8(folder_ + L"\\profile\\AppData\\Local\\Selvarine\\debug.log");
  EXPECT_NE(log.find("[tip] activated in notepad.exe rule 1"), std::string::npos) << log;
  EXPECT_NE(log.find("[tip] focus changed mid-word -> word dropped (3 keys, other window)"), std::string::npos) << log;
  EXPECT_NE(log.find("[tip] applang restore notepad.exe -> vi from default"), std::string::npos) << log;
  EXPECT_NE(log.find("[tip] deactivated"), std::string::npos) << log;
}

// ---- The holder on its own ---------------------------------------------------------------

TEST_F(TextServiceTest, RejectedSnapshotsKeepThePreviousSettingsAndAreRetried) {
  // No service is activated in this test, so the holder is initialised directly.
  holder_->initSettings(false);
  SettingsRecord record;
  record.vniMode = 1;
  writeSettings(record, kBaseStamp);
  ASSERT_EQ(holder_->reloadSettingsIfChanged(), 1u);

  std::vector<uint8_t> good;
  (void)writeSettingsBinary(record, good);
  // Four ways to be unreadable: 11 bytes, a changed byte at offset 4, 14 bytes, and an empty file.
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 11);
  std::vector<uint8_t> version2 = good;
  version2[4] = 2;
  std::vector<uint8_t> cut(good.begin(), good.begin() + 14);
  uint64_t stamp = kBaseStamp;
  for (const auto& bad : {shortHeader, version2, cut, std::vector<uint8_t>{}}) {
    // One second later each time, so each bad file looks new and is really tried instead of being
    // skipped as unchanged.
    stamp += 10000000;
    writeFile(settingsPath(), bad, stamp);
    EXPECT_EQ(holder_->reloadSettingsIfChanged(), 1u);
    EXPECT_EQ(holder_->currentSettings()->vniMode, 1);
  }
  // The rejected file's stamp was not taken: a fixed file under the same stamp loads.
  record.vniMode = 0;
  std::vector<uint8_t> fixed;
  (void)writeSettingsBinary(record, fixed);
  writeFile(settingsPath(), fixed, stamp);
  EXPECT_EQ(holder_->reloadSettingsIfChanged(), 2u);
  EXPECT_EQ(holder_->currentSettings()->vniMode, 0);
}

TEST_F(TextServiceTest, ATouchedFileRaisesTheGenerationOnceAcrossThreads) {
  holder_->initSettings(false);
  SettingsRecord record;
  for (uint32_t round = 1; round <= 10; ++round) {
    writeSettings(record, kBaseStamp + round * 10000000ull);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        // Two threads make ten calls for one new stamp, yet the generation may rise by one only.
        // The joins come before the check, so no reload is still running when it is read.
        for (int i = 0; i < 5; ++i) holder_->reloadSettingsIfChanged();
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(holder_->generation(), round);
  }
  // An older stamp is a change too: the clock may have been set back.
  writeSettings(record, kBaseStamp);
  // Ten rounds left the generation at 10. This stamp is older than all of theirs and still raises
  // it to 11, so stamps are compared for difference and not for order.
  EXPECT_EQ(holder_->reloadSettingsIfChanged(), 11u);
}

TEST_F(TextServiceTest, TwoTextServicesOnTwoThreadsTakeEachNewFileOnce) {
  SettingsRecord record;
  for (uint32_t round = 1; round <= 4; ++round) {
    // Alternates 1, 0, 1, 0 over the four rounds, so settings kept from the previous round would
    // show in the last check.
    record.vniMode = static_cast<uint8_t>(round & 1);
    writeSettings(record, kBaseStamp + round * 10000000ull);
    uint32_t applied[2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        // COM is set up per thread, and the host and session state are local too; the holder is
        // the one object both threads share.
        host::ComApartment com;
        FakeTypingSession::State state;
        TsfHost threadHost;
        threadHost.focus(threadHost.addDocument({}, u""));
        TextService* service = TextService::create(*holder_, std::make_unique<FakeTypingSession>(state), nullptr);
        // An early return leaves applied[t] at 0, which then fails the comparison with the round
        // number.
        if (service == nullptr || threadHost.activate(service, 0) != S_OK) return;
        for (int i = 0; i < 3; ++i) service->applySettings(false);
        // Each thread writes its own slot and the main thread reads them after the joins, so no
        // lock is needed.
        applied[t] = service->settingsGeneration();
        threadHost.deactivate();
        service->Release();
        threadHost.shutdown();
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(holder_->generation(), round);
    EXPECT_EQ(applied[0], round);
    EXPECT_EQ(applied[1], round);
    EXPECT_EQ(holder_->currentSettings()->vniMode, round & 1);
  }
}

}  // namespace
}  // namespace sln::tip
