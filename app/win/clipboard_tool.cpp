// The clipboard worker of the text tools.
#include "app/win/clipboard_tool.h"

#include "app/text_tools.h"
#include "core/debug_log.h"

namespace sln::app {
namespace {

constexpr wchar_t kOwnerClass[] = L"SelvarineClipboardOwner";

// Shared by the worker and its window procedure through a bare pointer. Both run on the worker's
// thread, so no lock is needed, but the window must be destroyed before this goes.
struct OwnerState {
  std::u16string text;  // the result, rendered on request
  DWORD targetProcess = 0;
  bool pasteSent = false;
  bool delayed = false;  // our text is on the clipboard, not rendered yet
  bool rendered = false;  // the target asked for the text after the Ctrl+V
};

// A request counts as the paste only when it comes from the target after the Ctrl+V: a
// clipboard manager (or Wine's X11 bridge) may render the text as soon as it is set.
void noteRender(OwnerState& state) {
  HWND opener = GetOpenClipboardWindow();
  DWORD pid = 0;
  if (opener) GetWindowThreadProcessId(opener, &pid);
  // With no opener window the requester can't be identified, and after the Ctrl+V it is taken to
  // be the target.
  if (state.pasteSent && (!opener || pid == state.targetProcess)) state.rendered = true;
}

// The clipboard must be open already, by the caller or by the program whose request is being
// answered. The size includes the closing zero: "abc" takes 8 bytes.
bool putText(UINT format, const std::u16string& text) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!memory) return false;
  void* p = GlobalLock(memory);
  if (!p) {
    GlobalFree(memory);
    return false;
  }
  memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(memory);
  // On success the system owns the memory and it must not be freed here; on failure it is still
  // ours.
  if (!SetClipboardData(format, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<OwnerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_RENDERFORMAT:
      if (state && wParam == CF_UNICODETEXT) {
        // The requester holds the clipboard open during this message, so it must not be opened
        // here.
        putText(CF_UNICODETEXT, state->text);
        state->delayed = false;
        noteRender(*state);
      }
      return 0;
    case WM_RENDERALLFORMATS:
      // The owner goes away with the text still delayed: leave it rendered for whoever pastes.
      if (state && OpenClipboard(window)) {
        // Another program may have become the owner before the clipboard could be opened; the
        // check keeps its data from being overwritten.
        if (state->delayed && GetClipboardOwner() == window) putText(CF_UNICODETEXT, state->text);
        state->delayed = false;
        CloseClipboard();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      // Someone emptied the clipboard, so the promise to render is void.
      if (state) state->delayed = false;
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND createOwnerWindow(OwnerState* state) {
  // A static initialiser runs once per process, so later workers find the class registered
  // already.
  static const ATOM atom = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kOwnerClass;
    return RegisterClassExW(&wc);
  }();
  (void)atom;
  // A message-only window belongs to the thread that creates it: the same thread must pump its
  // messages and destroy it.
  HWND window = CreateWindowExW(0, kOwnerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Messages sent during creation find no state yet, which is why ownerProc tests the pointer.
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return window;
}

void pump() {
  MSG msg;
  // Sent messages such as WM_RENDERFORMAT are delivered inside PeekMessageW itself; the loop body
  // handles the posted ones.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Sleeps `ms` while answering the owner window's messages.
void pumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    pump();
    // Unsigned subtraction keeps this right when the tick count wraps.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return;
    // Wakes early for messages, and the loop then waits only for the rest: woken after 5 of 20 ms,
    // it waits 15 more.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
  }
}

// A key still down from the user's shortcut would join the keys sent later and turn Ctrl+C into,
// say, Ctrl+Shift+C. The high bit means down at this moment.
bool modifiersHeld() {
  for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU, VK_LWIN, VK_RWIN}) {
    if (GetAsyncKeyState(vk) & 0x8000) return true;
  }
  return false;
}

enum class FormatClass : uint8_t { Skip, Metafile, Memory };

// Sorts formats by how their handle can be copied. The skipped ones mostly hold GDI handles or
// data only the owner can draw, so GlobalSize and GlobalLock don't fit them; registered formats,
// from 0xC000 up, count as memory.
FormatClass clipboardFormatClass(UINT format) {
  switch (format) {
    case 0:
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE: return FormatClass::Skip;
    case CF_ENHMETAFILE: return FormatClass::Metafile;
    default: break;
  }
  if (format >= 0x0200 && format <= 0x03FF) return FormatClass::Skip;  // private and GDI-object ranges
  return FormatClass::Memory;
}

// The vector frees the byte copies itself, but a metafile handle needs its own delete call.
void freeSaved(std::vector<SavedFormat>& saved) {
  for (SavedFormat& f : saved) {
    if (f.metafile) DeleteEnhMetaFile(f.metafile);
    f.metafile = nullptr;
  }
  saved.clear();
}

enum class SaveResult : uint8_t { Saved, TooLarge };

// The clipboard is open. Stops at the bounds, so a huge image or sheet is not rendered in full.
SaveResult saveClipboard(std::vector<SavedFormat>& saved, size_t maxBytes, int maxFormats) {
  if (CountClipboardFormats() > maxFormats) return SaveResult::TooLarge;
  size_t total = 0;
  UINT format = 0;
  // Starts at 0 and passes the last format back to get the next; 0 ends the list.
  while ((format = EnumClipboardFormats(format)) != 0) {
    FormatClass cls = clipboardFormatClass(format);
    if (cls == FormatClass::Skip) continue;
    // The handle stays the clipboard's property: it is copied from and never freed. Asking for it
    // can make the owner render the format.
    HANDLE data = GetClipboardData(format);
    if (!data) continue;
    if (cls == FormatClass::Metafile) {
      UINT size = GetEnhMetaFileBits(static_cast<HENHMETAFILE>(data), 0, nullptr);
      total += size;
      if (total > maxBytes) return SaveResult::TooLarge;
      HENHMETAFILE copy = CopyEnhMetaFileW(static_cast<HENHMETAFILE>(data), nullptr);
      if (copy) saved.push_back({format, {}, copy});
      continue;
    }
    SIZE_T size = GlobalSize(data);
    if (size == 0) continue;
    total += size;
    // Checked before the copy is made. With a limit of 100 bytes, formats of 60 and 50 stop at the
    // second, as 110 is over; exactly 100 passes. The first copy stays in saved for the caller to
    // free.
    if (total > maxBytes) return SaveResult::TooLarge;
    const void* p = GlobalLock(data);
    if (!p) continue;
    SavedFormat f;
    f.format = format;
    f.bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    GlobalUnlock(data);
    saved.push_back(std::move(f));
  }
  return SaveResult::Saved;
}

// False only when the clipboard could not be opened. True with empty text means there was no
// Unicode text, or that lineCopy is set and the text was not read.
bool readClipboardText(HWND owner, std::u16string& text, bool& lineCopy) {
  if (!openClipboardRetry(owner)) return false;
  static const UINT kLineMarkers[2] = {RegisterClipboardFormatW(L"MSDEVLineSelect"),
                                       RegisterClipboardFormatW(L"VisualStudioEditorOperationsLineCutCopyClipboardTag")};
  // Some editors copy the whole line when nothing is selected and mark it with one of these
  // formats; replacing that line would change text the user never selected.
  lineCopy = (kLineMarkers[0] && IsClipboardFormatAvailable(kLineMarkers[0])) ||
             (kLineMarkers[1] && IsClipboardFormatAvailable(kLineMarkers[1]));
  HANDLE data = lineCopy ? nullptr : GetClipboardData(CF_UNICODETEXT);
  if (data) {
    // The block may be larger than its text, so the scan stops at the first zero or at the end: 10
    // bytes holding "ab", a zero and filler give 2 units.
    SIZE_T units = GlobalSize(data) / sizeof(char16_t);
    const auto* p = static_cast<const char16_t*>(GlobalLock(data));
    if (p) {
      size_t n = 0;
      while (n < units && p[n] != 0) ++n;
      text.assign(p, n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return true;
}

void defaultLog(const std::string& line) {
  if (debugLogEnabled()) logLine("text", line);
}

// Runs one job on one thread: run() once, then finish(). Once shared_.replaced is set, each early
// return in run() calls restore(), except when the app has quit and taken that over.
class Worker {
 public:
  explicit Worker(ClipboardToolJob& job) : job_(job), shared_(*job.shared) {}

  bool run(std::string& outcome);
  bool restoreFailed = false;
  void finish() {
    // If our text is still delayed, Windows sends WM_RENDERALLFORMATS from inside this call, so
    // state_ must still be alive. No destructor does this step.
    if (owner_) DestroyWindow(owner_);
    owner_ = nullptr;
  }

 private:
  // The key chords go to whichever window is in front, so this is asked before the copy and again
  // before the paste.
  bool lostFocus() { return GetForegroundWindow() != job_.target; }
  // Puts the user's clipboard back unless the UI thread took over or someone else wrote it.
  void restore();
  bool putResult(const std::u16string& result);

  ClipboardToolJob& job_;
  ClipboardToolShared& shared_;
  OwnerState state_;
  HWND owner_ = nullptr;
};

void Worker::restore() {
  // Held through the whole restore, so that the UI thread can't take over halfway; it may have to
  // wait for the lock meanwhile.
  AcquireSRWLockExclusive(&shared_.lock);
  if (!shared_.abandoned && shared_.replaced) {
    // A target may keep the clipboard open a while after the paste: try for about 2 s.
    bool restored = false;
    // Each attempt tries to open the clipboard 25 times, 20 ms apart: 4 x 500 ms makes the 2 s.
    for (int attempt = 0; attempt < 4 && !restored; ++attempt) restored = restoreClipboard(owner_, shared_.saved);
    restoreFailed = !restored;
    // Cleared after a failure too; restoreFailed then carries the news to the log line.
    shared_.replaced = false;
  }
  ReleaseSRWLockExclusive(&shared_.lock);
}

bool Worker::putResult(const std::u16string& result) {
  // Set first, because a request can come as soon as the clipboard is closed.
  state_.text = result;
  AcquireSRWLockExclusive(&shared_.lock);
  bool ok = false;
  // Tested under the lock, so our text is never put over a clipboard that the quitting app has
  // taken charge of.
  if (!shared_.abandoned && openClipboardRetry(owner_)) {
    if (EmptyClipboard()) {
      // Delayed: the text is rendered when the target asks, which tells when the paste happened.
      SetClipboardData(CF_UNICODETEXT, nullptr);
      state_.delayed = true;
      markClipboardPrivate();
      // SetClipboardData returns null for a delayed format even when it worked, so ownership,
      // gained through EmptyClipboard, is the test.
      ok = GetClipboardOwner() == owner_;
    }
    CloseClipboard();
  }
  ReleaseSRWLockExclusive(&shared_.lock);
  return ok;
}

bool Worker::run(std::string& outcome) {
  owner_ = createOwnerWindow(&state_);
  if (!owner_) {
    outcome = "no clipboard window";
    return false;
  }
  bool (*held)() = job_.modifiersHeld ? job_.modifiersHeld : modifiersHeld;
  // Gives the user up to 50 x 20 ms, one second, to let go of the shortcut.
  for (int i = 0; i < 50 && held(); ++i) pumpFor(20);
  if (held()) {
    outcome = "keys still held -> nothing touched";
    return false;
  }
  if (lostFocus()) {
    outcome = "the app lost focus";
    return false;
  }
  if (!openClipboardRetry(owner_)) {
    outcome = "clipboard busy";
    return false;
  }
  std::vector<SavedFormat> saved;
  // Has to come before the Ctrl+C, which overwrites what the user had there.
  SaveResult save = saveClipboard(saved, job_.maxSaveBytes, job_.maxSaveFormats);
  CloseClipboard();
  if (save == SaveResult::TooLarge) {
    freeSaved(saved);
    outcome = "clipboard too large to save (over 64 MiB or 64 formats) -> nothing touched";
    return false;
  }
  AcquireSRWLockExclusive(&shared_.lock);
  // Handed over under the lock before anything is replaced, so whoever restores finds the complete
  // copy.
  shared_.saved = std::move(saved);
  ReleaseSRWLockExclusive(&shared_.lock);

  // Windows raises this number with each change of the clipboard, so even a copy of identical text
  // is noticed.
  DWORD sequence = GetClipboardSequenceNumber();
  if (!job_.keys->sendCtrlChord('C')) {
    outcome = "no selection (copy changed nothing)";
    return false;
  }
  bool copied = false;
  // Waits up to 25 x 20 ms, half a second. If the number stays the same, the user's data is still
  // there and no restore is needed.
  for (int i = 0; i < 25 && !copied; ++i) {
    pumpFor(20);
    copied = GetClipboardSequenceNumber() != sequence;
  }
  if (!copied) {
    outcome = "no selection (copy changed nothing)";
    return false;
  }
  AcquireSRWLockExclusive(&shared_.lock);
  // From here on the clipboard no longer holds the user's data, and leaving without a restore
  // would lose it.
  shared_.replaced = true;
  ReleaseSRWLockExclusive(&shared_.lock);

  std::u16string text;
  bool lineCopy = false;
  if (!readClipboardText(owner_, text, lineCopy)) {
    outcome = "clipboard busy";
    restore();
    return false;
  }
  if (lineCopy) {
    outcome = "no selection (the app copied the whole line)";
    restore();
    return false;
  }
  if (text.empty()) {
    outcome = "no text in the copied selection";
    restore();
    return false;
  }
  std::u16string result;
  // Only tool 0 is given language data; the others get null.
  const LanguageData* data = job_.tool == 0 && job_.languageData ? job_.languageData() : nullptr;
  if (!transformText(job_.tool, text, data, result)) {
    outcome = "unchanged";
    restore();
    return false;
  }
  if (lostFocus()) {
    outcome = "the app lost focus";
    restore();
    return false;
  }
  if (!putResult(result)) {
    outcome = "clipboard busy (paste)";
    restore();
    return false;
  }
  GetWindowThreadProcessId(job_.target, &state_.targetProcess);
  // The process id and this flag are both set before the Ctrl+V, because noteRender needs them for
  // the target's first request. Requests that came earlier don't count as the paste.
  state_.pasteSent = true;
  if (!job_.keys->sendCtrlChord('V')) {
    outcome = "SendInput refused";
    restore();
    return false;
  }
  AcquireSRWLockExclusive(&shared_.lock);
  bool abandoned = shared_.abandoned;
  ReleaseSRWLockExclusive(&shared_.lock);
  // No restore here: the app has put the clipboard back already, and a second one could overwrite
  // something newer.
  if (abandoned) {
    outcome = "the app quit first (clipboard restored by it)";
    return false;
  }
  DWORD start = GetTickCount();
  while (!state_.rendered && GetTickCount() - start < kClipboardPasteWaitMs) pumpFor(20);
  // A render request is the only sign of a paste; without one the job fails, though the clipboard
  // is still put back below.
  bool pasted = state_.rendered;
  // Restore only while the clipboard still holds our text: another writer's data stays.
  AcquireSRWLockExclusive(&shared_.lock);
  // Rendering the text doesn't change the owner, so this still holds after a normal paste.
  bool ours = GetClipboardOwner() == owner_;
  ReleaseSRWLockExclusive(&shared_.lock);
  if (ours) restore();
  else {
    AcquireSRWLockExclusive(&shared_.lock);
    // Gives up the claim, so the saved data is not put over what the other program wrote.
    shared_.replaced = false;
    ReleaseSRWLockExclusive(&shared_.lock);
  }
  outcome = pasted ? "replaced (clipboard)" : "the app did not paste within 2 s";
  return pasted;
}

}  // namespace

// Frees the metafile copies that the vector's own destructor would leak.
ClipboardToolShared::~ClipboardToolShared() { freeSaved(saved); }

bool openClipboardRetry(HWND owner) {
  // The worker keeps answering render requests while the target holds the clipboard.
  wchar_t cls[32] = {};
  // Pumping is limited to the worker's own window. For another caller it would dispatch that
  // thread's messages in the middle of its call, so that caller just sleeps.
  bool ownThread = owner && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId() &&
                   GetClassNameW(owner, cls, 32) && wcscmp(cls, kOwnerClass) == 0;
  for (int i = 0; i < 25; ++i) {
    // After true the caller must close the clipboard; false comes after about 25 x 20 ms.
    if (OpenClipboard(owner)) return true;
    if (ownThread) pumpFor(20);
    else Sleep(20);
  }
  return false;
}

// Call with the clipboard open and after EmptyClipboard, which would wipe the marks. They ask
// clipboard monitors, the history and the cloud sync to leave the content out.
void markClipboardPrivate() {
  static const UINT kFormats[3] = {RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"),
                                   RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"),
                                   RegisterClipboardFormatW(L"CanUploadToCloudClipboard")};
  for (UINT format : kFormats) {
    if (!format) continue;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
    if (!memory) continue;
    if (void* p = GlobalLock(memory)) {
      // A zero DWORD means "no" to the two formats whose names begin with "Can"; the first one
      // works by being present.
      memset(p, 0, 4);
      GlobalUnlock(memory);
    }
    if (!SetClipboardData(format, memory)) GlobalFree(memory);
  }
}

// Gives the clipboard copies and leaves saved as it is, so a failed attempt can be repeated. True
// means the clipboard was opened and refilled; a format that can't be copied is left out without
// failing the rest.
bool restoreClipboard(HWND owner, const std::vector<SavedFormat>& saved) {
  if (!openClipboardRetry(owner)) return false;
  EmptyClipboard();
  for (const SavedFormat& f : saved) {
    if (f.metafile) {
      HENHMETAFILE copy = CopyEnhMetaFileW(f.metafile, nullptr);
      if (copy && !SetClipboardData(f.format, copy)) DeleteEnhMetaFile(copy);
      continue;
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, f.bytes.size());
    if (!memory) continue;
    if (void* p = GlobalLock(memory)) {
      memcpy(p, f.bytes.data(), f.bytes.size());
      GlobalUnlock(memory);
      // Once accepted, the memory is the system's, so this skips the free below, which serves a
      // failed lock or a refused format.
      if (SetClipboardData(f.format, memory)) continue;
    }
    GlobalFree(memory);
  }
  // With nothing saved, the clipboard stays truly empty, without marks.
  if (!saved.empty()) markClipboardPrivate();
  CloseClipboard();
  return true;
}

DWORD WINAPI clipboardTextToolThread(void* param) {
  // The thread owns the job from here and frees it on return.
  std::unique_ptr<ClipboardToolJob> job(static_cast<ClipboardToolJob*>(param));
  std::string outcome;
  bool ok = false;
  {
    Worker worker(*job);
    ok = worker.run(outcome);
    if (worker.restoreFailed) outcome += " (clipboard busy: the saved clipboard could not be put back)";
    // Called while the worker is alive, since destroying the window can still read its state.
    worker.finish();
  }
  std::string line = std::string("text tool ") + textToolLogName(job->tool) + " (clipboard): " + outcome;
  (job->log ? job->log : defaultLog)(line);
  // Comes last, when the clipboard work is over and the window is gone. wParam is 1 only when the
  // target asked for the text.
  if (job->appWindow) PostMessageW(job->appWindow, kTextToolClipboardDoneMessage, ok ? 1 : 0, 0);
  return 0;
}

HANDLE startClipboardTextTool(std::unique_ptr<ClipboardToolJob> job) {
  HANDLE thread = CreateThread(nullptr, 0, clipboardTextToolThread, job.get(), 0, nullptr);
  // Ownership passes only if the thread exists; otherwise the job is freed here and null is
  // returned. The thread may have deleted the job already, which is harmless, as release() only
  // drops the pointer. The caller must close the handle.
  if (thread) job.release();
  return thread;
}

}  // namespace sln::app
