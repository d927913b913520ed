// The caret hints bound to Windows: the pipeline's port over the message window, the edit
// sessions, the app channel and the caret hint window, and the text service's CaretHintPort.
#pragma once

#include <windows.h>
#include <msctf.h>

#include <cstdint>
#include <string_view>

#include "tip/hint_pipeline.h"
#include "tip/typing_session_port.h"
#include "tip/win/caret_hint_window.h"

namespace sln::tip {

class TextService;

class WinHintPipelinePort final : public HintPipelinePort {
 public:
  WinHintPipelinePort() = default;
  WinHintPipelinePort(const WinHintPipelinePort&) = delete;
  WinHintPipelinePort& operator=(const WinHintPipelinePort&) = delete;

  // The pipeline the sessions report to; the text service that owns the field (null: no
  // edit sessions and no app); a message window of its own (tests) instead of the service's.
  void setPipeline(HintPipeline* pipeline) { pipeline_ = pipeline; }
  void setService(TextService* service) { service_ = service; }
  void setMessageWindow(HWND window) { window_ = window; }
  HWND messageWindow() const;
  CaretHintWindow& hintWindow() { return hintWindow_; }

  bool messageWindowExists() override;
  bool appWindowExists() override;
  void startLearningFeedTimer(uint32_t ms) override;
  void killLearningFeedTimer() override;
  void sendLearnBatch(std::u16string_view batch) override;
  void retainContext(HintContextHandle context) override;
  void releaseContext(HintContextHandle context) override;
  void startHintTimer(uint32_t id, uint32_t ms) override;
  void killHintTimer(uint32_t id) override;
  bool sendSuggestionRequest(uint32_t jobId, uint32_t kind, uint32_t value, std::u16string_view text) override;
  bool requestContextRead(HintContextHandle context, uint32_t jobId, uint32_t count) override;
  bool postHintCompute(uint32_t jobId) override;
  bool postHintReply(uint32_t jobId) override;
  HintApplyResult applyHintSync(HintContextHandle context, const CaretHint& hint) override;
  bool requestHintApplyAsync(HintContextHandle context, const HintApplyTicket& ticket) override;
  bool showHintWindow(std::u16string_view text, const HintRect& caret, bool clickable) override;
  void hideHintWindow() override;
  bool isFocusedPasswordEdit() override;
  bool win32CaretRect(HintRect& out) override;
  LocalTime localTime() override;
  bool compositionHeld() override;
  void dropSessionWord() override;
  void log(std::string_view line) override;

 private:
  HintPipeline* pipeline_ = nullptr;
  TextService* service_ = nullptr;
  HWND window_ = nullptr;
  CaretHintWindow hintWindow_;
};

// The text service's caret hints: the pipeline on the Windows port.
class PipelineCaretHints final : public CaretHintPort {
 public:
  PipelineCaretHints() : pipeline_(port_) { port_.setPipeline(&pipeline_); }

  void setService(TextService* service) { port_.setService(service); }
  HintPipeline* pipeline() override { return &pipeline_; }
  WinHintPipelinePort& port() { return port_; }

  void applySwitches(const HintSwitches& switches) override;
  void onFocusChange() override { pipeline_.onFocusChange(); }
  void onDeactivate() override;
  void hideAndResetJob() override {
    pipeline_.hideHint();
    pipeline_.resetHintJob();
  }
  void onHintCompute(uint32_t jobId) override { pipeline_.onHintCompute(jobId); }
  bool takeSuggestionReply(uint32_t jobId, std::u16string_view text) override {
    return pipeline_.takeSuggestionReply(jobId, text);
  }
  void onHintReply(uint32_t jobId) override { pipeline_.onHintReply(jobId); }
  void onHintClicked() override { pipeline_.onHintClicked(); }
  void onTimer(uint32_t id) override;
  void countKey() override { pipeline_.countKey(); }

 private:
  WinHintPipelinePort port_;
  HintPipeline pipeline_;
};

}  // namespace sln::tip
