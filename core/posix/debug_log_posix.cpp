// The debug log's platform on Linux builds: the tools and tests there write no log file.
#include <chrono>
#include <mutex>

#include "core/debug_log.h"

namespace sln {

namespace {

// Answers most platform calls with an empty or zero value, so code that logs can run unchanged
// while openForAppend hands back null and text for the debugger is dropped. Two services are real:
// a millisecond count from the monotonic clock and the mutex behind lock and unlock, whose calls
// must be paired.
class SilentDebugLogPlatform final : public DebugLogPlatform {
 public:
  LogTime localTime() override { return {}; }
  uint64_t tickCount() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  uint32_t processId() override { return 0; }
  bool executablePath(std::u16string&) override { return false; }
  SystemContext systemContext() override { return {}; }
  std::u16string environment(const char16_t*) override { return {}; }
  std::u16string tempFolder() override { return {}; }
  void createFolder(std::u16string_view) override {}
  std::unique_ptr<LogFile> openForAppend(std::u16string_view) override { return nullptr; }
  void debuggerOutput(std::string_view) override {}
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

}  // namespace

// Built on first use and not deleted, so code running during static destruction can still use it.
DebugLogPlatform& systemDebugLogPlatform() {
  static SilentDebugLogPlatform* platform = new SilentDebugLogPlatform();
  return *platform;
}

}  // namespace sln
