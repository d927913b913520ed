// The fake desktop app itself: found by class, records what it is sent, answers from its
// own thread, refuses malformed payloads and, when hung, makes a sender's wait time out.
#include <gtest/gtest.h>

#include <vector>

#include "core/tip_payloads.h"
#include "tests/tip/host/fake_app.h"

namespace sln::tip::host {
namespace {

// A stand-in for a text service's window on the test thread: records what arrives.
class Receiver {
 public:
  // Makes a message-only window owned by the calling thread. The object must stay at this address,
  // since the window keeps a pointer to it.
  Receiver() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnFakeAppTestReceiver";
    // The class outlives each Receiver, so in a process that runs several tests a later call fails
    // as already registered, and the window is made from the first registration.
    RegisterClassExW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"SelvarineTip:0", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    // Set only once the window exists, so messages sent during its creation reach proc with a null
    // pointer there.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Seen looking at its queue, so the app's sends do not take this thread for hung.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  // DestroyWindow works only on the thread that created the window, so a Receiver has to end on
  // the thread that built it.
  ~Receiver() { DestroyWindow(window_); }
  HWND window() const { return window_; }

  struct Got {
    HWND sender;
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  // In order of arrival. Filled by proc, which runs on the window's own thread, so the test thread
  // reads it without a lock.
  std::vector<Got> got;

  // Gives the app's own result (the tests expect 1 for taken, 0 for refused or declined), or -1
  // when the send failed or timed out.
  LRESULT send(HWND app, uint32_t tag, const std::vector<uint8_t>& bytes, UINT timeoutMs) {
    COPYDATASTRUCT data{tag, static_cast<DWORD>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    DWORD_PTR result = 0;
    // Without SMTO_BLOCK this thread still handles messages sent to it while it waits, so proc can
    // run inside this call.
    if (!SendMessageTimeoutW(app, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, timeoutMs, &result)) {
      return -1;
    }
    return static_cast<LRESULT>(result);
  }

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self != nullptr) {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const auto* first = static_cast<const uint8_t*>(data->lpData);
      // The sender's data is valid only while the message is being handled, so the bytes are
      // copied.
      self->got.push_back({reinterpret_cast<HWND>(wParam), static_cast<uint32_t>(data->dwData),
                           std::vector<uint8_t>(first, first + data->cbData)});
      return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

TEST(FakeAppTest, IsFoundByClassAndRecordsAppCommands) {
  FakeApp app;
  ASSERT_NE(app.window(), nullptr);
  EXPECT_EQ(FindWindowW(L"SelvarineAppWindow", nullptr), app.window());
  EXPECT_FALSE(IsWindowVisible(app.window()));
  EXPECT_EQ(GetWindowLongW(app.window(), GWL_STYLE) & WS_POPUP, static_cast<LONG>(WS_POPUP));
  // Posting returns before the app's thread has handled the message, and nothing here waits, so
  // the test relies on commands() to include both posts.
  PostMessageW(app.window(), 0x8056, 9, 0x54);
  PostMessageW(app.window(), 0x8056, 6, 1);
  auto commands = app.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].command, 9u);
  EXPECT_EQ(commands[0].lParam, 0x54u);
  EXPECT_EQ(app.commandsOf(6).size(), 1u);
}

TEST(FakeAppTest, AnswersSelectionAndJobFromItsOwnThread) {
  FakeApp app;
  Receiver tip;
  FakeApp::Answers answers;
  answers.transform = [](const std::u16string& text) { return text + u"!"; };
  answers.reply = [](const SuggestionRequest& request) { return request.text + u"?"; };
  app.setAnswers(answers);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(buildTextToolPayload({17, 2, u"abc"}, bytes), PayloadStatus::Ok);
  // The 1 says only that the selection was taken; the transformed text comes back as a separate
  // WM_COPYDATA to the Receiver.
  EXPECT_EQ(tip.send(app.window(), kTagSls1, bytes, 1000), 1);
  EXPECT_EQ(tip.send(app.window(), kTagSlh1, buildSuggestionRequest({5, 1, 0, u"xyz"}), 250), 1);
  app.sync();
  // PeekMessageW also delivers messages sent from other threads, so an answer still waiting for
  // this thread reaches proc here.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);

  ASSERT_EQ(app.selections().size(), 1u);
  EXPECT_EQ(app.selections()[0].sender, tip.window());
  EXPECT_EQ(app.selections()[0].payload.text, u"abc");
  ASSERT_EQ(app.jobs().size(), 1u);
  ASSERT_EQ(tip.got.size(), 2u);
  EXPECT_EQ(tip.got[0].sender, app.window());
  EXPECT_EQ(tip.got[0].tag, kTagSls2);
  TextToolPayload result;
  ASSERT_EQ(parseTextToolPayload(tip.got[0].bytes.data(), tip.got[0].bytes.size(), result), PayloadStatus::Ok);
  // The id and text make the round trip: 17 with "abc" went out, 17 with "abc!" returns.
  EXPECT_EQ(result.requestId, 17u);
  EXPECT_EQ(result.text, u"abc!");
  EXPECT_EQ(tip.got[1].tag, kTagSlh2);
  SuggestionReply reply;
  ASSERT_EQ(parseSuggestionReply(tip.got[1].bytes.data(), tip.got[1].bytes.size(), reply), PayloadStatus::Ok);
  EXPECT_EQ(reply.jobId, 5u);
  EXPECT_EQ(reply.text, u"xyz?");
}

TEST(FakeAppTest, RefusesMalformedPayloadsAndCanDecline) {
  FakeApp app;
  Receiver tip;
  EXPECT_EQ(tip.send(app.window(), kTagSls1, std::vector<uint8_t>(7), 1000), 0);
  EXPECT_EQ(tip.send(app.window(), kTagSlh1, std::vector<uint8_t>(13), 250), 0);
  // Both short payloads above are counted, whichever tag they came under.
  EXPECT_EQ(app.refusedPayloads(), 2);
  FakeApp::Answers answers;
  answers.takeSelections = false;
  app.setAnswers(answers);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(buildTextToolPayload({1, 0, u"a"}, bytes), PayloadStatus::Ok);
  EXPECT_EQ(tip.send(app.window(), kTagSls1, bytes, 1000), 0);
  // The declined selection is still recorded, while the malformed one under the same tag is not,
  // hence one and not two.
  EXPECT_EQ(app.selections().size(), 1u);
}

TEST(FakeAppTest, HungAppLetsTheSendTimeOut) {
  FakeApp app;
  Receiver tip;
  app.hang();
  // The hung app gives no result within 250 ms, so send reports -1, not the 0 of a refusal.
  EXPECT_EQ(tip.send(app.window(), kTagSlh1, buildSuggestionRequest({1, 1, 0, u"a"}), 250), -1);
  app.resume();
  // After resume() a like request is taken within the same 250 ms, with no answers set.
  EXPECT_EQ(tip.send(app.window(), kTagSlh1, buildSuggestionRequest({2, 1, 0, u"a"}), 250), 1);
}

TEST(FakeAppTest, SendsRawPayloadsWithItsWindowAsSender) {
  FakeApp app;
  Receiver tip;
  const uint8_t odd[9] = {};
  // Nine zero bytes need not parse: proc stores whatever arrives and returns 1, which sendRaw
  // hands back.
  EXPECT_EQ(app.sendRaw(tip.window(), kTagSls2, odd, sizeof(odd)), 1);
  ASSERT_EQ(tip.got.size(), 1u);
  EXPECT_EQ(tip.got[0].sender, app.window());
  EXPECT_EQ(tip.got[0].bytes.size(), 9u);
  EXPECT_EQ(findTipWindow(0), tip.window());
}

}  // namespace
}  // namespace sln::tip::host
