// Version texts of the app: comparison, display form, window title and the replace-older decision.
#pragma once

#include <string>
#include <string_view>

namespace sln::app {

// -1, 0 or 1; numeric and dot-separated, non-digits skipped, a missing field counts as 0.
// Fields are compared as digit strings, so any length compares without overflow.
int compareVersions(std::string_view a, std::string_view b);

// Trailing ".0" groups dropped while more than two dots remain: "1.3.20.0" -> "1.3.20".
std::string displayVersion(std::string_view version);

// "Selvarine " + the display version.
std::u16string mainWindowTitle(std::string_view displayVersion);

// True when the running copy's window title names an older build (or no build at all).
bool runningInstanceIsOlder(std::u16string_view title, std::string_view ownDisplayVersion);

}  // namespace sln::app
