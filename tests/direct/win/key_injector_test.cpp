// Injection under Wine: the sink's events really type into an edit control, carry the marker, and a refusal marks the field.
#include "direct/win/key_injector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/typing_session.h"
#include "core/window_marks.h"
#include "direct/input_event_sink.h"
#include "direct/split_correction.h"

namespace sln::direct {
namespace {

// Injected keys reach the edit only while this thread dispatches messages, and TranslateMessage
// turns them into characters. The low-level keyboard hook is called through the same loop. The
// queue is drained at least once, even for 0 ms.
void pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() < end);
}

std::vector<KBDLLHOOKSTRUCT> g_seen;

LRESULT CALLBACK recordKeys(int code, WPARAM wParam, LPARAM lParam) {
  // The record is copied because the pointer is valid only during this call.
  if (code == HC_ACTION) g_seen.push_back(*reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A top-level window holding one edit control, in the foreground with the edit focused;
// one for the suite, since showing and destroying windows is slow under Wine.
class EditWindow {
 public:
  EditWindow() {
    frame_ = CreateWindowExW(0, L"STATIC", L"injection test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 280, 30, frame_,
                            reinterpret_cast<HMENU>(101), GetModuleHandleW(nullptr), nullptr);
  }
  ~EditWindow() { DestroyWindow(frame_); }
  // The window is deliberately not deleted, so its destructor does not run for it. Each call
  // clears what an earlier test left behind, then takes the foreground and focus again.
  static EditWindow& fresh() {
    static EditWindow* window = new EditWindow;
    SetWindowTextW(window->edit_, L"");
    RemovePropW(window->edit_, kNoDirectProperty);
    // RefusalMarksFocusAndTarget ends with the frame still marked, so the mark has to be cleared
    // here.
    RemovePropW(window->frame_, kNoDirectProperty);
    SetForegroundWindow(window->frame_);
    SetFocus(window->edit_);
    pump(50);
    return *window;
  }
  HWND frame() const { return frame_; }
  HWND edit() const { return edit_; }
  std::u16string text() const {
    wchar_t buffer[256] = {};
    const int n = GetWindowTextW(edit_, buffer, 256);
    // wchar_t is 16 bits on Windows, so the units carry over one to one; n leaves out the
    // terminator.
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(n));
  }

 private:
  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
};

// Stands in for a SendInput that takes fewer events than it is given: with accept 1, a batch of 8
// returns 1. The whole offered batch is kept in sent, replacing the one before.
class RefusingInjector final : public InputInjector {
 public:
  explicit RefusingInjector(UINT accept) : accept_(accept) {}
  UINT send(const INPUT* inputs, UINT count) override {
    sent.assign(inputs, inputs + count);
    return accept_ < count ? accept_ : count;
  }
  std::vector<INPUT> sent;

 private:
  UINT accept_;
};

bool hasNoDirect(HWND window) { return GetPropW(window, kNoDirectProperty) != nullptr; }

TEST(KeyInjectorTest, RecordsCarryTheMarkerAndTheTable) {
  InputEventSink sink(backspaceScanCode());
  sink.replaceBeforeCaret(u"a", u"\u1EBF");
  sink.pushPressedKey(pressedKeyOf(KBDLLHOOKSTRUCT{VK_RETURN, 0, LLKHF_EXTENDED, 0, 0}));
  const std::vector<INPUT> records = toInputRecords(sink.events());
  // Three down and up pairs: the backspace for "a", the new character, then Return.
  ASSERT_EQ(records.size(), 6u);
  for (const INPUT& r : records) {
    EXPECT_EQ(r.type, DWORD(INPUT_KEYBOARD));
    EXPECT_EQ(r.ki.dwExtraInfo, ULONG_PTR(0x534C4E31));
    EXPECT_EQ(r.ki.time, 0u);
  }
  EXPECT_EQ(records[0].ki.wVk, VK_BACK);
  EXPECT_EQ(records[0].ki.wScan, MapVirtualKeyW(VK_BACK, MAPVK_VK_TO_VSC));
  EXPECT_EQ(records[1].ki.dwFlags, DWORD(KEYEVENTF_KEYUP));
  // A Unicode event has no virtual key; its UTF-16 unit travels in wScan.
  EXPECT_EQ(records[2].ki.wVk, 0);
  EXPECT_EQ(records[2].ki.wScan, 0x1EBF);
  EXPECT_EQ(records[2].ki.dwFlags, DWORD(KEYEVENTF_UNICODE));
  EXPECT_EQ(records[3].ki.dwFlags, DWORD(KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
  EXPECT_EQ(records[4].ki.wVk, VK_RETURN);
  EXPECT_EQ(records[4].ki.wScan, MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));  // the hook gave 0
  // The hook's LLKHF_EXTENDED has to survive as KEYEVENTF_EXTENDEDKEY on both press and release,
  // since it tells the keypad Enter from the main one.
  EXPECT_EQ(records[4].ki.dwFlags, DWORD(KEYEVENTF_EXTENDEDKEY));
  EXPECT_EQ(records[5].ki.dwFlags, DWORD(KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP));
}

// Telex through the hook's session: every edit and every key the session leaves goes out
// by SendInput, and the edit control ends up showing the word.
TEST(KeyInjectorTest, SessionEditsTypeIntoARealEdit) {
  EditWindow& window = EditWindow::fresh();
  ASSERT_NE(window.edit(), nullptr);
  ASSERT_EQ(GetFocus(), window.edit());
  g_seen.clear();
  // Installed after the window is ready and the list is empty, so the count below covers just the
  // keys sent here.
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, recordKeys, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(hook, nullptr);

  TypingSession session;
  initTypingSession(session);
  uint32_t backspaces = 0, units = 0;
  size_t events = 0;
  for (char c : std::string("vieets")) {
    // A new sink for each key, so its counts can be summed. The second "e" costs one backspace and
    // one unit, the "s" two of each, which gives the totals of 3.
    InputEventSink sink(backspaceScanCode());
    // Virtual key codes of letters equal their uppercase ASCII codes, so 'v' becomes 'V'. With no
    // modifiers the letter is still typed in lowercase.
    const KeyEvent key = classifyKey(uint32_t(c - 'a' + 'A'), KeyModifiers{});
    const bool consumed = wantsKey(session, key) && processKey(session, key, sink);
    if (!consumed) {
      // A key the session does not consume must still be reported to it, or its idea of the word
      // would drift from the field. The key itself then goes out through the sink.
      passKey(session, key);
      sink.pushCharacterKey(key.character);
    }
    backspaces += sink.backspaces();
    units += sink.units();
    events += sink.events().size();
    EXPECT_EQ(sendKeyInputs(systemInputInjector(), sink.events()), sink.events().size());
    // Lets the edit take this key before the next one, whose backspaces count on the text already
    // being there.
    pump(30);
  }
  pump(100);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(window.text(), u"vi\u1EBFt");
  // The edits took back only what changed: "e" for "ê", then "êt" for "ết".
  EXPECT_EQ(backspaces, 3u);
  EXPECT_EQ(units, 3u);
  // Each sent press and release was seen once, and nothing else was typed meanwhile.
  ASSERT_EQ(g_seen.size(), events);
  for (const KBDLLHOOKSTRUCT& e : g_seen) {
    EXPECT_EQ(e.dwExtraInfo, ULONG_PTR(0x534C4E31));
    EXPECT_NE(e.flags & LLKHF_INJECTED, 0u);
  }
  destroyTypingSession(session);
}

// The hook thread's side of split correction, as it will serve it: the chunk timer on a
// sink window drives the chunks into the field.
class TestChunkPort final : public WindowChunkPort {
 public:
  using WindowChunkPort::WindowChunkPort;
  void resetHookSession() override { ++resets; }
  void stopDirectAfterRefusal() override { ++stops; }
  void requestEchoVerifyForWord() override { ++echoes; }
  int resets = 0, stops = 0, echoes = 0;
};

// sinkProc reaches the test's objects through these two. Both are set before the first correction
// and cleared before the locals die, so a late timer message falls through to DefWindowProcW.
PendingChunks* g_pending = nullptr;
TestChunkPort* g_port = nullptr;

LRESULT CALLBACK sinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kChunkTimerId && g_pending != nullptr) {
    onChunkTimer(*g_pending, *g_port);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(KeyInjectorTest, ChunkTimerSendsSplitCorrectionIntoARealEdit) {
  EditWindow& window = EditWindow::fresh();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = sinkProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SlnChunkSinkTest";
  RegisterClassW(&wc);
  HWND sink = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(sink, nullptr);
  PendingChunks pending;
  TestChunkPort port(systemInputInjector(), sink, window.frame());
  g_pending = &pending;
  g_port = &port;

  InputEventSink first;
  first.replaceBeforeCaret(u"", u"ab");
  EXPECT_EQ(splitCorrection(pending, port, first.events()), SendResult::Sent);
  InputEventSink second(backspaceScanCode());
  // The field goes from "ab" to "a" by one backspace, then to "acd" and, with the key, to "acde".
  second.replaceBeforeCaret(u"b", u"cd");
  second.pushCharacterKey(U'e');
  // Sent means that nothing was refused, not that everything has gone out: chunks are still
  // waiting after it.
  EXPECT_EQ(splitCorrection(pending, port, second.events()), SendResult::Sent);
  EXPECT_TRUE(pending.waiting());  // "cd" and the key wait for the timer
  // Gives up after 100 rounds of about 10 ms, so a timer that does not fire fails the checks below
  // instead of hanging the suite.
  for (int i = 0; i < 100 && (pending.waiting() || port.echoes == 0); ++i) pump(10);
  pump(50);
  EXPECT_EQ(window.text(), u"acde");
  EXPECT_FALSE(pending.waiting());
  EXPECT_EQ(port.echoes, 1);
  // The two counters are added, so 0 means neither a session reset nor a stop was asked for.
  EXPECT_EQ(port.resets + port.stops, 0);
  g_pending = nullptr;
  g_port = nullptr;
  DestroyWindow(sink);
}

TEST(KeyInjectorTest, RefusalMarksFocusAndTarget) {
  EditWindow& window = EditWindow::fresh();
  const DWORD thread = GetCurrentThreadId();
  RefusingInjector injector(1);
  InputEventSink sink;
  sink.replaceBeforeCaret(u"ab", u"cd");
  // Two backspaces and two characters make 8 events, of which the injector takes one. The short
  // count is how a caller learns of the refusal.
  EXPECT_EQ(sendKeyInputs(injector, sink.events()), 1u);
  // The edit is found as this thread's focus window, which fresh() has set; the frame is passed as
  // the target.
  markNoDirectAfterRefusal(thread, window.frame());
  EXPECT_TRUE(hasNoDirect(window.edit()));
  EXPECT_TRUE(hasNoDirect(window.frame()));
  RemovePropW(window.edit(), kNoDirectProperty);
  RemovePropW(window.frame(), kNoDirectProperty);

  // A thread without a focus window: the target alone.
  markNoDirectAfterRefusal(0, window.frame());
  EXPECT_FALSE(hasNoDirect(window.edit()));
  EXPECT_TRUE(hasNoDirect(window.frame()));
}

}  // namespace
}  // namespace sln::direct
