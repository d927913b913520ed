// The text tools and the job intake under Wine: the clipboard road on a real Edit in another
// process, refusals that inject nothing, a fake text-service peer, and hint jobs over WM_COPYDATA.
#include "app/win/text_tools_win.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/win/single_instance.h"
#include "core/tip_payloads.h"
#include "core/utf.h"
#include "tests/app/win/real_app.h"
#include "tests/support/win/wine_driver.h"
#include "text_tool_roles.h"

namespace sln::test {
namespace {

// The real tools with their beeps counted.
class WinTextTools : public app::WinTextTools {
 public:
  using app::WinTextTools::WinTextTools;
  int beeps = 0;
  void beep() override { ++beeps; }
};

constexpr wchar_t kTargetClass[] = L"SlnToolTarget";
constexpr wchar_t kTestAppClass[] = L"SlnTestAppWindow";
constexpr wchar_t kTestFormat[] = L"SlnTestPrivateBytes";

// Guards gLog: the tools have a worker beside the test's own thread, and both may log.
std::mutex gLogLock;
std::vector<std::string> gLog;

void addLog(const std::string& line) {
  std::lock_guard<std::mutex> lock(gLogLock);
  gLog.push_back(line);
}

bool logged(const std::string& line) {
  std::lock_guard<std::mutex> lock(gLogLock);
  for (const auto& l : gLog) if (l == line) return true;
  return false;
}

std::string allLog() {
  std::lock_guard<std::mutex> lock(gLogLock);
  std::string out;
  for (const auto& l : gLog) out += l + "\n";
  return out;
}

// The app window of these tests lives on this thread, so its messages are handled just while
// something pumps. The queue is emptied at least once, even for 0 ms.
void pumpFor(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount64() < end);
}

// Runs the predicate on the test's thread between pumps of 10 ms, and once more after the
// deadline, so a condition met in the last pump still counts.
template <typename Pred>
bool pumpUntil(Pred pred, DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (pred()) return true;
    pumpFor(10);
  }
  return pred();
}

class CountingKeys : public app::ToolKeyInjector {
 public:
  int chords = 0;
  DWORD pasteDelayMs = 0;  // a worker that hangs before its Ctrl+V
  bool sendCtrlChord(WORD key) override {
    // The count goes up before the delay and before the keys, so a test can see chords == 2 while
    // the paste is still held back. A complete clipboard run is two chords, Ctrl+C and Ctrl+V.
    ++chords;
    if (key == 'V' && pasteDelayMs) Sleep(pasteDelayMs);
    return real_.sendCtrlChord(key);
  }

 private:
  app::SendInputKeyInjector real_;
};

// ---- the child roles ----

struct RoleState {
  // The mode is the child's argument and decides what the Edit and the peer do; the tests use
  // select, empty, linecopy, password, tip-answer, tip-wrongid and hint.
  std::wstring mode;
  HWND top = nullptr;
  HWND edit = nullptr;
  HWND tip = nullptr;
  WNDPROC editProc = nullptr;
};
RoleState gRole;

// Message-only windows are not found among the top-level ones, so HWND_MESSAGE has to be given as
// the parent.
HWND findTestApp() { return FindWindowExW(HWND_MESSAGE, nullptr, kTestAppClass, nullptr); }

LRESULT CALLBACK lineCopyEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPY) {
    // As some editors do with no selection: the whole line, with their line marker.
    if (OpenClipboard(window)) {
      EmptyClipboard();
      std::wstring line = L"toi di hoc\r\n";
      // Twelve characters and the terminating zero make 26 bytes. After SetClipboardData the
      // system owns the block, so it is not freed here.
      HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (line.size() + 1) * 2);
      memcpy(GlobalLock(m), line.c_str(), (line.size() + 1) * 2);
      GlobalUnlock(m);
      SetClipboardData(CF_UNICODETEXT, m);
      // The format's name is the whole signal, so its one byte is left unset. The app side has to
      // see it and treat the copied line as no selection.
      HGLOBAL marker = GlobalAlloc(GMEM_MOVEABLE, 1);
      SetClipboardData(RegisterClipboardFormatW(L"MSDEVLineSelect"), marker);
      CloseClipboard();
    }
    return 0;
  }
  return CallWindowProcW(gRole.editProc, window, message, wParam, lParam);
}

std::vector<uint8_t> toolPayload(uint32_t id, uint32_t tool, const std::u16string& text) {
  std::vector<uint8_t> out;
  (void)buildTextToolPayload(TextToolPayload{id, tool, text}, out);
  return out;
}

// Sends rather than posts, because WM_COPYDATA data is valid just during the call. A receiver that
// hangs costs about a second at most, and a caller that does not care about the answer may leave
// it out.
void sendTo(HWND to, HWND from, uint32_t tag, const std::vector<uint8_t>& bytes, DWORD_PTR* answer = nullptr) {
  COPYDATASTRUCT cds = {tag, static_cast<DWORD>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                      1000, answer ? answer : &result);
}

// Plays the text service in two steps. A request message makes it send the selection as SLS1; the
// app's SLS2 brings the changed text, which goes into the Edit, followed by a status. In hint mode
// it receives the SLH2 reply instead. Payloads that do not parse are answered with 0.
LRESULT CALLBACK fakeTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == app::kTextToolRequestMessage) {
    auto tool = static_cast<uint32_t>(wParam);
    auto id = static_cast<uint32_t>(lParam);
    HWND appWindow = findTestApp();
    if (gRole.mode == L"tip-answer") {
      sendTo(appWindow, window, kTagSls1, toolPayload(id, tool, u"abc def"));
    } else if (gRole.mode == L"tip-wrongid") {
      // A status holds the request id above the low four bits and a state in them. For id 5 this
      // is (6 << 4) | 3 = 99, a well-formed message that belongs to another request.
      PostMessageW(appWindow, app::kAppCommandMessage, app::kTextToolStatus, ((id + 1) << 4) | 3);
      sendTo(appWindow, window, kTagSls1, toolPayload(id + 1, tool, u"abc def"));
    }
    return 0;
  }
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->dwData == kTagSls2) {
      TextToolPayload p;
      if (parseTextToolPayload(cds->lpData, cds->cbData, p) != PayloadStatus::Ok) return 0;
      SetWindowTextW(gRole.edit, reinterpret_cast<const wchar_t*>(p.text.c_str()));
      // Posted, so the peer does not wait for the app, which may itself be waiting for the answer
      // to its WM_COPYDATA.
      PostMessageW(findTestApp(), app::kAppCommandMessage, app::kTextToolStatus, (p.requestId << 4) | 3);
      return 1;
    }
    if (cds->dwData == kTagSlh2) {
      SuggestionReply reply;
      if (parseSuggestionReply(cds->lpData, cds->cbData, reply) != PayloadStatus::Ok) return 0;
      SetWindowTextW(gRole.edit, reinterpret_cast<const wchar_t*>(reply.text.c_str()));
      return 1;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Returns false for a role it does not know and leaves code alone, so the caller can try others.
// For target it builds the window and pumps messages for about 20 s; the parent normally drops the
// child earlier.
bool runTextToolRole(const std::wstring& role, const std::wstring& args, int& code) {
  if (role != L"target") return false;
  gRole.mode = args;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = kTargetClass;
  RegisterClassW(&wc);
  gRole.top = CreateWindowExW(0, kTargetClass, L"target", WS_OVERLAPPEDWINDOW, 10, 10, 400, 200, nullptr,
                              nullptr, instance, nullptr);
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (args == L"password" ? ES_PASSWORD : 0);
  gRole.edit = CreateWindowExW(0, L"EDIT", L"toi di hoc", style, 5, 5, 300, 24, gRole.top, nullptr, instance, nullptr);
  if (args == L"linecopy") {
    gRole.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(gRole.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(lineCopyEditProc)));
  }
  // Only these modes get a peer window. Without one the app finds no text service in the thread
  // and takes the clipboard.
  if (args.rfind(L"tip-", 0) == 0 || args == L"hint") {
    WNDCLASSW tc = {};
    tc.lpfnWndProc = fakeTipProc;
    tc.hInstance = instance;
    tc.lpszClassName = L"SlnFakeTip";
    RegisterClassW(&tc);
    std::wstring title = L"SelvarineTip:" + std::to_wstring(GetCurrentThreadId());
    gRole.tip = CreateWindowExW(0, L"SlnFakeTip", title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  }
  // Shown only when complete: the test waits for it to be in front with the Edit focused.
  SendMessageW(gRole.edit, EM_SETSEL, 0, args == L"empty" ? 0 : -1);
  ShowWindow(gRole.top, SW_SHOW);
  SetForegroundWindow(gRole.top);
  SetFocus(gRole.edit);
  if (args == L"hint") {
    std::vector<uint8_t> job;
    // The job is laid out by hand: three 32-bit numbers, low byte first, then the text in UTF-16.
    // 41 becomes 29 00 00 00 in hex, and the whole takes 12 + 20 = 32 bytes.
    for (uint32_t v : {41u, 2u, 0u}) for (int i = 0; i < 4; ++i) job.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (char16_t c : std::u16string(u"toi di hoc")) {
      job.push_back(static_cast<uint8_t>(c));
      job.push_back(static_cast<uint8_t>(c >> 8));
    }
    DWORD_PTR taken = 0;
    sendTo(findTestApp(), gRole.tip, kTagSlh1, job, &taken);
    // A refusal is written into the Edit, where the parent process can read it and print it in its
    // failure message.
    if (!taken) SetWindowTextW(gRole.edit, L"not taken");
  }
  ULONGLONG end = GetTickCount64() + 20000;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  code = 0;
  return true;
}

namespace {

// ---- the app side ----

class TextToolsWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture does nothing in a process started as a child role. TearDown still runs after the
    // skip, hence its checks for null.
    if (!childRole().empty()) GTEST_SKIP();
    {
      std::lock_guard<std::mutex> lock(gLogLock);
      gLog.clear();
    }
    settings.learnWords = 1;
    settings.systemTextPrediction = 1;
    app::TextToolsEnvironment env;
    // The tools work on the fixture's own settings by reference, so these have to outlive them.
    env.settings = [this]() -> app::AppSettings& { return settings; };
    env.saveSettings = [] { return true; };
    // Stands in for the language data: one known text has an answer, others give an empty string.
    env.answer = [](const SuggestionRequest& r, bool, bool) {
      return r.text == u"toi di hoc" ? std::u16string(u"tôi đi học") : std::u16string();
    };
    env.logEnabled = [] { return true; };
    env.log = [](std::string_view c, std::string_view t) { addLog(std::string(c) + ": " + std::string(t)); };
    tools = std::make_unique<WinTextTools>(std::move(env));
    tools->keys = &keys;
    tools->clipboardLog = [](const std::string& line) { addLog("text: " + line); };
    WNDCLASSW wc = {};
    wc.lpfnWndProc = appProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTestAppClass;
    RegisterClassW(&wc);
    appWindow = CreateWindowExW(0, kTestAppClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(appWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tools.get()));
    tools->setAppWindow(appWindow);
    testFormat = RegisterClipboardFormatW(kTestFormat);
  }

  void TearDown() override {
    if (tools) {
      // The worker uses the fixture's keys, so it gets up to 6 s to finish before they go away.
      pumpUntil([this] { return !tools->busy(); }, 6000);
      tools->shutdown();
    }
    child.reset();
    if (appWindow) DestroyWindow(appWindow);
  }

  static LRESULT CALLBACK appProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* t = reinterpret_cast<WinTextTools*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!t) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    // The tools see a message first, WM_HOTKEY included; that is how the hotkey test starts a
    // tool. The status is the one app command handled here.
    if (t->handleTipJobMessage(message, wParam, lParam, result)) return result;
    if (message == app::kAppCommandMessage && wParam == app::kTextToolStatus) {
      t->onTextToolStatus(static_cast<uint64_t>(lParam));
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // Starts the target child and waits until its window is in front.
  HWND startTarget(const std::wstring& mode) {
    child = startChildRole(L"target", mode, {});
    HWND top = child ? waitForWindow(kTargetClass, child->pid(), 15000) : nullptr;
    if (!top) return nullptr;
    edit = nullptr;
    bool ready = pumpUntil([this, top] {
      GUITHREADINFO info = {};
      info.cbSize = sizeof(info);
      if (!IsWindowVisible(top) || GetForegroundWindow() != top) return false;
      // GetGUIThreadInfo is needed because GetFocus tells nothing about another process. Focus on
      // the top window itself does not count yet: the Edit must have it, and its handle is kept
      // for editText.
      if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) || !info.hwndFocus || info.hwndFocus == top) return false;
      edit = info.hwndFocus;
      return true;
    }, 5000);
    return ready ? top : nullptr;
  }

  std::wstring editText() {
    wchar_t buffer[256] = {};
    DWORD_PTR n = 0;
    // WM_GETTEXT works across processes, as the system copies the buffer. If the child does not
    // answer within a second, the zeroed buffer gives an empty string.
    SendMessageTimeoutW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 1000, &n);
    return buffer;
  }

  void setUserClipboard() {
    ASSERT_TRUE(OpenClipboard(appWindow));
    EmptyClipboard();
    std::wstring text = L"the user's own text";
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    memcpy(GlobalLock(m), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(m);
    SetClipboardData(CF_UNICODETEXT, m);
    // A private format of five raw bytes beside the text, so that a tool which saves and restores
    // text alone is caught.
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 5);
    memcpy(GlobalLock(b), "\x01\x02\x03\x04\x05", 5);
    GlobalUnlock(b);
    SetClipboardData(testFormat, b);
    CloseClipboard();
  }

  // Both formats of setUserClipboard are on the clipboard as they were.
  void expectUserClipboard() {
    ASSERT_TRUE(app::openClipboardRetry(appWindow));
    HANDLE t = GetClipboardData(CF_UNICODETEXT);
    std::wstring text = t ? static_cast<const wchar_t*>(GlobalLock(t)) : L"";
    if (t) GlobalUnlock(t);
    HANDLE b = GetClipboardData(testFormat);
    std::string bytes;
    if (b) {
      bytes.assign(static_cast<const char*>(GlobalLock(b)), 5);
      GlobalUnlock(b);
    }
    CloseClipboard();
    EXPECT_EQ(text, L"the user's own text") << allLog();
    EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\x05", 5));
  }

  void runTool(uint32_t tool, HWND target) {
    tools->startTextTool(tool, target, false);
    // A failed ASSERT here leaves just this helper; the test goes on with its own checks.
    ASSERT_TRUE(pumpUntil([this] { return !tools->busy(); }, 8000)) << allLog();
  }

  app::AppSettings settings;
  std::unique_ptr<WinTextTools> tools;
  CountingKeys keys;
  HWND appWindow = nullptr;
  HWND edit = nullptr;
  UINT testFormat = 0;
  std::unique_ptr<ChildProcess> child;
};

TEST_F(TextToolsWin, ClipboardRoadTransformsTheEditAndGivesTheClipboardBack) {
  HWND target = startTarget(L"select");
  ASSERT_TRUE(target);
  setUserClipboard();
  // Tool 1 is upper. The select child has no peer, so the tool copies with Ctrl+C, changes the
  // text, pastes with Ctrl+V and then puts the saved clipboard back.
  runTool(1, target);
  EXPECT_TRUE(logged("text: no Selvarine TIP in that thread (another keyboard active?) -> clipboard")) << allLog();
  EXPECT_TRUE(logged("text: text tool upper (clipboard): replaced (clipboard)")) << allLog();
  EXPECT_EQ(editText(), L"TOI DI HOC");
  EXPECT_EQ(keys.chords, 2);
  expectUserClipboard();
}

TEST_F(TextToolsWin, EndsWithNothingTouched) {
  struct Row {
    const wchar_t* mode;
    const char* outcome;
    int chords;
  };
  const Row rows[] = {
      {L"empty", "text tool lower (clipboard): no selection (copy changed nothing)", 1},
      {L"linecopy", "text tool lower (clipboard): no selection (the app copied the whole line)", 1},
      {L"select", "text tool lower (clipboard): clipboard too large to save (over 64 MiB or 64 formats) -> nothing touched", 0},
      {L"select", "text tool lower (clipboard): keys still held -> nothing touched", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.outcome);
    keys.chords = 0;
    HWND target = startTarget(row.mode);
    ASSERT_TRUE(target);
    // The text is in capitals so that a lower tool that ran by mistake would show. Setting it
    // drops the selection, which is why it is made again.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"TOI DI HOC"));
    SendMessageW(edit, EM_SETSEL, 0, row.mode == std::wstring(L"empty") ? 0 : -1);
    setUserClipboard();
    DWORD sequence = GetClipboardSequenceNumber();
    // The last two rows have the same mode as each other, so the row's address tells which
    // obstacle to set up.
    bool oversized = &row == &rows[2];
    bool held = &row == &rows[3];
    // 16 bytes are too few for the user's text alone, which takes 20 * 2 = 40 with its zero.
    tools->clipboardMaxBytes = oversized ? 16 : app::kClipboardSaveMaxBytes;
    // Wine resyncs the key state from X, so a key held by SendInput does not stay down.
    tools->clipboardModifiersHeld = held ? +[] { return true; } : nullptr;
    runTool(2, target);
    EXPECT_TRUE(logged("text: " + std::string(row.outcome))) << allLog();
    EXPECT_EQ(keys.chords, row.chords);
    EXPECT_EQ(editText(), L"TOI DI HOC");
    // The sequence number rises with every change, even one that is undone. The line copy row is
    // left out because there the clipboard was changed and then restored.
    if (row.chords == 0 || &row == &rows[0]) EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "clipboard untouched";
    expectUserClipboard();
    child.reset();
  }
}

TEST_F(TextToolsWin, QuitWhileTheWorkerHangsGivesTheClipboardBack) {
  HWND target = startTarget(L"select");
  ASSERT_TRUE(target);
  setUserClipboard();
  keys.pasteDelayMs = 700;
  // The worker sleeps 700 ms before its paste while shutdown waits 200, so shutdown has to give up
  // on it and restore the clipboard itself.
  tools->workerWaitAtQuitMs = 200;
  tools->startTextTool(1, target, false);
  // The copy is done and the result is on the clipboard when the worker stalls.
  ASSERT_TRUE(pumpUntil([this] { return keys.chords == 2; }, 3000));
  tools->shutdown();
  EXPECT_TRUE(logged("text: text tool: the clipboard worker still runs at quit -> clipboard restored")) << allLog();
  expectUserClipboard();
  // The worker, once it wakes, leaves the restored clipboard alone.
  EXPECT_TRUE(pumpUntil([this] { return !tools->busy(); }, 5000)) << allLog();
  expectUserClipboard();
}

TEST_F(TextToolsWin, AddTonesHotkeyTakesTheForegroundButNeverTheShell) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"Shell_TrayWnd";
  RegisterClassW(&wc);
  HWND shell = CreateWindowExW(0, L"Shell_TrayWnd", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr,
                               instance, nullptr);
  SetForegroundWindow(shell);
  ASSERT_TRUE(pumpUntil([shell] { return GetForegroundWindow() == shell; }, 2000));
  // The hotkey acts on the foreground window. With the taskbar's class in front it beeps and
  // starts nothing.
  SendMessageW(appWindow, WM_HOTKEY, app::kAddTonesHotkeyId, 0);
  EXPECT_EQ(tools->beeps, 1);
  EXPECT_FALSE(tools->busy());
  DestroyWindow(shell);

  // Without language data, add tones ends with the selection and the clipboard as they were.
  HWND target = startTarget(L"select");
  ASSERT_TRUE(target);
  setUserClipboard();
  SendMessageW(appWindow, WM_HOTKEY, app::kAddTonesHotkeyId, 0);
  EXPECT_TRUE(tools->busy());
  ASSERT_TRUE(pumpUntil([this] { return !tools->busy(); }, 5000));
  EXPECT_TRUE(logged("text: text tool addTones (clipboard): unchanged")) << allLog();
  EXPECT_EQ(editText(), L"toi di hoc");
  EXPECT_EQ(tools->beeps, 2);
  expectUserClipboard();
}

TEST_F(TextToolsWin, TerminalsConsolesAndPasswordsGetNoKeys) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const wchar_t* cls : {L"ConsoleWindowClass", L"CASCADIA_HOSTING_WINDOW_CLASS"}) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, cls, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    // The target is passed in directly, so these hidden windows need no foreground. Their class
    // name is what stops the keys.
    runTool(1, window);
    EXPECT_TRUE(logged("text: text tool upper: no Ctrl+C/Ctrl+V fallback in this app (terminal / remote)")) << allLog();
    DestroyWindow(window);
  }
  HWND target = startTarget(L"password");
  ASSERT_TRUE(target);
  runTool(1, target);
  EXPECT_TRUE(logged("text: text tool upper: password field")) << allLog();
  // The count was not reset in this test, so 0 covers both terminal windows and the password
  // field.
  EXPECT_EQ(keys.chords, 0);
  EXPECT_EQ(editText(), L"toi di hoc");
}

TEST_F(TextToolsWin, FakeTextServicePeer) {
  HWND target = startTarget(L"tip-answer");
  ASSERT_TRUE(target);
  tools->startTextTool(1, target, false);
  tools->startTextTool(1, target, false);  // beeps, changes nothing
  ASSERT_TRUE(pumpUntil([this] { return !tools->busy(); }, 5000)) << allLog();
  EXPECT_TRUE(logged("text: text tool upper: replaced (TSF)")) << allLog();
  EXPECT_EQ(editText(), L"ABC DEF");
  EXPECT_EQ(keys.chords, 0);

  // A status and a selection with another id change nothing: the wait ends on the clipboard.
  target = startTarget(L"tip-wrongid");
  ASSERT_TRUE(target);
  setUserClipboard();
  // The peer's answers carry id + 1 and its text is "abc def". Had the app accepted them, the Edit
  // would not end as TOI DI HOC.
  runTool(1, target);
  EXPECT_TRUE(logged("text: the TIP did not answer -> clipboard")) << allLog();
  EXPECT_TRUE(logged("text: text tool upper (clipboard): replaced (clipboard)")) << allLog();
  EXPECT_EQ(editText(), L"TOI DI HOC");
  expectUserClipboard();
}

TEST_F(TextToolsWin, HintJobFromAnotherProcessIsAnswered) {
  HWND target = startTarget(L"hint");
  ASSERT_TRUE(target);
  // The round trip: the child sends SLH1, env.answer supplies the words, and the SLH2 reply goes
  // to the peer, which writes them into the Edit.
  EXPECT_TRUE(pumpUntil([this] { return editText() == L"tôi đi học"; }, 5000)) << "edit: " << utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(editText().c_str())));
}

TEST_F(TextToolsWin, CraftedHintJobsOnlyTheNewestIsAnswered) {
  // Three jobs sent before the window's queue runs: one answer, to the newest sender.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::vector<HWND> peers;
  for (int i = 0; i < 3; ++i) {
    std::wstring title = L"SelvarineTip:" + std::to_wstring(900 + i);
    peers.push_back(CreateWindowExW(0, L"STATIC", title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
  }
  // This title lacks the colon of the peers' names, and its job is refused.
  HWND noColon = CreateWindowExW(0, L"STATIC", L"SelvarineTip42", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  auto job = [](uint32_t id) {
    std::vector<uint8_t> b;
    for (uint32_t v : {id, 2u, 0u}) for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (char16_t c : std::u16string(u"toi di hoc")) {
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
  };
  DWORD_PTR taken = 7;
  sendTo(appWindow, noColon, kTagSlh1, job(1), &taken);
  EXPECT_EQ(taken, 0u);
  for (int i = 0; i < 3; ++i) {
    // Window and sender share this thread, so the procedure runs at once and no posted message is
    // handled in between. Each job is taken, and one is still pending until the queue runs.
    sendTo(appWindow, peers[i], kTagSlh1, job(10 + i), &taken);
    EXPECT_EQ(taken, 1u);
  }
  EXPECT_TRUE(tools->intake.jobPending());
  pumpFor(100);
  EXPECT_FALSE(tools->intake.jobPending());
  for (HWND p : peers) DestroyWindow(p);
  DestroyWindow(noColon);
}

// The receiving end of SLH2 replies for the real-program test.
std::u16string gReply;
LRESULT CALLBACK replyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    SuggestionReply reply;
    // 1 tells the program that the reply was understood; 0 covers another tag and a payload that
    // does not parse.
    if (cds->dwData == kTagSlh2 && parseSuggestionReply(cds->lpData, cds->cbData, reply) == PayloadStatus::Ok) {
      gReply = reply.text;
      return 1;
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(RealProgramJobs, AToneJobIsAnsweredFromTheEmbeddedLanguageData) {
  if (!childRole().empty()) GTEST_SKIP();
  TempFolder folder;
  auto program = startRealApp(folder);
  ASSERT_TRUE(program);
  HWND appWindow = waitForWindow(app::kAppWindowClass, program->pid(), 15000);
  ASSERT_TRUE(appWindow);

  WNDCLASSW wc = {};
  wc.lpfnWndProc = replyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SlnReplyPeer";
  RegisterClassW(&wc);
  std::wstring title = L"SelvarineTip:" + std::to_wstring(GetCurrentThreadId());
  HWND peer = CreateWindowExW(0, L"SlnReplyPeer", title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                              nullptr);
  std::vector<uint8_t> job = buildSuggestionRequest(SuggestionRequest{5, 2, 0, u"toi di hoc"});
  COPYDATASTRUCT cds = {kTagSlh1, static_cast<DWORD>(job.size()), job.data()};
  DWORD_PTR taken = 0;
  gReply.clear();
  // The answer to this call just says that the job was taken. The words come later in a
  // WM_COPYDATA of their own, which can get in while this thread pumps.
  ASSERT_TRUE(SendMessageTimeoutW(appWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(peer), reinterpret_cast<LPARAM>(&cds),
                                  SMTO_ABORTIFHUNG, 5000, &taken));
  EXPECT_EQ(taken, 1u);
  EXPECT_TRUE(pumpUntil([] { return !gReply.empty(); }, 10000));
  EXPECT_EQ(utf16ToUtf8(gReply), "tôi đi học");
  DestroyWindow(peer);
  PostMessageW(appWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(program->waitExit(10000), 0u);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Selvarine");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Selvarine");
}

}  // namespace
}  // namespace sln::test
