// The debug log: decision lines shared by every Selvarine process in one "debug.log".
//
// Calling it from any component:
//
//   if (sln::debugLogEnabled())
//     sln::logLine("hook", "foreground changed -> direct typing on");
//   if (sln::debugLogEnabled())
//     sln::logLinef("tip", "field %s: inPlace misread -> composition", kind);
//
// Test the switch first, so nothing is formatted while logging is off; logLine itself
// never tests it. Messages say what happened and what was decided, never what the user
// typed. Paths go through maskUserProfile first so the user name stays out of the log.
// Any thread may log; lines of all threads and processes stay whole. The app hands its
// report over with setLogHeader(formatDebugLogHeader(entries), writeNow) and calls
// flushLogRepeats at exit. Tests build their own DebugLog over a fake platform
// (tests/support/fake_debug_log_platform.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sln {

// ---- The process-wide API -------------------------------------------------------------

namespace detail {
inline std::atomic<uint8_t> debugLogSwitch{0};
}

// The log switch, mirroring the `debugLogging` setting; read without a lock on every key.
inline bool debugLogEnabled() { return detail::debugLogSwitch.load(std::memory_order_relaxed) != 0; }
inline void setDebugLogEnabled(bool on) { detail::debugLogSwitch.store(on ? 1 : 0, std::memory_order_relaxed); }

// Appends one event. component: an ASCII word ("app", "hook", "direct", "verify", "game",
// "text", "predict", "tip"), empty for none; message: UTF-8, bytes <= 32 become spaces.
// Identical lines within 60 s of each other fold into one "^ repeated" line.
void logLine(std::string_view component, std::string_view message);
// printf-style form of logLine; the message is cut at 1023 bytes.
void logLinef(std::string_view component, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// Replaces the header lines written after the context line at the head of each day and
// file; writeNow also writes the pending repeat line and a header at once.
void setLogHeader(std::vector<std::string> lines, bool writeNow);
// Writes the pending repeat line, if any (at exit).
void flushLogRepeats();
// text with this user's profile folder (USERPROFILE) shortened to "~".
std::string maskUserProfile(std::string_view text);

// ---- Text builders ---------------------------------------------------------------------

// Local time of an event.
struct LogTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// What the context line says about the process, built once per process.
struct SystemContext {
  std::string version;            // "1.3.20.0"
  std::u16string moduleFileName;  // path of the module holding the logging code (exe or DLL)
  uint16_t moduleMachine = 0;     // machine type the module was built for (0x8664, 0xAA64)
  uint16_t nativeMachine = 0;     // 0 when unknown
  uint32_t windowsMajor = 0, windowsMinor = 0, windowsBuild = 0;
  uint32_t integrityRid = 0;  // 0: not read
  bool elevated = false;
  bool appContainer = false;
};

using ReportEntry = std::pair<std::string, std::string>;

std::string formatContextLine(const SystemContext& context);
// "# Selvarine debug log: ..." then "# key: value" per entry.
std::vector<std::string> formatDebugLogHeader(const std::vector<ReportEntry>& entries);
// profile: the profile folder in UTF-8; trailing slashes are ignored; empty leaves text as is.
std::string maskUserProfile(std::string_view text, std::string_view profile);

// File name after the last slash, A-Z lowered, units >= 128 as "_"; "?" when empty or
// 260 units or longer.
std::string logExeName(std::u16string_view path);
const char* logArchitectureName(uint16_t machine);
const char* logIntegrityName(uint32_t rid);

std::string formatLogPrefix(const LogTime& time, uint32_t pid, std::string_view exe, std::string_view component);
std::string formatLogEvent(const LogTime& time, uint32_t pid, std::string_view exe, std::string_view component,
                           std::string_view message);
std::string formatLogDateLine(const LogTime& time);
std::string formatLogRepeatLine(const LogTime& now, uint32_t pid, std::string_view exe, std::string_view component,
                                uint32_t count, const LogTime& last);

inline constexpr uint64_t kLogRotateSize = 1048577;       // size + text + kLogRotateSlack reaching it
inline constexpr uint64_t kLogRotateSlack = 1024;
inline constexpr int64_t kLogRotateAgeSeconds = 604800;  // last write more than this far back
inline constexpr uint64_t kLogFoldWindowMs = 60000;

// Whether a file of `size` bytes is moved aside before `textLength` more bytes are added.
// ageSeconds: whole seconds since its last write, or nullptr when unknown.
bool logNeedsRotation(uint64_t size, uint64_t textLength, const int64_t* ageSeconds);
// "...\debug.log" -> "...\debug.1.log".
std::u16string rotatedLogPath(std::u16string_view path);

// ---- The platform underneath ----------------------------------------------------------

// Last write of an open log file.
struct LogFileStamp {
  int64_t secondsAgo = 0;  // whole seconds between the last write and now (negative: future)
  int32_t year = 0, month = 0, day = 0;  // local calendar date of the last write
};

// One open of the log file, appending; closed when destroyed.
class LogFile {
 public:
  virtual ~LogFile() = default;
  virtual bool size(uint64_t& out) = 0;
  virtual bool lastWrite(LogFileStamp& out) = 0;
  // Moves the very file this handle has open (not whatever the path names now), replacing
  // newPath, so two processes rotating at once never move each other's new file.
  virtual bool renameTo(std::u16string_view newPath) = 0;
  // true only when every byte was written, in one append.
  virtual bool append(std::string_view bytes) = 0;
};

class DebugLogPlatform {
 public:
  virtual ~DebugLogPlatform() = default;
  virtual LogTime localTime() = 0;
  virtual uint64_t tickCount() = 0;  // milliseconds, monotonic
  virtual uint32_t processId() = 0;
  // Full path of the process's executable; false when it cannot be read.
  virtual bool executablePath(std::u16string& out) = 0;
  virtual SystemContext systemContext() = 0;
  // Raw value of an environment variable, empty when unset.
  virtual std::u16string environment(const char16_t* name) = 0;
  // The temporary folder, ending in a backslash; empty when unknown.
  virtual std::u16string tempFolder() = 0;
  // Creates one folder; an existing folder is fine and no result is needed.
  virtual void createFolder(std::u16string_view path) = 0;
  // Opens or creates the file for appending, sharing read, write and delete; null on failure.
  virtual std::unique_ptr<LogFile> openForAppend(std::u16string_view path) = 0;
  virtual void debuggerOutput(std::string_view text) = 0;
  // The exclusive lock serialising all log state and writes of this process.
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

// The platform of this build: the Win32 backend on Windows, a silent one elsewhere.
DebugLogPlatform& systemDebugLogPlatform();

// All log state of one process. The free functions above use one instance over
// systemDebugLogPlatform(); tests make their own over a fake platform.
class DebugLog {
 public:
  explicit DebugLog(DebugLogPlatform& platform) : platform_(platform) {}
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  void logLine(std::string_view component, std::string_view message);
  void setLogHeader(std::vector<std::string> lines, bool writeNow);
  void flushLogRepeats();
  std::string maskUserProfile(std::string_view text);

  // The chosen file, empty before the first write or when no location worked.
  std::u16string filePath();

 private:
  void buildContext();
  // Returns the text to write: the pending repeat line and the event, or nothing when folded.
  std::string foldOrFormat(const LogTime& time, uint64_t tick, std::string_view component,
                           std::string_view message);
  std::string takeRepeatLine(const LogTime& now);
  bool writeLogText(const std::string& text, bool newDay, const LogTime& time, std::string_view component);
  bool appendToLogFile(const std::u16string& path, const std::string& text, bool newDay, const LogTime& time,
                       std::string_view component, bool& headerWritten);

  DebugLogPlatform& platform_;
  // Everything below is guarded by the platform's lock.
  std::u16string path_;
  bool pathChosen_ = false;
  int32_t lastHeaderDay_ = 0;
  std::vector<std::string> headerLines_;
  bool contextBuilt_ = false;
  std::string exeName_;
  std::string contextLine_;
  uint32_t pid_ = 0;
  // The repeat state.
  std::string lastKey_;
  std::string lastComponent_;
  uint32_t repeatCount_ = 0;
  LogTime lastTime_;
  uint64_t lastTick_ = 0;
};

}  // namespace sln
