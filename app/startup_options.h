// The app's command line: what this process was started to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sln::app {

enum class StartupMode : uint8_t { None = 0, SetupUser = 1, CleanupUser = 2, SetProfileIcon = 3, WaitInstall = 4 };

struct StartupOptions {
  bool background = false;
  uint32_t command = 0;  // AppCommand 1 to 5, 0 none
  StartupMode mode = StartupMode::None;
  uint8_t setupSource = 0;       // 1 with "--active-setup", else 0 (installer)
  std::string profileIconStyle;  // UTF-8
  uint32_t waitPid = 0;
};

// The value of 1 to maxDigits ASCII digits and nothing else; nothing when the text is
// empty, holds any other character or is longer (so no value ever overflows).
std::optional<uint64_t> parseBoundedDigits(std::u16string_view text, size_t maxDigits);

// The arguments after the program name.
StartupOptions parseStartupOptions(const std::vector<std::u16string>& args);

}  // namespace sln::app
