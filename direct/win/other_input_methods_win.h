// Finding other Vietnamese input methods on this machine and the dialog that deals with them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "direct/other_input_methods.h"
#include "direct/win/keyboard_control_win.h"

namespace sln::direct {

// The running processes (Toolhelp snapshot), with the full image path where it can be read.
std::vector<RunningProgram> runningPrograms();

std::vector<OtherInputMethodEntry> detectOtherInputMethods(KeyboardControl& control, SwitchHotkey switchKey);

// Takes the foreign Vietnamese keyboards of the list off the user's keyboards, then makes ours
// the default and enables it. False when something failed or there was nothing to remove.
bool removeWindowsVietnameseKeyboards(const std::vector<OtherInputMethodEntry>& list, KeyboardControl& control);

// Moves Windows' input-language hotkeys off Ctrl+Shift; false when that did not work.
bool takeCtrlShiftOffWindowsHotkeys(const KeyboardLog& log);

// What the dialog shows and opens; the shell and message boxes are not there in tests.
class DialogShell {
 public:
  virtual ~DialogShell() = default;
  // Shows the task dialog; the chosen link's id, or 0 for Close, cancel or failure.
  virtual int chooseLink(HWND parent, const std::u16string& content, const std::vector<DialogLink>& links) = 0;
  virtual void message(HWND parent, const std::u16string& text, bool warning) = 0;
  virtual void open(HWND parent, const std::wstring& file, const std::wstring& parameters) = 0;
};

class WinDialogShell : public DialogShell {
 public:
  int chooseLink(HWND parent, const std::u16string& content, const std::vector<DialogLink>& links) override;
  void message(HWND parent, const std::u16string& text, bool warning) override;
  void open(HWND parent, const std::wstring& file, const std::wstring& parameters) override;
};

void showOtherInputMethodsDialog(HWND parent, const std::vector<OtherInputMethodEntry>& list, KeyboardControl& control,
                                 DialogShell& shell);

}  // namespace sln::direct
