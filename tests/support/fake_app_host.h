// A recording AppHost: every step the app window's decisions take, as one line each.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/app_controller.h"

namespace sln::test {

// Stands in for the app window's surroundings: actions are written as text lines to one shared
// list, and questions are answered from public fields. A test sets the fields, runs the controller
// against the host, then looks for lines or compares the whole list to check the order of steps.
// Since all lines share one list, the order between, say, saving and a toast can be seen. App
// languages are the exception to fixed answers: what is stored through the host is read back from
// it later.
class FakeAppHost : public app::AppHost {
 public:
  std::vector<std::string> calls;
  app::AppSettings values;
  bool suspended = false;
  bool notificationOk = true;
  uint32_t notification = 2;  // busy-free desktop
  bool window = true;
  bool hotkeyFree = true;
  bool keyboardSwitched = true;
  // Process id 0 has an entry of its own, so a lookup with no particular process still gives a
  // key.
  std::map<uint32_t, std::string> processKeys{{0, "foreground.exe"}};
  std::map<std::string, bool> languages;
  app::ForegroundApp foreground{true, "notepad.exe", 0, 0x0409};

  void add(std::string line) { calls.push_back(std::move(line)); }
  // Matches whole lines only: "toast V" is found, but "toast" alone is not.
  bool called(const std::string& line) const {
    for (const auto& c : calls) if (c == line) return true;
    return false;
  }

  // Hands out the test's own record, so changes made through the reference show up in values
  // without a save.
  app::AppSettings& settings() override { return values; }
  bool saveSettings() override { add("saveSettings"); return true; }
  void setDefaultAppLanguage(bool vi) override { add(std::string("defaultAppLanguage ") + (vi ? "vi" : "en")); }
  void setUiEnglish(bool en) override { add(std::string("uiEnglish ") + (en ? "1" : "0")); }
  void publishSettingsToHook() override { add("publishSettings"); }
  void applyGameModeSettings() override { add("applyGameMode"); }
  void updateTrayIcon() override { add("updateTrayIcon"); }
  void showTrayMenu() override { add("trayMenu"); }
  void trayClick() override { add("trayClick"); }
  void deleteBalloonIcon() override { add("deleteBalloon"); }
  void showToast(bool vi) override { add(std::string("toast ") + (vi ? "V" : "E")); }
  // The state is filled in even when the call reports failure, so a test can check that the result
  // is looked at before the state.
  bool notificationState(uint32_t& state) override { state = notification; return notificationOk; }
  bool typingSuspended() override { return suspended; }
  void openSettingsWindow(int page) override { add("openSettings " + std::to_string(page)); }
  void refreshSettingsWindow() override { add("refreshSettings"); }
  void startManualUpdateCheck() override { add("updateCheck"); }
  // The two flags are written as digits with no space between them: request true and passed false
  // give "handover 10".
  void hookHandover(bool request, bool passed) override {
    add(std::string("handover ") + (request ? "1" : "0") + (passed ? "1" : "0"));
  }
  void textToolStatus(uint64_t lParam) override { add("textToolStatus " + std::to_string(lParam)); }
  // Uses find, so asking about an unknown process returns an empty key and adds no entry to the
  // map.
  std::string appKeyOfProcess(uint32_t pid) override {
    auto it = processKeys.find(pid);
    return it == processKeys.end() ? std::string() : it->second;
  }
  // Updates the map as well as the list: "notepad.exe" with true adds "store notepad.exe vi", and
  // storedAppLanguage then answers true for that key.
  void storeAppLanguage(const std::string& key, bool vi) override {
    languages[key] = vi;
    add("store " + key + (vi ? " vi" : " en"));
  }
  // The default counts only for a key with no entry; a stored false wins over a default of true.
  // Reads leave no line.
  bool storedAppLanguage(const std::string& key, bool def) override {
    auto it = languages.find(key);
    return it == languages.end() ? def : it->second;
  }
  void exportAppLanguageFile() override { add("exportAppLanguage"); }
  app::ForegroundApp foregroundApp() override { return foreground; }
  bool switchToVietnameseFromOtherKeyboard(std::string_view hotkey, bool) override {
    add("switchKeyboard " + std::string(hotkey));
    return keyboardSwitched;
  }
  bool hasAppWindow() override { return window; }
  // The attempt is recorded before the answer, so a refused hotkey has a line too. Id 1 with
  // modifiers 3 and key 86 gives "registerHotkey 1 3 86".
  bool registerHotkey(int id, uint32_t mods, uint32_t key) override {
    add("registerHotkey " + std::to_string(id) + " " + std::to_string(mods) + " " + std::to_string(key));
    return hotkeyFree;
  }
  void unregisterHotkey(int id) override { add("unregisterHotkey " + std::to_string(id)); }
  void releaseLearnedModelIfOff() override { add("releaseModel"); }
  void saveLearnedWords() override { add("saveLearnedWords"); }
  void flushLogRepeats() override { add("flushLog"); }
  void endGameModeWatches() override { add("endGameMode"); }
  void destroyToast() override { add("destroyToast"); }
  void removeTrayIcon() override { add("removeTrayIcon"); }
  void unwatchTextPrediction() override { add("unwatchPrediction"); }
  void stopHookThread() override { add("stopHook"); }
  void postQuit(int code) override { add("quit " + std::to_string(code)); }
  // Logging is on, so log lines land among the other calls and count when a test compares the
  // whole list.
  bool logEnabled() override { return true; }
  void log(std::string_view component, std::string_view text) override {
    add("log " + std::string(component) + ": " + std::string(text));
  }
};

}  // namespace sln::test
