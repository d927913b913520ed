// Hook control on the UI thread: settings to the hook thread, the per-foreground decision,
// the handover requests of the text service, start and stop of the thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/settings_record.h"
#include "direct/hook_rules.h"
#include "direct/win/hook_thread.h"

namespace sln::direct {

// The pieces hook control calls that live elsewhere; an empty one does nothing (or answers no).
struct HookControlEnv {
  bool portable = false;
  HWND appWindow = nullptr;  // receives SwitchKeyMessage from the hook thread
  // Empty ones of these five call the per-app memory and the echo worker of the process.
  std::function<AppIdentity(HWND window)> identifyApp;
  std::function<uint32_t(HWND window)> windowLangMark;  // "Selvarine.Lang" of the root: 0, 1, 2
  std::function<bool(uint32_t focusThreadId)> isFocusPasswordField;
  std::function<void()> cancelEchoVerify;
  std::function<void()> stopEchoVerify;
  std::function<bool()> typingSuspended;  // game mode or a fullscreen application
  std::function<void(const std::u16string& appKey)> warnRefusedApp;  // the admin balloon
  std::function<void()> onSettingsApplied;                            // the log's settings line
  std::function<HWND()> foregroundWindow;                             // empty: GetForegroundWindow
  bool watchInjectedKeys = false;
  bool typeInjectedKeys = false;
  uint32_t watchdogThresholdMs = kWatchdogThresholdMs;
};

// The UI thread's record of the hook control.
struct HookSharedState {
  SettingsRecord settings;
  HWINEVENTHOOK foregroundEventHook = nullptr;
  uint8_t tipHandoverRequested = 0;
  uint8_t wordPassed = 0;
  std::u16string appKey;
  AppIdentity identity;
  uint32_t focusThreadId = 0;
};

IntegrityLevel tokenIntegrityLevel(HANDLE process);
IntegrityLevel processIntegrityLevel(uint32_t processId);

class HookControl {
 public:
  explicit HookControl(HookControlEnv env);
  ~HookControl();
  HookControl(const HookControl&) = delete;
  HookControl& operator=(const HookControl&) = delete;

  void publishSettings(const SettingsRecord& settings);
  bool startHookThread();
  void stopHookThread();
  void onHookForegroundChanged(HWND window);
  void setTipHandover(bool request, bool wordPassed);
  void decideForegroundHook(bool newForeground);

  bool hookThreadRunning() const { return thread_ != nullptr; }
  DWORD hookThreadId() const { return threadId_; }
  // The last decision's facts and verdict, for the diagnostics and tests.
  const ForegroundFacts& lastFacts() const { return lastFacts_; }
  const ForegroundVerdict& lastVerdict() const { return lastVerdict_; }
  uint32_t decisionsPosted() const { return decisionsPosted_; }

 private:
  HWND foreground() const;
  void warnOnce(const std::u16string& appKey);

  HookControlEnv env_;
  std::unique_ptr<HookSharedState> shared_;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HANDLE ready_ = nullptr;
  std::set<std::u16string> warnedApps_;
  ForegroundFacts lastFacts_;
  ForegroundVerdict lastVerdict_;
  uint32_t decisionsPosted_ = 0;
};

}  // namespace sln::direct
