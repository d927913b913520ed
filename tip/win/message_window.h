// The message-only window through which the desktop app reaches the text service of a thread.
#pragma once

#include "core/window_marks.h"

#include <windows.h>

#include <string>

namespace sln::tip {

class TextService;

inline constexpr UINT kTextToolRequestMessage = 0x8058;     // from the app: tool, request id
inline constexpr UINT kTipTextToolReadDoneMessage = 0x8059;  // posted to itself
inline constexpr UINT kTipTextToolWriteMessage = 0x805A;     // posted to itself
inline constexpr UINT kTipHintComputeMessage = 0x805B;       // posted to itself: hint job id
inline constexpr UINT kTipHintReplyMessage = 0x805C;         // posted to itself: hint job id
inline constexpr UINT kTipHintClickedMessage = 0x805D;       // posted by the caret hint window
using sln::kTipSuspendMessage;  // from the app: bit 0 suspend

inline constexpr UINT_PTR kHintDelayTimer = 22088;
inline constexpr UINT_PTR kHintHideTimer = 22089;
inline constexpr UINT_PTR kLearningFeedTimer = 22090;
inline constexpr wchar_t kMessageWindowTitlePrefix[] = L"SelvarineTip:";

// "SelvarineTip_<version>_<module handle in 16 hex digits>", one per loaded copy.
const std::wstring& messageWindowClassName();
// "SelvarineTip:" and the calling thread's id.
std::wstring messageWindowTitle();

// The window with owner in its user data; null when it cannot be made. Only WM_COPYDATA
// and the app's two posted messages pass its integrity-level filter, so hints, text tools
// and suspend work from a non-elevated app into an elevated application.
HWND createMessageWindow(TextService* owner);
// Empties the user data first, so nothing that is still queued reaches the owner.
void destroyMessageWindow(HWND window);
// At unload, so a reloaded copy can register the class again.
void unregisterMessageWindowClass();

}  // namespace sln::tip
