// The clipboard road of the text tools: save the user's clipboard (bounded), copy the selection
// with Ctrl+C, transform it, paste it with Ctrl+V through delayed rendering, and put the user's
// clipboard back; on a worker thread of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/win/tool_injection.h"
#include "language/language_data.h"

namespace sln::app {

inline constexpr size_t kClipboardSaveMaxBytes = 64u * 1024u * 1024u;
inline constexpr int kClipboardSaveMaxFormats = 64;
inline constexpr DWORD kClipboardPasteWaitMs = 2000;
inline constexpr DWORD kClipboardWorkerWaitMs = 4000;  // longer than the worker's own bounds add up to before it is stuck

struct SavedFormat {
  UINT format = 0;
  std::vector<uint8_t> bytes;
  HENHMETAFILE metafile = nullptr;
};

// The saved clipboard, shared by the worker and the UI thread (which restores it itself when it
// quits while the worker still runs).
struct ClipboardToolShared {
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<SavedFormat> saved;
  bool replaced = false;   // the user's clipboard is not on the clipboard now
  bool abandoned = false;  // the UI thread took over: the worker touches the clipboard no more
  ~ClipboardToolShared();
};

struct ClipboardToolJob {
  uint32_t tool = 0;
  HWND target = nullptr;
  HWND appWindow = nullptr;  // receives TextToolClipboardDoneMessage
  ToolKeyInjector* keys = nullptr;
  const LanguageData* (*languageData)() = nullptr;
  std::shared_ptr<ClipboardToolShared> shared;
  // Test seams; zero or empty keeps the defaults.
  size_t maxSaveBytes = kClipboardSaveMaxBytes;
  int maxSaveFormats = kClipboardSaveMaxFormats;
  void (*log)(const std::string& line) = nullptr;  // default: the debug log, component "text"
  bool (*modifiersHeld)() = nullptr;               // default: Ctrl, Shift, Alt or a Win key down now
};

// The thread's body; owns and deletes `job` (a ClipboardToolJob*).
DWORD WINAPI clipboardTextToolThread(void* job);

// Starts the worker; on success the thread handle is returned (the caller closes it).
HANDLE startClipboardTextTool(std::unique_ptr<ClipboardToolJob> job);

// Puts the saved formats back from any thread; `owner` may be null.
bool restoreClipboard(HWND owner, const std::vector<SavedFormat>& saved);
// Sets the three clipboard-history exclusion formats (the clipboard is open).
void markClipboardPrivate();
bool openClipboardRetry(HWND owner);

}  // namespace sln::app
