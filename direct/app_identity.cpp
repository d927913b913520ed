// The app key rule.
#include "direct/app_identity.h"

namespace sln::direct {

std::string appKeyForWindowClass(std::string_view className, std::string_view loweredExeName) {
  if (className == kConsoleWindowClass) return std::string(kConsoleAppKey);
  return std::string(loweredExeName);
}

}  // namespace sln::direct
