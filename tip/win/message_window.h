// The message-only window through which the desktop app reaches the text service of a thread.
#pragma once

#include <windows.h>

#include <string>

namespace sln::tip {

class TextService;

inline constexpr UINT kTextToolRequestMessage = 0x8058;
inline constexpr UINT kTipSuspendMessage = 0x805E;
inline constexpr wchar_t kMessageWindowTitlePrefix[] = L"SelvarineTip:";

// "SelvarineTip_<version>_<module handle in 16 hex digits>", one per loaded copy.
const std::wstring& messageWindowClassName();
// "SelvarineTip:" and the calling thread's id.
std::wstring messageWindowTitle();

// The window with owner in its user data; null when it cannot be made.
HWND createMessageWindow(TextService* owner);
// Empties the user data first, so nothing that is still queued reaches the owner.
void destroyMessageWindow(HWND window);
// At unload, so a reloaded copy can register the class again.
void unregisterMessageWindowClass();

}  // namespace sln::tip
