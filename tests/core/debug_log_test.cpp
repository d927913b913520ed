// The debug log over a fake clock and file: line forms, folding, day header, rotation, location.
#include "core/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_debug_log_platform.h"

namespace sln {
namespace {

using test::FakeDebugLogPlatform;

// The fake's user profile followed by the fixed folder below it; the Location test covers the
// other places.
const std::u16string kLogPath = u"C:\\Users\\Ann\\AppData\\Local\\Selvarine\\debug.log";
const std::u16string kOldLogPath = u"C:\\Users\\Ann\\AppData\\Local\\Selvarine\\debug.1.log";
// The context line that the fake platform's data must give. In the file it stands behind a normal
// line prefix.
const std::string kContext =
    "# context: Selvarine 1.3.20.0 selvarine.exe, x64, Windows 10.0.19045, integrity medium, not elevated";

// Builds the start of an expected line. Pid and program name are fixed because the fake platform
// reports the same ones throughout, apart from the test with an unreadable name.
std::string prefix(const char* clock, const char* component) {
  return std::string(clock) + " 4242 selvarine.exe [" + component + "] ";
}

// ---- Text builders ---------------------------------------------------------------------

TEST(DebugLogFormatTest, EventLine_ReplacesControlsAndKeepsUtf8) {
  // Year to millisecond in order. Hour 9, minute 5, second 7 and 42 ms must come out padded as
  // 09:05:07.042.
  const LogTime time{2026, 12, 19, 9, 5, 7, 42};
  struct Case {
    const char* exe;
    const char* component;
    std::string message;
    const char* want;
  };
  // Control characters below 0x20 become one space each, so a message cannot break its line, while
  // 0x7F and UTF-8 bytes stay. The string with the NUL needs its explicit length of 7, or it would
  // end after "nul".
  const Case cases[] = {
      {"selvarine.exe", "hook", "key -> pass", "09:05:07.042 4242 selvarine.exe [hook] key -> pass\r\n"},
      {"notepad.exe", "", "no component", "09:05:07.042 4242 notepad.exe [?] no component\r\n"},
      {"", "tip", "no exe", "09:05:07.042 4242 ? [tip] no exe\r\n"},
      {"a.exe", "app", "tab\there\nnew\rline", "09:05:07.042 4242 a.exe [app] tab here new line\r\n"},
      {"a.exe", "app", std::string("nul\0x\x1f\x7f", 7), "09:05:07.042 4242 a.exe [app] nul x \x7f\r\n"},
      {"a.exe", "app", "ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "09:05:07.042 4242 a.exe [app] ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatLogEvent(time, 4242, c.exe, c.component, c.message), c.want) << c.message;
  }
}

TEST(DebugLogFormatTest, DateAndRepeatLines) {
  EXPECT_EQ(formatLogDateLine({2027, 1, 2, 0, 0, 0, 0}), "=== 2027-01-02 ===\r\n");
  // The first time is when the repeat line is written and the last one is when the message was
  // last seen. The second shows only the clock, without its date.
  EXPECT_EQ(formatLogRepeatLine({2026, 1, 1, 23, 59, 59, 999}, 7, "x.exe", "verify", 2, {2026, 1, 1, 8, 0, 3, 5}),
            "23:59:59.999 7 x.exe [verify] ^ repeated 2x more until 08:00:03.005\r\n");
  // The largest 32-bit pid must print as unsigned, not as -1.
  EXPECT_EQ(formatLogPrefix({}, 4294967295u, "x.exe", "app"), "00:00:00.000 4294967295 x.exe [app] ");
}

TEST(DebugLogFormatTest, ExeName) {
  struct Case {
    std::u16string path;
    const char* want;
  };
  // Letters outside ASCII become one underscore each, and only the part after the last slash is
  // used. An empty path and a path that ends in a slash give "?".
  const Case cases[] = {
      {u"C:\\Windows\\System32\\NOTEPAD.EXE", "notepad.exe"},
      {u"C:/Tools/My App.Exe", "my app.exe"},
      {u"D:\\\u1EE8ng d\u1EE5ng\\\u1EE8ngD\u1EE5ng.exe", "_ngd_ng.exe"},
      {u"WINWORD.EXE", "winword.exe"},
      {u"", "?"},
      {u"C:\\dir\\", "?"},
      {u"C:\\" + std::u16string(252, u'a') + u".exe", nullptr},  // 259 units: kept
      {u"C:\\" + std::u16string(253, u'a') + u".exe", "?"},      // 260 units: unreadable
  };
  for (const Case& c : cases) {
    const std::string got = logExeName(c.path);
    // A null want marks the one case whose expected name is built here: 3 + 252 + 4 = 259 units
    // still fit.
    if (c.want == nullptr) {
      EXPECT_EQ(got, std::string(252, 'a') + ".exe");
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(DebugLogFormatTest, ContextLine) {
  SystemContext base;
  base.version = "1.3.20.0";
  base.moduleFileName = u"C:\\Program Files\\Selvarine\\selvarinetip_x64.DLL";
  base.moduleMachine = 0x8664;
  base.windowsMajor = 10;
  base.windowsBuild = 22631;
  base.integrityRid = 0x1000;
  struct Case {
    // Changes a copy of the base context. The lambdas capture nothing, so they convert to this
    // plain function pointer.
    void (*change)(SystemContext&);
    const char* want;
  };
  // The native machine is named only when it is known and differs from the module's. x64 on arm64
  // is marked as emulated, x86 on x64 is not. Empty or unknown values show as "?" so that the line
  // keeps its form.
  const Case cases[] = {
      {[](SystemContext&) {},
       "# context: Selvarine 1.3.20.0 selvarinetip_x64.dll, x64, Windows 10.0.22631, integrity low, not elevated"},
      {[](SystemContext& c) { c.nativeMachine = 0xAA64; },
       "# context: Selvarine 1.3.20.0 selvarinetip_x64.dll, x64 on arm64 (emulated), Windows 10.0.22631, integrity "
       "low, not elevated"},
      {[](SystemContext& c) { c.nativeMachine = 0x8664; },
       "# context: Selvarine 1.3.20.0 selvarinetip_x64.dll, x64, Windows 10.0.22631, integrity low, not elevated"},
      {[](SystemContext& c) {
         c.moduleMachine = 0x014C;
         c.nativeMachine = 0x8664;
         c.integrityRid = 0x3000;
         c.elevated = true;
       },
       "# context: Selvarine 1.3.20.0 selvarinetip_x64.dll, x86 on x64, Windows 10.0.22631, integrity high, "
       "elevated"},
      {[](SystemContext& c) {
         c.version.clear();
         c.moduleFileName.clear();
         c.moduleMachine = 0x1234;
         c.integrityRid = 0;
         c.appContainer = true;
       },
       "# context: Selvarine ? ?, ?, Windows 10.0.22631, integrity ?, not elevated, AppContainer"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that changes do not add up.
    SystemContext context = base;
    c.change(context);
    EXPECT_EQ(formatContextLine(context), c.want);
  }
}

TEST(DebugLogFormatTest, ArchitectureAndIntegrityNames) {
  const std::pair<uint16_t, const char*> machines[] = {
      {0x014C, "x86"}, {0x01C4, "arm"}, {0x8664, "x64"}, {0xA641, "arm64ec"}, {0xAA64, "arm64"}, {0, "?"}};
  for (const auto& [machine, name] : machines) EXPECT_STREQ(logArchitectureName(machine), name) << machine;
  // Both ends of the ranges are listed. Medium is exactly 0x2000; from 0x2001 up to 0x2FFF it is
  // "medium+". Zero means unknown, while 1 already counts as untrusted.
  const std::pair<uint32_t, const char*> levels[] = {
      {0, "?"},           {1, "untrusted"},   {0x0FFF, "untrusted"}, {0x1000, "low"},  {0x1FFF, "low"},
      {0x2000, "medium"}, {0x2001, "medium+"}, {0x2FFF, "medium+"},  {0x3000, "high"}, {0x3FFF, "high"},
      {0x4000, "system"}, {0x5000, "system"}};
  for (const auto& [rid, name] : levels) EXPECT_STREQ(logIntegrityName(rid), name) << rid;
}

TEST(DebugLogFormatTest, HeaderFromReport) {
  // An empty value is shown as "?", so a missing part of the report stays visible.
  const std::vector<std::string> lines = formatDebugLogHeader({{"app", "1.3.20.0"}, {"TIP DLL", ""}});
  const std::vector<std::string> want = {
      "# Selvarine debug log: time pid exe [component] message; decisions only, never typed text",
      "# app: 1.3.20.0", "# TIP DLL: ?"};
  EXPECT_EQ(lines, want);
}

TEST(DebugLogFormatTest, MaskUserProfile) {
  struct Case {
    const char* text;
    const char* profile;
    const char* want;
  };
  // The profile matches only as a whole path part, so "Anna" is not cut to "~a". Letter case is
  // ignored and slashes at the end of the profile are dropped, but "/" and "\" do not match each
  // other. A profile that is empty or only slashes masks nothing.
  const Case cases[] = {
      {"C:\\Users\\Ann\\Apps", "C:\\Users\\Ann", "~\\Apps"},
      {"C:\\Users\\Anna\\Apps", "C:\\Users\\Ann", "C:\\Users\\Anna\\Apps"},
      {"c:\\users\\ANN\\x", "C:\\Users\\Ann", "~\\x"},
      {"C:\\Users\\Ann", "C:\\Users\\Ann\\", "~"},
      {"C:/Users/Ann/a;C:\\Users\\Ann;\"C:\\Users\\Ann\"", "C:/Users/Ann//", "~/a;C:\\Users\\Ann;\"C:\\Users\\Ann\""},
      {"C:\\Users\\Ann\\a;C:\\Users\\Ann;\"C:\\Users\\Ann\"", "C:\\Users\\Ann", "~\\a;~;\"~\""},
      {"path C:\\Users\\Ann\\x", "", "path C:\\Users\\Ann\\x"},
      {"C:\\Users\\Ann\\x", "\\\\", "C:\\Users\\Ann\\x"},
      {"C:\\Users\\\xC3\x81nh\\x", "C:\\Users\\\xC3\x81nh", "~\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskUserProfile(c.text, c.profile), c.want) << c.text;
}

TEST(DebugLogFormatTest, RotationDecision) {
  // Ages are in seconds, and exactly one week is still young enough.
  const int64_t week = 604800;
  const int64_t justOver = 604801;
  // A negative age comes from a file time in the future and must not count as old.
  const int64_t future = -5;
  struct Case {
    uint64_t size;
    uint64_t text;
    const int64_t* age;
    bool want;
  };
  // A file moves when its size, the new text and 1024 bytes more exceed 1048576. The second case
  // gives 1048000 + 100 + 1024 = 1049124 and moves. A null age leaves only the size to decide; an
  // age over one week moves even a file of 10 bytes.
  const Case cases[] = {
      {0, 5000000, &justOver, false},  // an empty file never moves
      {1048000, 100, nullptr, true},
      {1048576 - 1024 - 100, 100, nullptr, false},  // reaches 1048576
      {1048577 - 1024 - 100, 100, nullptr, true},   // reaches 1048577
      {10, 0, &week, false},
      {10, 0, &justOver, true},
      {10, 0, &future, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logNeedsRotation(c.size, c.text, c.age), c.want) << c.size << " " << c.text;
  }
  // The ".1" goes before the extension, so the old log still ends in ".log".
  EXPECT_EQ(rotatedLogPath(u"C:\\x\\debug.log"), u"C:\\x\\debug.1.log");
  EXPECT_EQ(rotatedLogPath(u"T:\\Selvarine-debug.log"), u"T:\\Selvarine-debug.1.log");
}

// ---- The log over the fake platform ----------------------------------------------------

class DebugLogTest : public ::testing::Test {
 protected:
  // A reference to the live content, not a copy; it changes with later writes, so tests note the
  // size before a step.
  const std::string& file() const { return platform_.content(kLogPath); }

  // Declared before log_, which takes it by reference in its constructor and must be destroyed
  // first.
  FakeDebugLogPlatform platform_;
  DebugLog log_{platform_};
};

TEST_F(DebugLogTest, FirstLine_OpensWithDateContextAndEvent) {
  log_.logLine("app", "settings loaded -> hook on");
  // The date line stands without a prefix. The context line takes the prefix of the event that
  // caused it, time and component included.
  EXPECT_EQ(file(), "=== 2026-12-19 ===\r\n" + prefix("10:00:00.000", "app") + kContext + "\r\n" +
                        prefix("10:00:00.000", "app") + "settings loaded -> hook on\r\n");
  EXPECT_EQ(log_.filePath(), kLogPath);
  ASSERT_EQ(platform_.createdFolders.size(), 1u);
  EXPECT_EQ(platform_.createdFolders[0], u"C:\\Users\\Ann\\AppData\\Local\\Selvarine");
  // The debugger sees the event, not the header.
  EXPECT_EQ(platform_.debuggerText, prefix("10:00:00.000", "app") + "settings loaded -> hook on\r\n");
}

TEST_F(DebugLogTest, ThreeIdenticalLinesFoldIntoOneAndARepeatLine) {
  log_.logLine("hook", "same");
  platform_.advanceMs(20000);
  log_.logLine("hook", "same");
  platform_.advanceMs(20000);
  log_.logLine("hook", "same");
  platform_.advanceMs(5000);
  // The two repeats have added nothing to the file yet; their count is written only when a
  // different line arrives.
  const size_t before = file().size();
  log_.logLine("text", "other");
  // The repeat line carries the component of the folded line, "hook", and the time of the line
  // that ended the run. The last repeat was at 40 seconds and the other line came at 45.
  EXPECT_EQ(file().substr(before), prefix("10:00:45.000", "hook") + "^ repeated 2x more until 10:00:40.000\r\n" +
                                       prefix("10:00:45.000", "text") + "other\r\n");
  // First and last position are equal, so the text stands in the file exactly once.
  EXPECT_EQ(file().find("same"), file().rfind("same"));
}

TEST_F(DebugLogTest, FoldingWindowSlidesAndBreaks) {
  struct Step {
    const char* component;
    const char* message;
    int64_t advanceMs;
    // Shifts only the tick count, not the wall clock, as the steps need to test the two apart.
    int64_t tickJumpMs;
    bool folded;
  };
  // The window runs from the last occurrence. 60000 ms later still folds, 60001 does not. In the
  // fourth step the tick moves by 1000 - 5000 = -4000, and a tick that went back ends the run.
  // Component and message must both match, with an empty component equal to "?".
  const Step steps[] = {
      {"game", "fullscreen", 0, 0, false},     {"game", "fullscreen", 60000, 0, true},
      {"game", "fullscreen", 60001, 0, false},  // one millisecond too late
      {"game", "fullscreen", 1000, -5000, false},  // tick went back
      {"tip", "fullscreen", 1000, 0, false},       // other component
      {"", "x", 1000, 0, false},                   {"?", "x", 1000, 0, true},  // none is "?"
  };
  for (const Step& step : steps) {
    platform_.advanceMs(step.advanceMs);
    platform_.tickOffsetMs += step.tickJumpMs;
    const size_t before = file().size();
    log_.logLine(step.component, step.message);
    // A folded line leaves the file size unchanged; anything else makes the file grow.
    EXPECT_EQ(file().size() == before, step.folded) << step.component << " " << step.message;
  }
}

TEST_F(DebugLogTest, LineOnceAMinuteStaysFoldedForAnHour) {
  // 61 calls, one at each full minute from 10:00 to 11:00. The first is written and 60 are folded,
  // since each restarts the window of one minute.
  for (int minute = 0; minute <= 60; ++minute) {
    log_.logLine("direct", "echo mismatch -> retry");
    platform_.advanceMs(60000);
  }
  EXPECT_EQ(file().find("echo"), file().rfind("echo"));
  // Writes the pending count without waiting for another line. The clock stands at 11:01, one
  // minute after the last repeat.
  log_.flushLogRepeats();
  EXPECT_NE(file().find(prefix("11:01:00.000", "direct") + "^ repeated 60x more until 11:00:00.000\r\n"),
            std::string::npos);
  const size_t before = file().size();
  log_.flushLogRepeats();  // nothing pending
  EXPECT_EQ(file().size(), before);
}

TEST_F(DebugLogTest, NewDay_WritesDateLineAndHeaderEvenForAFoldedLine) {
  // The two times are 40 seconds apart, so the second line still falls into the folding window
  // although the day has changed.
  platform_.setTime(2026, 12, 19, 23, 59, 30);
  log_.logLine("app", "tick");
  platform_.setTime(2026, 12, 20, 0, 0, 10);
  const size_t before = file().size();
  log_.logLine("app", "tick");
  // The new day gets its date line and context, but the event itself stays folded and does not
  // appear.
  EXPECT_EQ(file().substr(before), "=== 2026-12-20 ===\r\n" + prefix("00:00:10.000", "app") + kContext + "\r\n");
  // Same day again: nothing more than the folded count.
  platform_.advanceMs(1000);
  log_.logLine("app", "tick");
  // The size has grown by the header alone, so the third call wrote neither a second header nor
  // the event.
  EXPECT_EQ(file().size() - before, ("=== 2026-12-20 ===\r\n" + prefix("00:00:10.000", "app") + kContext + "\r\n").size());
}

TEST_F(DebugLogTest, ProcessAfterMidnight_DateLineOnlyWhenFileIsFromAnotherDay) {
  struct Case {
    int64_t lastWriteMs;
    bool dateLine;
  };
  // The date of the last write decides. Five seconds after midnight is the same day as the new
  // line, one second before midnight is not.
  const Case cases[] = {
      {test::fakeEpochMs(2026, 12, 20, 0, 0, 5, 0), false},
      {test::fakeEpochMs(2026, 12, 19, 23, 59, 59, 0), true},
  };
  for (const Case& c : cases) {
    FakeDebugLogPlatform platform;
    platform.putFile(kLogPath, "earlier\r\n", c.lastWriteMs);
    platform.setTime(2026, 12, 20, 0, 1, 0);
    // A new log object plays a process that has just started, so it writes its context line in
    // both cases; only the date line depends on the file.
    DebugLog log(platform);
    log.logLine("tip", "activated");
    const std::string header = prefix("00:01:00.000", "tip") + kContext + "\r\n";
    const std::string event = prefix("00:01:00.000", "tip") + "activated\r\n";
    EXPECT_EQ(platform.content(kLogPath),
              "earlier\r\n" + std::string(c.dateLine ? "=== 2026-12-20 ===\r\n" : "") + header + event);
  }
}

TEST_F(DebugLogTest, UnreadableFileTime_CountsAsAnotherDay) {
  platform_.putFile(kLogPath, "earlier\r\n", platform_.nowMs());
  // Without a file time the log cannot tell whether the day's date line is there, so it writes one
  // to be on the right side.
  platform_.lastWriteFails = true;
  log_.logLine("app", "x");
  // Searching backwards from position 0 tests whether the file starts with this text.
  EXPECT_EQ(file().rfind("earlier\r\n=== 2026-12-19 ===\r\n", 0), 0u);
}

TEST_F(DebugLogTest, Rotation) {
  struct Case {
    const char* name;
    uint64_t oldSize;
    int64_t writtenAgoMs;
    bool rotates;
  };
  // Ages are cut to whole seconds: 604800999 ms is 604800 s, exactly a week, and stays, while
  // 604801000 ms is 604801 s and rotates. The full file rotates because 1048000 + 1024 is already
  // over the limit of 1048576.
  const Case cases[] = {
      {"full", 1048000, 0, true},
      {"just under", 1048577 - 1024 - 63, 0, false},  // 63 bytes: the event line below
      {"eight days old", 100, 8 * 86400000LL, true},
      {"seven days to the second", 100, 604800999, false},
      {"a second past seven days", 100, 604801000, true},
  };
  for (const Case& c : cases) {
    FakeDebugLogPlatform platform;
    const std::string old(c.oldSize, 'o');
    platform.putFile(kLogPath, old, platform.nowMs() - c.writtenAgoMs);
    DebugLog log(platform);
    log.logLine("app", "rotate?");  // 63 bytes with its prefix
    if (c.rotates) {
      EXPECT_EQ(platform.content(kOldLogPath), old) << c.name;
      EXPECT_EQ(platform.content(kLogPath), "=== 2026-12-19 ===\r\n" + prefix("10:00:00.000", "app") + kContext +
                                                "\r\n" + prefix("10:00:00.000", "app") + "rotate?\r\n")
          << c.name;
    } else {
      EXPECT_FALSE(platform.hasFile(kOldLogPath)) << c.name;
      EXPECT_EQ(platform.content(kLogPath).substr(0, old.size()), old) << c.name;
    }
  }
}

TEST_F(DebugLogTest, RotationLaterInTheDay_NewFileStillStartsWithDateAndHeader) {
  log_.logLine("app", "first");
  // Grows the file behind the log's back, as another process would. The log has to look at the
  // real size and cannot rely on a count of its own.
  platform_.files[kLogPath]->content.append(1048000, 'o');
  platform_.advanceMs(1000);
  log_.logLine("app", "second");
  // The day's header was already written, but it went away with the old file, so the new file
  // needs its own.
  EXPECT_EQ(file(), "=== 2026-12-19 ===\r\n" + prefix("10:00:01.000", "app") + kContext + "\r\n" +
                        prefix("10:00:01.000", "app") + "second\r\n");
}

TEST_F(DebugLogTest, RotationReplacesTheOlderRotatedFile) {
  // The older rotated file must give way, because only one old log is kept.
  platform_.putFile(kOldLogPath, "ancient", 0);
  platform_.putFile(kLogPath, std::string(1048000, 'o'), platform_.nowMs());
  log_.logLine("app", "x");
  EXPECT_EQ(platform_.content(kOldLogPath), std::string(1048000, 'o'));
}

// Another process rotates between this process's measuring and its rename: the rename must
// move the file that was measured, which by then already is the old log.
TEST_F(DebugLogTest, TwoWritersRotatingAtOnceKeepTheOldLog) {
  const std::string old(1048000, 'o');
  platform_.putFile(kLogPath, old, platform_.nowMs());
  // A second log on the same platform plays the other process: it shares the files but not the
  // state in memory.
  DebugLog other(platform_);
  // Runs after log_ has measured the full file and before it renames. The other log rotates in
  // that gap and starts a new debug.log.
  platform_.beforeRename = [&] { other.logLine("tip", "from the other process"); };
  log_.logLine("app", "from this process");
  // A rename by path would have moved the new, short file over the old log at this point.
  EXPECT_EQ(platform_.content(kOldLogPath), old);
  EXPECT_NE(file().find("[tip] from the other process"), std::string::npos);
  EXPECT_NE(file().find("[app] from this process"), std::string::npos);
  // The old content must not be in the new file as well.
  EXPECT_EQ(file().find("ooo"), std::string::npos);
}

TEST_F(DebugLogTest, Location) {
  const std::u16string longValue(260, u'x');
  struct Case {
    const char* name;
    const char16_t* profile;  // nullptr: unset
    const char16_t* local;
    bool primaryFails;
    std::u16string want;
  };
  // The profile is tried first, then the local data folder, then the temporary folder. A value of
  // 260 units counts as unset. The first case shows that LOCALAPPDATA is ignored while the profile
  // is usable.
  const Case cases[] = {
      {"profile", u"C:\\Users\\Ann", u"C:\\Elsewhere", false, kLogPath},
      {"no profile", nullptr, u"D:\\Local", false, u"D:\\Local\\Selvarine\\debug.log"},
      {"profile too long", longValue.c_str(), u"D:\\Local", false, u"D:\\Local\\Selvarine\\debug.log"},
      {"neither", nullptr, nullptr, false, u"T:\\Temp\\Selvarine-debug.log"},
      {"folder not writable", u"C:\\Users\\Ann", nullptr, true, u"T:\\Temp\\Selvarine-debug.log"},
  };
  for (const Case& c : cases) {
    FakeDebugLogPlatform platform;
    platform.env.clear();
    if (c.profile) platform.env[u"USERPROFILE"] = c.profile;
    if (c.local) platform.env[u"LOCALAPPDATA"] = c.local;
    // Only opening the log in the profile fails; the name itself is valid, so this tests the step
    // to the next place.
    if (c.primaryFails) platform.unopenable.insert(kLogPath);
    DebugLog log(platform);
    log.logLine("app", "where");
    EXPECT_EQ(log.filePath(), c.want) << c.name;
    EXPECT_NE(platform.content(c.want).find("[app] where"), std::string::npos) << c.name;
  }
}

TEST_F(DebugLogTest, TemporaryFileRotatesToItsOwnOldName) {
  platform_.unopenable.insert(kLogPath);
  platform_.putFile(u"T:\\Temp\\Selvarine-debug.log", std::string(1048000, 't'), platform_.nowMs());
  log_.logLine("app", "x");
  EXPECT_EQ(platform_.content(u"T:\\Temp\\Selvarine-debug.1.log"), std::string(1048000, 't'));
}

TEST_F(DebugLogTest, NoLocationWorks_ThenNoMoreTries) {
  platform_.unopenable.insert(kLogPath);
  // The trailing backslash must not be doubled, or the path would miss the entry made unopenable
  // below.
  platform_.temp = u"T:\\Temp\\";
  platform_.unopenable.insert(u"T:\\Temp\\Selvarine-debug.log");
  log_.logLine("app", "one");
  const int opens = platform_.opens;
  // One try for the profile and one for the temporary folder.
  EXPECT_EQ(opens, 2);
  log_.logLine("app", "two");
  // The failure is remembered, so later lines do not pay for new attempts.
  EXPECT_EQ(platform_.opens, opens);
  EXPECT_EQ(log_.filePath(), u"");
  // The debugger still gets the lines.
  EXPECT_NE(platform_.debuggerText.find("two"), std::string::npos);
}

TEST_F(DebugLogTest, FailedWrite_HeaderIsWrittenAgainNextTime) {
  log_.logLine("app", "first");
  // A new day makes the next write carry a date line and context again.
  platform_.setTime(2026, 12, 20, 9, 0, 0);
  platform_.appendFails = true;
  log_.logLine("app", "lost");
  platform_.appendFails = false;
  platform_.advanceMs(1000);
  log_.logLine("app", "kept");
  EXPECT_EQ(file().find("lost"), std::string::npos);
  // The header counts as written only after the append has worked. Were it marked earlier, the
  // failed write would have used it up and "kept" would stand without its date.
  EXPECT_NE(file().find("=== 2026-12-20 ===\r\n" + prefix("09:00:01.000", "app") + kContext + "\r\n" +
                        prefix("09:00:01.000", "app") + "kept\r\n"),
            std::string::npos);
}

TEST_F(DebugLogTest, HeaderLines) {
  const std::vector<std::string> header = formatDebugLogHeader({{"app", "1.3.20.0"}});
  log_.logLine("hook", "start");
  // Folded at the same clock time as the first, which is why the repeat line below says until
  // 10:00:00.000.
  log_.logLine("hook", "start");  // pending repeat
  platform_.advanceMs(1000);
  log_.setLogHeader(header, true);
  const char* at = "10:00:01.000";
  const std::string want = prefix(at, "hook") + "^ repeated 1x more until 10:00:00.000\r\n";
  // The context comes first, then the given lines, with "app" as component although the last event
  // came from "hook".
  std::string headerText = prefix(at, "app") + kContext + "\r\n";
  for (const std::string& line : header) headerText += prefix(at, "app") + line + "\r\n";
  // Written at once although the day already has its header; the date line only opens files.
  EXPECT_NE(file().find(headerText + want), std::string::npos);

  // Without writeNow the new lines wait for the next day.
  const size_t before = file().size();
  // A different text than before, so the next day's header shows which version was kept.
  log_.setLogHeader({"# changed"}, false);
  EXPECT_EQ(file().size(), before);
  platform_.setTime(2026, 12, 20, 8, 0, 0);
  log_.logLine("hook", "next day");
  EXPECT_EQ(file().substr(before), "=== 2026-12-20 ===\r\n" + prefix("08:00:00.000", "app") + kContext + "\r\n" +
                                       prefix("08:00:00.000", "app") + "# changed\r\n" +
                                       prefix("08:00:00.000", "hook") + "next day\r\n");
}

TEST_F(DebugLogTest, UnreadableExecutable_NamedQuestionMark) {
  platform_.exeReadable = false;
  log_.logLine("app", "x");
  EXPECT_NE(file().find(" 4242 ? [app] x\r\n"), std::string::npos);
}

TEST_F(DebugLogTest, MaskUserProfileUsesTheProcessProfile) {
  EXPECT_EQ(log_.maskUserProfile("C:\\Users\\Ann\\AppData\\Local\\Selvarine"), "~\\AppData\\Local\\Selvarine");
}

TEST_F(DebugLogTest, LinesOfAllThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // The messages all differ by thread and line number, so nothing can be folded and the final
      // count is exact.
      for (int i = 0; i < kLines; ++i) log_.logLine("app", "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // The threads must have ended before the content is read, because file() hands out a reference
  // without a lock.
  for (std::thread& thread : threads) thread.join();
  const std::string& text = file();
  const std::string linePrefix = prefix("10:00:00.000", "app") + "thread ";
  int lines = 0;
  // Walks the text by line ends. Two lines mixed together would fail the prefix check, and a cut
  // one would lack its end.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    // Skips the date and context lines at the top, which do not contain this word.
    if (line.find("thread") != std::string::npos) {
      EXPECT_EQ(line.rfind(linePrefix, 0), 0u) << line;
      ++lines;
    }
    at = end + 2;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

TEST(DebugLogSwitchTest, SwitchIsProcessWide) {
  // The switch is shared by the whole process, so the earlier state is put back for the tests that
  // follow.
  const bool was = debugLogEnabled();
  setDebugLogEnabled(true);
  EXPECT_TRUE(debugLogEnabled());
  setDebugLogEnabled(false);
  EXPECT_FALSE(debugLogEnabled());
  setDebugLogEnabled(was);
}

}  // namespace
}  // namespace sln
