// The Windows hint port on its own: timers and posts on a message window, the popup shown
// and hidden, the click posted back, the password-field and Win32 caret queries.
#include "tip/win/hint_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "tip/win/message_window.h"

namespace sln::tip {
namespace {

struct Arrival {
  UINT message;
  WPARAM wParam;
};
std::vector<Arrival> arrivals;

LRESULT CALLBACK recordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER || (message >= kTipHintComputeMessage && message <= kTipHintClickedMessage)) {
    arrivals.push_back({message, wParam});
    if (message == WM_TIMER) KillTimer(window, wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeWindow(const wchar_t* className, DWORD style, HWND parent) {
  return CreateWindowExW(0, className, L"", style, 40, 40, 300, 200, parent, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// One window for the suite: showing a top-level window costs Wine a while.
class HintPortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recordProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SlnHintPortTest";
    RegisterClassW(&wc);
    window_ = makeWindow(L"SlnHintPortTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  }
  static void TearDownTestSuite() {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    port_.setMessageWindow(window_);
    arrivals.clear();
  }
  void TearDown() override { port_.hintWindow().destroy(); }
  // Dispatches until `message` arrives or about a second passed.
  bool waitFor(UINT message, WPARAM wParam) {
    for (int i = 0; i < 200; ++i) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      for (const Arrival& a : arrivals) {
        if (a.message == message && a.wParam == wParam) return true;
      }
      Sleep(5);
    }
    return false;
  }

  static HWND window_;
  WinHintPipelinePort port_;
};

HWND HintPortTest::window_ = nullptr;

TEST_F(HintPortTest, TimersAreSetAndKilledOnTheMessageWindow) {
  port_.startHintTimer(kHintDelayTimerId, 10);
  EXPECT_TRUE(waitFor(WM_TIMER, kHintDelayTimer));

  // A killed timer is gone: a second kill finds nothing.
  port_.startHintTimer(kHintHideTimerId, 60000);
  port_.killHintTimer(kHintHideTimerId);
  EXPECT_FALSE(KillTimer(window_, kHintHideTimer));

  port_.startLearningFeedTimer(60000);
  port_.killLearningFeedTimer();
  EXPECT_FALSE(KillTimer(window_, kLearningFeedTimer));
  port_.startLearningFeedTimer(10);
  EXPECT_TRUE(waitFor(WM_TIMER, kLearningFeedTimer));

  // The hint timers take their own two ids only.
  port_.startHintTimer(5, 60000);
  EXPECT_FALSE(KillTimer(window_, 5));
}

TEST_F(HintPortTest, ComputeAndReplyArePostedToTheMessageWindow) {
  EXPECT_TRUE(port_.messageWindowExists());
  EXPECT_TRUE(port_.postHintCompute(7));
  EXPECT_TRUE(port_.postHintReply(9));
  EXPECT_TRUE(waitFor(kTipHintComputeMessage, 7));
  EXPECT_TRUE(waitFor(kTipHintReplyMessage, 9));

  WinHintPipelinePort alone;
  EXPECT_FALSE(alone.messageWindowExists());
  EXPECT_FALSE(alone.postHintCompute(1));
  EXPECT_FALSE(alone.postHintReply(1));
}

TEST_F(HintPortTest, WithoutATextServiceNothingIsSentOrEdited) {
  EXPECT_FALSE(port_.appWindowExists());
  EXPECT_FALSE(port_.sendSuggestionRequest(3, kSuggestTypo, 0, u"ban"));
  EXPECT_FALSE(port_.requestContextRead(nullptr, 3, 64));
  EXPECT_EQ(port_.applyHintSync(nullptr, CaretHint{}), HintApplyResult::NotRun);
  EXPECT_FALSE(port_.compositionHeld());
  port_.dropSessionWord();  // nothing to drop, nothing breaks
}

TEST_F(HintPortTest, ShowsHidesAndPostsAClickBack) {
  const HintRect caret{200, 200, 202, 220};
  ASSERT_TRUE(port_.showHintWindow(u"=36", caret, false));
  HWND popup = port_.hintWindow().window();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_EQ(port_.hintWindow().hitTest(), HTTRANSPARENT);
  port_.hideHintWindow();
  EXPECT_FALSE(IsWindowVisible(popup));

  ASSERT_TRUE(port_.showHintWindow(u"b\u1EA1n", caret, true));
  EXPECT_TRUE(IsWindowVisible(port_.hintWindow().window()));
  EXPECT_EQ(port_.hintWindow().hitTest(), HTCLIENT);
  port_.hintWindow().clicked();
  EXPECT_TRUE(waitFor(kTipHintClickedMessage, 0));
  port_.hideHintWindow();
}

TEST_F(HintPortTest, PasswordEditIsRecognisedByClassAndStyle) {
  HWND plain = makeWindow(L"Edit", WS_CHILD | WS_VISIBLE, window_);
  HWND secret = makeWindow(L"Edit", WS_CHILD | WS_VISIBLE | ES_PASSWORD, window_);
  HWND other = makeWindow(L"Button", WS_CHILD | WS_VISIBLE | ES_PASSWORD, window_);
  SetForegroundWindow(window_);
  SetFocus(plain);
  EXPECT_FALSE(port_.isFocusedPasswordEdit());
  SetFocus(secret);
  EXPECT_TRUE(port_.isFocusedPasswordEdit());
  SetFocus(other);  // the style bit alone is not a password field
  EXPECT_FALSE(port_.isFocusedPasswordEdit());
  DestroyWindow(plain);
  DestroyWindow(secret);
  DestroyWindow(other);
}

TEST_F(HintPortTest, Win32CaretIsGivenInScreenCoordinates) {
  HintRect rect;
  DestroyCaret();
  EXPECT_FALSE(port_.win32CaretRect(rect));

  ASSERT_TRUE(CreateCaret(window_, nullptr, 2, 18));
  ASSERT_TRUE(SetCaretPos(30, 40));
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  ASSERT_TRUE(port_.win32CaretRect(rect));
  EXPECT_EQ(rect, (HintRect{origin.x + 30, origin.y + 40, origin.x + 32, origin.y + 58}));
  DestroyCaret();
}

// The text service's CaretHintPort hands the message window's events to the pipeline.
TEST_F(HintPortTest, AdapterRoutesTimersRepliesAndDeactivation) {
  PipelineCaretHints hints;
  hints.port().setMessageWindow(window_);
  SetTimer(window_, kHintDelayTimer, 60000, nullptr);
  hints.onTimer(kHintDelayTimerId);  // no job: the delay handler kills its timer
  EXPECT_FALSE(KillTimer(window_, kHintDelayTimer));

  // No job is waiting: the answer is refused and nothing is posted.
  EXPECT_FALSE(hints.takeSuggestionReply(hints.pipeline()->keyCounter(), u"b\u1EA1n"));
  hints.countKey();
  EXPECT_EQ(hints.pipeline()->keyCounter(), 1u);
  MSG queued;
  EXPECT_FALSE(PeekMessageW(&queued, window_, kTipHintReplyMessage, kTipHintReplyMessage, PM_NOREMOVE));

  ASSERT_TRUE(hints.port().showHintWindow(u"=36", HintRect{200, 200, 202, 220}, false));
  hints.onDeactivate();
  EXPECT_EQ(hints.port().hintWindow().window(), nullptr);
}

}  // namespace
}  // namespace sln::tip
