// Recording stand-ins for the keyboard calls Wine lacks, a scripted keyboard list and shell.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard_list.h"
#include "direct/win/keyboard_control_win.h"
#include "direct/win/other_input_methods_win.h"
#include "tests/support/win/wine_driver.h"

namespace sln::test {

// Replaces the keyboard platform, the keyboard list and the dialog shell with fakes that return
// what a test has set and note how they were called. The platform and the shell write a call as
// one line of text, so a test can compare the order and arguments of a whole sequence at once.
// KeyboardFixture ties platform and list to a real KeyboardControl and collects its log lines.
// Text is narrowed by cutting each wide character to one byte, so readable results need ASCII
// input.
inline std::string narrowText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class FakeKeyboardPlatform : public direct::KeyboardPlatform {
 public:
  // Calls in the order they were made, including those that a test has set to fail.
  std::vector<std::string> calls;
  bool installResult = true;
  bool setDefaultResult = true;
  bool activateResult = true;
  bool runResult = true;
  std::wstring system = L"C:\\windows\\system32";
  // Run when the program "runs", as the cmdlet would change the registry.
  std::function<void()> onRun;

  bool installLayoutOrTip(const std::wstring& input, DWORD flags) override {
    calls.push_back("install " + narrowText(input) + " " + std::to_string(flags));
    return installResult;
  }
  bool setDefaultLayoutOrTip(const std::wstring& input, DWORD flags) override {
    calls.push_back("setDefault " + narrowText(input) + " " + std::to_string(flags));
    return setDefaultResult;
  }
  bool activateProfile(DWORD type, LANGID lang, const std::wstring& clsid, const std::wstring& profile, HKL layout,
                       DWORD flags) override {
    // The language is written as four hex digits, while type, layout and flags are decimal: 0x042A
    // shows as 042A, but a layout of 0x10 as 16.
    char head[64];
    snprintf(head, sizeof(head), "activate %lu %04X ", static_cast<unsigned long>(type), lang);
    calls.push_back(head + narrowText(clsid) + " " + narrowText(profile) + " " +
                    std::to_string(reinterpret_cast<uintptr_t>(layout)) + " " + std::to_string(flags));
    return activateResult;
  }
  bool runHidden(const std::wstring& line, uint32_t timeoutMs) override {
    calls.push_back("run " + narrowText(line) + " " + std::to_string(timeoutMs));
    // Runs after the call is noted and before the result is returned, even when runResult is
    // false, so a test can combine a change with a reported failure.
    if (onRun) onRun();
    return runResult;
  }
  std::wstring systemDirectory() override { return system; }
};

class FakeKeyboardList : public app::KeyboardList {
 public:
  std::vector<uint64_t> layoutList = {0x04090409};
  std::vector<app::KeyboardRecord> vietnamese;
  app::TipProfileState state = app::TipProfileState::InList;
  std::vector<uint64_t> layouts() override { return layoutList; }
  app::TipProfileState tipProfileState() override { return state; }
  std::vector<uint16_t> otherEnabledTipLanguages() override { return {}; }
  uint64_t defaultInputLanguage() override { return 0; }
  std::vector<app::KeyboardRecord> profiles(uint16_t lang) override {
    // The list answers for Vietnamese alone; another language gives an empty list, as if it had no
    // profiles.
    return lang == 0x042A ? vietnamese : std::vector<app::KeyboardRecord>{};
  }
};

class FakeDialogShell : public direct::DialogShell {
 public:
  // The value chooseLink returns; it has to be set before the code under test opens the dialog.
  int choice = 0;
  std::u16string shownContent;
  std::vector<direct::DialogLink> shownLinks;
  std::vector<std::string> calls;

  int chooseLink(HWND, const std::u16string& content, const std::vector<direct::DialogLink>& links) override {
    // Content and links are copied, so a test can look at them after the caller's objects are
    // gone.
    shownContent = content;
    shownLinks = links;
    calls.push_back("dialog");
    return choice;
  }
  void message(HWND, const std::u16string& text, bool warning) override {
    // The text goes here and the kind into calls, so the order of dialogs and messages can be
    // checked apart from their wording.
    messages.push_back(text);
    calls.push_back(warning ? "warning" : "info");
  }
  void open(HWND, const std::wstring& file, const std::wstring& parameters) override {
    // The parameters are added after a space when there are some, so a call without them leaves no
    // trailing space.
    calls.push_back("open " + narrowText(file) + (parameters.empty() ? "" : " " + narrowText(parameters)));
  }
  std::vector<std::u16string> messages;
};

// A private current user, the recording platform and list, and the control over them.
class KeyboardFixture : public ::testing::Test {
 protected:
  PrivateUser user;
  FakeKeyboardPlatform platform;
  FakeKeyboardList keyboards;
  std::vector<std::string> lines;
  // Declared last because members are set up in order of declaration: platform and list exist
  // before the control takes them, and the control is destroyed before them. The second function
  // captures the fixture and adds to lines.
  direct::KeyboardControl control{platform, keyboards,
                                  {[] { return true; }, [this](const std::string& l) { lines.push_back(l); }}};
};

}  // namespace sln::test
