// The text service and a fake desktop app on the test host: the message window, the
// text-tool road with its statuses, the checked peer, the hint channel, suspend and
// resume, the language toggle, the window marks and the handover to the app's hook.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_snapshot.h"
#include "core/tip_payloads.h"
#include "tests/tip/host/fake_app.h"
#include "tests/tip/host/environment_value.h"
#include "tests/tip/host/fakes.h"
#include "tests/tip/host/service_profile.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/installed_app.h"
#include "tip/win/app_peer.h"
#include "tip/win/guids.h"
#include "tip/win/message_window.h"
#include "tip/win/settings_holder.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

using host::FakeApp;
using host::EnvironmentValue;
using host::FakeTipPlatform;
using host::FakeTypingSession;
using host::HostContext;
using host::HostDocumentMgr;
using host::HostProfile;
using host::TsfHost;

// Process id behind the app's window in the fake platform. Tests change the image path, integrity
// or window owner stored for it to alter how the service judges the app.
constexpr DWORD kAppProcess = 4242;
// Command numbers as the fake app receives them; the tests pick and compare posted commands by
// these.
constexpr WPARAM kSetLanguage = 6, kHandover = 7, kStoreLanguage = 8, kTextToolStatus = 9, kToggled = 10;

// Empties this thread's queue without waiting. Messages that a handler posts meanwhile are handled
// in the same run, but one that another thread posts later needs a further call.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}


// The hint pipeline's side of the window, as a recorder. It takes an SLH2 as the pipeline
// does: once for the awaited job, until the posted reply was handled.
class RecordingHints final : public CaretHintPort {
 public:
  // Refers to the fixture's list, so the recorded calls can still be read after the service has
  // destroyed this object.
  std::vector<std::string>& calls;
  // Zero means that no job is awaited, and then any reply is refused.
  uint32_t awaitedJob = 0;
  bool replyPosted = false;
  // Must be set before a reply can be taken, because the reply is posted to this window. The
  // fixture fills it in after activation, when the window exists.
  HWND window = nullptr;
  std::u16string replyText;
  explicit RecordingHints(std::vector<std::string>& into) : calls(into) {}
  void applySwitches(const HintSwitches&) override {}
  void onFocusChange() override {}
  void onDeactivate() override { awaitedJob = 0; }
  void hideAndResetJob() override {
    calls.push_back("hide");
    awaitedJob = 0;
  }
  // Refuses when nothing is awaited, when a reply is already on its way, or when the job id
  // differs. The text is copied because the view belongs to the sender's message, while the posted
  // message is handled after that send has returned.
  bool takeSuggestionReply(uint32_t jobId, std::u16string_view text) override {
    if (awaitedJob == 0 || replyPosted || jobId != awaitedJob) return false;
    replyText = std::u16string(text);
    replyPosted = true;
    return PostMessageW(window, kTipHintReplyMessage, jobId, 0) != 0;
  }
  void onHintCompute(uint32_t jobId) override { calls.push_back("compute " + std::to_string(jobId)); }
  // Clears the awaited job together with the flag, so a second reply for the same job finds
  // nothing waiting.
  void onHintReply(uint32_t jobId) override {
    calls.push_back("reply " + std::to_string(jobId));
    awaitedJob = 0;
    replyPosted = false;
  }
  void onHintClicked() override { calls.push_back("clicked"); }
  void onTimer(uint32_t id) override { calls.push_back("timer " + std::to_string(id)); }
};

// Joins a fake app window, a fake platform and a text-framework host on the test's thread. A test
// calls activate, acts through posted or sent messages, and then reads what the app and the hint
// recorder saw. TearDown calls finish, which checks for leaks, unless the test did so itself.
class AppProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language choice is kept in the registry, so it is removed before and after each test to
    // keep one test from steering the next.
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageKey);
    host::trustAsInstalledApp(platform_, app_.window(), kAppProcess);
    holder_ = std::make_unique<SettingsHolder>(platform_);
    host_ = std::make_unique<TsfHost>();
    pump();  // a thread that left its queue alone for 5 s counts as hung to the app's sends
  }

  void TearDown() override {
    // A test that has called finish leaves service_ null and is not finished twice.
    if (service_ != nullptr) finish();
    setDebugLogEnabled(false);
    host_.reset();
    holder_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageKey);
  }

  void writeSettings(const SettingsRecord& record) { user_.writeSettings(record); }

  // Focuses a document with the given profile and text, then starts the service on it. Clearing
  // the app at the end drops what activation itself sent, so tests count just their own commands.
  // In secure mode the window stored for the hints is null.
  HostContext* activate(const std::u16string& text = u"", HostProfile profile = {}, DWORD flags = 0) {
    document_ = host_->addDocument(profile, text);
    host_->focus(document_);
    auto hints = std::make_unique<RecordingHints>(hintCalls_);
    // Keeps a plain pointer because ownership passes to the service on the next line; it must not
    // be used after the service is released.
    hints_ = hints.get();
    service_ = TextService::create(*holder_, std::make_unique<FakeTypingSession>(session_), std::move(hints));
    EXPECT_EQ(host_->activate(service_, flags), S_OK);
    hints_->window = service_->messageWindow();
    app_.clear();
    return host_->context(document_);
  }

  // Order matters here: deactivation has to remove the sinks, then the test's reference is
  // dropped, then the host shuts down. Only after that can the leak report tell a forgotten
  // reference from one still in use. A further activation needs a new host.
  void finish() {
    host_->deactivate();
    EXPECT_EQ(host_->advisedSinks(), 0);
    std::exchange(service_, nullptr)->Release();
    host_->shutdown();
    EXPECT_EQ(host_->leakReport(), "");
    for (const auto& violation : host_->ledger().violations) ADD_FAILURE() << violation;
  }

  // The app asks for a text tool, as it posts it, and the thread runs its queue.
  void requestTextTool(uint32_t tool, uint32_t requestId) {
    PostMessageW(service_->messageWindow(), kTextToolRequestMessage, tool, requestId);
    // The first run lets the service read the selection and send it, sync gives the app its turn,
    // and the second run handles whatever the app's answer put in this queue.
    pump();
    app_.sync();
    pump();
  }

  // Returns the statuses in the order they arrived, packed as the status helper builds them, so a
  // comparison also catches a duplicate.
  std::vector<uint64_t> statuses() {
    std::vector<uint64_t> found;
    for (const auto& command : app_.commandsOf(kTextToolStatus)) found.push_back(command.lParam);
    return found;
  }

  std::string log() { return user_.log(); }

  host::ServiceProfile user_;
  FakeApp app_;
  FakeTipPlatform platform_;
  std::unique_ptr<SettingsHolder> holder_;
  // Lives in the fixture while the service owns the session object, which lets tests read resets
  // and set keys from outside.
  FakeTypingSession::State session_;
  std::unique_ptr<TsfHost> host_;
  HostDocumentMgr* document_ = nullptr;
  TextService* service_ = nullptr;
  std::vector<std::string> hintCalls_;
  RecordingHints* hints_ = nullptr;
};

// The request id sits above the four bits of the code: status(21, 3) is 21 * 16 + 3 = 339. A code
// above 15 would run into the id.
uint64_t status(uint32_t requestId, uint8_t code) { return uint64_t{requestId} << 4 | code; }

// ---- The window -------------------------------------------------------------------------

TEST_F(AppProtocolTest, TheWindowComesBackAfterDeactivateAndOnASecondThread) {
  activate();
  HWND first = host::findTipWindow(GetCurrentThreadId());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, service_->messageWindow());
  ASSERT_EQ(host_->deactivate(), S_OK);
  EXPECT_EQ(host::findTipWindow(GetCurrentThreadId()), nullptr);
  // The class stays registered for the process; a new activation makes a new window.
  ASSERT_EQ(host_->activate(service_, 0), S_OK);
  HWND again = host::findTipWindow(GetCurrentThreadId());
  ASSERT_NE(again, nullptr);

  HWND other = nullptr;
  DWORD otherThread = 0;
  // The second thread needs its own COM apartment, host and service, and shares just the settings
  // holder. It also passes no hint port, so activation has to work without one.
  std::thread thread([&] {
    host::ComApartment com;
    FakeTypingSession::State state;
    TsfHost threadHost;
    threadHost.focus(threadHost.addDocument({}, u""));
    TextService* service = TextService::create(*holder_, std::make_unique<FakeTypingSession>(state), nullptr);
    // Leaving early keeps the handle null, and the check after the join reports the failure on the
    // main thread.
    if (service == nullptr || threadHost.activate(service, 0) != S_OK) return;
    otherThread = GetCurrentThreadId();
    other = host::findTipWindow(otherThread);
    threadHost.deactivate();
    service->Release();
    threadHost.shutdown();
  });
  // The handle and the thread id are read after the join, so they need no lock.
  thread.join();
  EXPECT_NE(other, nullptr);
  // The first thread's window is still open at this point, so different handles show that each
  // thread has its own.
  EXPECT_NE(other, again);
}

// Windows does not remove a window class when the DLL that registered it is unloaded. The second
// round therefore loads the DLL into a process where the first one may have left something behind.
TEST(AppProtocolDll, TheWindowComesBackAfterTheDllIsUnloadedAndLoadedAgain) {
  host::ComApartment com;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Declared before the host and the COM pointers so that it is destroyed after them; their last
    // calls still run code in the module.
    host::TipDll dll(host::tipDllPath());
    ASSERT_TRUE(dll.loaded());
    TsfHost host;
    host.focus(host.addDocument({}, u""));
    host::ComPtr<IClassFactory> factory;
    host::ComPtr<ITfTextInputProcessorEx> processor;
    ASSERT_EQ(dll.getClassObject(kTextServiceClsid, IID_IClassFactory, factory.putVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITfTextInputProcessorEx, processor.putVoid()), S_OK);
    factory.reset();
    ASSERT_EQ(host.activate(processor.get(), 0), S_OK);
    EXPECT_NE(host::findTipWindow(GetCurrentThreadId()), nullptr);
    host.deactivate();
    // The factory, the processor and the host's references must all be gone before the DLL is
    // asked whether it can be unloaded.
    processor.reset();
    host.shutdown();
    EXPECT_EQ(dll.canUnloadNow(), S_OK);
  }
}

TEST_F(AppProtocolTest, NoWindowOnTheSecureDesktop) {
  // Activation itself still succeeds with this flag; what must be missing is the window other
  // processes could send messages to.
  activate(u"", {}, TF_TMAE_SECUREMODE);
  EXPECT_EQ(service_->messageWindow(), nullptr);
  EXPECT_EQ(host::findTipWindow(GetCurrentThreadId()), nullptr);
}

// ---- Text tools ---------------------------------------------------------------------------

TEST_F(AppProtocolTest, ASelectionTravelsAsSls1AndTheResultReplacesIt) {
  HostContext* context = activate(u"xin chao ban");
  // The end is exclusive, so 4 to 8 selects "chao" out of "xin chao ban".
  context->document().selectionStart = 4;
  context->document().selectionEnd = 8;
  FakeApp::Answers answers;
  answers.transform = [](const std::u16string&) { return std::u16string(u"ch\u00E0o"); };
  app_.setAnswers(answers);
  requestTextTool(0, 21);

  auto selections = app_.selections();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].sender, service_->messageWindow());
  EXPECT_EQ(selections[0].payload.requestId, 21u);
  EXPECT_EQ(selections[0].payload.text, u"chao");
  EXPECT_EQ(context->document().text, u"xin ch\u00E0o ban");
  // The caret ends up behind the inserted text with nothing selected: 4 plus the four units of the
  // result is 8.
  EXPECT_EQ(context->document().selectionStart, 8);
  EXPECT_EQ(context->document().selectionEnd, 8);
  // Code 3 reports that the result was written. The free slot checked next has job id 0, so a
  // later result cannot match this job.
  EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(21, 3)}));
  EXPECT_EQ(service_->textToolSlot().jobId, 0u);
}

// Sets the limit at 20000 UTF-16 units. They take 40000 bytes and the payload's header another 8.
TEST_F(AppProtocolTest, TwentyThousandUnitsTravelAndOneMoreEndsWithStatusFour) {
  std::u16string text(20001, u'a');
  HostContext* context = activate(text);
  context->document().selectionStart = 0;
  context->document().selectionEnd = 20000;
  requestTextTool(1, 5);
  auto selections = app_.selections();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].payload.text.size(), 20000u);  // 40008 bytes
  // No transform was set, so the app has sent no result and the job stays open without a status.
  // The next request takes its place.
  EXPECT_TRUE(statuses().empty());

  app_.clear();
  context->document().selectionEnd = 20001;
  requestTextTool(1, 6);
  EXPECT_TRUE(app_.selections().empty());
  // One unit over the limit is not shortened: nothing is sent, and the request ends with code 4.
  EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(6, 4)}));
}

// These requests end before any text leaves the field. Code 2 stands for a protected field, 4 for
// a field that cannot be changed or has no selection, and 1 for a refused read.
TEST_F(AppProtocolTest, EveryRoadOfTheTextToolEndsWithOneStatus) {
  struct Case {
    const char* name;
    HostProfile profile;
    LONG start, end;
    uint8_t code;
  } cases[] = {
      {"read-only field", HostProfile{.readOnly = true}, 0, 3, 4},
      {"password field", HostProfile{.inputScopes = {IS_PASSWORD}}, 0, 3, 2},
      {"PIN field", HostProfile{.inputScopes = {static_cast<InputScope>(64)}}, 0, 3, 2},
      {"nothing selected", HostProfile{}, 2, 2, 4},
      {"read session refused", HostProfile{.refuseSessions = true}, 0, 3, 1},
  };
  uint32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostContext* context = activate(u"abcdef", c.profile);
    context->document().selectionStart = c.start;
    context->document().selectionEnd = c.end;
    // A fresh id per row ensures that a status left over from an earlier row cannot satisfy this
    // one.
    requestTextTool(0, ++id);
    EXPECT_TRUE(app_.selections().empty());
    EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(id, c.code)}));
    EXPECT_EQ(service_->textToolSlot().jobId, 0u);
    finish();
    // finish has shut the old host down, so the next field profile starts on a new one.
    host_ = std::make_unique<TsfHost>();
  }
}

TEST_F(AppProtocolTest, NoFocusedFieldFallsBackToTheClipboard) {
  activate(u"abc");
  host_->focus(nullptr);
  app_.clear();
  requestTextTool(0, 9);
  // Gives the same code 1 as a refused read: in both cases the service could not get at the text.
  EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(9, 1)}));
}

TEST_F(AppProtocolTest, ASelectionThatChangedBeforeTheResultIsNotReplaced) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  // With no transform set the job stays open, which lets the test change the selection before it
  // sends the result itself.
  requestTextTool(0, 30);
  ASSERT_EQ(app_.selections().size(), 1u);
  // Shrinks the selection from "abc" to "ab" while the result is still on its way.
  context->document().selectionEnd = 2;
  // The answer 1 says that the result belongs to the open job. The selection is compared later,
  // when the queue runs, and that is where the write is given up with code 4.
  EXPECT_EQ(app_.sendTextToolResult(service_->messageWindow(), {30, 0, u"XYZ"}), 1);
  pump();
  EXPECT_EQ(context->document().text, u"abcdef");
  EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(30, 4)}));
  // The job is over: a late result for it is refused.
  EXPECT_EQ(app_.sendTextToolResult(service_->messageWindow(), {30, 0, u"XYZ"}), 0);
}

// In this field sessions wait until the test runs them, so the write can be held back until after
// deactivation. The service must then recognise that its permission to write has ended.
TEST_F(AppProtocolTest, AWriteThatRunsAfterDeactivationWritesNothing) {
  HostContext* context = activate(u"abcdef", HostProfile{.queueSessions = true});
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  // Posted by hand instead of through requestTextTool, because the queued read has to be run
  // between the two steps.
  PostMessageW(service_->messageWindow(), kTextToolRequestMessage, 0, 60);
  pump();
  host_->runQueuedSessions();  // the read
  pump();
  app_.sync();
  pump();
  ASSERT_EQ(app_.selections().size(), 1u);
  EXPECT_EQ(app_.sendTextToolResult(service_->messageWindow(), {60, 0, u"XYZ"}), 1);
  pump();
  ASSERT_GE(host_->queuedSessions(), 1u);  // the write waits for the lock
  host_->deactivate();
  host_->runQueuedSessions();
  EXPECT_EQ(context->document().text, u"abcdef");
  pump();
  // Excludes the status for a finished write and leaves open whether another status is sent.
  for (uint64_t s : statuses()) EXPECT_NE(s, status(60, 3));
}

TEST_F(AppProtocolTest, ASelectionTheAppDidNotTakeOrAHungAppEndsWithNoStatus) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  FakeApp::Answers answers;
  // The app receives the selection but answers that it did not take it. The job ends there, since
  // no result will follow.
  answers.takeSelections = false;
  app_.setAnswers(answers);
  requestTextTool(0, 40);
  EXPECT_EQ(app_.selections().size(), 1u);
  EXPECT_TRUE(statuses().empty());
  EXPECT_EQ(service_->textToolSlot().jobId, 0u);

  // Goes back to the default answers, so that in the second half the hang is the one cause of
  // failure.
  app_.setAnswers({});
  app_.hang();
  PostMessageW(service_->messageWindow(), kTextToolRequestMessage, 0, 41);
  pump();  // the SLS1 send gives up after its time-out
  EXPECT_EQ(service_->textToolSlot().jobId, 0u);
  // The saved range must be let go along with the job, or it would keep a reference into the
  // document.
  EXPECT_EQ(service_->textToolSlot().range, nullptr);
  app_.resume();
  EXPECT_TRUE(statuses().empty());
}

// There is room for one job. Request 51 takes the place of 50, so a result carrying id 50 no
// longer matches, even though the same text is selected.
TEST_F(AppProtocolTest, ANewRequestReplacesAnUnfinishedOneAndItsLateResultIsRefused) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  requestTextTool(0, 50);
  requestTextTool(2, 51);
  EXPECT_EQ(app_.sendTextToolResult(service_->messageWindow(), {50, 0, u"X"}), 0);
  // The tool field is not compared.
  EXPECT_EQ(app_.sendTextToolResult(service_->messageWindow(), {51, 4, u"ABC"}), 1);
  pump();
  EXPECT_EQ(context->document().text, u"ABCdef");
  EXPECT_EQ(statuses(), (std::vector<uint64_t>{status(51, 3)}));
}

// ---- The checked peer ---------------------------------------------------------------------

TEST_F(AppProtocolTest, EveryMalformedOrUnexpectedPayloadIsRefused) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  // A text job and, on the next line, an awaited hint job are both open, so a refusal below cannot
  // be blamed on a missing job.
  requestTextTool(0, 60);
  hints_->awaitedJob = 7;
  HWND tip = service_->messageWindow();
  std::vector<uint8_t> good;
  ASSERT_EQ(buildTextToolPayload({60, 0, u"X"}, good), PayloadStatus::Ok);
  std::vector<uint8_t> reply = buildSuggestionReply({7, 1, 0, u"y"});
  std::vector<uint8_t> badKind = buildSuggestionReply({7, 5, 0, u"y"});
  // Two bytes, one UTF-16 unit, above the largest payload of 40008. The request id in the first
  // byte matches the open job, which leaves the length as the reason to refuse; the long reply is
  // prepared the same way.
  std::vector<uint8_t> big(40010, 0);
  big[0] = 60;
  std::vector<uint8_t> bigReply(814, 0);
  bigReply[0] = 7;
  bigReply[4] = 1;
  struct Case {
    const char* name;
    uint32_t tag;
    const void* bytes;
    size_t size;
  } cases[] = {
      {"another tag", kTagSls1, good.data(), good.size()},
      {"SLH1 tag", kTagSlh1, reply.data(), reply.size()},
      {"null pointer", kTagSls2, nullptr, 10},
      {"short", kTagSls2, good.data(), 7},
      {"odd", kTagSls2, good.data(), good.size() - 1},
      {"too long", kTagSls2, big.data(), big.size()},
      {"reply too long", kTagSlh2, bigReply.data(), bigReply.size()},
      {"reply odd", kTagSlh2, reply.data(), reply.size() - 1},
      {"reply short", kTagSlh2, reply.data(), 11},
      {"reply kind 5", kTagSlh2, badKind.data(), badKind.size()},
  };
  // Each row goes out through the app's own window, so the sender is accepted and the answer 0
  // comes from the tag, the pointer, the length or the kind.
  for (const Case& c : cases) {
    EXPECT_EQ(app_.sendRaw(tip, c.tag, c.bytes, c.size), 0) << c.name;
  }
  EXPECT_EQ(app_.sendReply(tip, {8, 1, 0, u"y"}), 0) << "another job id";
  EXPECT_EQ(app_.sendTextToolResult(tip, {61, 0, u"X"}), 0) << "another request id";
  EXPECT_EQ(context->document().text, u"abcdef");
  EXPECT_FALSE(hints_->replyPosted);
  // The refused messages must not have used up the open job.
  EXPECT_EQ(service_->textToolSlot().jobId, 60u);
  // The refusals were the payloads': the awaited job's own answer is taken.
  EXPECT_EQ(app_.sendRaw(tip, kTagSlh2, reply.data(), reply.size()), 1);
}

TEST_F(AppProtocolTest, ResultsFromAnotherWindowOrProcessAreRefused) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  requestTextTool(0, 70);
  HWND tip = service_->messageWindow();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(buildTextToolPayload({70, 0, u"X"}, bytes), PayloadStatus::Ok);
  COPYDATASTRUCT data{kTagSls2, static_cast<DWORD>(bytes.size()), bytes.data()};

  // Another window of this process as the sender.
  HWND stranger = host_->window(document_);
  // The payload and the tag are right here, and the sender is a window of the test process instead
  // of the app's.
  EXPECT_EQ(SendMessageW(tip, WM_COPYDATA, reinterpret_cast<WPARAM>(stranger), reinterpret_cast<LPARAM>(&data)), 0);

  // The app's window, but its process is no installed app.
  std::vector<std::pair<const char*, std::function<void()>>> impostors = {
      {"elsewhere", [&] { platform_.images[kAppProcess] = L"C:\\Users\\me\\Downloads\\Selvarine.exe"; }},
      {"low integrity", [&] { platform_.integrity[kAppProcess] = 0x1000; }},
      {"unreadable", [&] { platform_.images.erase(kAppProcess); }},
  };
  for (auto& impostor : impostors) {
    SCOPED_TRACE(impostor.first);
    // Starts each round from a trusted app, so the single change made next is what causes the
    // refusal.
    platform_.images[kAppProcess] = host::installedAppImagePath();
    platform_.integrity[kAppProcess] = kMediumIntegrityRid;
    impostor.second();
    // A new process behind the window: the cached verdict does not carry over.
    platform_.windowOwners[app_.window()] = kAppProcess + 1;
    // Copies the altered entries to the new process id. For the unreadable case this lookup puts
    // an empty path back under the old id and copies it, so the empty entry is removed below to
    // make the image missing again.
    platform_.images[kAppProcess + 1] = platform_.images[kAppProcess];
    platform_.integrity[kAppProcess + 1] = platform_.integrity[kAppProcess];
    if (platform_.images[kAppProcess].empty()) platform_.images.erase(kAppProcess + 1);
    EXPECT_EQ(app_.sendTextToolResult(tip, {70, 0, u"X"}), 0);
    // Gives the window back to its old owner so that the next round starts with the same change of
    // process.
    platform_.windowOwners[app_.window()] = kAppProcess;
  }
  EXPECT_EQ(context->document().text, u"abcdef");
}

TEST_F(AppProtocolTest, TypedTextNeverReachesAWindowThatIsNoInstalledApp) {
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  // The file name is right and the folder is wrong, so a check of the name alone would let the
  // text out.
  platform_.images[kAppProcess] = L"C:\\Temp\\Selvarine.exe";
  requestTextTool(0, 80);
  EXPECT_TRUE(app_.selections().empty());
  // A status would go to the same window, so the refusal stays silent, and the job must still be
  // closed.
  EXPECT_TRUE(statuses().empty());
  EXPECT_EQ(service_->textToolSlot().jobId, 0u);
  EXPECT_FALSE(service_->sendSuggestionRequest({1, 4, 0, u"words"}));
  EXPECT_TRUE(app_.jobs().empty());
}

// Inside an app container the service may be unable to open the app's process. An unreadable image
// then does not count against the window, which differs from the ordinary case where it leads to
// refusal.
TEST_F(AppProtocolTest, AnAppContainerHostTrustsTheWindowFoundByClass) {
  platform_.appContainer = true;
  platform_.images.erase(kAppProcess);  // it cannot open the app's process at all
  HostContext* context = activate(u"abcdef");
  context->document().selectionStart = 0;
  context->document().selectionEnd = 3;
  requestTextTool(0, 90);
  EXPECT_EQ(app_.selections().size(), 1u);
  platform_.images[kAppProcess + 1] = L"C:\\Temp\\Selvarine.exe";
  platform_.windowOwners[app_.window()] = kAppProcess + 1;
  // A process it can open is still checked.
  EXPECT_FALSE(service_->sendSuggestionRequest({1, 4, 0, u"w"}));
}

// ---- Hint channel -------------------------------------------------------------------------

TEST_F(AppProtocolTest, AHintReplyIsTakenOnceForItsJob) {
  activate();
  FakeApp::Answers answers;
  answers.reply = [](const SuggestionRequest& request) { return request.text + u"!"; };
  app_.setAnswers(answers);
  // The job must be awaited before the request goes out, because the reply is checked against it
  // on arrival.
  hints_->awaitedJob = 12;
  ASSERT_TRUE(service_->sendSuggestionRequest({12, 1, 0x55, u"vieet"}));
  app_.sync();
  // Runs the posted reply message, which calls onHintReply and ends the job.
  pump();
  auto jobs = app_.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].sender, service_->messageWindow());
  EXPECT_EQ(jobs[0].payload.value, 0x55u);
  EXPECT_EQ(hintCalls_, (std::vector<std::string>{"reply 12"}));
  EXPECT_EQ(hints_->replyText, u"vieet!");
  // The job id is right, but the job ended with its first reply, so the text already shown cannot
  // be replaced.
  EXPECT_EQ(app_.sendReply(service_->messageWindow(), {12, 1, 0, u"again"}), 0);

  // A job the app never answers within the time-out: the send fails when it hangs.
  app_.hang();
  EXPECT_FALSE(service_->sendSuggestionRequest({13, 1, 0, u"x"}));
  app_.resume();
}

TEST_F(AppProtocolTest, TheWindowHandsHintMessagesAndTimersToThePipeline) {
  activate();
  std::vector<std::string>& calls = hintCalls_;
  HWND tip = service_->messageWindow();
  hints_->awaitedJob = 33;
  EXPECT_EQ(app_.sendReply(tip, {33, 3, 0, u"chào"}), 1);
  PostMessageW(tip, kTipHintComputeMessage, 34, 0);
  PostMessageW(tip, kTipHintClickedMessage, 0, 0);
  // Starts a real timer beside the message sent by hand, which makes it visible whether the
  // handler stops the timer.
  SetTimer(tip, kHintHideTimer, 1, nullptr);
  SendMessageW(tip, WM_TIMER, kHintHideTimer, 0);
  SendMessageW(tip, WM_TIMER, 5, 0);  // not ours
  pump();
  // The timer message is sent and therefore handled at once. The reply, compute and clicked
  // messages were posted and follow in the order they entered the queue.
  EXPECT_EQ(calls, (std::vector<std::string>{"timer 22089", "reply 33", "compute 34", "clicked"}));
  EXPECT_EQ(hints_->replyText, u"ch\u00E0o");
  // The hide timer fired once: it was killed.
  Sleep(20);
  // By now a timer still running would have come due again and added a fifth call.
  pump();
  EXPECT_EQ(calls.size(), 4u);
  // Suspending also hides a visible hint, since the service no longer follows what is typed.
  PostMessageW(tip, kTipSuspendMessage, 1, 0);
  pump();
  EXPECT_EQ(calls.back(), "hide");
}

// ---- Suspend and resume -------------------------------------------------------------------

TEST_F(AppProtocolTest, SuspendStopsTypingAndResumeStartsAfresh) {
  SettingsRecord record;
  record.debugLogging = 1;
  writeSettings(record);
  HostContext* context = activate(u"");
  // The text is placed straight into the document as if it had been composed; its four units are
  // the range 0 to 4 given to the composition.
  context->document().text = u"vi\u1EC7t";
  host::ComPtr<ITfComposition> composition =
      host_->startComposition(context, 0, 4, service_->inputAttributeAtom() + 1, service_);
  service_->holdComposition(composition.get(), context);
  session_.keys = 5;
  // Activation may already have reset the session, so later checks count from here.
  int resets = session_.resets;

  PostMessageW(service_->messageWindow(), kTipSuspendMessage, 3, 0);
  pump();
  EXPECT_EQ(service_->suspended(), 1u);  // bit 1 is dropped
  // Suspending ends the composition but keeps its text: the word stays in the document and just
  // its display attribute goes.
  EXPECT_EQ(service_->heldComposition(), nullptr);
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
  EXPECT_TRUE(context->document().attributes.empty());
  EXPECT_EQ(session_.resets, resets + 1);

  PostMessageW(service_->messageWindow(), kTipSuspendMessage, 2, 0);  // game mode only
  pump();
  EXPECT_EQ(service_->suspended(), 0u);
  EXPECT_EQ(session_.resets, resets + 2);
  PostMessageW(service_->messageWindow(), kTipSuspendMessage, 2, 0);
  pump();
  EXPECT_EQ(session_.resets, resets + 2);  // on already: nothing more
  // The test's own reference has to go before finish, which would otherwise report it as a leak.
  composition.reset();
  finish();
  std::string text = log();
  EXPECT_NE(text.find("suspended: every key passes through (game / fullscreen / Che do game)"), std::string::npos);
  EXPECT_NE(text.find("resumed after game / fullscreen"), std::string::npos);
}

// ---- Toggle and marks ---------------------------------------------------------------------

TEST_F(AppProtocolTest, ToggleCommitsTheCompositionMarksTheWindowAndTellsTheApp) {
  SettingsRecord record;
  record.showTrayIcon = 1;
  writeSettings(record);
  HostContext* context = activate(u"");
  HWND root = host_->window(document_);
  context->document().text = u"vi\u1EC7t";
  host::ComPtr<ITfComposition> composition =
      host_->startComposition(context, 0, 4, service_->inputAttributeAtom() + 1, service_);
  service_->holdComposition(composition.get(), context);
  session_.keys = 5;

  // Switching in the middle of a word must commit the composition first, so the text stays and the
  // attribute is removed.
  service_->toggleVietnameseEnglish();
  EXPECT_EQ(context->document().text, u"vi\u1EC7t");
  EXPECT_TRUE(context->document().attributes.empty());
  EXPECT_EQ(service_->heldComposition(), nullptr);
  // GetPropW gives null for a missing property, so both states need a mark other than zero: 2 goes
  // with the 0 posted to the app, and 1 goes with the 1.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(root, kLangMarkProperty)), 2u);
  int resets = session_.resets;
  service_->toggleVietnameseEnglish();
  EXPECT_EQ(session_.resets, resets + 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(root, kLangMarkProperty)), 1u);

  std::vector<std::pair<WPARAM, uint64_t>> posted;
  for (const auto& command : app_.commands()) {
    // The store command is left out of the ordered list and counted on its own, so its place among
    // the others is not fixed by this test.
    if (command.command != kStoreLanguage) posted.emplace_back(command.command, command.lParam);
  }
  EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, uint64_t>>{
                        {kSetLanguage, 0}, {kToggled, 0}, {kSetLanguage, 1}, {kToggled, 1}}));
  EXPECT_EQ(app_.commandsOf(kStoreLanguage).size(), 2u);
}

TEST_F(AppProtocolTest, TheTypedWordMarkCarriesThePackedWordOnlyWhileItIsWanted) {
  activate(u"");
  HWND root = host_->window(document_);
  for (char c : std::string("Viet")) {
    KeyEvent key;
    key.kind = KeyClass::Character;
    key.character = static_cast<uint32_t>(c);
    service_->feedTypedWord(key);
  }
  service_->publishTypedWord();
  // The keys were fed while the mark was not wanted. The word is packed all the same, so it is
  // complete as soon as publishing is switched on.
  EXPECT_EQ(GetPropW(root, kTypedWordProperty), nullptr);  // not wanted
  service_->setPublishTypedWord(true);
  service_->publishTypedWord();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(root, kTypedWordProperty)), 48u | 9u << 6 | 5u << 12 | 20u << 18);
  service_->markTypedWordUnknown();
  service_->publishTypedWord();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(root, kTypedWordProperty)), TypedWordPacker::kUnknownWord);
  // Moving the focus must take the mark off the old window, where it would go on describing a word
  // that is no longer being typed.
  host_->focus(host_->addDocument({}, u""));
  EXPECT_EQ(GetPropW(root, kTypedWordProperty), nullptr);
}

// ---- Handover -----------------------------------------------------------------------------

TEST_F(AppProtocolTest, AHandoverIsRequestedOnceAndAckedOnlyWithDirectOnAndWithoutNoDirect) {
  activate(u"");
  HWND root = host_->window(document_);
  // The first call posts a request and returns false because the hook has not shown its mark yet.
  // The second finds the request still pending and posts nothing.
  EXPECT_FALSE(service_->requestHandover("not a text field -> direct (hook)", false));
  EXPECT_FALSE(service_->requestHandover("not a text field -> direct (hook)", false));
  auto requests = app_.commandsOf(kHandover);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].lParam, 1u);

  // The test sets the window marks itself, in place of the hook. With both present the refusing
  // one wins.
  SetPropW(root, kDirectOnProperty, reinterpret_cast<HANDLE>(1));
  SetPropW(root, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
  EXPECT_FALSE(service_->requestHandover("again", false));
  RemovePropW(root, kNoDirectProperty);
  // Stands for a word half typed when the hook takes over; the session must forget it, or both
  // sides would handle the same keys.
  session_.keys = 2;
  EXPECT_TRUE(service_->requestHandover("again", false));
  EXPECT_TRUE(service_->handedOver());
  EXPECT_EQ(session_.keys, 0u);  // the hook owns the word now
  EXPECT_EQ(app_.commandsOf(kHandover).size(), 1u);

  // A focus change releases it.
  app_.clear();
  host_->focus(host_->addDocument({}, u""));
  EXPECT_FALSE(service_->handedOver());
  requests = app_.commandsOf(kHandover);
  ASSERT_EQ(requests.size(), 1u);
  // Value 0 gives the field back, where 1 asked for it.
  EXPECT_EQ(requests[0].lParam, 0u);
  RemovePropW(root, kDirectOnProperty);
}

TEST_F(AppProtocolTest, AWordPassedAsksWithBitOneAndNoDirectOnTheFocusRefuses) {
  activate(u"");
  HWND root = host_->window(document_);
  SetPropW(root, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
  // The refusing mark is looked at before anything is posted, so the app hears nothing of this
  // attempt.
  EXPECT_FALSE(service_->requestHandover("Edit store misreads -> direct (hook)", true));
  EXPECT_TRUE(app_.commandsOf(kHandover).empty());
  RemovePropW(root, kNoDirectProperty);
  EXPECT_FALSE(service_->requestHandover("Edit store misreads -> direct (hook)", true));
  auto requests = app_.commandsOf(kHandover);
  ASSERT_EQ(requests.size(), 1u);
  // Bit 0 asks for the handover and bit 1 says that a word was passed, so the value is 1 + 2 = 3.
  EXPECT_EQ(requests[0].lParam, 3u);
}

TEST_F(AppProtocolTest, AnAppBelowOurIntegrityGetsNoRequestAndOneLogLine) {
  SettingsRecord record;
  record.debugLogging = 1;
  writeSettings(record);
  platform_.integrity[0] = 0x3000;  // we run elevated, the app does not
  activate(u"");
  // Returns false without posting, because Windows blocks such messages from a lower to a higher
  // integrity level and the app's hook cannot serve this window.
  EXPECT_FALSE(service_->requestHandover("not a text field -> direct (hook)", false));
  EXPECT_FALSE(service_->requestHandover("not a text field -> direct (hook)", false));
  EXPECT_TRUE(app_.commandsOf(kHandover).empty());
  finish();
  std::string text = log();
  const std::string line =
      "not a text field -> direct (hook) -> not requested: this app runs above Selvarine.exe (UIPI), composition";
  size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  // Searches again from one character further on, so two refused calls must have left a single
  // line.
  EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

TEST_F(AppProtocolTest, AHandoverTheAppDroppedIsAskedForAgainOnTheNextWord) {
  activate(u"");
  HWND root = host_->window(document_);
  SetPropW(root, kDirectOnProperty, reinterpret_cast<HANDLE>(1));
  // The hook's mark is already there, so the request is posted and acknowledged within one call.
  ASSERT_TRUE(service_->requestHandover("in-place failed in this field -> direct (hook)", false));
  // At the start of a word the mark is checked again. While it is present the handover stands, and
  // nothing more is posted.
  EXPECT_TRUE(service_->checkHandoverOnWordStart());
  EXPECT_EQ(app_.commandsOf(kHandover).size(), 1u);

  // The app forgot it (a settings save): the hook took its mark away.
  RemovePropW(root, kDirectOnProperty);
  app_.clear();
  // Returns false even though it asks again: until the mark is back, the text service has to type
  // this word itself.
  EXPECT_FALSE(service_->checkHandoverOnWordStart());
  auto requests = app_.commandsOf(kHandover);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].lParam, 1u);
  SetPropW(root, kDirectOnProperty, reinterpret_cast<HANDLE>(1));
  EXPECT_TRUE(service_->checkHandoverOnWordStart());

  // Marked never-direct meanwhile: no new request, the text service types again.
  RemovePropW(root, kDirectOnProperty);
  SetPropW(root, kNoDirectProperty, reinterpret_cast<HANDLE>(1));
  app_.clear();
  EXPECT_FALSE(service_->checkHandoverOnWordStart());
  EXPECT_TRUE(app_.commandsOf(kHandover).empty());
  // The request is forgotten as well, so the service does not go on waiting for a hook that may
  // not work in this window.
  EXPECT_FALSE(service_->handoverRequested());
  RemovePropW(root, kNoDirectProperty);
}

// A request that was never acknowledged must be withdrawn too, or the app could still take over
// the field after the text service has left it.
TEST_F(AppProtocolTest, DeactivatePostsTheRelease) {
  activate(u"");
  EXPECT_FALSE(service_->requestHandover("not a text field -> direct (hook)", false));
  app_.clear();
  host_->deactivate();
  auto requests = app_.commandsOf(kHandover);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].lParam, 0u);
  EXPECT_FALSE(service_->handoverRequested());
}

}  // namespace
}  // namespace sln::tip
