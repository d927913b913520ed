// App pieces that record what start-up and the window asked of them, in memory and in a trace file.
#pragma once

#include <string>
#include <vector>

#include "app/win/app_parts.h"
#include "tests/support/win/wine_driver.h"

namespace sln::test {

// Turns calls from start-up and the window into text lines, kept in order in calls and, when a
// trace path is given, also appended to a file that another process can read. Many overrides end
// after recording, so the real step does not happen. Those that pass the call on to
// DefaultAppParts record it first, so a line stands before whatever the call causes. Setup and
// welcome write to the runtime's store, so runtime and its store must be set before start-up.
class RecordingAppParts : public app::DefaultAppParts {
 public:
  explicit RecordingAppParts(std::wstring trace = {}) : trace_(std::move(trace)) {}
  std::vector<std::string> calls;
  // What queryProfile answers: by default a keyboard that is registered but not enabled. Set both
  // before start-up to play another case.
  bool profileRegistered = true;
  bool profileEnabled = false;

  void add(const std::string& line) {
    calls.push_back(line);
    // An empty path means that lines stay in memory only.
    if (!trace_.empty()) appendLine(trace_, line);
  }

  bool saveSettings() override {
    add("saveSettings");
    return DefaultAppParts::saveSettings();
  }
  void publishSettingsToHook() override { add("publishSettings"); }
  void applyGameModeSettings() override { add("applyGameMode"); }
  void updateTrayIcon() override { add("updateTrayIcon"); }
  void showTrayMenu() override { add("trayMenu"); }
  void trayClick() override { add("trayClick"); }
  void showToast(bool vi) override { add(vi ? "toast V" : "toast E"); }
  void openSettingsWindow(int page) override { add("openSettings " + std::to_string(page)); }
  void refreshSettingsWindow() override { add("refreshSettings"); }
  void startManualUpdateCheck() override { add("updateCheck"); }
  // Two digits for the two flags: r true and w false give "handover 10".
  void hookHandover(bool r, bool w) override { add(std::string("handover ") + (r ? "1" : "0") + (w ? "1" : "0")); }
  void storeAppLanguage(const std::string& key, bool vi) override {
    add("storeAppLanguage " + key + (vi ? " vi" : " en"));
    DefaultAppParts::storeAppLanguage(key, vi);
  }
  void exportAppLanguageFile() override { add("exportAppLanguage"); }
  void saveLearnedWords() override { add("saveLearnedWords"); }
  void flushLogRepeats() override { add("flushLog"); }
  void endGameModeWatches() override { add("endGameMode"); }
  void destroyToast() override { add("destroyToast"); }
  void removeTrayIcon() override { add("removeTrayIcon"); }
  void unwatchTextPrediction() override {
    add("unwatchPrediction");
    DefaultAppParts::unwatchTextPrediction();
  }
  void stopHookThread() override { add("stopHook"); }
  // Answers true so that code which asks before logging goes on to log, where the line is
  // recorded.
  bool logEnabled() override { return true; }
  void log(std::string_view component, std::string_view text) override {
    add("log " + std::string(component) + ": " + std::string(text));
  }
  int runOneShotMode(const app::StartupOptions& o) override {
    // The mode is recorded as its enum number, so reordering the enum changes the expected lines.
    add("oneShot " + std::to_string(static_cast<int>(o.mode)));
    return 0;
  }
  // As the real steps do: setup marks the user, the welcome window marks itself shown.
  void runPerUserSetup(uint32_t source) override {
    add("perUserSetup " + std::to_string(source));
    // The flag stays in the store, so a later start on the same store finds the setup done.
    app::writeSettingFlag(*runtime->store, u"userSetupDone", true);
  }
  app::ProfileState queryProfile() override { return {profileRegistered, profileEnabled}; }
  // These three report success without a recorded line, and they leave profileEnabled alone, so
  // queryProfile gives the same answer afterwards.
  bool addKeyboard() override { return true; }
  bool makeKeyboardDefault() override { return true; }
  bool selectKeyboard() override { return true; }
  void startHookControl() override { add("startHookControl"); }
  void showWelcome() override {
    add("showWelcome");
    app::writeSettingFlag(*runtime->store, u"welcomeShown", true);
  }
  void startAutoUpdateCheck() override { add("autoUpdateCheck"); }
  void showMessage(uint32_t id, bool warning) override {
    // The kind is part of the line, so a test can tell a warning from an information with the same
    // id.
    add("showMessage " + std::to_string(id) + (warning ? " warning" : " information"));
  }
  void onTextPredictionChanged() override {
    add("predictionChanged");
    DefaultAppParts::onTextPredictionChanged();
  }

 private:
  std::wstring trace_;
};

}  // namespace sln::test
