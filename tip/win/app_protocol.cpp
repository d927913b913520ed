// The text service's side of the app protocol on its message window: the WM_COPYDATA
// results, the hint-job channel, timers, and suspend / resume.
#include <string>

#include "core/debug_log.h"
#include "tip/win/message_window.h"
#include "tip/win/text_service.h"

namespace sln::tip {

LRESULT TextService::onCopyData(HWND sender, const COPYDATASTRUCT* data) {
  if (data == nullptr) return 0;
  if (data->dwData != kTagSls2 && data->dwData != kTagSlh2) return 0;
  // Only the installed app may write into the field or show a hint; any process can
  // register a window of the app's class.
  if (!peer_.isTrustedSender(sender)) return 0;
  if (data->dwData == kTagSls2) {
    TextToolPayload payload;
    if (parseTextToolPayload(data->lpData, data->cbData, payload) != PayloadStatus::Ok) return 0;
    if (payload.requestId == 0 || payload.requestId != textTool_.jobId || textTool_.range == nullptr) return 0;
    textTool_.result = std::move(payload.text);
    if (messageWindow_ != nullptr) PostMessageW(messageWindow_, kTipTextToolWriteMessage, 0, 0);
    return 1;
  }
  SuggestionReply reply;
  if (parseSuggestionReply(data->lpData, data->cbData, reply) != PayloadStatus::Ok) return 0;
  // The pipeline holds the job: it takes the answer once and posts the reply to itself.
  return hints_->takeSuggestionReply(reply.jobId, reply.text) ? 1 : 0;
}

bool TextService::sendSuggestionRequest(const SuggestionRequest& request) {
  HWND app = peer_.trustedAppWindow();
  if (app == nullptr || messageWindow_ == nullptr) return false;
  std::vector<uint8_t> bytes = buildSuggestionRequest(request);
  COPYDATASTRUCT data{kTagSlh1, static_cast<DWORD>(bytes.size()), bytes.data()};
  DWORD_PTR result = 0;
  LRESULT sent = SendMessageTimeoutW(app, WM_COPYDATA, reinterpret_cast<WPARAM>(messageWindow_),
                                     reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kJobSendTimeoutMs, &result);
  return sent != 0 && result != 0;
}

void TextService::onHintComputeMessage(uint32_t jobId) { hints_->onHintCompute(jobId); }

void TextService::onHintReplyMessage(uint32_t jobId) { hints_->onHintReply(jobId); }

void TextService::onHintClickedMessage() { hints_->onHintClicked(); }

void TextService::onTimer(UINT_PTR id) {
  if (id != kHintDelayTimer && id != kHintHideTimer && id != kLearningFeedTimer) return;
  // The hint delay's handler kills its timer itself; the other two fire once.
  if (id != kHintDelayTimer && messageWindow_ != nullptr) KillTimer(messageWindow_, id);
  hints_->onTimer(static_cast<uint32_t>(id));
}

void TextService::onSuspendMessage(WPARAM suspend) {
  bool wasOff = (suspended_ & 3) != 0 || gameModeInForce_;
  // The app also sends bit 1 (game mode only), which does not stop typing here.
  suspended_ = static_cast<uint32_t>(suspend & 1);
  applySettings(false);
  bool isOff = (suspended_ & 3) != 0 || gameModeInForce_;
  if (!wasOff && isOff) {
    commitWordAsync(composition_ != nullptr ? compositionContext_ : nullptr);
    session_->resetTypingSession();
    chordArmed_ = false;
    hints_->hideAndResetJob();
    logLine("suspended: every key passes through (game / fullscreen / Che do game)");
  } else if (wasOff && !isOff) {
    session_->resetTypingSession();
    logLine("resumed after game / fullscreen");
  }
}

void TextService::postTextToolStatus(uint32_t requestId, TextToolStatus status) {
  // Only the status word travels, no text: the class-found window is enough.
  HWND app = findAppWindow();
  if (app == nullptr) return;
  PostMessageW(app, kAppCommandMessage, static_cast<WPARAM>(AppCommand::TextToolStatus),
               static_cast<LPARAM>(packTextToolStatus(requestId, status)));
}

}  // namespace sln::tip
