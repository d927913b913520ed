// The debug log's line formats, folding, header and rotation rules over a platform interface.
#include "core/debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "core/utf.h"

namespace sln {

namespace {

// Turns log calls into one-line events and appends them to a shared file through a platform
// interface. A line first passes the fold check, which either counts it as a repeat or yields
// text. Writing then settles on a path once, opens the file afresh for the append, moves it aside
// when it is too large or too old, and puts date and header lines in front where they are due. The
// fold state, the chosen path and the day of the last header are shared between calls and belong
// under the platform lock. The free functions at the end forward to one process-wide instance.
constexpr size_t kMaxEnvironmentUnits = 259;  // longer values count as unset
constexpr size_t kMaxExeNameUnits = 259;

// Ties the lock to a scope, so the early returns in setLogHeader and flushLogRepeats release it
// too.
struct LockGuard {
  explicit LockGuard(DebugLogPlatform& platform) : platform_(platform) { platform_.lock(); }
  ~LockGuard() { platform_.unlock(); }
  DebugLogPlatform& platform_;
};

// 7 March 2024 becomes 20240307, so two times compare equal exactly when their dates do.
// lastHeaderDay_ starts at 0, which no real date gives, so the first line of a process counts as a
// new day.
int32_t dayNumber(const LogTime& time) { return time.year * 10000 + time.month * 100 + time.day; }

// writeLogText tests the result for empty, so an overlong value sends it on to the next location
// just as a missing one does.
std::u16string usableEnvironment(DebugLogPlatform& platform, const char16_t* name) {
  std::u16string value = platform.environment(name);
  if (value.size() > kMaxEnvironmentUnits) value.clear();
  return value;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters alone. An accented letter in a folder name has to match byte for byte, case
// included.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

// ---- Text builders ---------------------------------------------------------------------

std::string logExeName(std::u16string_view path) {
  // The length test is on the whole path, before the folder is cut off, so a short file name in a
  // very long path still gives "?".
  if (path.empty() || path.size() > kMaxExeNameUnits) return "?";
  const size_t slash = path.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return "?";
  std::string name;
  name.reserve(path.size());
  for (char16_t unit : path) {
    // One underscore per UTF-16 unit, so a character stored as a surrogate pair gives two. Units
    // below 128 fit a char and survive the cast.
    if (unit >= 128) {
      name += '_';
    } else {
      name += asciiLower(static_cast<char>(unit));
    }
  }
  return name;
}

const char* logArchitectureName(uint16_t machine) {
  switch (machine) {
    case 0x014C: return "x86";
    case 0x01C4: return "arm";
    case 0x8664: return "x64";
    case 0xA641: return "arm64ec";
    case 0xAA64: return "arm64";
    default: return "?";
  }
}

// The order of the tests matters: 0x2000 itself is medium, while 0x2100 falls through to the next
// test and becomes "medium+".
const char* logIntegrityName(uint32_t rid) {
  if (rid == 0) return "?";
  if (rid < 0x1000) return "untrusted";
  if (rid < 0x2000) return "low";
  if (rid == 0x2000) return "medium";
  if (rid < 0x3000) return "medium+";
  if (rid < 0x4000) return "high";
  return "system";
}

std::string formatContextLine(const SystemContext& context) {
  std::string line = "# context: Selvarine ";
  line += context.version.empty() ? "?" : context.version;
  line += ' ';
  line += logExeName(context.moduleFileName);
  line += ", ";
  line += logArchitectureName(context.moduleMachine);
  // An x86 module on an x64 machine reads "x86 on x64"; an x64 module on 0xAA64 reads "x64 on
  // arm64 (emulated)". An unknown native machine, 0, adds nothing.
  if (context.nativeMachine != 0 && context.nativeMachine != context.moduleMachine) {
    line += " on ";
    line += logArchitectureName(context.nativeMachine);
    if (context.nativeMachine == 0xAA64) line += " (emulated)";
  }
  char numbers[64];
  // Three ten-digit numbers, two dots and the ten characters before them need 42 bytes and a
  // terminator, so 64 is enough.
  std::snprintf(numbers, sizeof numbers, ", Windows %u.%u.%u", static_cast<unsigned>(context.windowsMajor),
                static_cast<unsigned>(context.windowsMinor), static_cast<unsigned>(context.windowsBuild));
  line += numbers;
  line += ", integrity ";
  line += logIntegrityName(context.integrityRid);
  line += context.elevated ? ", elevated" : ", not elevated";
  if (context.appContainer) line += ", AppContainer";
  return line;
}

// The lines carry no time and no line break, because appendToLogFile passes them through
// formatLogEvent like other events.
std::vector<std::string> formatDebugLogHeader(const std::vector<ReportEntry>& entries) {
  std::vector<std::string> lines;
  lines.reserve(entries.size() + 1);
  lines.emplace_back("# Selvarine debug log: time pid exe [component] message; decisions only, never typed text");
  for (const ReportEntry& entry : entries) {
    std::string line = "# " + entry.first + ": ";
    line += entry.second.empty() ? "?" : entry.second;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string maskUserProfile(std::string_view text, std::string_view profile) {
  while (!profile.empty() && (profile.back() == '\\' || profile.back() == '/')) profile.remove_suffix(1);
  // Needed by the loop below: an empty profile would match with length 0, and at a backslash "~"
  // would be added forever without i moving on.
  if (profile.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (startsWithNoCase(rest, profile)) {
      const size_t end = profile.size();
      // Only a whole folder name: C:\Users\Ann must not shorten C:\Users\Anna.
      if (end == rest.size() || rest[end] == '\\' || rest[end] == '/' || rest[end] == ';' || rest[end] == '"') {
        // The separator after the name is not consumed. With profile C:\Users\Ann, the text
        // C:\Users\Ann\a.txt becomes ~\a.txt.
        out += '~';
        i += end;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

// Gives, for example, "09:05:03.007 4120 notepad.exe [hook] ", ending in a space so the message
// can follow directly.
std::string formatLogPrefix(const LogTime& time, uint32_t pid, std::string_view exe, std::string_view component) {
  char clock[48];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03d %lu ", static_cast<int>(time.hour),
                static_cast<int>(time.minute), static_cast<int>(time.second), static_cast<int>(time.millisecond),
                static_cast<unsigned long>(pid));
  std::string prefix = clock;
  prefix += exe.empty() ? std::string_view("?") : exe;
  prefix += " [";
  prefix += component.empty() ? std::string_view("?") : component;
  prefix += "] ";
  return prefix;
}

// Control bytes are compared as unsigned, since UTF-8 bytes from 0x80 up could be negative as
// plain char and would then turn into spaces.
std::string formatLogEvent(const LogTime& time, uint32_t pid, std::string_view exe, std::string_view component,
                           std::string_view message) {
  std::string line = formatLogPrefix(time, pid, exe, component);
  line.reserve(line.size() + message.size() + 2);
  // Tabs, line breaks and other controls would break the one-event-per-line form.
  for (char c : message) line += static_cast<unsigned char>(c) <= 32 ? ' ' : c;
  line += "\r\n";
  return line;
}

std::string formatLogDateLine(const LogTime& time) {
  char line[48];
  std::snprintf(line, sizeof line, "=== %04d-%02d-%02d ===\r\n", static_cast<int>(time.year),
                static_cast<int>(time.month), static_cast<int>(time.day));
  return line;
}

// now stamps the line itself, while last is the time of the latest folded repeat: a line stamped
// 10:05:00.000 can say "repeated 3x more until 10:04:30.120".
std::string formatLogRepeatLine(const LogTime& now, uint32_t pid, std::string_view exe, std::string_view component,
                                uint32_t count, const LogTime& last) {
  char tail[96];
  std::snprintf(tail, sizeof tail, "^ repeated %ux more until %02d:%02d:%02d.%03d\r\n", static_cast<unsigned>(count),
                static_cast<int>(last.hour), static_cast<int>(last.minute), static_cast<int>(last.second),
                static_cast<int>(last.millisecond));
  return formatLogPrefix(now, pid, exe, component) + tail;
}

bool logNeedsRotation(uint64_t size, uint64_t textLength, const int64_t* ageSeconds) {
  // An empty file is kept even if the text alone would reach the limit, as moving it would free
  // nothing.
  if (size == 0) return false;
  if (ageSeconds != nullptr && *ageSeconds > kLogRotateAgeSeconds) return true;
  // textLength does not count the date and header lines that may be added, and the slack leaves
  // room for them. 1047000 bytes plus 600 of text plus 1024 makes 1048624, which reaches 1048577
  // and rotates.
  return size + textLength + kLogRotateSlack >= kLogRotateSize;
}

// Drops the last four units without looking at them, so the path must end in a four-unit extension
// such as ".log".
std::u16string rotatedLogPath(std::u16string_view path) {
  std::u16string rotated(path.substr(0, path.size() >= 4 ? path.size() - 4 : path.size()));
  rotated += u".1.log";
  return rotated;
}

// ---- DebugLog --------------------------------------------------------------------------

void DebugLog::buildContext() {
  // Runs under the caller's lock and before formatting, because pid_ and exeName_ go into the
  // prefix of the lines.
  if (contextBuilt_) return;
  contextBuilt_ = true;
  pid_ = platform_.processId();
  std::u16string exe;
  exeName_ = platform_.executablePath(exe) ? logExeName(exe) : "?";
  contextLine_ = formatContextLine(platform_.systemContext());
}

// Uses lastComponent_ and lastTime_ of the folded line, so it has to run before those are
// overwritten. Clearing the count makes a second call return nothing until another repeat is
// folded.
std::string DebugLog::takeRepeatLine(const LogTime& now) {
  if (repeatCount_ == 0) return {};
  std::string line = formatLogRepeatLine(now, pid_, exeName_, lastComponent_, repeatCount_, lastTime_);
  repeatCount_ = 0;
  return line;
}

std::string DebugLog::foldOrFormat(const LogTime& time, uint64_t tick, std::string_view component,
                                   std::string_view message) {
  // The zero byte keeps "ab" with "c" apart from "a" with "bc". It also makes the key non-empty,
  // so the first line never equals the initial empty lastKey_.
  std::string key(component.empty() ? std::string_view("?") : component);
  key += '\0';
  key += message;
  // The tick is read before the lock is taken, so another thread may have stored a later one by
  // now; such a line is not folded. The same line at 0, 30000 and 80000 ms is written once and
  // leaves a count of 2.
  if (key == lastKey_ && tick >= lastTick_ && tick - lastTick_ <= kLogFoldWindowMs) {
    // The window slides: a line repeated once a minute stays folded for good.
    if (repeatCount_ != UINT32_MAX) ++repeatCount_;
    lastTime_ = time;
    lastTick_ = tick;
    return {};
  }
  // The pending repeat line goes first, so the file shows it before the event that ended the run.
  std::string text = takeRepeatLine(time);
  text += formatLogEvent(time, pid_, exeName_, component, message);
  lastKey_ = std::move(key);
  lastComponent_ = std::string(component);
  lastTime_ = time;
  lastTick_ = tick;
  return text;
}

bool DebugLog::appendToLogFile(const std::u16string& path, const std::string& text, bool newDay,
                               const LogTime& time, std::string_view component, bool& headerWritten) {
  headerWritten = false;
  std::unique_ptr<LogFile> file = platform_.openForAppend(path);
  if (!file) return false;
  uint64_t size = 0;
  // A size that cannot be read counts as empty: no rotation, but a date line and a header.
  if (!file->size(size)) size = 0;
  LogFileStamp stamp;
  bool dateKnown = false;
  if (size != 0) dateKnown = file->lastWrite(stamp);
  if (logNeedsRotation(size, text.size(), dateKnown ? &stamp.secondsAgo : nullptr)) {
    // Moves the file measured above, whatever the path names by now. A failed move is
    // not fatal: the file grows past the limit and the next line tries again.
    (void)file->renameTo(rotatedLogPath(path));
    // The open handle follows the moved file, so the path is opened again for the text to land in
    // the current log.
    file.reset();
    file = platform_.openForAppend(path);
    if (!file) return false;
    if (!file->size(size)) size = 0;
  }
  // The stamp is from before the rotation, but a fresh file is caught by its size of 0. If another
  // process has already written today, the date line is left out.
  const bool dateLine = size == 0 || !dateKnown || stamp.year != time.year || stamp.month != time.month ||
                        stamp.day != time.day;
  // newDay is this process's own view, so its header appears on its first write of a day even when
  // others have already filled the file.
  const bool header = size == 0 || newDay;

  std::string buffer;
  if (dateLine) buffer += formatLogDateLine(time);
  if (header) {
    const std::string_view headerComponent = headerLines_.empty() ? component : std::string_view("app");
    buffer += formatLogEvent(time, pid_, exeName_, headerComponent, contextLine_);
    for (const std::string& line : headerLines_) {
      buffer += formatLogEvent(time, pid_, exeName_, headerComponent, line);
    }
  }
  buffer += text;
  if (buffer.empty()) return true;
  // Date line, header and text go out in one append, so they stay together when other processes
  // write too.
  const bool written = file->append(buffer);
  // Reported only on success, so after a failed write lastHeaderDay_ stays old and the next line
  // tries the header again.
  headerWritten = header && written;
  return written;
}

bool DebugLog::writeLogText(const std::string& text, bool newDay, const LogTime& time,
                            std::string_view component) {
  bool headerWritten = false;
  bool written = false;
  if (pathChosen_) {
    // An empty path here means the first write found no usable location; later calls give up at
    // once and do not search again.
    if (path_.empty()) return false;
    written = appendToLogFile(path_, text, newDay, time, component, headerWritten);
  } else {
    pathChosen_ = true;
    std::u16string primary;
    const std::u16string profile = usableEnvironment(platform_, u"USERPROFILE");
    if (!profile.empty()) {
      primary = profile + u"\\AppData\\Local\\Selvarine\\debug.log";
    } else {
      // With neither variable set the path would resolve against the drive's root;
      // the temporary folder is the better place then.
      const std::u16string local = usableEnvironment(platform_, u"LOCALAPPDATA");
      if (!local.empty()) primary = local + u"\\Selvarine\\debug.log";
    }
    if (!primary.empty()) {
      // Creates just the last folder of the path; the folders above it must exist, or the write
      // fails and the temporary folder is tried.
      platform_.createFolder(std::u16string_view(primary).substr(0, primary.rfind(u'\\')));
      written = appendToLogFile(primary, text, newDay, time, component, headerWritten);
      // Stored after a successful write, so filePath names a place that has taken text.
      if (written) path_ = primary;
    }
    if (!written) {
      std::u16string temp = platform_.tempFolder();
      if (!temp.empty() && temp.size() <= kMaxEnvironmentUnits) {
        if (temp.back() != u'\\' && temp.back() != u'/') temp += u'\\';
        temp += u"Selvarine-debug.log";
        written = appendToLogFile(temp, text, newDay, time, component, headerWritten);
        if (written) path_ = temp;
      }
    }
  }
  if (headerWritten) lastHeaderDay_ = dayNumber(time);
  return written;
}

void DebugLog::logLine(std::string_view component, std::string_view message) {
  // Time and tick are taken before waiting for the lock, so they tell when the event happened and
  // not when it was written.
  const LogTime time = platform_.localTime();
  const uint64_t tick = platform_.tickCount();
  std::string text;
  {
    LockGuard guard(platform_);
    buildContext();
    text = foldOrFormat(time, tick, component, message);
    const bool newDay = dayNumber(time) != lastHeaderDay_;
    // A folded first line of a day still opens the day with the date line and header.
    if (!text.empty() || newDay) (void)writeLogText(text, newDay, time, component);
  }
  // Outside the lock's scope, so other threads can log meanwhile. It runs whether or not the file
  // write worked.
  if (!text.empty()) platform_.debuggerOutput(text);
}

void DebugLog::setLogHeader(std::vector<std::string> lines, bool writeNow) {
  const LogTime time = platform_.localTime();
  LockGuard guard(platform_);
  headerLines_ = std::move(lines);
  // Without writeNow the new lines wait for the next header that falls due, on a new day or in an
  // empty file.
  if (!writeNow) return;
  buildContext();
  // May be empty; the write below still puts out a header, because it passes true for newDay.
  const std::string text = takeRepeatLine(time);
  (void)writeLogText(text, true, time, "app");
}

void DebugLog::flushLogRepeats() {
  const LogTime time = platform_.localTime();
  LockGuard guard(platform_);
  if (repeatCount_ == 0) return;
  buildContext();
  const std::string text = takeRepeatLine(time);
  (void)writeLogText(text, false, time, lastComponent_);
}

// Takes no lock, since it reads the environment afresh and touches no log state.
std::string DebugLog::maskUserProfile(std::string_view text) {
  return sln::maskUserProfile(text, utf16ToUtf8(platform_.environment(u"USERPROFILE")));
}

std::u16string DebugLog::filePath() {
  LockGuard guard(platform_);
  return path_;
}

// ---- The process-wide log --------------------------------------------------------------

namespace {

DebugLog& processLog() {
  // Never destroyed: a DLL may still log while static objects are being torn down.
  static DebugLog* log = new DebugLog(systemDebugLogPlatform());
  return *log;
}

}  // namespace

void logLine(std::string_view component, std::string_view message) { processLog().logLine(component, message); }

void logLinef(std::string_view component, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the length the full text needs, so a value of 1024 or more means the buffer
  // holds the first 1023 bytes.
  size_t size = static_cast<size_t>(length);
  if (size >= sizeof buffer) {
    // Cut before a partial UTF-8 sequence at the end.
    size = sizeof buffer - 1;
    // Steps back over continuation bytes to the last lead byte. If the cut leaves 0xE1 0xBA, the
    // lead 0xE1 needs three bytes but two are there, so both are dropped; a complete sequence
    // stays.
    size_t lead = size;
    while (lead > 0 && (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const unsigned char byte = static_cast<unsigned char>(buffer[lead - 1]);
      const size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (size - (lead - 1) < need) size = lead - 1;
    }
  }
  processLog().logLine(component, std::string_view(buffer, size));
}

void setLogHeader(std::vector<std::string> lines, bool writeNow) {
  processLog().setLogHeader(std::move(lines), writeNow);
}

void flushLogRepeats() { processLog().flushLogRepeats(); }

std::string maskUserProfile(std::string_view text) { return processLog().maskUserProfile(text); }

}  // namespace sln
