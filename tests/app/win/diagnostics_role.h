// The child role that turns logging on in a fresh process, as the settings window would.
#pragma once

#include <memory>

#include "app/win/app_main.h"

namespace sln::test {

// Applies the settings with logging off, turns it on, changes the scheme and applies the
// same settings again; the exit code is 0 when the log counts as started.
inline int runDiagnosticsRole() {
  app::AppRuntime runtime;
  runtime.store = std::make_unique<app::MemoryRegistry>();
  app::DefaultAppParts parts;
  parts.runtime = &runtime;
  app::AppController controller(parts, false);
  runtime.controller = &controller;
  parts.onSettingsApplied();
  parts.settings().debugLogging = 1;
  controller.saveAndApplySettings();
  parts.settings().vniMode = 1;
  controller.saveAndApplySettings();
  controller.saveAndApplySettings();
  int code = controller.logActive ? 0 : 3;
  parts.runtime = nullptr;
  return code;
}

}  // namespace sln::test
