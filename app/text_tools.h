// The text tools: the transformations and the one job's decisions (ask the text service, fall back
// to the clipboard, take its answers), over a host that does the Windows work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "language/language_data.h"

namespace sln::app {

inline constexpr uint32_t kTextToolRequestMessage = 0x8058;
inline constexpr uint32_t kTextToolSelectionMessage = 0x8071;
inline constexpr uint32_t kTextToolClipboardDoneMessage = 0x8072;
inline constexpr uint32_t kSuggestionJobMessage = 0x8073;
inline constexpr uint32_t kLearnBatchMessage = 0x8076;
inline constexpr uintptr_t kTextToolStartTimer = 21505;
inline constexpr uintptr_t kTextToolAnswerTimer = 21506;
inline constexpr uintptr_t kTextToolConfirmTimer = 21507;
inline constexpr uint32_t kTextToolStartDelayMs = 150;
inline constexpr uint32_t kTextToolAnswerDelayMs = 600;
inline constexpr uint32_t kTextToolConfirmDelayMs = 3000;
inline constexpr uint32_t kTextToolCount = 6;
inline constexpr uint32_t kDefaultIntegrityLevel = 0x2000;

// "addTones", "upper", ... or "?" above 5.
const char* textToolLogName(uint32_t tool);

// Tools 0-5 on 1 to 20000 UTF-16 units; true with `out` set when the text changed. Tool 0 needs
// the language data with its lexicon.
bool transformText(uint32_t tool, std::u16string_view text, const LanguageData* data, std::u16string& out);

// Consoles, terminals and remote or direct-typed apps get no synthetic Ctrl+C / Ctrl+V.
bool clipboardFallbackAllowed(bool console, std::string_view windowClass, std::string_view appKey);

// 1..0x0FFFFFFF, wrapping to 1.
uint32_t nextTextToolRequestId(uint32_t previous);

using WindowId = uint64_t;  // an HWND as a number; 0 none

struct TextToolTarget {
  bool exists = false;
  bool integrityReadable = false;
  uint32_t integrity = 0;
  uint32_t ownIntegrity = kDefaultIntegrityLevel;
  WindowId tipWindow = 0;  // the text service's window of the focus thread (or the target's thread)
};

struct ClipboardTargetInfo {
  bool console = false;
  std::string windowClass;
  std::string appKey;
  bool passwordFocus = false;  // an edit focus window with ES_PASSWORD
};

enum class WorkerStart : uint8_t { Started, OutOfMemory, NoThread };

class TextToolHost {
 public:
  virtual ~TextToolHost() = default;
  virtual bool isWindow(WindowId window) = 0;
  virtual void beep() = 0;
  virtual void activate(WindowId window) = 0;
  virtual void startTimer(uintptr_t id, uint32_t ms) = 0;
  virtual void killTimer(uintptr_t id) = 0;
  virtual TextToolTarget inspectTarget(WindowId target) = 0;
  virtual ClipboardTargetInfo clipboardTarget(WindowId target) = 0;
  virtual bool postToolRequest(WindowId tipWindow, uint32_t tool, uint32_t requestId) = 0;
  // SLS2 with 1000 ms; true when delivered and answered non-zero.
  virtual bool sendResult(WindowId tipWindow, uint32_t requestId, uint32_t tool, const std::u16string& text) = 0;
  virtual void postSelectionMessage() = 0;
  virtual WorkerStart startClipboardWorker(uint32_t tool, WindowId target) = 0;
  virtual const LanguageData* languageData() = 0;
  virtual bool logEnabled() = 0;
  virtual void log(std::string_view component, std::string_view text) = 0;
};

// TextToolStatus in bits 0-3 of AppCommand 9's lParam.
enum TextToolStatus : uint32_t {
  kToolStatusUnreadable = 1,
  kToolStatusPassword = 2,
  kToolStatusReplaced = 3,
  kToolStatusNothing = 4,
};

class TextToolJob {
 public:
  enum State : uint8_t { Idle = 0, WaitingToAsk = 1, Requested = 2, SelectionReceived = 3, ResultSent = 4, Clipboard = 5 };

  explicit TextToolJob(TextToolHost& host) : host_(host) {}

  void startTextTool(uint32_t tool, WindowId window, bool reactivate);
  void requestSelectionFromTip();
  void startClipboardFallback();
  void finishTextTool(bool failed, std::string_view message);

  // SLS1 from `sender`; true when taken (the window procedure returns 1).
  bool onSelection(WindowId sender, const void* bytes, size_t size);
  void onSelectionMessage();
  void onTextToolStatus(uint64_t lParam);
  void onStartTimer();
  void onAnswerTimer();
  void onConfirmTimer();
  void onClipboardDone(bool succeeded);

  State state() const { return state_; }
  bool busy() const { return state_ != Idle; }
  uint32_t requestId() const { return requestId_; }
  uint32_t tool() const { return tool_; }
  WindowId target() const { return target_; }
  WindowId tipWindow() const { return tipWindow_; }

 private:
  void logText(std::string_view text);

  TextToolHost& host_;
  State state_ = Idle;
  uint32_t requestCounter_ = 0;
  uint32_t requestId_ = 0;
  uint32_t tool_ = 0;
  WindowId target_ = 0;
  WindowId tipWindow_ = 0;
  std::u16string selection_;
};

}  // namespace sln::app
