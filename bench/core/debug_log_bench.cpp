// Cost of one debug-log line under the lock, apart from the file: formatting and folding.
#include <benchmark/benchmark.h>

#include <string>

#include "core/debug_log.h"

namespace {

// Counts bytes instead of writing them; the clock advances 1 ms per reading.
class CountingPlatform final : public sln::DebugLogPlatform {
 public:
  // Keeps a reference to its platform, so a File must not outlive it. The byte count lives in the
  // platform and therefore carries on when the log opens another File.
  class File final : public sln::LogFile {
   public:
    explicit File(CountingPlatform& owner) : owner_(owner) {}
    bool size(uint64_t& out) override {
      // The modulo keeps the reported size below 100,000 however long the run: after 250,010 bytes
      // it reports 50,010.
      out = owner_.bytes_ % 100000;
      return true;
    }
    bool lastWrite(sln::LogFileStamp& out) override {
      // Same year, month and day as localTime(), so the file's date and the clock's date agree.
      out = {0, 2026, 12, 19};
      return true;
    }
    bool renameTo(std::u16string_view) override { return true; }
    bool append(std::string_view bytes) override {
      owner_.bytes_ += bytes.size();
      return true;
    }

   private:
    CountingPlatform& owner_;
  };

  sln::LogTime localTime() override {
    ++ms_;
    // The hour stays 10 while the rest follows ms_: reading 61,005 gives minute 1, second 1,
    // millisecond 5.
    return {2026, 12, 19, 10, static_cast<int32_t>(ms_ / 60000 % 60), static_cast<int32_t>(ms_ / 1000 % 60),
            static_cast<int32_t>(ms_ % 1000)};
  }
  // Reads the counter without advancing it, so the tick matches the last localTime().
  uint64_t tickCount() override { return ms_; }
  uint32_t processId() override { return 4242; }
  bool executablePath(std::u16string& out) override {
    out = u"C:\\Program Files\\Selvarine\\Selvarine.exe";
    return true;
  }
  sln::SystemContext systemContext() override { return {}; }
  std::u16string environment(const char16_t*) override { return u"C:\\Users\\Ann"; }
  std::u16string tempFolder() override { return u"T:\\"; }
  void createFolder(std::u16string_view) override {}
  std::unique_ptr<sln::LogFile> openForAppend(std::u16string_view) override { return std::make_unique<File>(*this); }
  void debuggerOutput(std::string_view) override {}
  void lock() override {}
  void unlock() override {}

 private:
  uint64_t ms_ = 0;
  uint64_t bytes_ = 0;
};

void BM_LogDistinctLines(benchmark::State& state) {
  CountingPlatform platform;
  sln::DebugLog log(platform);
  const std::string messages[2] = {"key down -> composition", "foreground changed -> hook on"};
  size_t i = 0;
  // The low bit of i alternates the two texts, so no line equals the one before it.
  for (auto _ : state) log.logLine("tip", messages[i++ & 1]);
}

void BM_LogFoldedLine(benchmark::State& state) {
  CountingPlatform platform;
  sln::DebugLog log(platform);
  for (auto _ : state) log.logLine("tip", "key down -> composition");
}

void BM_LogSwitchOff(benchmark::State& state) {
  sln::setDebugLogEnabled(false);
  for (auto _ : state) {
    // The test stands before the call, so with the switch off the loop pays for neither formatting
    // nor a lock.
    if (sln::debugLogEnabled()) sln::logLinef("tip", "key %d -> composition", 65);
  }
}

}  // namespace

BENCHMARK(BM_LogDistinctLines);
BENCHMARK(BM_LogFoldedLine);
BENCHMARK(BM_LogSwitchOff);
BENCHMARK_MAIN();
