// SendInput chords with the injected-key mark, and the integrity level from a process token.
#include "app/win/tool_injection.h"

namespace sln::app {

// Sends Ctrl chords through SendInput and reads integrity levels from process tokens, as the
// default implementations of the two interfaces the text tools use. Neither class keeps state
// between calls.
bool SendInputKeyInjector::sendCtrlChord(WORD key) {
  INPUT inputs[4] = {};
  const WORD keys[4] = {VK_CONTROL, key, key, VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
    // Entries 0 and 1 press Ctrl and the key; 2 and 3 release the key and then Ctrl, so the key
    // goes up while Ctrl is still held.
    inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    inputs[i].ki.dwExtraInfo = kInjectedKeyMark;
  }
  return SendInput(4, inputs, sizeof(INPUT)) == 4;
}

bool TokenIntegrityReader::readIntegrityLevel(DWORD processId, DWORD& rid) {
  HANDLE process = processId == 0 ? GetCurrentProcess() : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return false;
  HANDLE token = nullptr;
  bool ok = false;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof(buffer), &size)) {
      PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
      if (IsValidSid(sid) && *GetSidSubAuthorityCount(sid) > 0) {
        // The level is the last part of the label's SID: S-1-16-8192 has one sub-authority, so
        // index 0 gives 8192. On failure rid is left untouched.
        rid = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
        ok = true;
      }
    }
    CloseHandle(token);
  }
  // GetCurrentProcess returns a pseudo handle that needs no closing.
  if (processId != 0) CloseHandle(process);
  return ok;
}

}  // namespace sln::app
