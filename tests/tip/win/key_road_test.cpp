// A key through the text service on the test host: classification, the key sink, the
// synchronous key edit session and TsfTextSink, with an application that types the keys
// the service lets through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "tests/tip/host/app_window_recorder.h"
#include "tests/tip/host/fakes.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/core_typing_session.h"
#include "tip/installed_app.h"
#include "tip/win/app_peer.h"
#include "tip/win/key_injection.h"
#include "tip/win/module.h"
#include "tip/win/settings_holder.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

using host::FakeTipPlatform;
using host::HostContext;
using host::HostDocument;
using host::HostDocumentMgr;
using host::HostProfile;
using host::TsfHost;

class KeyRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::makeTempFolder(L"keyroad");
    wchar_t old[32768];
    DWORD units = GetEnvironmentVariableW(L"LOCALAPPDATA", old, 32768);
    hadLocal_ = units > 0 && units < 32768;
    if (hadLocal_) oldLocal_.assign(old, units);
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder_.c_str());
    holder_ = std::make_unique<SettingsHolder>(platform_);
    moduleObjects_ = moduleObjectCount();
  }

  void TearDown() override {
    if (host_) {
      host_->deactivate();
      EXPECT_TRUE(host_->ledger().violations.empty()) << host_->ledger().violations.front();
      service_->Release();
      service_ = nullptr;
      host_->shutdown();
      host_.reset();
    }
    EXPECT_EQ(moduleObjectCount(), moduleObjects_);
    holder_.reset();
    SetEnvironmentVariableW(L"LOCALAPPDATA", hadLocal_ ? oldLocal_.c_str() : nullptr);
    host::removeTree(folder_);
  }

  HostContext* start(DWORD flags = 0, HostProfile profile = {}, const std::u16string& text = u"",
                     host::HostOptions options = {}) {
    TsfHost::resetKeyState();
    host_ = std::make_unique<TsfHost>(options);
    document_ = host_->addDocument(profile, text);
    host_->focus(document_);
    service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), nullptr);
    EXPECT_NE(service_, nullptr);
    EXPECT_EQ(host_->activate(service_, flags), S_OK);
    return host_->context(document_);
  }

  // Each character as its key on the US layout; a key the service lets through is
  // typed by the application at the caret.
  void type(HostContext* context, const std::u16string& keys) {
    for (char16_t c : keys) {
      WPARAM vk = (c >= u'a' && c <= u'z') ? static_cast<WPARAM>(c - 32) : static_cast<WPARAM>(c);
      if (c == u'\b') vk = VK_BACK;
      const bool eaten = host_->keyDown(vk);
      host_->keyUp(vk);
      if (eaten) {
        ++eatenKeys_;
        continue;
      }
      host_->applicationType(context, std::u16string(1, c));
    }
  }

  FakeTipPlatform platform_;
  std::wstring folder_;
  std::wstring oldLocal_;
  bool hadLocal_ = false;
  std::unique_ptr<SettingsHolder> holder_;
  std::unique_ptr<TsfHost> host_;
  HostDocumentMgr* document_ = nullptr;
  TextService* service_ = nullptr;
  LONG moduleObjects_ = 0;
  int eatenKeys_ = 0;
};

TEST_F(KeyRoadTest, TypesVietInPlace) {
  HostContext* context = start();
  type(context, u"vieetj ");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t ");
  EXPECT_EQ(context->document().selectionStart, 5);
  EXPECT_EQ(service_->heldComposition(), nullptr);
  // The two changing keys (the second e, j) were eaten; each key the session took went
  // through exactly one synchronous session, the rest reached the application.
  EXPECT_EQ(eatenKeys_, 2);
  EXPECT_EQ(context->requests, 7);
}

TEST_F(KeyRoadTest, TypesVietInACompositionField) {
  HostContext* context = start(TF_TMAE_CONSOLE);
  type(context, u"vieetj");
  EXPECT_EQ(service_->fieldKind(), FieldKind::CompositionOnly);
  EXPECT_NE(service_->heldComposition(), nullptr);
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
  ASSERT_FALSE(context->document().attributes.empty());
  EXPECT_EQ(context->document().attributes.front().atom, static_cast<LONG>(service_->inputAttributeAtom()));
  type(context, u" ");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t ");
  EXPECT_EQ(service_->heldComposition(), nullptr);
}

TEST_F(KeyRoadTest, ACompositionWhoseFirstTextFailsIsEndedAndTheKeyTyped) {
  HostProfile failing;
  failing.failCompositionText = true;
  HostContext* context = start(TF_TMAE_CONSOLE, failing);
  type(context, u"a");
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_EQ(context->composition(), nullptr);
  EXPECT_EQ(context->document().text, u"a");
  EXPECT_EQ(eatenKeys_, 0);
}

TEST_F(KeyRoadTest, ARefusedSessionLetsTheLetterThroughAndStartsANewWord) {
  HostProfile refusing;
  refusing.refuseSessions = true;
  HostContext* context = start(0, refusing);
  setDebugLogEnabled(false);
  type(context, u"vieetj ");
  // Nothing was edited: every key reached the application as typed.
  EXPECT_EQ(context->document().text, u"vieetj ");
  EXPECT_EQ(eatenKeys_, 0);
}

TEST_F(KeyRoadTest, ReadOnlyAndPasswordFieldsGetNoTyping) {
  HostProfile readOnly;
  readOnly.readOnly = true;
  HostContext* context = start(0, readOnly);
  type(context, u"aa");
  EXPECT_EQ(service_->fieldKind(), FieldKind::NoTyping);
  EXPECT_EQ(eatenKeys_, 0);
  TearDown();
  SetUp();
  HostProfile ansi;
  ansi.notUnicode = true;
  context = start(0, ansi);
  type(context, u"vieetj");
  EXPECT_EQ(service_->fieldKind(), FieldKind::NoTyping);
  EXPECT_EQ(context->document().text, u"vieetj");
}

TEST_F(KeyRoadTest, PasswordScopeIsNotTyped) {
  HostProfile password;
  password.inputScopes = {IS_PASSWORD};
  HostContext* context = start(0, password);
  type(context, u"vieetj ");
  EXPECT_EQ(context->document().text, u"vieetj ");
}

TEST_F(KeyRoadTest, ChromiumAddressBarComposesFromTheFirstLetter) {
  HostProfile url;
  url.inputScopes = {IS_URL};
  platform_.ownImage = L"C:\\Program Files\\Google\\chrome.exe";
  HostContext* context = start(0, url);
  type(context, u"v");
  if (holder_->exeKey() != "chrome.exe") GTEST_SKIP() << "the holder reads the image name once per process";
  EXPECT_NE(service_->heldComposition(), nullptr);
}

// The search box's web view runs in msedgewebview2.exe: the rule goes by the application
// that hosts it.
TEST_F(KeyRoadTest, TheWindowsSearchBoxInAWebViewComposesFromTheFirstLetter) {
  HostProfile asyncStore;
  asyncStore.transitory = true;
  platform_.ownImage = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\msedgewebview2.exe";
  constexpr DWORD kSearchProcess = 5151;
  platform_.images[kSearchProcess] = L"C:\\Windows\\SystemApps\\SearchHost.exe";
  TsfHost::resetKeyState();
  host_ = std::make_unique<TsfHost>();
  document_ = host_->addDocument(asyncStore, u"");
  platform_.windowOwners[host_->window(document_)] = kSearchProcess;
  host_->focus(document_);
  service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), nullptr);
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  if (holder_->exeKey() != "msedgewebview2.exe") GTEST_SKIP() << "the holder reads the image name once per process";
  host_->focus(document_);  // the web view's host is looked up on a focus change
  EXPECT_EQ(holder_->effectiveAppKey(), "searchhost.exe");
  HostContext* context = host_->context(document_);
  type(context, u"v");
  EXPECT_NE(service_->heldComposition(), nullptr);
  type(context, u"ieetj");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
}

TEST_F(KeyRoadTest, AnUndoneReplaceReTakesTheWordIntoAComposition) {
  HostContext* context = start();
  type(context, u"vieet");
  ASSERT_EQ(context->document().text, u"vi\u00EAt");
  // The application undoes our replace of "vie" by "vi\u00EA"; the caret stays after "t".
  ASSERT_TRUE(host_->undoServiceReplace(context));
  ASSERT_EQ(context->document().text, u"viet");
  type(context, u"j");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
  EXPECT_NE(service_->heldComposition(), nullptr);
  type(context, u" ");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t ");
  // The class is remembered: the next word composes from its first letter.
  EXPECT_EQ(service_->failureRing().count(), 1u);
  type(context, u"a");
  EXPECT_NE(service_->heldComposition(), nullptr);
  // The memory is the application's: it outlives a deactivation.
  host_->deactivate();
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  EXPECT_EQ(service_->failureRing().count(), 1u);
}

// The page's store is two keys behind what the field shows (a transitory field, as
// Chromium's): the service reads stale text and must neither double nor lose a letter.
// The first word finds the lag and goes as typed; the next composes from its first letter.
TEST_F(KeyRoadTest, ALaggingStoreTypesTheNextWordAsACompositionWithoutDoublingOrLosing) {
  HostProfile lagging;
  lagging.lagKeys = 2;
  lagging.transitory = true;
  HostContext* context = start(0, lagging);
  type(context, u"vieetj ");
  host_->catchUp(context);
  EXPECT_EQ(context->document().text, u"vieetj ");
  eatenKeys_ = 0;
  type(context, u"vieetj ");
  host_->catchUp(context);
  EXPECT_EQ(context->document().text, u"vieetj vi\u1EC7t ");
  EXPECT_EQ(eatenKeys_, 6);
  EXPECT_EQ(service_->heldComposition(), nullptr);
}

// A lagging store the service cannot tell from its flags: once it failed to show the
// typed keys, a tone key may not reach back into the stale word before its caret.
TEST_F(KeyRoadTest, AnUnmarkedLaggingStoreIsNeverReEditedFromItsStaleView) {
  HostProfile lagging;
  lagging.lagKeys = 2;
  HostContext* context = start(0, lagging);
  type(context, u"vieetj ");
  host_->catchUp(context);
  EXPECT_EQ(context->document().text, u"vieetj ");
}

TEST_F(KeyRoadTest, APartialResetWaitsAndAnyOtherChangeDropsTheWord) {
  HostContext* context = start();
  type(context, u"vieet");
  // Mid-way through re-setting its text the field shows only the start of the word.
  host_->applicationEdit(context, 0, 4, u"vi");
  host_->applicationEdit(context, 2, 2, u"\u00EAt");
  type(context, u"j");
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");

  type(context, u" xin");
  host_->applicationEdit(context, 0, 0, u"Q");  // far from the word, the caret after it
  host_->applicationEdit(context, static_cast<LONG>(context->document().text.size()), static_cast<LONG>(context->document().text.size()), u"9");
  type(context, u"s");
  // The word was dropped: "s" starts a new word and stays a letter.
  EXPECT_EQ(context->document().text, u"Qvi\u1EC7t xin9s");
}

TEST_F(KeyRoadTest, ARefusingParentIsGivenUpOnceAndTheContextRetried) {
  host_ = std::make_unique<TsfHost>();
  HostProfile refusing;
  refusing.refuseSessions = true;
  HostDocumentMgr* parent = host_->addDocument(refusing, u"");
  HostProfile transitory;
  transitory.transitory = true;
  document_ = host_->addDocument(transitory, u"");
  host_->setTransitoryParent(document_, parent);
  host_->focus(document_);
  service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), nullptr);
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  HostContext* child = host_->context(document_);
  HostContext* parentContext = host_->context(parent);

  type(child, u"vieetj ");
  EXPECT_EQ(child->document().text, u"vi\u1EC7t ");
  EXPECT_EQ(parentContext->requests, 1);
  // The parent stays given up for the field: the next word composes in the child.
  type(child, u"ddi");
  EXPECT_EQ(service_->fieldKind(), FieldKind::CompositionOnly);
  EXPECT_EQ(parentContext->requests, 1);
  EXPECT_EQ(child->document().text, u"vi\u1EC7t \u0111i");
  EXPECT_EQ(service_->parentContext(), nullptr);
}

TEST_F(KeyRoadTest, AParentThatTakesEditsGetsThemAndItsEditWindowIsRead) {
  host_ = std::make_unique<TsfHost>();
  HostDocumentMgr* parent = host_->addDocument({}, u"");
  HostProfile transitory;
  transitory.transitory = true;
  transitory.windowClass = L"Edit";
  document_ = host_->addDocument(transitory, u"");
  host_->setTransitoryParent(document_, parent);
  host_->focus(document_);
  service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), nullptr);
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  HostContext* parentContext = host_->context(parent);

  type(parentContext, u"vieetj");
  EXPECT_EQ(service_->fieldKind(), FieldKind::ParentEdits);
  EXPECT_EQ(parentContext->document().text, u"vi\u1EC7t");
  ASSERT_EQ(service_->parentContext(), static_cast<ITfContext*>(parentContext));

  HWND edit = host_->window(document_);
  SetWindowTextW(edit, L"xin vi\u1EC7t");
  SendMessageW(edit, EM_SETSEL, 10, 10);
  EXPECT_EQ(service_->isTypedWordBeforeEditCaret(parentContext, u"vi\u1EC7t"), 1);
  EXPECT_NE(service_->isTypedWordBeforeEditCaret(parentContext, u"xin"), 1);
  SendMessageW(edit, EM_SETSEL, 2, 10);
  EXPECT_NE(service_->isTypedWordBeforeEditCaret(parentContext, u"vi\u1EC7t"), 1);
  // Only the held parent context is answered for.
  EXPECT_EQ(service_->isTypedWordBeforeEditCaret(host_->context(document_), u"vi\u1EC7t"), 0);
}

TEST_F(KeyRoadTest, WindowClassesChooseTheWayOfTyping) {
  {
    HostProfile wpf;
    wpf.windowClass = L"HwndWrapper[app.exe;;1]";
    HostContext* context = start(0, wpf);
    type(context, u"a");
    TypingSession* s = service_->session().typingSession();
    EXPECT_TRUE(s->immHost);
    EXPECT_TRUE(s->inPlaceOff);
    EXPECT_FALSE(s->appGetsKeys);
    EXPECT_NE(service_->heldComposition(), nullptr);
    TearDown();
    SetUp();
  }
  {
    HostProfile edit;
    edit.windowClass = L"Edit";
    HostContext* context = start(0, edit);
    type(context, u"a");
    TypingSession* s = service_->session().typingSession();
    EXPECT_FALSE(s->inPlaceOff);
    EXPECT_TRUE(s->appGetsKeys);
    EXPECT_EQ(service_->heldComposition(), nullptr);
    TearDown();
    SetUp();
  }
  {
    HostProfile ribbon;
    ribbon.windowClass = L"NetUIHWND";
    platform_.ownImage = L"C:\\Office\\WINWORD.EXE";
    HostContext* context = start(0, ribbon);
    type(context, u"a");
    if (holder_->exeKey() == "winword.exe") {
      EXPECT_NE(service_->heldComposition(), nullptr);
    }
  }
}

TEST_F(KeyRoadTest, InjectedKeysAreNeverTaken) {
  HostContext* context = start();
  SetMessageExtraInfo(0x534C4E31);
  type(context, u"aa");
  SetMessageExtraInfo(0);
  EXPECT_EQ(eatenKeys_, 0);
  EXPECT_EQ(context->document().text, u"aa");
  EXPECT_FALSE(service_->session().wordInProgress());
}

class FakeInjector final : public KeyInjector {
 public:
  std::vector<INPUT> sent;
  UINT send(const INPUT* inputs, UINT count) override {
    sent.insert(sent.end(), inputs, inputs + count);
    return count;
  }
};

// A Vietnamese layout whose number row types accented letters.
class FakeVietnameseLayout final : public KeyboardLayoutProbe {
 public:
  HKL layout = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x042A042A));
  HKL currentLayout() override { return layout; }
  int typedBy(UINT virtualKey, const BYTE*, wchar_t* buffer, int, HKL) override {
    if (virtualKey == '1') {
      buffer[0] = L'\u0103';
      return 1;
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
      buffer[0] = static_cast<wchar_t>(virtualKey + 32);
      return 1;
    }
    return 0;
  }
};

TEST_F(KeyRoadTest, ADigitOfAVietnameseLayoutIsRetypedInPlaceInOrder) {
  FakeInjector injector;
  FakeVietnameseLayout layout;
  HostContext* context = start();
  service_->setKeySeams(injector, layout);
  type(context, u"a1b");
  // The digit is typed by the service in the field, in its place; nothing is sent.
  EXPECT_EQ(context->document().text, u"a1b");
  EXPECT_TRUE(injector.sent.empty());
  EXPECT_GE(eatenKeys_, 1);

  // A US layout retypes nothing.
  layout.layout = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
  eatenKeys_ = 0;
  type(context, u" 1");
  EXPECT_EQ(eatenKeys_, 0);
  EXPECT_EQ(context->document().text, u"a1b 1");
}

TEST_F(KeyRoadTest, TheLayoutRetypeSendsTheKeyWhereTheStoreTakesNoEditsAndNeverInReadOnly) {
  FakeInjector injector;
  FakeVietnameseLayout layout;
  {
    host_ = std::make_unique<TsfHost>();
    HostProfile transitory;
    transitory.transitory = true;
    document_ = host_->addDocument(transitory, u"");
    host_->setCuasEmulated(document_);
    host_->focus(document_);
    service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), nullptr);
    ASSERT_EQ(host_->activate(service_, 0), S_OK);
    service_->setKeySeams(injector, layout);
    EXPECT_TRUE(host_->keyDown('1'));
    EXPECT_TRUE(service_->session().typingSession()->immHost);
    ASSERT_EQ(injector.sent.size(), 2u);
    EXPECT_EQ(injector.sent[0].ki.wScan, u'1');
    EXPECT_EQ(injector.sent[0].ki.dwFlags, static_cast<DWORD>(KEYEVENTF_UNICODE));
    EXPECT_EQ(injector.sent[1].ki.dwFlags, static_cast<DWORD>(KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    EXPECT_EQ(injector.sent[0].ki.dwExtraInfo, kInjectionMarker);
    TearDown();
    SetUp();
  }
  injector.sent.clear();
  HostProfile readOnly;
  readOnly.readOnly = true;
  start(0, readOnly);
  service_->setKeySeams(injector, layout);
  EXPECT_FALSE(host_->keyDown('1'));
  EXPECT_TRUE(injector.sent.empty());
}

TEST_F(KeyRoadTest, AConsoleAsksTheHookAndComposesUntilItTypesThere) {
  host::AppWindowRecorder app;
  // The fake app passes for the installed one, at our integrity level.
  constexpr DWORD kAppProcess = 4242;
  const std::wstring dll = ownModulePath();
  const std::u16string image = installedAppImage(std::u16string(dll.begin(), dll.end()));
  platform_.windowOwners[app.window()] = kAppProcess;
  platform_.images[kAppProcess] = std::wstring(image.begin(), image.end());
  platform_.integrity[0] = kMediumIntegrityRid;
  platform_.integrity[kAppProcess] = kMediumIntegrityRid;
  HostContext* context = start(TF_TMAE_CONSOLE);
  type(context, u"a");
  auto requests = app.commandsOf(static_cast<WPARAM>(AppCommand::TipHandover));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].lParam, 1u);  // no word passed
  EXPECT_NE(service_->heldComposition(), nullptr);
  type(context, u" ");
  // The hook types here now: the text service lets the keys through.
  SetPropW(host_->window(document_), kDirectOnProperty, reinterpret_cast<HANDLE>(1));
  eatenKeys_ = 0;
  type(context, u"vieetj");
  EXPECT_EQ(eatenKeys_, 0);
  EXPECT_EQ(context->document().text, u"a vieetj");
  RemovePropW(host_->window(document_), kDirectOnProperty);
}

class ChordTest : public KeyRoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChordTest, CtrlShiftTogglesOnceAndCtrlShiftADoesNot) {
  host::HostOptions options;
  options.keyStateAfter = GetParam();
  start(0, {}, u"", options);
  ASSERT_TRUE(holder_->vietnamese());
  host_->keyDown(VK_CONTROL);
  host_->keyDown(VK_SHIFT);
  host_->keyUp(VK_SHIFT);
  host_->keyUp(VK_CONTROL);
  EXPECT_FALSE(holder_->vietnamese());

  host_->keyDown(VK_LCONTROL);
  host_->keyDown(VK_LSHIFT);
  host_->keyDown('A');
  host_->keyUp('A');
  host_->keyUp(VK_LSHIFT);
  host_->keyUp(VK_LCONTROL);
  EXPECT_FALSE(holder_->vietnamese());

  host_->keyDown(VK_SHIFT);
  host_->keyDown(VK_CONTROL);
  host_->keyUp(VK_CONTROL);
  host_->keyUp(VK_SHIFT);
  EXPECT_TRUE(holder_->vietnamese());
  TsfHost::resetKeyState();
}

INSTANTIATE_TEST_SUITE_P(KeyStateOrder, ChordTest, ::testing::Values(false, true));

}  // namespace
}  // namespace sln::tip
