// A debug-log platform in memory: a settable clock, files with handle identity, environment.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/debug_log.h"

namespace sln::test {

struct FakeLogFileData {
  std::string content;
  int64_t lastWriteMs = 0;  // on the fake clock
};

class FakeDebugLogPlatform : public DebugLogPlatform {
 public:
  FakeDebugLogPlatform();

  // The clock: local time equals the fake epoch (no time zone); the tick follows it.
  void setTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
  void advanceMs(int64_t ms) { nowMs_ += ms; }
  int64_t nowMs() const { return nowMs_; }
  int64_t tickOffsetMs = 0;  // added to the tick only, to make it jump

  // Files by path; a handle keeps its file when the path is renamed or replaced.
  std::map<std::u16string, std::shared_ptr<FakeLogFileData>> files;
  void putFile(const std::u16string& path, std::string content, int64_t lastWriteMs);
  bool hasFile(const std::u16string& path) const { return files.count(path) != 0; }
  const std::string& content(const std::u16string& path) const;

  std::map<std::u16string, std::u16string> env;
  std::u16string temp = u"T:\\Temp\\";
  std::set<std::u16string> unopenable;  // paths whose open fails
  bool appendFails = false;
  bool lastWriteFails = false;
  std::function<void()> beforeRename;  // runs once, at the next rename
  int opens = 0;
  std::vector<std::u16string> createdFolders;
  std::string debuggerText;

  uint32_t pid = 4242;
  std::u16string exePath = u"C:\\Program Files\\Selvarine\\Selvarine.exe";
  bool exeReadable = true;
  SystemContext context;

  LogTime localTime() override;
  uint64_t tickCount() override { return static_cast<uint64_t>(nowMs_ + tickOffsetMs); }
  uint32_t processId() override { return pid; }
  bool executablePath(std::u16string& out) override;
  SystemContext systemContext() override { return context; }
  std::u16string environment(const char16_t* name) override;
  std::u16string tempFolder() override { return temp; }
  void createFolder(std::u16string_view path) override { createdFolders.emplace_back(path); }
  std::unique_ptr<LogFile> openForAppend(std::u16string_view path) override;
  // Called outside the log's lock, as OutputDebugStringA is.
  void debuggerOutput(std::string_view text) override {
    std::lock_guard<std::mutex> guard(debuggerMutex_);
    debuggerText += text;
  }
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }

 private:
  friend class FakeLogFile;
  int64_t nowMs_ = 0;
  std::recursive_mutex mutex_;
  std::mutex debuggerMutex_;  // recursive: a rename hook may run a second log on the same files
};

// Local time of a fake-clock instant.
LogTime fakeLogTime(int64_t ms);
int64_t fakeEpochMs(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace sln::test
