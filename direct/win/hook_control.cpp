// Hook control on the UI thread: publishes settings, decides per foreground window, runs the hook thread.
#include "direct/win/hook_control.h"

#include <utility>

#include "core/app_mode.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "core/window_marks.h"
#include "direct/win/app_language_win.h"
#include "direct/win/echo_verify.h"

namespace sln::direct {
namespace {

// Decides for the foreground window whether direct typing should hook it, and carries settings and
// decisions to the hook thread. publishSettings creates the shared record and installs the
// foreground event hook; each event then refreshes the app identity and runs decideForegroundHook,
// as does a handover change. The hook thread gets its own heap copies through posted messages, so
// the shared record stays on the UI thread. Until the first publishSettings, and again after
// stopHookThread, there is no record and foreground events and handover requests do nothing.
constexpr DWORD kThreadWaitMs = 2000;

// The WinEvent callback reaches the one hook control of the process through this.
HookControl* gForegroundOwner = nullptr;

bool hasMark(HWND window, const wchar_t* name) { return window && GetPropW(window, name) != nullptr; }

void CALLBACK hookForegroundEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG idObject, LONG, DWORD, DWORD) {
  if (event == EVENT_SYSTEM_FOREGROUND && idObject == OBJID_WINDOW && gForegroundOwner) {
    gForegroundOwner->onHookForegroundChanged(window);
  }
}

// The focus can be in a child of the foreground window, so marks are looked up there too; the
// fallback covers a thread that is gone or has no focus.
HWND focusWindowOf(uint32_t threadId, HWND fallback) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (threadId && GetGUIThreadInfo(threadId, &info) && info.hwndFocus) return info.hwndFocus;
  return fallback;
}

// Passes ownership of payload along with the message: once posted it belongs to the receiving
// thread and must not be touched here, and when posting fails it is deleted at once.
template <typename T>
bool postOwned(DWORD threadId, UINT message, T* payload) {
  if (threadId && PostThreadMessageW(threadId, message, 0, reinterpret_cast<LPARAM>(payload))) return true;
  delete payload;
  return false;
}

}  // namespace

// Each failure returns the default level, so callers must check readable before using rid.
IntegrityLevel tokenIntegrityLevel(HANDLE process) {
  IntegrityLevel level;
  HANDLE token = nullptr;
  if (!process || !OpenProcessToken(process, TOKEN_QUERY, &token)) return level;
  // The label is followed in the same buffer by the SID it points to, hence more room than the
  // structure alone and the explicit alignment.
  alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof(buffer), &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    if (sid && IsValidSid(sid)) {
      UCHAR count = *GetSidSubAuthorityCount(sid);
      if (count > 0) {
        level.readable = true;
        // The integrity level is the last part of the SID: S-1-16-8192 has one sub-authority, so
        // index 0 gives 8192, the medium level.
        level.rid = *GetSidSubAuthority(sid, count - 1u);
      }
    }
  }
  CloseHandle(token);
  return level;
}

IntegrityLevel processIntegrityLevel(uint32_t processId) {
  if (processId == 0) return {};
  // The limited right is also granted for many processes that refuse full query access, such as
  // elevated ones.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  IntegrityLevel level = tokenIntegrityLevel(process);
  CloseHandle(process);
  return level;
}

HookControl::HookControl(HookControlEnv env) : env_(std::move(env)) {}

HookControl::~HookControl() {
  if (shared_ || thread_) stopHookThread();
}

HWND HookControl::foreground() const { return env_.foregroundWindow ? env_.foregroundWindow() : GetForegroundWindow(); }

void HookControl::publishSettings(const SettingsRecord& settings) {
  if (!shared_) shared_ = std::make_unique<HookSharedState>();
  // Stored before the thread may be started below, because startHookThread posts this record
  // itself. That is why a running thread gets a message here and a new one does not.
  shared_->settings = settings;
  if (env_.onSettingsApplied) env_.onSettingsApplied();
  if (thread_) {
    postOwned(threadId_, kHookSettingsMessage, new SettingsRecord(shared_->settings));
  } else if (watcherWanted(shared_->settings)) {
    startHookThread();
  }
  if (!shared_->foregroundEventHook) {
    gForegroundOwner = this;
    shared_->foregroundEventHook =
        SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, hookForegroundEventProc, 0, 0,
                        env_.portable ? 0 : WINEVENT_SKIPOWNPROCESS);
  }
  // New settings can change the mode of the app already in front, so it is decided again without
  // waiting for a switch. This also drops a pending handover request.
  onHookForegroundChanged(foreground());
}

bool HookControl::startHookThread() {
  if (thread_) return true;
  HookThreadConfig config;
  config.appWindow = env_.appWindow;
  config.watchInjectedKeys = env_.watchInjectedKeys;
  config.typeInjectedKeys = env_.typeInjectedKeys;
  config.watchdogThresholdMs = env_.watchdogThresholdMs;
  // Has to come before CreateThread, so the thread finds its configuration when it starts. A
  // thread already running returned above and keeps the one it has.
  configureHookThread(config);
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, hookThreadMain, ready_, 0, &threadId_);
  if (!thread_) {
    threadId_ = 0;
    if (ready_) CloseHandle(ready_);
    ready_ = nullptr;
    if (debugLogEnabled()) logLine("hook", "hook thread could not start");
    return false;
  }
  // Posting to a thread fails until that thread has a message queue, so the messages below wait
  // for its ready signal.
  if (ready_) WaitForSingleObject(ready_, kThreadWaitMs);
  if (shared_) postOwned(threadId_, kHookSettingsMessage, new SettingsRecord(shared_->settings));
  // A suspension that began before the thread existed was never posted to it, so the current state
  // is sent now.
  if (env_.typingSuspended && env_.typingSuspended()) PostThreadMessageW(threadId_, kHookSuspendMessage, 1, 0);
  return true;
}

// Stops the sources of work first, the echo worker and the foreground events, and then the thread.
// The shared record goes last; publishSettings is needed to build it again.
void HookControl::stopHookThread() {
  if (env_.stopEchoVerify) {
    env_.stopEchoVerify();
  } else {
    direct::stopEchoVerify();
  }
  if (shared_ && shared_->foregroundEventHook) {
    UnhookWinEvent(shared_->foregroundEventHook);
    shared_->foregroundEventHook = nullptr;
  }
  if (gForegroundOwner == this) gForegroundOwner = nullptr;
  if (thread_) {
    PostThreadMessageW(threadId_, kHookQuitMessage, 0, 0);
    WaitForSingleObject(thread_, kThreadWaitMs);
    CloseHandle(thread_);
    thread_ = nullptr;
    threadId_ = 0;
  }
  if (ready_) CloseHandle(ready_);
  ready_ = nullptr;
  shared_.reset();
}

void HookControl::onHookForegroundChanged(HWND window) {
  if (!window || !shared_) return;
  shared_->identity = env_.identifyApp ? env_.identifyApp(window) : identifyApp(window);
  shared_->appKey = utf8ToUtf16(shared_->identity.appKey);
  shared_->focusThreadId = shared_->identity.threadId;
  // A handover request belongs to the window that was in front when it was made, so a new
  // foreground starts without one.
  shared_->tipHandoverRequested = 0;
  shared_->wordPassed = 0;
  decideForegroundHook(true);
}

void HookControl::setTipHandover(bool request, bool wordPassed) {
  // Only a change of the request counts: repeating it with another wordPassed value changes
  // nothing and posts no decision.
  if (!shared_ || (shared_->tipHandoverRequested != 0) == request) return;
  shared_->tipHandoverRequested = request ? 1 : 0;
  shared_->wordPassed = (request && wordPassed) ? 1 : 0;
  if (debugLogEnabled()) {
    std::string line = "TIP handover: direct ";
    line += request ? "requested" : "released";
    if (shared_->wordPassed) line += " (word in progress passed as typed)";
    logLine("hook", line);
  }
  decideForegroundHook(false);
}

void HookControl::warnOnce(const std::u16string& appKey) {
  // The app is remembered even when no warning function is set, and the set is kept when the hook
  // thread stops.
  if (!warnedApps_.insert(appKey).second) return;
  if (env_.warnRefusedApp) env_.warnRefusedApp(appKey);
}

void HookControl::decideForegroundHook(bool newForeground) {
  if (!shared_) return;
  const HookSharedState& shared = *shared_;
  ForegroundFacts facts;
  facts.portable = env_.portable;
  facts.mode = appModeFor(shared.identity.appKey, shared.settings);
  HWND fg = foreground();
  DWORD pid = 0;
  if (fg) GetWindowThreadProcessId(fg, &pid);
  facts.target = processIntegrityLevel(pid);
  IntegrityLevel own = tokenIntegrityLevel(GetCurrentProcess());
  // If our own level cannot be read, medium is assumed, the usual level of a program started
  // without elevation.
  facts.ownLevel = own.readable ? own.rid : kMediumIntegrity;
  facts.tipHandoverRequested = shared.tipHandoverRequested != 0;
  HWND focus = focusWindowOf(shared.focusThreadId, fg);
  if (facts.portable) {
    facts.langMark = env_.windowLangMark ? env_.windowLangMark(fg) : windowLangMark(fg);
    // Thread id 0 would ask for the calling thread's layout, so it is kept out. The low word of
    // the layout handle is its language id.
    HKL layout = shared.identity.threadId ? GetKeyboardLayout(shared.identity.threadId) : nullptr;
    facts.vietnameseLayout = LOWORD(reinterpret_cast<uintptr_t>(layout)) == kVietnameseLangId;
    facts.passwordField = env_.isFocusPasswordField ? env_.isFocusPasswordField(shared.focusThreadId)
                                                    : isFocusPasswordField(shared.focusThreadId);
  } else {
    // The mark may sit on the focus window or on the foreground window, so both are reported to
    // the decision.
    facts.focusNoDirect = hasMark(focus, kNoDirectProperty);
    facts.foregroundNoDirect = hasMark(fg, kNoDirectProperty);
  }
  const ForegroundVerdict verdict = decideForeground(facts);
  // Recorded before the early returns below, so the diagnostics also show decisions that were
  // never sent.
  lastFacts_ = facts;
  lastVerdict_ = verdict;
  if (verdict.warnRefusedApp) warnOnce(shared.appKey);
  if (debugLogEnabled()) {
    logLine("hook", foregroundLogLine(facts, verdict, shared.appKey, shared.identity.className, newForeground));
  }
  // Mismatch runs must not carry over from one decision to the next, so the echo worker forgets
  // them even when the foreground window stays the same.
  if (!facts.portable) {
    if (env_.cancelEchoVerify) {
      env_.cancelEchoVerify();
    } else {
      direct::cancelEchoVerify();
    }
  }
  // With no thread there is nothing to switch off. A running thread still gets the negative
  // verdict, or it would go on under the previous decision.
  if (!verdict.hook && !thread_) return;
  if (!startHookThread()) return;
  // Copies everything the hook thread needs, since the shared record may change or be freed while
  // the message is on its way.
  auto* decision = new ForegroundDecision();
  decision->identity = shared.identity;
  decision->appKey = shared.appKey;
  decision->focusThreadId = shared.focusThreadId;
  decision->foreground = fg;
  decision->hook = verdict.hook ? 1 : 0;
  decision->verify = verdict.verify ? 1 : 0;
  decision->newForeground = newForeground ? 1 : 0;
  decision->wordPassed = facts.portable ? 0 : shared.wordPassed;
  // Counts decisions that were really queued; postOwned has already deleted one that was not.
  if (postOwned(threadId_, kHookForegroundMessage, decision)) ++decisionsPosted_;
}

}  // namespace sln::direct
