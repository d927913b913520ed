// The echo worker with a scripted reader: verdicts, marks, the stop message, superseded requests, reset and stop.
#include "direct/win/echo_verify.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/window_marks.h"
#include "direct/input_event_sink.h"
#include "direct/win/key_injector.h"

namespace sln::direct {
namespace {

// Runs the echo worker against a reader that hands out prepared verdicts, and checks what the
// worker then does to the window. A test fills the script, sends requests and waits for the number
// of reads it expects; after that it looks at the property on the edit control and at the stop
// messages in its own queue. The script is shared between the test thread and the worker, which is
// why it carries a lock. The frame and edit windows serve the whole suite, so marks and messages
// are cleared after a test.
struct ReaderScript {
  std::mutex lock;
  std::deque<EchoVerdict> verdicts;  // Unverifiable once empty
  std::vector<std::u16string> words;
  std::vector<HWND> focuses;
  std::wstring className;
};

class ScriptedReader final : public FieldReader {
 public:
  // Keeps a reference, so the script has to outlive the worker that uses the reader.
  explicit ScriptedReader(ReaderScript& script) : script_(script) {}
  EchoReading readField(HWND window, HWND focus, std::wstring_view className, std::u16string_view word) override {
    (void)window;
    std::lock_guard<std::mutex> hold(script_.lock);
    // The length of this list is also the read counter that the tests wait on. It grows under the
    // same lock that takes the verdict, so a counted read already has its verdict.
    script_.words.emplace_back(word);
    script_.focuses.push_back(focus);
    script_.className.assign(className);
    EchoReading reading{EchoVerdict::Unverifiable, "scripted"};
    if (!script_.verdicts.empty()) {
      reading.verdict = script_.verdicts.front();
      script_.verdicts.pop_front();
    }
    return reading;
  }

 private:
  ReaderScript& script_;
};

class EchoVerifyTest : public testing::Test {
 protected:
  // One window for the suite: showing and destroying windows is slow under Wine.
  static void SetUpTestSuite() {
    MSG msg;
    // Asking for a message, without removing one, makes Windows create the thread's queue; a
    // message posted to a thread without a queue is lost.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // a queue for the stop message
    frame_ = CreateWindowExW(0, L"STATIC", L"echo test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 280, 30, frame_,
                            reinterpret_cast<HMENU>(101), GetModuleHandleW(nullptr), nullptr);
  }
  static void TearDownTestSuite() { DestroyWindow(frame_); }
  void SetUp() override {
    SetForegroundWindow(frame_);
    // The request names a thread, and the worker reads whatever has the focus there, so the edit
    // control must hold it.
    SetFocus(edit_);
    verifier_ = std::make_unique<EchoVerifier>([this] { return std::make_unique<ScriptedReader>(script_); });
  }
  void TearDown() override {
    // The verifier goes before the clean-up, so that its worker does not add marks or messages
    // afterwards.
    verifier_.reset();
    RemovePropW(edit_, kNoDirectProperty);
    RemovePropW(frame_, kNoDirectProperty);
    stopMessages();
  }

  // Replaces the verdicts still unused, but leaves the recorded words, so read counts go on rising
  // through a test.
  void script(std::initializer_list<EchoVerdict> verdicts) {
    std::lock_guard<std::mutex> hold(script_.lock);
    script_.verdicts.assign(verdicts);
  }
  size_t reads() {
    std::lock_guard<std::mutex> hold(script_.lock);
    return script_.words.size();
  }
  // Waits until the worker made n reads and a little more for what follows a read.
  bool waitReads(size_t n) {
    // Polls for up to 2 seconds. The pause after it gives the mark and message time to appear, and
    // the final equality also fails when there was a read too many.
    for (int i = 0; i < 200 && reads() < n; ++i) Sleep(10);
    Sleep(50);
    return reads() == n;
  }
  // Raises the generation on each call, so a request made here is newer than the one before.
  void request(std::u16string_view word) { verifier_->request(frame_, GetCurrentThreadId(), word, ++generation_); }
  static int stopMessages() {
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, kHookDirectStoppedMessage, kHookDirectStoppedMessage, PM_REMOVE)) ++n;
    // Counting also empties the queue, so a second call reports just what arrived since the first.
    return n;
  }
  static bool marked() { return GetPropW(edit_, kNoDirectProperty) != nullptr; }

  ReaderScript script_;
  std::unique_ptr<EchoVerifier> verifier_;
  static inline HWND frame_ = nullptr;
  static inline HWND edit_ = nullptr;
  uint64_t generation_ = 0;
};

TEST_F(EchoVerifyTest, MatchLeavesTheFieldAlone) {
  script({EchoVerdict::Match});
  request(u"vi\u1EC7t");
  ASSERT_TRUE(waitReads(1));
  EXPECT_EQ(script_.words[0], u"vi\u1EC7t");
  EXPECT_EQ(script_.focuses[0], edit_);  // the focus of the request's thread is read
  EXPECT_EQ(script_.className, L"Static");
  EXPECT_FALSE(marked());
  EXPECT_EQ(stopMessages(), 0);
}

TEST_F(EchoVerifyTest, TwoMismatchesMarkTheFieldAndStopDirectTypingOnce) {
  // The Unverifiable between the first two mismatches neither counts nor breaks the run: after two
  // reads there is one mismatch, and the third read brings the second.
  script({EchoVerdict::Mismatch, EchoVerdict::Unverifiable, EchoVerdict::Mismatch, EchoVerdict::Mismatch});
  request(u"a");
  ASSERT_TRUE(waitReads(1));
  request(u"ab");
  ASSERT_TRUE(waitReads(2));
  EXPECT_FALSE(marked());
  EXPECT_EQ(stopMessages(), 0);
  request(u"abc");
  ASSERT_TRUE(waitReads(3));
  EXPECT_TRUE(marked());
  // The mark belongs on the control with the focus, not on the window around it.
  EXPECT_FALSE(GetPropW(frame_, kNoDirectProperty));
  EXPECT_EQ(stopMessages(), 1);
  request(u"abcd");  // sticky: never reported again
  ASSERT_TRUE(waitReads(4));
  EXPECT_EQ(stopMessages(), 0);
}

TEST_F(EchoVerifyTest, NewerRequestSupersedesAnOlderOne) {
  script({EchoVerdict::Match, EchoVerdict::Match});
  request(u"x");
  request(u"xy");
  // Generations 1, 2 and 3 come in quick succession and lead to one read, of the last word.
  request(u"xyz");
  ASSERT_TRUE(waitReads(1));
  EXPECT_EQ(script_.words[0], u"xyz");
  // A request older than the newest generation is skipped.
  verifier_->request(frame_, GetCurrentThreadId(), u"old", 1);
  // Generation 5 is above the 3 reached earlier, while the 1 before it is below.
  verifier_->request(frame_, GetCurrentThreadId(), u"new", 5);
  ASSERT_TRUE(waitReads(2));
  EXPECT_EQ(script_.words[1], u"new");
}

TEST_F(EchoVerifyTest, CancelRemovesTheWorkersMarksAndForgetsRuns) {
  script({EchoVerdict::Mismatch, EchoVerdict::Mismatch, EchoVerdict::Mismatch, EchoVerdict::Mismatch});
  request(u"a");
  ASSERT_TRUE(waitReads(1));
  request(u"a");
  ASSERT_TRUE(waitReads(2));
  ASSERT_TRUE(marked());
  SetPropW(frame_, kNoDirectProperty, reinterpret_cast<HANDLE>(1));  // set by someone else: stays
  verifier_->cancel();
  // The marks may go a moment after cancel returns, so this polls instead of checking at once.
  for (int i = 0; i < 200 && marked(); ++i) Sleep(10);
  EXPECT_FALSE(marked());
  EXPECT_TRUE(GetPropW(frame_, kNoDirectProperty));
  RemovePropW(frame_, kNoDirectProperty);
  // Empties the queue of the first stop message, so that the count at the end covers the second
  // run alone.
  stopMessages();
  request(u"a");  // the run starts again
  ASSERT_TRUE(waitReads(3));
  // One mismatch after the cancel is not enough; had the old run been kept, this would be marked.
  EXPECT_FALSE(marked());
  request(u"a");
  ASSERT_TRUE(waitReads(4));
  EXPECT_TRUE(marked());
  EXPECT_EQ(stopMessages(), 1);
}

// Only DIRECT mode with a word in progress asks, for the word as the field shows it.
TEST_F(EchoVerifyTest, WordRequestsNeedVerifyAndAWord) {
  TypingSession session;
  initTypingSession(session);
  uint64_t generation = 0;
  requestEchoVerifyForWord(*verifier_, session, true, frame_, GetCurrentThreadId(), generation);  // no word yet
  InputEventSink sink;
  for (char c : std::string("vieet")) {
    // Turns a lower-case letter into its virtual key code, which for letters equals the capital: v
    // gives 0x56.
    const KeyEvent key = classifyKey(uint32_t(c - 'a' + 'A'), KeyModifiers{});
    // A key the session does not handle still has to go through passKey, or the session would lose
    // track of the word.
    if (!(wantsKey(session, key) && processKey(session, key, sink))) passKey(session, key);
  }
  requestEchoVerifyForWord(*verifier_, session, false, frame_, GetCurrentThreadId(), generation);  // hook fallback
  // Neither the empty session nor the call with false may use up a generation.
  EXPECT_EQ(generation, 0u);
  script({EchoVerdict::Match});
  requestEchoVerifyForWord(*verifier_, session, true, frame_, GetCurrentThreadId(), generation);
  EXPECT_EQ(generation, 1u);
  ASSERT_TRUE(waitReads(1));
  // The word as composed, not the five keys typed.
  EXPECT_EQ(script_.words[0], u"vi\u00EAt");
  destroyTypingSession(session);
}

TEST_F(EchoVerifyTest, StopJoinsTheWorkerAndLaterRequestsAreIgnored) {
  EXPECT_TRUE(verifier_->stop());  // no worker yet
  EchoVerifier second([this] { return std::make_unique<ScriptedReader>(script_); });
  second.request(frame_, GetCurrentThreadId(), u"a", 1);
  // Waits for the first read, so that stop meets a worker that has really run.
  for (int i = 0; i < 200 && reads() < 1; ++i) Sleep(10);
  EXPECT_TRUE(second.stop());
  second.request(frame_, GetCurrentThreadId(), u"b", 2);
  // Leaves time for a wrongly accepted request to be read before the count is checked.
  Sleep(150);
  EXPECT_EQ(reads(), 1u);
}

}  // namespace
}  // namespace sln::direct
