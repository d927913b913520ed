// Application-mode names, the built-in program table and the lookup order.
#include "core/app_mode.h"

#include "core/app_language_list.h"
#include "core/settings_record.h"

namespace sln {

namespace {

// Indexed by the numeric value of AppMode, so the order must follow the enum. Both parseAppMode
// and appModeName rely on it.
constexpr const char* kModeNames[kAppModeCount] = {"composition", "inPlace", "hookFallback", "off",
                                                   "direct"};

// The name must be written in lower case, because builtinAppMode compares it exactly with an
// already lowered name.
struct BuiltinRow {
  const char* exe;
  AppMode mode;
};

// Terminals ignore or misread text-service edits; remote and VM viewers pass raw keys on.
constexpr BuiltinRow kBuiltinModes[] = {
    {"conhost.exe", AppMode::Direct},
    {"openconsole.exe", AppMode::Direct},
    {"windowsterminal.exe", AppMode::Direct},
    {"mintty.exe", AppMode::Direct},
    {"alacritty.exe", AppMode::Direct},
    {"wezterm-gui.exe", AppMode::Direct},
    {"conemu64.exe", AppMode::Direct},
    {"conemu.exe", AppMode::Direct},
    {"putty.exe", AppMode::Direct},
    {"kitty.exe", AppMode::Direct},
    {"tabby.exe", AppMode::Direct},
    {"vmware.exe", AppMode::Off},
    {"vmware-vmx.exe", AppMode::Off},
    {"vmware-view.exe", AppMode::Off},
    {"virtualboxvm.exe", AppMode::Off},
    {"wfica32.exe", AppMode::Off},
    {"cdviewer.exe", AppMode::Off},
    {"ultraviewer_desktop.exe", AppMode::Off},
    {"moonlight.exe", AppMode::Off},
    {"mstsc.exe", AppMode::Off},
    {"msrdc.exe", AppMode::Off},
    {"vmconnect.exe", AppMode::Off},
    {"anydesk.exe", AppMode::Off},
    {"teamviewer.exe", AppMode::Off},
    {"rustdesk.exe", AppMode::Off},
    {"parsecd.exe", AppMode::Off},
    {"vncviewer.exe", AppMode::Off},
};
// Adding or removing a row stops the build until this count is changed as well.
static_assert(sizeof(kBuiltinModes) / sizeof(kBuiltinModes[0]) == 27);

}  // namespace

// Pass null for mode to test a name only. On failure the target is left untouched, so the caller
// must check the result before using it.
bool parseAppMode(std::string_view name, AppMode* mode) {
  for (uint8_t i = 0; i < kAppModeCount; ++i) {
    if (name == kModeNames[i]) {
      if (mode) *mode = static_cast<AppMode>(i);
      return true;
    }
  }
  return false;
}

// The range check keeps a value cast from a bad number from reading past the name table.
const char* appModeName(AppMode mode) {
  const auto i = static_cast<uint8_t>(mode);
  return i < kAppModeCount ? kModeNames[i] : kModeNames[0];
}

std::string lowerAsciiLetters(std::string_view text) {
  std::string out(text);
  lowerAsciiString(out);
  return out;
}

// Both separators count, whichever comes last: "C:\Apps/Foo.EXE" gives "foo.exe". A path without
// one is taken whole, and one ending in a separator gives an empty name.
std::string exeNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return lowerAsciiLetters(slash == path.npos ? path : path.substr(slash + 1));
}

// Non-ASCII units survive here, unlike in lowerAsciiNarrow, so the result is not yet an app key
// for the language list.
std::u16string exeNameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string name(slash == path.npos ? path : path.substr(slash + 1));
  for (char16_t& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
  }
  return name;
}

// Writes mode only when a row matches; null is accepted for a plain membership test.
bool builtinAppMode(std::string_view exeName, AppMode* mode) {
  for (const BuiltinRow& row : kBuiltinModes) {
    if (exeName == row.exe) {
      if (mode) *mode = row.mode;
      return true;
    }
  }
  return false;
}

// A valid user entry wins even when it names the default: "putty.exe" set to InPlace stays
// InPlace, although the table says Direct. With no entry it gives Direct, and a program found in
// neither place gets InPlace.
AppMode appModeFor(std::string_view exeName, const AppModeMap& userModes) {
  const auto it = userModes.find(std::string(exeName));
  // A value outside the five (a hand-built record) counts as no entry.
  if (it != userModes.end() && static_cast<uint8_t>(it->second) < kAppModeCount) return it->second;
  // Left uninitialised on purpose of the lookup below: it is read only after builtinAppMode has
  // returned true and filled it.
  AppMode mode;
  if (builtinAppMode(exeName, &mode)) return mode;
  return AppMode::InPlace;
}

// Uses nothing from the record but its mode map, so both overloads follow the same order.
AppMode appModeFor(std::string_view exeName, const SettingsRecord& settings) {
  return appModeFor(exeName, settings.appModes);
}

}  // namespace sln
