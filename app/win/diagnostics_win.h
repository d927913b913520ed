// The diagnostics report's facts gathered from Windows, and the port that hands the report
// to this process's debug log.
#pragma once

#include <string>

#include "app/diagnostics_report.h"
#include "app/keyboard_list.h"
#include "app/settings_store.h"

namespace sln::app {

struct DiagnosticsSources {
  bool portable = false;
  std::u16string exePath;             // empty: this process's executable
  SettingsBackend* store = nullptr;   // for the last automatic update check; may be null
  KeyboardList* keyboards = nullptr;  // may be null: an empty list
};

DiagnosticsFacts gatherDiagnosticsFacts(const DiagnosticsSources& sources);

// The process-wide debug log and the gathering above.
class WinDiagnosticsPort : public DiagnosticsPort {
 public:
  explicit WinDiagnosticsPort(DiagnosticsSources sources) : sources_(std::move(sources)) {}
  void setLogSwitch(bool on) override;
  void logLine(std::string_view component, std::string_view message) override;
  void setLogHeader(std::vector<std::string> lines, bool writeNow) override;
  DiagnosticsFacts gatherFacts() override { return gatherDiagnosticsFacts(sources_); }

 private:
  DiagnosticsSources sources_;
};

}  // namespace sln::app
