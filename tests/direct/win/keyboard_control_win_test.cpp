// The keyboard list on Windows: hotkeys and override in the registry, the recorded calls Wine
// lacks, and the switch request posted to a window of this process.
#include "direct/win/keyboard_control_win.h"

#include <gtest/gtest.h>

#include "fake_keyboards.h"

namespace sln::test {
namespace {

// Language id in four hex digits, a colon, then the text service's class id and its profile id,
// both in braces. The fake platform records ids as text and the tests compare whole strings, so
// the upper-case hex digits matter here.
constexpr char kTip[] = "042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}";

// REG_SZ data is counted in bytes and includes the closing null: L"2" is two characters of two
// bytes, so 4. The ASSERT sits in a helper and returns from the helper alone; after a failed write
// the calling test runs on without the value.
void setUserString(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
  // RegSetKeyValueW returns its error code directly, so the check needs no GetLastError.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value,
                            static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void setToggle(const wchar_t* name, const wchar_t* value) { setUserString(L"Keyboard Layout\\Toggle", name, value); }

void setOverride(const wchar_t* value) {
  setUserString(L"Control Panel\\International\\User Profile", L"InputMethodOverride", value);
}

using KeyboardControlWinTest = KeyboardFixture;

// The combined reading packs two settings into one number: the high byte is the layout hotkey, the
// low byte the language hotkey. The default 0x0201 is therefore layout 2, language 1.
TEST_F(KeyboardControlWinTest, HotkeysAreReadFromTheToggleKey) {
  EXPECT_EQ(direct::readWindowsInputHotkeys(), 0x0201);  // nothing written: Windows' defaults
  EXPECT_FALSE(direct::readToggleHotkeyValue(L"Hotkey"));
  setToggle(L"Language Hotkey", L"2");
  // Not a digit Windows would store. The single-value reader hands it on in lower case, while the
  // combined reader uses the default layout 2 in its place, so language 2 gives 0x0202.
  setToggle(L"Layout Hotkey", L"X");
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Layout Hotkey"), "x");
  EXPECT_EQ(direct::readWindowsInputHotkeys(), 0x0202);
  setToggle(L"Layout Hotkey", L"1");
  // Language 2 is still stored from above, so layout 1 now gives 0x0102.
  EXPECT_EQ(direct::readWindowsInputHotkeys(), 0x0102);
  // A value longer than the buffer reads as missing.
  setToggle(L"Hotkey", L"12345678901234567890");
  EXPECT_FALSE(direct::readToggleHotkeyValue(L"Hotkey"));
}

// Read, normalize and write form one chain: the number read is turned into a HotkeyChange, and the
// writer touches the registry just for the settings that change marks as moved.
TEST_F(KeyboardControlWinTest, WritingHotkeysChangesOnlyWhatChanged) {
  setToggle(L"Language Hotkey", L"2");
  setToggle(L"Hotkey", L"2");
  // Language is 2 and no layout value is stored, so the default 2 counts and the input is 0x0202.
  // Both clash with Ctrl+Shift: language moves to 1 and layout to 3. That is why a Layout Hotkey
  // value exists afterwards although the test wrote none.
  direct::HotkeyChange change = direct::normalizeWindowsLanguageHotkeys(direct::readWindowsInputHotkeys());
  direct::HotkeyWrite write = direct::writeWindowsLanguageHotkeys(change);
  EXPECT_TRUE(write.opened);
  EXPECT_FALSE(write.writeFailed);
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Language Hotkey"), "1");
  // The language setting is kept under two names, Hotkey and Language Hotkey, and a change of
  // language has to write both.
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Hotkey"), "1");
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Layout Hotkey"), "3");

  // Only the layout moves: the language values stay as they are.
  setToggle(L"Language Hotkey", L"4");
  // With Hotkey gone, a needless write of the language would show at once, because the writer
  // would create the value again. The input here is 0x0204: language 4 does not clash and stays,
  // layout 2 becomes 3.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Keyboard Layout\\Toggle", L"Hotkey");
  setToggle(L"Layout Hotkey", L"2");
  direct::writeWindowsLanguageHotkeys(direct::normalizeWindowsLanguageHotkeys(direct::readWindowsInputHotkeys()));
  EXPECT_FALSE(direct::readToggleHotkeyValue(L"Hotkey"));
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Language Hotkey"), "4");
  EXPECT_EQ(direct::readToggleHotkeyValue(L"Layout Hotkey"), "3");
}

TEST_F(KeyboardControlWinTest, OverrideIsReadFromTheUserProfile) {
  // A missing value is told apart from a foreign one. setDefaultInputMethod depends on this, since
  // with NotSet it can still go by the result of the first call.
  EXPECT_EQ(direct::defaultInputMethodState(), direct::DefaultInputMethodState::NotSet);
  // The same id as kTip in a looser spelling: a space in front, a 0x prefix, lower-case letters
  // and a closing semicolon with a space. The comparison has to see through all four.
  setOverride(L" 0x042a:{a93425b6-980d-4bb2-83c4-2da555a30d85}{a4d93021-292f-4c97-97a1-45f50d970649}; ");
  EXPECT_EQ(direct::defaultInputMethodState(), direct::DefaultInputMethodState::Ours);
  setOverride(L"0409:00000409");
  EXPECT_EQ(direct::defaultInputMethodState(), direct::DefaultInputMethodState::Another);
  // A non-ASCII letter inside our string does not make it ours.
  setOverride(L"042A:{A93425B6-980D-4BB2-83C4-2DA555A30D8\u00C5}{A4D93021-292F-4C97-97A1-45F50D970649}");
  EXPECT_EQ(direct::defaultInputMethodState(), direct::DefaultInputMethodState::Another);
}

TEST_F(KeyboardControlWinTest, ProfileCallsCarryOurIds) {
  // Installing and uninstalling use the same call and the same id; they differ in the flag, 0 to
  // add and 1 to remove, as the first two recorded lines show.
  EXPECT_TRUE(control.installTipProfile());
  EXPECT_TRUE(control.uninstallTipProfile());
  EXPECT_TRUE(control.enableTipProfile());
  // The language passed on is the low word of the handle, here 0409.
  EXPECT_TRUE(control.activateKeyboardLayout(reinterpret_cast<HKL>(0x04090409)));
  // A null handle is refused before the platform is reached; the exact list of four calls below
  // would otherwise hold a fifth.
  EXPECT_FALSE(control.activateKeyboardLayout(nullptr));
  EXPECT_FALSE(control.installLayoutOrTip("", 1));  // an empty id never reaches Windows
  // The activate lines hold the profile type, language, class id, profile id, layout handle in
  // decimal and flags. Type 1 is the text service, with ids and handle 0. Type 2 is a plain
  // layout: its two ids are empty, which leaves three spaces in a row, and 67699721 is 0x04090409.
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{
                std::string("install ") + kTip + " 0", std::string("install ") + kTip + " 1",
                "activate 1 042A {A93425B6-980D-4BB2-83C4-2DA555A30D85} {A4D93021-292F-4C97-97A1-45F50D970649} 0 6",
                "activate 2 0409   67699721 6"}));
  // One query gives two answers: the return value says whether the profile can be used from the
  // list, the out parameter whether it is registered at all. Since registered is true after the
  // first query, the second also proves that it is reset to false.
  bool registered = false;
  keyboards.state = app::TipProfileState::NotInList;
  EXPECT_FALSE(control.queryTipProfile(registered));
  EXPECT_TRUE(registered);
  keyboards.state = app::TipProfileState::NotRegistered;
  EXPECT_FALSE(control.queryTipProfile(registered));
  EXPECT_FALSE(registered);
}

TEST_F(KeyboardControlWinTest, DefaultInputMethodFallsBackToPowerShell) {
  // Already ours after input.dll: no PowerShell, no line.
  platform.calls.clear();
  setOverride(L"042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}");
  EXPECT_TRUE(control.setDefaultInputMethod());
  // The id goes to this call with a 0x prefix, unlike the install calls above, and with flag 0.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{std::string("setDefault 0x") + kTip + " 0"}));
  EXPECT_TRUE(lines.empty());

  // Another keyboard is the default: the cmdlet runs and sets ours.
  setOverride(L"0409:00000409");
  // Cleared so that index 0 is the first attempt through input.dll and index 1 the PowerShell run.
  platform.calls.clear();
  // Plays the part of the cmdlet by writing the override. Success is judged by reading the
  // registry again after the run, so without this write the call would fail, as the next case
  // shows.
  platform.onRun = [] { setOverride(L"042A:{A93425B6-980D-4BB2-83C4-2DA555A30D85}{A4D93021-292F-4C97-97A1-45F50D970649}"); };
  EXPECT_TRUE(control.setDefaultInputMethod());
  ASSERT_EQ(platform.calls.size(), 2u);
  // The single quotes around the id are needed: PowerShell would read bare braces as script
  // blocks. The outer double quotes keep the whole command one argument.
  EXPECT_EQ(platform.calls[1],
            std::string("run \"C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe\" -NoProfile "
                        "-NonInteractive -WindowStyle Hidden -Command \"Set-WinDefaultInputMethodOverride -InputTip '") +
                kTip + "'\" 10000");
  // In this line the word before the arrow tells how the PowerShell run went, and the words after
  // it what the registry says afterwards.
  EXPECT_EQ(lines.back(), "default input method override: set -> Selvarine");

  // The cmdlet ran but another keyboard stays the default.
  setOverride(L"0409:00000409");
  platform.onRun = nullptr;
  // The run itself succeeded, yet the result is false: a foreign override that is still in place
  // outweighs both calls.
  EXPECT_FALSE(control.setDefaultInputMethod());
  EXPECT_EQ(lines.back(), "default input method override: set -> not Selvarine");

  // No override at all: input.dll's word counts when PowerShell could not run.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International\\User Profile", L"InputMethodOverride");
  platform.runResult = false;
  // With NotSet there is nothing in the registry to judge by, so the first call's success decides.
  // The log still says that ours is not the default, because it reports the registry and not the
  // return value.
  EXPECT_TRUE(control.setDefaultInputMethod());
  EXPECT_EQ(lines.back(), "default input method override: powershell failed -> not Selvarine");
  platform.setDefaultResult = false;
  EXPECT_FALSE(control.setDefaultInputMethod());
  // Without a system folder nothing is run.
  platform.calls.clear();
  // The path of powershell.exe is built from the system folder. With an empty folder the fallback
  // is skipped and the one recorded call is the setDefault attempt.
  platform.system.clear();
  control.setDefaultInputMethod();
  EXPECT_EQ(platform.calls.size(), 1u);
}

TEST_F(KeyboardControlWinTest, RealCallsFailQuietlyWhereWindowsPiecesAreMissing) {
  // Under Wine input.dll and the profile manager's activation are missing; on Windows these
  // calls are not made by tests. Either way nothing may crash and a failure is reported.
  direct::WinKeyboardPlatform real;
  EXPECT_FALSE(real.installLayoutOrTip(L"", 0));
  // The text in braces is not a GUID, so no class id can be made from it and the call fails on
  // whichever system runs the test.
  EXPECT_FALSE(real.activateProfile(1, 0x042A, L"{not a guid}", L"", nullptr, 0));
  EXPECT_FALSE(real.runHidden(L"\"C:\\no\\such\\program.exe\"", 100));
  // The PowerShell fallback needs this folder; were it empty on a real system, that step would
  // silently drop out.
  EXPECT_FALSE(real.systemDirectory().empty());
}

// The remembered language of this test program; -1 when none is stored.
int storedLanguage() {
  DWORD value = 0, size = sizeof(value);
  // The value is named after the program file, so the lookup holds as long as the test binary is
  // called tests_direct.exe. The type flag makes a value that is not a DWORD count as an error,
  // which also ends in -1.
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Selvarine\\AppLanguage", L"tests_direct.exe", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return -1;
  }
  return static_cast<int>(value);
}

// Puts a window of the test's own thread in the foreground, so that a posted request lands in a
// queue the test can read. LOCALAPPDATA points to a temporary folder meanwhile, which keeps the
// file written by a switch out of the user's profile.
class SwitchWindowTest : public KeyboardControlWinTest {
 protected:
  void SetUp() override {
    wchar_t saved[MAX_PATH] = {};
    // The call returns 0 when the variable is not set. savedLocal is then empty, and TearDown
    // removes the variable instead of setting it to an empty text.
    if (GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH) < MAX_PATH) savedLocal = saved;
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.path().c_str());
    window = CreateWindowExW(0, L"STATIC", L"other keyboard", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A failed ASSERT here skips the test body but TearDown still runs, hence its check for a null
    // window.
    ASSERT_TRUE(window);
    SetForegroundWindow(window);
    SetFocus(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Windows may refuse to bring a window forward. The switch takes no window argument, so with
    // another window in front the test would have nothing certain to look at.
    if (GetForegroundWindow() != window) GTEST_SKIP() << "the window did not come to the front";
    layout = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0));
    // The low word of a layout handle is its language id. With 042A active there is no other
    // keyboard to switch away from.
    if ((layout & 0xFFFF) == 0x042A) GTEST_SKIP() << "this thread types Vietnamese already";
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    SetEnvironmentVariableW(L"LOCALAPPDATA", savedLocal.empty() ? nullptr : savedLocal.c_str());
  }
  // The input-language request waiting for the window, or 0.
  uint64_t takeRequest() {
    MSG msg;
    uint64_t requested = 0;
    // Equal lower and upper limits pick out this one message and leave the rest queued. The
    // request is removed but not dispatched, since default handling would really change the
    // keyboard. The null window filter covers the whole thread, hence the comparison with window.
    // If several wait, the last one counts, and a second call returns 0.
    while (PeekMessageW(&msg, nullptr, WM_INPUTLANGCHANGEREQUEST, WM_INPUTLANGCHANGEREQUEST, PM_REMOVE)) {
      if (msg.hwnd == window) requested = static_cast<uint64_t>(msg.lParam);
    }
    return requested;
  }
  TempFolder local;
  std::wstring savedLocal;
  HWND window = nullptr;
  uint64_t layout = 0;
};

TEST_F(SwitchWindowTest, CtrlShiftOnAnotherKeyboardRequestsVietnamese) {
  // Two handles carry Vietnamese in the low word, 042A. The one that stands first, 0xF0C0042A, is
  // the one expected in the request.
  keyboards.layoutList = {layout, 0xF0C0042A, 0x042A042A};
  EXPECT_TRUE(control.switchToVietnameseFromOtherKeyboard(SwitchHotkey::CtrlShift, false));
  // Compared as 64 bits, so the handle must arrive without sign extension: 0xFFFFFFFFF0C0042A
  // would fail.
  EXPECT_EQ(takeRequest(), 0xF0C0042Au);
  // A switch is remembered in two places: as 1 in the registry under the program's name, and in a
  // file below the redirected LOCALAPPDATA.
  EXPECT_EQ(storedLanguage(), 1);
  EXPECT_NE(GetFileAttributesW(local.file(L"Selvarine\\applang.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // The language is logged in decimal, so 0x0409 appears as 1033.
  EXPECT_EQ(lines.back(), "Ctrl+Shift on another keyboard (lang " + std::to_string(layout & 0xFFFF) +
                              ") in tests_direct.exe: requested the Vietnamese input language");
}

TEST_F(SwitchWindowTest, NothingHappensWhereTheTextServiceOrAnotherKeyDecides) {
  // Vietnamese is in the list for the first three attempts, so each refusal comes from its own
  // condition and not from a missing keyboard.
  keyboards.layoutList = {layout, 0x042A042A};
  EXPECT_FALSE(control.switchToVietnameseFromOtherKeyboard(SwitchHotkey::AltZ, false));
  EXPECT_FALSE(control.switchToVietnameseFromOtherKeyboard(SwitchHotkey::CtrlShift, true));
  // A window carrying this property is left to the text service. It is removed again below, so
  // that the last refusal can come from the list alone.
  SetPropW(window, L"Selvarine.Lang", reinterpret_cast<HANDLE>(1));
  EXPECT_FALSE(control.switchToVietnameseFromOtherKeyboard(SwitchHotkey::CtrlShift, false));
  RemovePropW(window, L"Selvarine.Lang");
  keyboards.layoutList = {layout};
  EXPECT_FALSE(control.switchToVietnameseFromOtherKeyboard(SwitchHotkey::CtrlShift, false));
  EXPECT_EQ(lines.back(), "Ctrl+Shift on another keyboard: no Vietnamese input language in the list");
  // Checked after all four refusals together: none may have posted a request or stored a language.
  EXPECT_EQ(takeRequest(), 0u);
  EXPECT_EQ(storedLanguage(), -1);

  EXPECT_FALSE(direct::requestInputLanguage(window, nullptr));
  EXPECT_FALSE(direct::requestInputLanguage(nullptr, reinterpret_cast<HKL>(0x04090409)));
  // The same window and layout as in the two refused calls, now both given, which shows that the
  // null argument was the reason for the refusals.
  EXPECT_TRUE(direct::requestInputLanguage(window, reinterpret_cast<HKL>(0x04090409)));
  EXPECT_EQ(takeRequest(), 0x04090409u);
}

}  // namespace
}  // namespace sln::test
