// The web-view host rule and the restore-log memory.
#include "tip/app_language.h"

namespace sln::tip {

// Picks the exe key an application's choice is kept under, with a web view giving way to a host
// key that is neither empty nor its own, and filters out repeated restore results.
std::string effectiveExeName(std::string_view exeKey, std::string_view hostKey) {
  if (exeKey == kWebViewHostExe && !hostKey.empty() && hostKey != exeKey) return std::string(hostKey);
  return std::string(exeKey);
}

bool rememberAppLangRestore(AppLangRestoreMemory& memory, const std::string& key, const std::string& text) {
  auto found = memory.find(key);
  if (found != memory.end()) {
    if (found->second == text) return false;
    found->second = text;
    return true;
  }
  // Only a new key gets here, so a changed text for a stored key never empties the map.
  if (memory.size() >= kAppLangRestoreMemoryCapacity) memory.clear();
  memory.emplace(key, text);
  return true;
}

}  // namespace sln::tip
