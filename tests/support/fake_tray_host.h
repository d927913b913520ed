// A recording TrayHost: each shell call, timer and action of the tray as one line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/tray_controller.h"
#include "core/utf.h"

namespace sln::test {

// Plays the shell and the system for the tray controller: actions are noted as text lines in one
// list, and results come from public fields the test sets beforehand. Some of those fields are
// live state, not just answers: timers, the foreground hook, app languages and autostart change as
// the controller acts and are read back later. Icon data and the last menu are also kept whole,
// for checks that the short lines cannot carry.
class FakeTrayHost : public app::TrayHost {
 public:
  std::vector<std::string> calls;
  SettingsRecord values;
  bool window = true;
  bool light = false;
  bool addOk = true, modifyOk = true, version4 = true;
  bool hook = false;
  std::map<uintptr_t, uint32_t> timers;
  std::map<app::TrayWindow, app::TrayWindowInfo> windows;
  std::map<std::string, bool> languages;
  uint64_t fallbackLayout = 0x04090409, vietnameseLayout = 0xF0C0042A;
  bool requestOk = true, activateOk = true;
  app::ProfileSelect select = app::ProfileSelect::Ok;
  bool toastOk = true;
  bool autostart = false;
  uint32_t menuChoice = 0;
  std::vector<app::TrayMenuItem> lastMenu;
  std::vector<app::TrayNotifyData> notified;

  // Overrides the record's own value, so each test starts with the tray icon wanted.
  FakeTrayHost() { values.showTrayIcon = 1; }

  void add(std::string line) { calls.push_back(std::move(line)); }
  bool called(const std::string& line) const {
    for (const auto& c : calls) if (c == line) return true;
    return false;
  }
  // Adds the comparison itself, 1 for an equal line and 0 otherwise; useful where a step must
  // happen exactly once.
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == line;
    return n;
  }
  // Shortens an icon call to what tests compare: uid 1 with a faded letter V and a balloon gives
  // "1 V faded balloon", and resource 5 gives "1 res5".
  static std::string describe(const app::TrayNotifyData& d) {
    std::string s = std::to_string(d.uid);
    s += d.icon.kind == app::TrayIconChoice::Letter ? (d.icon.v ? " V" : " E") : " res" + std::to_string(d.icon.resourceId);
    if (d.icon.fade > 0) s += " faded";
    if (d.balloon) s += " balloon";
    return s;
  }

  bool hasAppWindow() override { return window; }
  SettingsRecord& settings() override { return values; }
  bool lightTheme() override { return light; }
  // Recorded before the result is returned, so with addOk false each failed attempt still shows in
  // both lists.
  bool shellAdd(const app::TrayNotifyData& d) override {
    notified.push_back(d);
    add("add " + describe(d));
    return addOk;
  }
  bool shellModify(const app::TrayNotifyData& d) override {
    notified.push_back(d);
    add("modify " + describe(d));
    return modifyOk;
  }
  bool shellDelete(uint32_t uid) override { add("delete " + std::to_string(uid)); return true; }
  bool shellSetVersion4() override { add("version4"); return version4; }
  bool foregroundHookInstalled() override { return hook; }
  void installForegroundHook() override { hook = true; add("hook on"); }
  // Writes a line only when the hook was on, so removing it twice shows up once.
  void removeForegroundHook() override {
    if (hook) add("hook off");
    hook = false;
  }
  // Setting an id again replaces its interval, so timers holds just those still running. Nothing
  // fires by itself; the test has to deliver the tick.
  void setTimer(uintptr_t id, uint32_t ms) override {
    timers[id] = ms;
    add("setTimer " + std::to_string(id) + " " + std::to_string(ms));
  }
  // The line is added even if no such timer was running, while the map simply stays as it is.
  void killTimer(uintptr_t id) override {
    timers.erase(id);
    add("killTimer " + std::to_string(id));
  }
  // A window exists for the tray when the test has put it in windows; taking it out makes it a
  // closed one, for which windowInfo returns default values.
  bool isWindow(app::TrayWindow w) override { return windows.count(w) != 0; }
  app::TrayWindowInfo windowInfo(app::TrayWindow w) override {
    auto it = windows.find(w);
    return it == windows.end() ? app::TrayWindowInfo{} : it->second;
  }
  void bringToForeground(app::TrayWindow w) override { add("foreground " + std::to_string(w)); }
  // An app with no entry counts as Vietnamese. Only a stored false, set by the test or through
  // storeAppLanguage, gives English.
  bool rememberedLanguage(const std::string& key) override {
    auto it = languages.find(key);
    return it == languages.end() ? true : it->second;
  }
  void storeAppLanguage(const std::string& key, bool vi) override {
    languages[key] = vi;
    add("store " + key + (vi ? " vi" : " en"));
  }
  void exportAppLanguageFile() override { add("export"); }
  void trackTextToolTarget(app::TrayWindow w) override { add("target " + std::to_string(w)); }
  void startTextTool(uint32_t tool) override { add("textTool " + std::to_string(tool)); }
  // The preference changes only the recorded line; the layout returned is the same either way.
  uint64_t pickFallbackLayout(bool preferPrevious) override {
    add(std::string("pickFallback") + (preferPrevious ? " previous" : ""));
    return fallbackLayout;
  }
  uint64_t firstVietnameseLayout() override { return vietnameseLayout; }
  // Layouts are written in decimal: window 7 with layout 0x04090409 gives "request 7 67699721".
  bool requestInputLanguage(app::TrayWindow w, uint64_t layout) override {
    add("request " + std::to_string(w) + " " + std::to_string(layout));
    return requestOk;
  }
  bool activateKeyboardLayout(uint64_t layout) override {
    add("activate " + std::to_string(layout));
    return activateOk;
  }
  void addProfileWhenMissing() override { add("addProfile"); }
  void rememberPreviousKeyboard() override { add("rememberPrevious"); }
  app::ProfileSelect selectAppProfile() override { add("selectProfile"); return select; }
  void setReselectOnStart() override { add("reselectOnStart"); }
  bool toastAllowed() override { return toastOk; }
  void showToast(std::u16string_view text) override { add("toast " + utf16ToUtf8(text)); }
  // Keeps the caption in full but only the first 20 bytes of the UTF-8 text. Letters with marks
  // take more than one byte, so fewer than 20 characters may be left.
  void messageBox(std::u16string_view text, std::u16string_view caption) override {
    add("messageBox " + utf16ToUtf8(caption) + ": " + utf16ToUtf8(text).substr(0, 20));
  }
  void openSettingsWindow(int page) override { add("settings " + std::to_string(page)); }
  void refreshSettingsWindow() override { add("refreshSettings"); }
  void startManualUpdateCheck() override { add("updateCheck"); }
  void toggleGameMode() override { add("gameMode"); }
  void saveAndApplySettings() override { add("saveAndApply"); }
  bool autostartOn() override { return autostart; }
  // Changes the state as well as noting the call, so autostartOn answers with the new value the
  // next time it is asked.
  void setAutostart(bool on) override { autostart = on; add(std::string("autostart ") + (on ? "on" : "off")); }
  void closeAppWindow() override { add("close"); }
  std::u16string addTonesLabel() override { return u"Ctrl+Alt+T"; }
  // Returns at once with the preset menuChoice, whether or not the menu has such an item. Set it
  // before the menu is opened; lastMenu then holds the items that were offered.
  uint32_t trackMenu(const std::vector<app::TrayMenuItem>& menu) override {
    lastMenu = menu;
    add("menu");
    return menuChoice;
  }
  // Logging is on, so log lines mix with the other calls in the list.
  bool logEnabled() override { return true; }
  void log(std::string_view text) override { add("log " + std::string(text)); }
};

}  // namespace sln::test
