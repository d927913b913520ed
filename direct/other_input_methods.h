// Other Vietnamese input methods: which running programs, keyboards and Windows hotkeys clash
// with ours, what the app says about them and which actions its dialog offers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keyboard_list.h"
#include "core/settings_record.h"

namespace sln::direct {

using app::KeyboardRecord;

enum class OtherInputMethodKind : uint8_t {
  UniKey = 0,
  EVKey = 1,
  OpenKey = 2,
  VKey = 3,
  GoTiengViet = 4,
  VietnameseKeyboard = 5,  // an enabled Vietnamese keyboard that is not ours
  WindowsHotkey = 6,       // Windows' input-language hotkeys take Ctrl+Shift
};

struct OtherInputMethodEntry {
  OtherInputMethodKind kind = OtherInputMethodKind::UniKey;
  std::u16string name;
  std::u16string exePath;  // programs only; empty when the process could not be opened
  KeyboardRecord keyboard;  // keyboards only
};

// The kind of a program by its ASCII-lowered file name.
std::optional<OtherInputMethodKind> otherImeKindForExe(std::string_view loweredName);
// The names of kinds 0-4.
std::u16string otherImeDisplayName(OtherInputMethodKind kind);

// An enabled Vietnamese keyboard layout, or an enabled Vietnamese text service with a CLSID
// other than ours (compared without regard to ASCII case).
bool isForeignVietnameseKeyboard(const KeyboardRecord& record, std::string_view ourClsid);
// The input-profile string InstallLayoutOrTip takes for the record; empty when it has none.
std::string keyboardEntryId(const KeyboardRecord& record);
// The ids of the foreign records, in order, each once.
std::vector<std::string> foreignVietnameseKeyboardIds(const std::vector<KeyboardRecord>& records,
                                                      std::string_view ourClsid);

// A running program: its file name and its full image path (empty when unknown).
struct RunningProgram {
  std::u16string fileName;
  std::u16string imagePath;
};

// The detection from what was read: programs, the Vietnamese profiles, Windows' packed
// hotkeys and our switch key. log gets the lines the app writes (may be empty).
std::vector<OtherInputMethodEntry> collectOtherInputMethods(const std::vector<RunningProgram>& programs,
                                                            const std::vector<KeyboardRecord>& vietnameseProfiles,
                                                            uint16_t windowsHotkeys, SwitchHotkey switchKey,
                                                            const std::function<void(const std::string&)>& log);

std::u16string joinOtherInputMethodNames(const std::vector<OtherInputMethodEntry>& list);
std::u16string describeOtherInputMethods(const std::vector<OtherInputMethodEntry>& list);

// A template of the UI text table with its %s filled: the first by a, the second by b
// ("%%" is a percent sign). At most 1023 units, as the app's buffer holds.
std::u16string formatUiTemplate(std::u16string_view templ, std::u16string_view a, std::u16string_view b = {});

// The command links of the dialog, in the order shown.
inline constexpr int kOpenFolderLinkBase = 100;
inline constexpr int kHowToQuitLinkBase = 200;
inline constexpr int kRemoveKeyboardsLink = 300;
inline constexpr int kLanguageSettingsLink = 400;
inline constexpr int kHotkeyLink = 500;
struct DialogLink {
  int id = 0;
  std::u16string text;  // the first line is the link, the rest its note
};
std::vector<DialogLink> otherInputMethodLinks(const std::vector<OtherInputMethodEntry>& list);

// What the chosen link asks for; index is the entry of a program link.
enum class DialogAction : uint8_t { None, OpenFolder, HowToQuit, RemoveKeyboards, LanguageSettings, TakeHotkey };
struct DialogChoice {
  DialogAction action = DialogAction::None;
  size_t index = 0;
};
// Ids that were not offered for this list are nothing.
DialogChoice dialogChoice(const std::vector<OtherInputMethodEntry>& list, int id);

// The "/select," parameters of explorer.exe for a program's path; empty for a path that
// could end the quotation.
std::u16string selectInExplorerParameters(std::u16string_view exePath);

}  // namespace sln::direct
