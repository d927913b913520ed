// The in-memory debug-log platform for tests.
#include "tests/support/fake_debug_log_platform.h"

namespace sln::test {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the year before, which puts the leap day last and
  // keeps the month lengths regular.
  y -= m <= 2;
  // Eras are blocks of 400 years. The adjustment makes the division round down for years before 0
  // too.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives era 4, yoe 369,
  // doy 306 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March as 0, so 10 and 11 are January and February, which also need the year
  // raised by one below.
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int32_t>(yoe + era * 400 + (month <= 2));
}

}  // namespace

int64_t fakeEpochMs(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
}

// Splits an instant by taking off whole days, hours, minutes and seconds in turn: 90061001 becomes
// 1970-01-02 01:01:01.001. Meant for instants from the epoch on, since the division rounds toward
// zero.
LogTime fakeLogTime(int64_t ms) {
  LogTime time;
  const int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  civilFromDays(days, time.year, time.month, time.day);
  time.hour = static_cast<int32_t>(rest / 3600000);
  rest %= 3600000;
  time.minute = static_cast<int32_t>(rest / 60000);
  rest %= 60000;
  time.second = static_cast<int32_t>(rest / 1000);
  time.millisecond = static_cast<int32_t>(rest % 1000);
  return time;
}

// Shares ownership of the data, so a handle keeps its file when the path map changes. The platform
// is held by reference and must outlive the handle.
class FakeLogFile final : public LogFile {
 public:
  FakeLogFile(FakeDebugLogPlatform& platform, std::shared_ptr<FakeLogFileData> data)
      : platform_(platform), data_(std::move(data)) {}

  bool size(uint64_t& out) override {
    out = data_->content.size();
    return true;
  }

  bool lastWrite(LogFileStamp& out) override {
    if (platform_.lastWriteFails) return false;
    out.secondsAgo = (platform_.nowMs_ - data_->lastWriteMs) / 1000;
    const LogTime date = fakeLogTime(data_->lastWriteMs);
    out.year = date.year;
    out.month = date.month;
    out.day = date.day;
    return true;
  }

  bool renameTo(std::u16string_view newPath) override {
    if (platform_.beforeRename) {
      // Moved out and cleared before it runs, so a rename made inside the hook does not start the
      // hook again.
      auto hook = std::move(platform_.beforeRename);
      platform_.beforeRename = nullptr;
      hook();
    }
    // Moves this handle's file wherever its name is now, as a rename by handle does.
    for (auto it = platform_.files.begin(); it != platform_.files.end(); ++it) {
      // Compares the data object, not the path, so the file is found even if the hook has renamed
      // it. Erasing ends the use of the iterator, hence the return at once.
      if (it->second == data_) {
        platform_.files.erase(it);
        platform_.files[std::u16string(newPath)] = data_;
        return true;
      }
    }
    // Reached when no path leads to this handle's file any more, for example after the hook
    // replaced it.
    return false;
  }

  bool append(std::string_view bytes) override {
    if (platform_.appendFails) return false;
    data_->content += bytes;
    data_->lastWriteMs = platform_.nowMs_;
    return true;
  }

 private:
  FakeDebugLogPlatform& platform_;
  std::shared_ptr<FakeLogFileData> data_;
};

FakeDebugLogPlatform::FakeDebugLogPlatform() {
  context.version = "1.3.20.0";
  // Copied once here; a test that changes exePath later must change the context as well.
  context.moduleFileName = exePath;
  context.moduleMachine = 0x8664;
  context.windowsMajor = 10;
  context.windowsBuild = 19045;
  context.integrityRid = 0x2000;
  env[u"USERPROFILE"] = u"C:\\Users\\Ann";
  env[u"LOCALAPPDATA"] = u"C:\\Users\\Ann\\AppData\\Local";
  setTime(2026, 12, 19, 10, 0, 0);
}

void FakeDebugLogPlatform::setTime(int year, int month, int day, int hour, int minute, int second,
                                   int millisecond) {
  nowMs_ = fakeEpochMs(year, month, day, hour, minute, second, millisecond);
}

// Puts a new data object at the path, so handles opened earlier go on with the old one.
void FakeDebugLogPlatform::putFile(const std::u16string& path, std::string content, int64_t lastWriteMs) {
  auto data = std::make_shared<FakeLogFileData>();
  data->content = std::move(content);
  data->lastWriteMs = lastWriteMs;
  files[path] = std::move(data);
}

const std::string& FakeDebugLogPlatform::content(const std::u16string& path) const {
  // Lets a missing path return a reference too; use hasFile to tell it from an empty file.
  static const std::string kNone;
  auto it = files.find(path);
  return it == files.end() ? kNone : it->second->content;
}

LogTime FakeDebugLogPlatform::localTime() { return fakeLogTime(nowMs_); }

bool FakeDebugLogPlatform::executablePath(std::u16string& out) {
  if (!exeReadable) return false;
  out = exePath;
  return true;
}

std::u16string FakeDebugLogPlatform::environment(const char16_t* name) {
  auto it = env.find(name);
  return it == env.end() ? std::u16string() : it->second;
}

std::unique_ptr<LogFile> FakeDebugLogPlatform::openForAppend(std::u16string_view path) {
  // Counts attempts, including those refused below.
  ++opens;
  const std::u16string name(path);
  if (unopenable.count(name)) return nullptr;
  // Indexing creates an empty slot for a new path, filled in next. An existing file keeps its
  // content and write time.
  auto& slot = files[name];
  if (!slot) {
    slot = std::make_shared<FakeLogFileData>();
    slot->lastWriteMs = nowMs_;
  }
  return std::make_unique<FakeLogFile>(*this, slot);
}

}  // namespace sln::test
