// The text tools' transformations and the job's decisions over a recording host.
#include "app/text_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tip_payloads.h"
#include "core/utf.h"

namespace sln::app {
namespace {

// The tables are written in UTF-8 for legibility, while the tools work on UTF-16.
std::u16string u(const char* s) { return utf8ToUtf16(s); }

struct Case {
  uint32_t tool;
  const char* in;
  const char* out;  // nullptr: unchanged
};

TEST(TransformText, CaseAndToneToolsOnVietnameseAndEnglish) {
  // A null result covers text that already has the wanted form. The tool then reports no change,
  // so the job has nothing to send back.
  const Case cases[] = {
      {1, "tiếng Việt hoà", "TIẾNG VIỆT HOÀ"},
      {1, "ĐÃ XONG", nullptr},
      {2, "TIẾNG VIỆT Hòa", "tiếng việt hòa"},
      {2, "Mixed English Text", "mixed english text"},
      {3, "tiếng việt hoà bình", "Tiếng Việt Hoà Bình"},
      {3, "Tiếng Việt Hòa", nullptr},
      {4, "xin chào. hẹn gặp lại", "Xin chào. Hẹn gặp lại"},
      {5, "Tiếng Việt hoà hòa Đà Nẵng", "Tieng Viet hoa hoa Da Nang"},
      {5, "plain ascii", nullptr},
      // Decomposed input comes out composed, and loses its marks when stripped.
      {1, "vie\xcc\xa3\xcc\x82t", "VIỆT"},
      {5, "vie\xcc\xa3\xcc\x82t", "viet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " " + c.in);
    // A marker that no tool produces from these inputs: it shows that a call which returns false
    // leaves the output alone.
    std::u16string out = u"untouched";
    bool changed = transformText(c.tool, u(c.in), nullptr, out);
    if (c.out) {
      EXPECT_TRUE(changed);
      EXPECT_EQ(utf16ToUtf8(out), c.out);
    } else {
      EXPECT_FALSE(changed);
      EXPECT_EQ(out, u"untouched");
    }
  }
}

TEST(TransformText, BoundsAndMissingLanguageData) {
  std::u16string out;
  // The limit is 20000 UTF-16 units, inclusive. Longer text is refused as a whole, not shortened,
  // since replacing a selection with a cut version would lose the rest.
  EXPECT_FALSE(transformText(1, std::u16string(20001, u'a'), nullptr, out));
  EXPECT_TRUE(transformText(1, std::u16string(20000, u'a'), nullptr, out));
  EXPECT_EQ(out, std::u16string(20000, u'A'));
  out = u"kept";
  EXPECT_FALSE(transformText(1, u"", nullptr, out));
  // The tools are numbered 0 to 5, so 6 is the first unknown one.
  EXPECT_FALSE(transformText(6, u"abc", nullptr, out));
  // Tool 0 adds tones and depends on the language data. Both no data and empty data must leave the
  // text as it is.
  EXPECT_FALSE(transformText(0, u"toi di hoc", nullptr, out));
  EXPECT_EQ(out, u"kept");
  LanguageData empty;
  EXPECT_FALSE(transformText(0, u"toi di hoc", &empty, out));
  EXPECT_EQ(out, u"kept");
}

TEST(TextTools, NamesFallbackAndIds) {
  EXPECT_STREQ(textToolLogName(0), "addTones");
  EXPECT_STREQ(textToolLogName(5), "stripDiacritics");
  EXPECT_STREQ(textToolLogName(6), "?");
  // With the first argument true, even an ordinary window is refused.
  EXPECT_FALSE(clipboardFallbackAllowed(true, "Notepad", "notepad.exe"));
  // In a console Ctrl+C can interrupt the running program instead of copying, so consoles and
  // terminals are refused by window class, and so is a remote desktop window.
  EXPECT_FALSE(clipboardFallbackAllowed(false, "ConsoleWindowClass", ""));
  EXPECT_FALSE(clipboardFallbackAllowed(false, "CASCADIA_HOSTING_WINDOW_CLASS", "windowsterminal.exe"));
  EXPECT_FALSE(clipboardFallbackAllowed(false, "TscShellContainerClass", "mstsc.exe"));
  EXPECT_TRUE(clipboardFallbackAllowed(false, "Notepad", "notepad.exe"));
  EXPECT_EQ(nextTextToolRequestId(0), 1u);
  // Ids run from 1 to 0x0FFFFFFF and then start again at 1, skipping 0. A status carries the id
  // shifted left by four bits, so 28 bits of id and 4 of code fit in 32.
  EXPECT_EQ(nextTextToolRequestId(0x0FFFFFFE), 0x0FFFFFFFu);
  EXPECT_EQ(nextTextToolRequestId(0x0FFFFFFF), 1u);
}

// Records the calls that matter as short strings, so a test can check both what was done and with
// which numbers. The defaults describe the smooth case: a live target at the same integrity level,
// with a text service window that answers. Each test breaks only the part it is about.
class FakeToolHost : public TextToolHost {
 public:
  std::vector<std::string> calls;
  // Both integrity levels are 0x2000, medium on Windows. The last field is the text service's
  // window, 77, the only sender whose selection the job accepts.
  TextToolTarget target{true, true, 0x2000, 0x2000, 77};
  ClipboardTargetInfo clip{false, "Edit", "notepad.exe", false};
  bool windowAlive = true;
  bool postOk = true;
  bool sendOk = true;
  WorkerStart worker = WorkerStart::Started;
  std::u16string sent;

  void add(std::string s) { calls.push_back(std::move(s)); }
  bool has(const std::string& s) const {
    for (const auto& c : calls) if (c == s) return true;
    return false;
  }
  bool isWindow(WindowId w) override { return windowAlive && w != 0; }
  void beep() override { add("beep"); }
  void activate(WindowId) override { add("activate"); }
  void startTimer(uintptr_t id, uint32_t ms) override { add("start " + std::to_string(id) + " " + std::to_string(ms)); }
  // Leaves no trace in calls, so the tests judge the end of a job by its state and not by its
  // stopped timers.
  void killTimer(uintptr_t) override {}
  TextToolTarget inspectTarget(WindowId) override { return target; }
  ClipboardTargetInfo clipboardTarget(WindowId) override { return clip; }
  bool postToolRequest(WindowId tip, uint32_t tool, uint32_t id) override {
    add("post " + std::to_string(tip) + " " + std::to_string(tool) + " " + std::to_string(id));
    return postOk;
  }
  bool sendResult(WindowId, uint32_t id, uint32_t, const std::u16string& text) override {
    add("send " + std::to_string(id));
    // Kept even when the host then reports failure, so it shows what was offered and not what was
    // accepted.
    sent = text;
    return sendOk;
  }
  void postSelectionMessage() override { add("selectionMessage"); }
  WorkerStart startClipboardWorker(uint32_t tool, WindowId) override {
    add("worker " + std::to_string(tool));
    return worker;
  }
  const LanguageData* languageData() override { return nullptr; }
  bool logEnabled() override { return true; }
  void log(std::string_view c, std::string_view t) override { add("log " + std::string(c) + ": " + std::string(t)); }
};

class TextToolJobTest : public ::testing::Test {
 protected:
  FakeToolHost host;
  // Holds a reference to the host and therefore has to be declared after it.
  TextToolJob job{host};

  // Plays the text service's answer: packs id, tool and text into the real payload format and
  // passes the raw bytes to the job, so the parser is tested as well. Returns whether the job
  // accepted them.
  bool selection(WindowId sender, uint32_t id, uint32_t tool, const std::u16string& text) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(buildTextToolPayload(TextToolPayload{id, tool, text}, bytes), PayloadStatus::Ok);
    return job.onSelection(sender, bytes.data(), bytes.size());
  }
};

TEST_F(TextToolJobTest, TextServiceRoadReplacesAndConfirms) {
  // With true the job first activates the target and waits 150 ms before it asks. The other tests
  // pass false, where the request goes out at once and no start timer is needed.
  job.startTextTool(1, 5, true);
  EXPECT_TRUE(host.has("activate"));
  EXPECT_TRUE(host.has("start 21505 150"));
  EXPECT_EQ(job.state(), TextToolJob::WaitingToAsk);
  job.onStartTimer();
  // Window 77, tool 1, request id 1. The answer has to carry the same three values.
  EXPECT_TRUE(host.has("post 77 1 1"));
  EXPECT_TRUE(host.has("start 21506 600"));
  EXPECT_EQ(job.state(), TextToolJob::Requested);
  // Three answers with one wrong part each. They must be refused without ending the request, so
  // that the right answer can still arrive.
  EXPECT_FALSE(selection(78, 1, 1, u"abc")) << "another window";
  EXPECT_FALSE(selection(77, 2, 1, u"abc")) << "another id";
  EXPECT_FALSE(selection(77, 1, 2, u"abc")) << "another tool";
  EXPECT_EQ(job.state(), TextToolJob::Requested);
  EXPECT_TRUE(selection(77, 1, 1, u"tôi đi học"));
  EXPECT_EQ(job.state(), TextToolJob::SelectionReceived);
  // Accepting the selection only stores it. The transformation and the sending happen on a message
  // the job posts to itself, delivered here by hand.
  job.onSelectionMessage();
  EXPECT_EQ(host.sent, u"TÔI ĐI HỌC");
  EXPECT_TRUE(host.has("start 21507 3000"));
  // The id sits above the four bits of the status code, so this is a status for request 2 while
  // request 1 is open.
  job.onTextToolStatus((2ull << 4) | kToolStatusReplaced);
  EXPECT_EQ(job.state(), TextToolJob::ResultSent) << "a status for another id is ignored";
  job.onTextToolStatus((1ull << 4) | kToolStatusReplaced);
  EXPECT_EQ(job.state(), TextToolJob::Idle);
  EXPECT_TRUE(host.has("log text: text tool upper: replaced (TSF)"));
  EXPECT_FALSE(host.has("beep"));
}

TEST_F(TextToolJobTest, SilenceUnreadableAndMissingServiceFallBackToClipboard) {
  job.startTextTool(2, 5, false);
  // Stands for the 600 ms running out with no answer from window 77.
  job.onAnswerTimer();
  EXPECT_TRUE(host.has("log text: the TIP did not answer -> clipboard"));
  EXPECT_TRUE(host.has("worker 2"));
  EXPECT_EQ(job.state(), TextToolJob::Clipboard);
  job.startTextTool(1, 5, false);
  EXPECT_TRUE(host.has("beep")) << "a second start while one runs";
  // The refused start must not overwrite the running job's tool, or the clipboard result would be
  // credited to the wrong one.
  EXPECT_EQ(job.tool(), 2u);
  job.onClipboardDone(true);
  EXPECT_EQ(job.state(), TextToolJob::Idle);

  host.calls.clear();
  job.startTextTool(3, 5, false);
  // The last number is the request id. It is 2 because the refused start used up none.
  EXPECT_TRUE(host.has("post 77 3 2"));
  // The service answered but could not read the selection, so the job goes to the clipboard at
  // once without waiting for the timer.
  job.onTextToolStatus((2ull << 4) | kToolStatusUnreadable);
  EXPECT_TRUE(host.has("worker 3"));
  job.onClipboardDone(false);
  EXPECT_TRUE(host.has("beep"));

  host.calls.clear();
  // Zero means that the target's thread has no text service window, so there is nobody to ask and
  // no request is posted.
  host.target.tipWindow = 0;
  job.startTextTool(4, 5, false);
  EXPECT_TRUE(host.has("log text: no Selvarine TIP in that thread (another keyboard active?) -> clipboard"));
  EXPECT_TRUE(host.has("worker 4"));
}

TEST_F(TextToolJobTest, RefusalsEndWithOneLineAndABeep) {
  // One refusal: the reason expected in the log and the single condition that causes it. The setup
  // is a plain function pointer, so its lambdas cannot capture anything. workerAsked is true only
  // where the refusal comes from starting the worker itself; the others must end before that.
  struct Row {
    const char* expected;
    void (*setup)(FakeToolHost&);
    bool workerAsked = false;
  };
  // The first three rows fail before the text service is even considered. An integrity level that
  // cannot be read counts as elevated. The others set tipWindow to 0 to reach the clipboard road.
  const Row rows[] = {
      {"target window gone", [](FakeToolHost& h) { h.target.exists = false; }},
      {"the app runs elevated (UIPI)", [](FakeToolHost& h) { h.target.integrity = 0x3000; }},
      {"the app runs elevated (UIPI)", [](FakeToolHost& h) { h.target.integrityReadable = false; }},
      {"no Ctrl+C/Ctrl+V fallback in this app (terminal / remote)",
       [](FakeToolHost& h) { h.target.tipWindow = 0; h.clip.windowClass = "CASCADIA_HOSTING_WINDOW_CLASS"; }},
      {"no Ctrl+C/Ctrl+V fallback in this app (terminal / remote)",
       [](FakeToolHost& h) { h.target.tipWindow = 0; h.clip.console = true; }},
      {"password field", [](FakeToolHost& h) { h.target.tipWindow = 0; h.clip.passwordFocus = true; }},
      {"no worker thread", [](FakeToolHost& h) { h.target.tipWindow = 0; h.worker = WorkerStart::NoThread; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    FakeToolHost h;
    row.setup(h);
    // A fresh job on a fresh host, so no row inherits a beep or a request id from the one before.
    TextToolJob j(h);
    j.startTextTool(5, 9, false);
    EXPECT_EQ(j.state(), TextToolJob::Idle);
    EXPECT_TRUE(h.has(std::string("log text: text tool stripDiacritics: ") + row.expected));
    EXPECT_TRUE(h.has("beep"));
    EXPECT_EQ(h.has("worker 5"), row.workerAsked);
  }
}

TEST_F(TextToolJobTest, UnchangedTextAndRefusedResult) {
  job.startTextTool(3, 5, false);
  // The text is already in title case, so the transformation reports no change and the job ends
  // without sending anything.
  ASSERT_TRUE(selection(77, 1, 3, u"Already Title"));
  job.onSelectionMessage();
  EXPECT_TRUE(host.has("log text: text tool title: unchanged / nothing to do"));
  EXPECT_EQ(job.state(), TextToolJob::Idle);

  host.sendOk = false;
  job.startTextTool(1, 5, false);
  // Id 2: the unchanged job before used up id 1, although it sent no result.
  ASSERT_TRUE(selection(77, 2, 1, u"abc"));
  job.onSelectionMessage();
  EXPECT_TRUE(host.has("log text: text tool upper: the TIP did not take the result"));

  host.sendOk = true;
  host.calls.clear();
  job.startTextTool(1, 5, false);
  ASSERT_TRUE(selection(77, 3, 1, u"abc"));
  job.onSelectionMessage();
  // The service accepted the text but never confirmed it. The replacement may well have happened,
  // so this is logged without a beep.
  job.onConfirmTimer();
  EXPECT_TRUE(host.has("log text: text tool upper: no confirmation from the TIP"));
  EXPECT_FALSE(host.has("beep"));

  // Checked at the very start: a window that no longer exists ends the job before any request.
  host.windowAlive = false;
  job.startTextTool(1, 5, false);
  EXPECT_TRUE(host.has("beep"));
  EXPECT_EQ(job.state(), TextToolJob::Idle);
}

}  // namespace
}  // namespace sln::app
