// The app's updater and one-shot modes, wired to this run's store, window and log.
#include "app/win/app_parts.h"

#include "app/win/app_main.h"
#include "app/win/settings_store_win.h"
#include "app/win/updater_win.h"
#include "app/win/user_setup_win.h"
#include "core/debug_log.h"

namespace sln::app {
namespace {

// Connects update checks, per-user setup and clean-up to the running app's store, exe path and
// keyboard calls. A check started here runs on a worker thread, which posts its result to the
// window, and onUpdateResult passes that message to the same Updater. runOneShotMode does the
// single job the startup options name and returns the exit code. The hooks refer to parts instead
// of copying it, so they must not outlive it.
UserSetupHooks setupHooks(DefaultAppParts& parts) {
  UserSetupHooks hooks;
  hooks.store = parts.runtime->store.get();
  hooks.exePath = ownExePath();
  hooks.localSystem = [&parts] { return parts.runningAsLocalSystem(); };
  hooks.addKeyboard = [&parts] { return parts.addKeyboard(); };
  hooks.removeKeyboard = [&parts] { return parts.removeKeyboard(); };
  hooks.logEnabled = [&parts] { return parts.logEnabled(); };
  hooks.log = [&parts](std::string_view text) { parts.log("app", text); };
  return hooks;
}

}  // namespace

Updater& DefaultAppParts::updater() {
  if (!updater_) {
    // Built on first use, when runtime and its store must already exist. The default environment
    // has no log hooks, so they are added before it is moved into the Updater.
    UpdaterEnvironment env = defaultUpdaterEnvironment(runtime->store.get(), runtime->portable);
    env.logEnabled = [this] { return logEnabled(); };
    env.log = [this](std::string_view text) { log("app", text); };
    updater_ = std::make_unique<Updater>(std::move(env));
  }
  return *updater_;
}

void DefaultAppParts::startManualUpdateCheck() {
  // The flag comes back in the result's manual field. Without a window the result could not be
  // delivered, so no check starts.
  if (runtime && runtime->window) updater().startUpdateCheck(runtime->window, true);
}

void DefaultAppParts::startAutoUpdateCheck() {
  if (runtime && runtime->window) updater().startUpdateCheck(runtime->window, false);
}

void DefaultAppParts::onUpdateResult(UINT message, WPARAM wParam, LPARAM lParam) {
  updater().onUpdateResult(runtime->window, message, wParam, lParam);
}

void DefaultAppParts::runPerUserSetup(uint32_t source) { app::runPerUserSetup(setupHooks(*this), source); }

int DefaultAppParts::runOneShotMode(const StartupOptions& options) {
  switch (options.mode) {
    case StartupMode::SetupUser: {
      if (runningAsLocalSystem()) return 0;
      SettingsBackend& store = *runtime->store;
      // Looked up before saveSettings writes to the store; after that a new user could pass for a
      // known one.
      bool knownUser = hasStoredSettings(store) || readSettingFlag(store, u"userSetupDone") ||
                       readSettingFlag(store, u"welcomeShown");
      loadSettings();
      if (!knownUser) setShowTrayIcon();
      setDebugLogEnabled(debugLogging());
      saveSettings();
      runPerUserSetup(options.setupSource);
      return 0;
    }
    case StartupMode::CleanupUser: return cleanupUser(setupHooks(*this));
    case StartupMode::SetProfileIcon: return setProfileIcon(options.profileIconStyle);
    case StartupMode::WaitInstall: {
      WatcherOptions watcher;
      // Only the pid comes from the options; the wait and settle times keep their defaults.
      watcher.pid = options.waitPid;
      return runUpdateWatcher(watcher);
    }
    case StartupMode::None: break;
  }
  return 0;
}

}  // namespace sln::app
