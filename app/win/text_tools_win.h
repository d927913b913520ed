// The text tools and the job intake on the app window: the Windows side of the text-tool job and
// of the hint and learn channel, and the filter the window procedure calls first.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/job_intake.h"
#include "app/text_tools.h"
#include "app/win/clipboard_tool.h"
#include "app/win/tool_injection.h"
#include "language/learned_words_store.h"

namespace sln::app {

// What the tools reach outside: the settings and their save, the learned words, the services.
struct TextToolsEnvironment {
  std::function<AppSettings&()> settings;
  std::function<bool()> saveSettings;
  std::function<LearnedWordsStore*()> learnedWords;
  std::function<void()> startLearnedWordsSaveTimer;
  std::function<std::u16string(const SuggestionRequest&, bool offensiveFilter, bool withModel)> answer;
  const LanguageData* (*languageData)() = nullptr;
  std::function<bool()> windowsTextPredictionOn;
  std::function<void()> rearmPredictionWatch;
  std::function<bool()> logEnabled;
  std::function<void(std::string_view, std::string_view)> log;
  std::function<std::string(uint32_t processId)> appKeyOfProcess;
};

class WinTextTools : public TextToolHost, public JobIntakeHost {
 public:
  explicit WinTextTools(TextToolsEnvironment env);
  ~WinTextTools() override;

  void setAppWindow(HWND window) { appWindow_ = window; }
  ToolKeyInjector* keys = &defaultKeys_;
  IntegrityReader* integrity = &defaultIntegrity_;
  // Test seams of the clipboard worker.
  size_t clipboardMaxBytes = kClipboardSaveMaxBytes;
  int clipboardMaxFormats = kClipboardSaveMaxFormats;
  void (*clipboardLog)(const std::string&) = nullptr;
  bool (*clipboardModifiersHeld)() = nullptr;
  DWORD workerWaitAtQuitMs = kClipboardWorkerWaitMs;

  // The app window's first filter; true when the message was taken, with the window's result.
  bool handleTipJobMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void startTextTool(uint32_t tool, HWND window, bool reactivate) {
    job.startTextTool(tool, reinterpret_cast<WindowId>(window), reactivate);
  }
  void onTextToolStatus(uint64_t lParam) { job.onTextToolStatus(lParam); }
  bool busy() const { return job.busy(); }
  // At quit: waits for a running clipboard worker and restores the user's clipboard if it hangs.
  void shutdown();
  // The tray's target: the last visible foreground window that is not the shell's.
  void trackTextToolTarget(HWND window);
  HWND trayTarget() const { return trayTarget_; }
  // A tray command: the tool on the tray's target, brought forward first.
  void startTrayTextTool(uint32_t tool) { startTextTool(tool, trayTarget_, true); }

  TextToolJob job{*this};
  JobIntake intake{*this};

  // TextToolHost
  bool isWindow(WindowId window) override;
  void beep() override { MessageBeep(0); }
  void activate(WindowId window) override;
  void startTimer(uintptr_t id, uint32_t ms) override;
  void killTimer(uintptr_t id) override;
  TextToolTarget inspectTarget(WindowId target) override;
  ClipboardTargetInfo clipboardTarget(WindowId target) override;
  bool postToolRequest(WindowId tipWindow, uint32_t tool, uint32_t requestId) override;
  bool sendResult(WindowId tipWindow, uint32_t requestId, uint32_t tool, const std::u16string& text) override;
  void postSelectionMessage() override { postToSelf(kTextToolSelectionMessage); }
  WorkerStart startClipboardWorker(uint32_t tool, WindowId target) override;
  const LanguageData* languageData() override { return env_.languageData ? env_.languageData() : nullptr; }
  bool logEnabled() override { return env_.logEnabled && env_.logEnabled(); }
  void log(std::string_view component, std::string_view text) override {
    if (env_.log) env_.log(component, text);
  }

  // JobIntakeHost
  AppSettings& settings() override { return env_.settings(); }
  void postToSelf(uint32_t message) override;
  std::u16string answerSuggestion(const SuggestionRequest& request, bool offensiveFilter, bool withModel) override {
    return env_.answer ? env_.answer(request, offensiveFilter, withModel) : std::u16string();
  }
  void sendReply(WindowId to, const std::vector<uint8_t>& payload) override;
  LearnedWordsModel& learnedWordsModel() override { return env_.learnedWords()->learnedWordsModel(); }
  void startLearnedWordsSaveTimer() override;
  void releaseLearnedWordsIfDisabled() override;
  bool saveSettings() override { return env_.saveSettings && env_.saveSettings(); }

 private:
  void onAddTonesHotkey();

  TextToolsEnvironment env_;
  HWND appWindow_ = nullptr;
  HWND trayTarget_ = nullptr;
  HANDLE worker_ = nullptr;
  std::shared_ptr<ClipboardToolShared> workerShared_;
  SendInputKeyInjector defaultKeys_;
  TokenIntegrityReader defaultIntegrity_;
};

// The text service's message window of a thread ("SelvarineTip:" + the thread id); null for 0.
HWND findTipWindow(DWORD threadId);

}  // namespace sln::app
