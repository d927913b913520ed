// Other Vietnamese input methods on Windows: processes, keyboards, hotkeys and the dialog.
#include "direct/win/other_input_methods_win.h"

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "app/ui_text.h"
#include "core/app_language_list.h"
#include "core/tip_identity.h"
#include "core/utf.h"

namespace sln::direct {
namespace {

// The cast copies nothing: wchar_t is a 16-bit UTF-16 unit on Windows, as char16_t is. The result
// points into the caller's text and is good only as long as that text.
const wchar_t* wideText(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::u16string imagePath(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  wchar_t buffer[260];
  DWORD size = 260;
  std::u16string out;
  // size goes in as the capacity and comes back as the length without the terminator, so buffer +
  // size is the end of the path. A path too long for the buffer makes the call fail, and the
  // result stays empty, as for a process that cannot be opened.
  if (QueryFullProcessImageNameW(process, 0, buffer, &size)) out.assign(buffer, buffer + size);
  CloseHandle(process);
  return out;
}

std::u16string toU16(const wchar_t* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

void openLanguageSettings(HWND parent, DialogShell& shell) { shell.open(parent, L"ms-settings:regionlanguage", {}); }

void openTypingSettings(HWND parent, DialogShell& shell) { shell.open(parent, L"ms-settings:typing", {}); }

// TaskDialogIndirect lives only in comctl32 version 6, which a program without the manifest
// does not get: looked up, so such a program still starts.
using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

}  // namespace

std::vector<RunningProgram> runningPrograms() {
  std::vector<RunningProgram> out;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // Toolhelp reports failure with INVALID_HANDLE_VALUE, not null, so a plain null test would miss
  // it.
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize holds the size of the structure beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    RunningProgram program;
    program.fileName = toU16(entry.szExeFile);
    // Only the programs we look for need their path; opening every process is slow.
    if (otherImeKindForExe(lowerAsciiNarrow(program.fileName))) {
      program.imagePath = imagePath(entry.th32ProcessID);
    }
    out.push_back(std::move(program));
  }
  CloseHandle(snapshot);
  return out;
}

std::vector<OtherInputMethodEntry> detectOtherInputMethods(KeyboardControl& control, SwitchHotkey switchKey) {
  const KeyboardLog& log = control.log();
  std::function<void(const std::string&)> write;
  // write stays empty while logging is off. The lambda refers to the log inside control, so it
  // must not outlive control.
  if (log.on()) write = [&log](const std::string& line) { log(line); };
  return collectOtherInputMethods(runningPrograms(), control.keyboards().profiles(kVietnameseLangId),
                                  readWindowsInputHotkeys(), switchKey, write);
}

bool removeWindowsVietnameseKeyboards(const std::vector<OtherInputMethodEntry>& list, KeyboardControl& control) {
  std::vector<KeyboardRecord> records;
  for (const OtherInputMethodEntry& entry : list) {
    if (entry.kind == OtherInputMethodKind::VietnameseKeyboard) records.push_back(entry.keyboard);
  }
  std::vector<std::string> ids = foreignVietnameseKeyboardIds(records, utf16ToUtf8(kTipClsidText));
  // Starting from false for an empty id list is what makes "nothing to remove" return false.
  bool all = !ids.empty();
  for (const std::string& id : ids) {
    // The call stands apart from the && below so that an earlier failure cannot short-circuit it:
    // if the first of two keyboards fails, the second is still taken off, and the result is false.
    bool done = control.installLayoutOrTip(id, kInstallUninstall);
    all = all && done;
    if (control.log().on()) control.log()("remove Windows Vietnamese keyboard " + id + (done ? ": done" : ": failed"));
  }
  // Both calls run whatever became of the removals. Their outcomes go to the log only; the return
  // value speaks for the removals alone.
  bool isDefault = control.setDefaultInputMethod();
  bool selected = control.enableTipProfile();
  if (control.log().on()) {
    control.log()(std::string("after removal: ") + (isDefault ? "default" : "default failed") +
                  (selected ? ", selected" : ", select failed"));
  }
  return all;
}

bool takeCtrlShiftOffWindowsHotkeys(const KeyboardLog& log) {
  HotkeyChange change = normalizeWindowsLanguageHotkeys(readWindowsInputHotkeys());
  HotkeyWrite write = writeWindowsLanguageHotkeys(change);
  if (!write.opened) return false;
  // The values are read again after the write, so success is judged by what Windows now has stored
  // and not by what was asked for. Either hotkey still on Ctrl+Shift counts as failure.
  uint16_t now = readWindowsInputHotkeys();
  bool failed = write.writeFailed || languageHotkey(now) == kHotkeyCtrlShift || layoutHotkey(now) == kHotkeyCtrlShift;
  if (log.on()) {
    log(std::string("Windows input hotkeys -> language ") + hotkeyDigit(languageHotkey(now)) + ", layout " +
        hotkeyDigit(layoutHotkey(now)) + (failed ? " (failed)" : ""));
  }
  return !failed;
}

int WinDialogShell::chooseLink(HWND parent, const std::u16string& content, const std::vector<DialogLink>& links) {
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  // A copy already loaded in the process is preferred; the library is loaded only when there is
  // none.
  if (!comctl) comctl = LoadLibraryW(L"comctl32.dll");
  auto taskDialog = comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                                 reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                           : nullptr;
  if (!taskDialog) return 0;
  std::vector<std::wstring> texts;
  texts.reserve(links.size());
  // All strings are in place before the next loop takes their c_str(). Growing the vector
  // afterwards could move short strings together with their inline buffers and leave the buttons
  // with dangling texts.
  for (const DialogLink& link : links) texts.push_back(wide(link.text));
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (size_t i = 0; i < links.size(); ++i) buttons.push_back({links[i].id, texts[i].c_str()});
  std::wstring contentText = wide(content);
  // The structure holds bare pointers into texts, buttons and contentText, so these locals must
  // live until the modal call returns.
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(config);
  config.hwndParent = parent;
  // Command links apply to the custom buttons; the common Close button stays an ordinary one. The
  // cancellation flag lets Escape, Alt+F4 and the title bar end the dialog too.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_COMMAND_LINKS | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
  config.pszWindowTitle = wideText(app::uiText(0));
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = wideText(app::uiText(152));
  config.pszContent = contentText.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.pszFooter = wideText(app::uiText(155));
  int chosen = 0;
  if (FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) return 0;
  return chosen;
}

void WinDialogShell::message(HWND parent, const std::u16string& text, bool warning) {
  MessageBoxW(parent, wide(text).c_str(), wideText(app::uiText(0)), warning ? MB_ICONWARNING : MB_ICONINFORMATION);
}

void WinDialogShell::open(HWND parent, const std::wstring& file, const std::wstring& parameters) {
  // The "open" verb serves programs such as explorer.exe as well as ms-settings: addresses, which
  // Windows hands to the app registered for the scheme. Empty parameters are passed as null.
  ShellExecuteW(parent, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

void showOtherInputMethodsDialog(HWND parent, const std::vector<OtherInputMethodEntry>& list, KeyboardControl& control,
                                 DialogShell& shell) {
  if (list.empty()) {
    shell.message(parent, app::uiText(164), false);
    return;
  }
  std::u16string content = describeOtherInputMethods(list) + u"\n\n" + joinOtherInputMethodNames(list);
  // The links are built from the same list that translates the chosen id back, so choice.index
  // addresses an entry of list; the list must not change in between.
  DialogChoice choice = dialogChoice(list, shell.chooseLink(parent, content, otherInputMethodLinks(list)));
  switch (choice.action) {
    case DialogAction::OpenFolder: {
      std::u16string parameters = selectInExplorerParameters(list[choice.index].exePath);
      // Empty parameters mean there is nothing to select, and then no Explorer window is opened.
      if (!parameters.empty()) shell.open(parent, L"explorer.exe", wide(parameters));
      break;
    }
    case DialogAction::HowToQuit: {
      const std::u16string& name = list[choice.index].name;
      shell.message(parent, formatUiTemplate(app::uiText(158), name, name), false);
      break;
    }
    case DialogAction::RemoveKeyboards:
      if (removeWindowsVietnameseKeyboards(list, control)) {
        shell.message(parent, app::uiText(162), false);
      } else {
        // The warning comes first and the settings page after it: with WinDialogShell the message
        // box is modal, so the user has read the text before the page where the keyboards can be
        // removed by hand appears.
        shell.message(parent, app::uiText(163), true);
        openLanguageSettings(parent, shell);
      }
      break;
    case DialogAction::LanguageSettings: openLanguageSettings(parent, shell); break;
    case DialogAction::TakeHotkey:
      if (takeCtrlShiftOffWindowsHotkeys(control.log())) {
        shell.message(parent, app::uiText(206), false);
      } else {
        // Same order as for the keyboards: the warning first, then the page for doing it by hand.
        shell.message(parent, app::uiText(207), true);
        openTypingSettings(parent, shell);
      }
      break;
    case DialogAction::None: break;
  }
}

}  // namespace sln::direct
