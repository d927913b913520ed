// The pieces the app's start-up and window reach: this file's defaults do the Windows work that
// belongs to start-up and the window, and stand in (doing nothing) for pieces built elsewhere
// (one-shot modes, keyboard list, welcome and settings windows, updater, tray, toast).
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/app_controller.h"
#include "app/diagnostics_report.h"
#include "app/keyboard_list.h"
#include "app/settings_store.h"
#include "app/startup_options.h"
#include "app/win/prediction_watch.h"
#include "app/win/text_tools_win.h"
#include "direct/win/game_mode_win.h"
#include "direct/win/hook_control.h"
#include "language/learned_words_store.h"
#include "language/win/learned_words_platform_win.h"

namespace sln::app {

struct AppTray;
class Updater;

// Process-wide state of one run, owned by the UI thread.
struct AppRuntime {
  HINSTANCE instance = nullptr;
  bool portable = false;
  HWND window = nullptr;
  HWND rememberedForeground = nullptr;  // the window the user typed in before the app's own
  std::unique_ptr<IniFiles> iniFiles;
  std::unique_ptr<SettingsBackend> store;
  std::u16string localDataFolder;  // installed copy only
  AppController* controller = nullptr;
  UINT taskbarCreated = 0;
  UINT instanceMessage = 0;
  bool uiEnglish = false;
  std::atomic<bool> defaultVietnamese{true};  // read by the hook thread
  PredictionWatch prediction;
};

struct ProfileState {
  bool registered = false;  // our profile is in the system
  bool enabled = false;     // it is in the user's keyboard list
};

class AppParts : public AppHost {
 public:
  AppRuntime* runtime = nullptr;  // set by the start-up before the first call

  // One-shot modes of the installed copy; returns the exit code.
  virtual int runOneShotMode(const StartupOptions& options) = 0;
  virtual void runPerUserSetup(uint32_t source) = 0;
  // Settings of this run.
  virtual void loadSettings() = 0;
  virtual bool gameModeOn() = 0;
  virtual void clearGameMode() = 0;
  virtual bool systemTextPrediction() = 0;
  virtual bool debugLogging() = 0;
  virtual bool autoUpdateCheck() = 0;
  virtual void setShowTrayIcon() = 0;
  virtual void onSettingsApplied() = 0;
  // Keyboard list.
  virtual bool runningAsLocalSystem() = 0;
  virtual ProfileState queryProfile() = 0;
  virtual bool addKeyboard() = 0;
  virtual bool makeKeyboardDefault() = 0;
  virtual bool selectKeyboard() = 0;
  virtual void rememberPreviousKeyboard() = 0;
  // Layouts as numbers, 0 none: the English layout to go back to (the remembered one first when
  // preferPrevious), the Vietnamese one, the request to a window and the activation.
  virtual uint64_t pickFallbackLayout(bool preferPrevious) = 0;
  virtual uint64_t firstVietnameseLayout() = 0;
  virtual bool requestInputLanguage(HWND window, uint64_t layout) = 0;
  virtual bool activateKeyboardLayout(uint64_t layout) = 0;
  // Windows and services started at the end of start-up.
  virtual void rememberForeground() = 0;
  virtual void startHookControl() = 0;
  virtual void watchTextPrediction() = 0;
  virtual void exportAppLanguageFileAtStart() = 0;
  virtual void showWelcome() = 0;
  virtual void startAutoUpdateCheck() = 0;
  virtual bool settingsOrWelcomeOpen() = 0;
  virtual bool textToolBusy() = 0;
  // Message loop hooks of the settings and welcome windows.
  virtual bool preTranslateMessage(MSG& msg) = 0;
  // Filters of game mode and the text-service job intake; true when the message was taken.
  virtual bool filterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  virtual void onUpdateResult(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void onTextPredictionChanged() = 0;
  // The retry of a tray icon the shell refused.
  virtual void onTrayRetryTimer() = 0;
  // A message box without owner: UiText textId with UiText 0 as caption.
  virtual void showMessage(uint32_t textId, bool warning) = 0;
  // The tray's text tools: its foreground target and its commands 100-105.
  virtual void trackTextToolTarget(HWND window) = 0;
  virtual void startTrayTextTool(uint32_t tool) = 0;
  // The game-mode hotkey's work, also the tray menu's game-mode item.
  virtual void toggleGameMode() = 0;
};

// The defaults: real Windows calls for start-up and the window, nothing for later pieces.
class DefaultAppParts : public AppParts {
 public:
  AppSettings& settings() override { return settings_; }
  bool saveSettings() override;
  void setDefaultAppLanguage(bool vietnamese) override { runtime->defaultVietnamese = vietnamese; }
  void setUiEnglish(bool english) override { runtime->uiEnglish = english; }
  // Hook control publishes the settings and tells the log; before it exists, the log hears here.
  void publishSettingsToHook() override;
  void applyGameModeSettings() override;
  void updateTrayIcon() override;
  void showTrayMenu() override;
  void trayClick() override;
  void deleteBalloonIcon() override;
  void showToast(bool vietnamese) override;
  bool notificationState(uint32_t& state) override;
  bool typingSuspended() override;
  void openSettingsWindow(int) override {}
  void refreshSettingsWindow() override {}
  void startManualUpdateCheck() override;
  void hookHandover(bool request, bool wordPassed) override;
  void textToolStatus(uint64_t lParam) override { textTools().onTextToolStatus(lParam); }
  std::string appKeyOfProcess(uint32_t processId) override;
  void storeAppLanguage(const std::string& appKey, bool vietnamese) override;
  bool storedAppLanguage(const std::string& appKey, bool defaultVietnamese) override;
  void exportAppLanguageFile() override {}
  ForegroundApp foregroundApp() override;
  bool switchToVietnameseFromOtherKeyboard(std::string_view, bool) override { return false; }
  bool hasAppWindow() override { return runtime && runtime->window; }
  bool registerHotkey(int id, uint32_t modifiers, uint32_t key) override;
  void unregisterHotkey(int id) override;
  void releaseLearnedModelIfOff() override;
  void saveLearnedWords() override;
  void endTextToolJob() override;
  void flushLogRepeats() override;
  void endGameModeWatches() override;
  void destroyToast() override;
  void removeTrayIcon() override;
  void unwatchTextPrediction() override { runtime->prediction.unwatch(); }
  void stopHookThread() override;
  void postQuit(int code) override { PostQuitMessage(code); }
  bool logEnabled() override;
  void log(std::string_view component, std::string_view text) override;

  int runOneShotMode(const StartupOptions& options) override;
  void runPerUserSetup(uint32_t source) override;
  void loadSettings() override;
  bool gameModeOn() override { return settings_.gameMode != 0; }
  void clearGameMode() override { settings_.gameMode = 0; }
  bool systemTextPrediction() override { return settings_.systemTextPrediction != 0; }
  bool debugLogging() override { return settings_.debugLogging != 0; }
  bool autoUpdateCheck() override { return settings_.autoUpdateCheck != 0; }
  void setShowTrayIcon() override { settings_.showTrayIcon = 1; }
  // The log switch, and the diagnostics report when logging starts or the summary changes.
  void onSettingsApplied() override;
  bool runningAsLocalSystem() override;
  ProfileState queryProfile() override { return {}; }
  bool addKeyboard() override { return false; }
  bool makeKeyboardDefault() override { return false; }
  bool selectKeyboard() override { return false; }
  void rememberPreviousKeyboard() override;
  uint64_t pickFallbackLayout(bool) override { return 0; }
  uint64_t firstVietnameseLayout() override { return 0; }
  bool requestInputLanguage(HWND, uint64_t) override { return false; }
  bool activateKeyboardLayout(uint64_t) override { return false; }
  void rememberForeground() override;
  void startHookControl() override;
  void watchTextPrediction() override;
  void exportAppLanguageFileAtStart() override {}
  void showWelcome() override {}
  void startAutoUpdateCheck() override;
  bool settingsOrWelcomeOpen() override { return false; }
  bool textToolBusy() override { return textTools_ && textTools_->busy(); }
  bool preTranslateMessage(MSG&) override { return false; }
  bool filterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onUpdateResult(UINT message, WPARAM wParam, LPARAM lParam) override;
  void onTextPredictionChanged() override;
  void onTrayRetryTimer() override;
  void showMessage(uint32_t textId, bool warning) override;
  void trackTextToolTarget(HWND window) override { textTools().trackTextToolTarget(window); }
  void startTrayTextTool(uint32_t tool) override { textTools().startTrayTextTool(tool); }
  void toggleGameMode() override;

  DefaultAppParts();
  ~DefaultAppParts() override;
  // The tray, made once the app window and its controller exist; none before.
  AppTray* tray();
  // The text tools (the tray's submenu and commands reach them here) and the learned words.
  WinTextTools& textTools();
  LearnedWordsStore& learnedWords();
  // The user's keyboard list as the report reads it.
  virtual KeyboardList& keyboardList();
  // Game mode, made once the app window and its controller exist; none before.
  direct::GameModeWatch* gameMode();
  // The updater, made on first use.
  Updater& updater();
  // Takes the text service's keyboard out of the user's list (clean-up at uninstall).
  virtual bool removeKeyboard() { return false; }

 protected:
  SettingsRecord settings_;
  std::unique_ptr<AppTray> tray_;
  std::unique_ptr<WinTextTools> textTools_;
  std::unique_ptr<WinLearnedWordsPlatform> learnedPlatform_;
  std::unique_ptr<LearnedWordsStore> learnedWords_;
  std::unique_ptr<KeyboardList> keyboards_;
  std::unique_ptr<Updater> updater_;
  DiagnosticsLog diagnosticsLog_;
  bool logActiveWithoutController_ = false;
  std::unique_ptr<direct::GameModeWatch> gameMode_;
  // Last, so it stops before the pieces its callbacks reach go.
  std::unique_ptr<direct::HookControl> hookControl_;
};

}  // namespace sln::app
