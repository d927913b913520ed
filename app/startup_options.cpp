// The app's command line: what this process was started to do.
#include "app/startup_options.h"

#include "core/utf.h"

namespace sln::app {

// Turns the argument list into a StartupOptions, with strict digit parsing for numbers. Separate
// passes pick up "--wait-install" and "--active-setup" first; the main loop then goes left to
// right, so a later switch overrides an earlier one and any mode switch there replaces
// WaitInstall. Nineteen digits is the limit because every such number fits in 64 bits.
std::optional<uint64_t> parseBoundedDigits(std::u16string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits || maxDigits > 19) return std::nullopt;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

namespace {

// Ten digits can exceed 32 bits, so the range is checked before narrowing: 4294967296 is refused
// and leaves the options unchanged.
void parseWaitInstallArg(const std::vector<std::u16string>& args, StartupOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != u"--wait-install") continue;
    if (i + 1 < args.size()) {
      auto pid = parseBoundedDigits(args[i + 1], 10);
      if (pid && *pid >= 1 && *pid <= 0xFFFFFFFFull) {
        options.mode = StartupMode::WaitInstall;
        options.waitPid = static_cast<uint32_t>(*pid);
      }
    }
    return;  // only the first one counts
  }
}

// A leading run of digits, at most ten; anything past 5 (or an overflow) is no command.
uint32_t commandNumber(std::u16string_view text) {
  // Counts up to eleven digits so that a longer run fails the ten-digit limit instead of being cut
  // to a valid number. "3abc" gives 3, "00000000012" gives 0.
  size_t n = 0;
  while (n < text.size() && n < 11 && text[n] >= u'0' && text[n] <= u'9') ++n;
  auto value = parseBoundedDigits(text.substr(0, n), 10);
  if (!value || *value < 1 || *value > 5) return 0;
  return static_cast<uint32_t>(*value);
}

}  // namespace

StartupOptions parseStartupOptions(const std::vector<std::u16string>& args) {
  StartupOptions options;
  parseWaitInstallArg(args, options);
  for (const auto& arg : args) {
    if (arg == u"--active-setup") options.setupSource = 1;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    bool hasValue = i + 1 < args.size();
    if (arg == u"--background") {
      options.background = true;
    } else if (arg == u"--settings") {
      options.background = false;
    } else if (arg == u"--setup-user") {
      options.mode = StartupMode::SetupUser;
    } else if (arg == u"--cleanup-user") {
      options.mode = StartupMode::CleanupUser;
    } else if (arg == u"--set-profile-icon" && hasValue) {
      options.mode = StartupMode::SetProfileIcon;
      options.profileIconStyle = utf16ToUtf8(args[++i]);
    } else if (arg == u"--command" && hasValue) {
      // The extra increment consumes the value, so in "--command --settings" the second word is
      // not treated as a switch.
      options.command = commandNumber(args[++i]);
    }
  }
  return options;
}

}  // namespace sln::app
