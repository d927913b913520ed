// Command line, versions and paths of the app's start-up.
#include <gtest/gtest.h>

#include "app/app_paths.h"
#include "app/app_version.h"
#include "app/startup_options.h"

namespace sln::app {
namespace {

TEST(StartupOptions, ModesCommandsAndBackground) {
  struct Case {
    std::vector<std::u16string> args;
    bool background;
    // A command of 0 means that none was given. A refused number also ends up as 0, so the rows
    // cannot and need not tell the two apart.
    uint32_t command;
    StartupMode mode;
  };
  // The rows fix how arguments affect each other. A later --settings cancels --background, but not
  // the reverse. --setup-user wins over --wait-install in either order. A missing or refused value
  // leaves the mode at None. Numbers are checked before narrowing: 4294967299 is 2^32 + 3 and
  // 4294967296 is 2^32, which would wrap to 3 and 0.
  const Case cases[] = {
      {{}, false, 0, StartupMode::None},
      {{u"--settings", u"--background"}, true, 0, StartupMode::None},
      {{u"--background", u"--settings"}, false, 0, StartupMode::None},
      {{u"--command", u"3"}, false, 3, StartupMode::None},
      {{u"--command", u"7"}, false, 0, StartupMode::None},
      {{u"--command", u"0"}, false, 0, StartupMode::None},
      {{u"--command"}, false, 0, StartupMode::None},
      {{u"--command", u"99999999999999999999999"}, false, 0, StartupMode::None},
      {{u"--command", u"4294967299"}, false, 0, StartupMode::None},  // would wrap to 3
      {{u"--command", u"x2"}, false, 0, StartupMode::None},
      {{u"--Background"}, false, 0, StartupMode::None},
      {{u"--setup-user", u"--cleanup-user"}, false, 0, StartupMode::CleanupUser},
      {{u"--wait-install", u"1234", u"--setup-user"}, false, 0, StartupMode::SetupUser},
      {{u"--setup-user", u"--wait-install", u"1234"}, false, 0, StartupMode::SetupUser},
      {{u"--background", u"--wait-install", u"1234"}, true, 0, StartupMode::WaitInstall},
      {{u"--wait-install", u"0"}, false, 0, StartupMode::None},
      {{u"--wait-install", u"4294967296"}, false, 0, StartupMode::None},
      {{u"--wait-install", u"12345678901"}, false, 0, StartupMode::None},
      {{u"--set-profile-icon"}, false, 0, StartupMode::None},
  };
  for (const auto& c : cases) {
    StartupOptions o = parseStartupOptions(c.args);
    SCOPED_TRACE(testing::Message() << c.args.size() << " args, command " << c.command);
    EXPECT_EQ(o.background, c.background);
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.mode, c.mode);
  }
}

TEST(StartupOptions, Values) {
  // 4294967295 is 2^32 - 1, the largest number a 32-bit process id can hold and the last one
  // accepted.
  StartupOptions o = parseStartupOptions({u"--wait-install", u"4294967295", u"--active-setup"});
  EXPECT_EQ(o.mode, StartupMode::WaitInstall);
  EXPECT_EQ(o.waitPid, 4294967295u);
  // The source is recorded beside the mode; --active-setup does not replace WaitInstall.
  EXPECT_EQ(o.setupSource, 1);
  o = parseStartupOptions({u"--set-profile-icon", u"ch\u1eef", u"--background"});
  EXPECT_EQ(o.mode, StartupMode::SetProfileIcon);
  // The style is kept as UTF-8, so the single character U+1EEF arrives as the three bytes E1 BB
  // AF.
  EXPECT_EQ(o.profileIconStyle, "ch\xe1\xbb\xaf");
  EXPECT_TRUE(o.background);  // the value was skipped, the next argument was read
}

TEST(Versions, CompareDisplayAndReplace) {
  EXPECT_EQ(compareVersions("1.3.20", "1.3.19"), 1);
  EXPECT_EQ(compareVersions("1.3.19", "1.3.20"), -1);
  // A missing field counts as zero, so three fields and four can be equal.
  EXPECT_EQ(compareVersions("1.3.20", "1.3.20.0"), 0);
  EXPECT_EQ(compareVersions("", ""), 0);
  // Fields compare as numbers: 10 is above 9, although as plain text "1.10" would sort before
  // "1.9".
  EXPECT_EQ(compareVersions("1.10", "1.9"), 1);
  EXPECT_EQ(compareVersions("1.03", "1.3"), 0);
  EXPECT_EQ(compareVersions("v1.2", "1.2"), 0);
  // Fields longer than any integer compare as digit strings.
  EXPECT_EQ(compareVersions("1.99999999999999999999999", "1.99999999999999999999998"), 1);
  // This field is 2^64. In a 64-bit integer it would wrap to 0 and wrongly lose against 5.
  EXPECT_EQ(compareVersions("1.18446744073709551616", "1.5"), 1);

  EXPECT_EQ(displayVersion("1.3.20.0"), "1.3.20");
  EXPECT_EQ(displayVersion("1.0.0.0"), "1.0.0");
  EXPECT_EQ(displayVersion("1.3.20.5"), "1.3.20.5");
  EXPECT_EQ(displayVersion("1.0"), "1.0");
  EXPECT_EQ(mainWindowTitle("1.3.20"), u"Selvarine 1.3.20");

  // The running copy's version is taken from its window title, so mainWindowTitle and this check
  // must agree on the format.
  EXPECT_TRUE(runningInstanceIsOlder(u"Selvarine 1.3.19", "1.3.20"));
  EXPECT_FALSE(runningInstanceIsOlder(u"Selvarine 1.3.20", "1.3.20"));
  EXPECT_FALSE(runningInstanceIsOlder(u"Selvarine 1.4", "1.3.20"));
  // A title that yields no version counts as older, whether the name differs or the text after it
  // is not a number.
  EXPECT_TRUE(runningInstanceIsOlder(u"Other 9.9", "1.3.20"));
  EXPECT_TRUE(runningInstanceIsOlder(u"Selvarine beta", "1.3.20"));
  EXPECT_FALSE(runningInstanceIsOlder(u"Selvarine 99999999999999999999999.1", "1.3.20"));
}

TEST(AppPaths, ArchiveFolders) {
  // Any folder on the path can match, not only the one holding the program, and neither letter
  // case nor the kind of slash matters.
  EXPECT_TRUE(isInsideArchiveFolder(u"C:\\Users\\u\\AppData\\Local\\Temp\\7zO1234\\Selvarine.exe"));
  EXPECT_TRUE(isInsideArchiveFolder(u"C:\\Temp\\x.zip\\Selvarine.exe"));
  EXPECT_TRUE(isInsideArchiveFolder(u"C:/Temp/Rar$EXa1.2/Selvarine.exe"));
  EXPECT_TRUE(isInsideArchiveFolder(u"C:\\T\\SELVARINE.ZIP\\sub\\Selvarine.exe"));
  // The extension has to end a folder's name: "my.zipper" goes on after it, and in the next line
  // "a.zip.exe" is the file itself and not a folder.
  EXPECT_FALSE(isInsideArchiveFolder(u"C:\\Temp\\my.zipper\\Selvarine.exe"));
  EXPECT_FALSE(isInsideArchiveFolder(u"C:\\Temp\\a.zip.exe"));
  EXPECT_FALSE(isInsideArchiveFolder(u"C:\\.zip\\Selvarine.exe"));  // too short a name
  EXPECT_FALSE(isInsideArchiveFolder(u""));
}

TEST(AppPaths, FoldersMarkersAndSettingsFile) {
  // Both kinds of slash separate folders, and the last one is dropped with the file name. Without
  // a slash the folder is empty.
  EXPECT_EQ(dirName(u"C:\\Apps\\Selvarine.exe"), u"C:\\Apps");
  EXPECT_EQ(dirName(u"C:/a/b"), u"C:/a");
  EXPECT_EQ(dirName(u"Selvarine.exe"), u"");
  EXPECT_EQ(joinPath(u"", u"x"), u"x");
  // A separator is added only where the folder does not end in one, and the folder's own slashes
  // are kept. An empty folder gives the bare name with no leading slash.
  EXPECT_EQ(joinPath(u"C:\\", u"x"), u"C:\\x");
  EXPECT_EQ(joinPath(u"C:/a/", u"x"), u"C:/a/x");
  EXPECT_EQ(joinPath(u"C:\\a", u"x"), u"C:\\a\\x");

  std::vector<std::u16string> asked;
  // Builds a file check that knows a single existing path and notes each path it is asked about.
  // The path is captured by value because the returned lambda outlives this call's parameter.
  auto only = [&](std::u16string present) {
    return [&asked, present](const std::u16string& p) { asked.push_back(p); return p == present; };
  };
  EXPECT_TRUE(hasPortableMarker(u"C:\\P", only(u"C:\\P\\Selvarine.portable")));
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"C:\\P\\portable.ini", u"C:\\P\\Selvarine.portable"}));
  EXPECT_FALSE(hasPortableMarker(u"C:\\P", only(u"C:\\Q\\portable.ini")));
  asked.clear();
  // Joining an empty folder would give the relative path "portable.ini", which this check would
  // accept. Nothing may be asked at all, or the answer would depend on the current directory.
  EXPECT_FALSE(hasPortableMarker(u"", only(u"portable.ini")));
  EXPECT_TRUE(asked.empty());

  EXPECT_EQ(settingsIniPath(u"D:\\P", true, u"C:\\R"), u"D:\\P\\settings.ini");
  EXPECT_EQ(settingsIniPath(u"D:\\P", false, u"C:\\R"), u"C:\\R\\Selvarine\\settings.ini");
  // With no base folder the path is empty, which the ini backend takes as "keep everything in
  // memory".
  EXPECT_EQ(settingsIniPath(u"D:\\P", false, u""), u"");
  // A value that is too long is refused whole, since a cut path would name another folder. 259
  // characters plus the terminator fill the 260 of MAX_PATH.
  EXPECT_EQ(boundedFolderValue(std::u16string(260, u'a')), u"");
  EXPECT_EQ(boundedFolderValue(std::u16string(259, u'a')).size(), 259u);
  EXPECT_EQ(localDataFolderFrom(u"C:\\L"), u"C:\\L\\Selvarine");
  EXPECT_EQ(localDataFolderFrom(std::u16string(260, u'a')), u"");
  EXPECT_EQ(localDataFolderFrom(u""), u"");

  // Only the last part of the path is compared, without regard to case, and it has to match in
  // full, so a further extension such as .bak fails.
  EXPECT_TRUE(isOwnExecutable(u"C:\\X\\SelVarine.EXE"));
  EXPECT_TRUE(isOwnExecutable(u"selvarine.exe"));
  EXPECT_FALSE(isOwnExecutable(u"C:\\X\\notepad.exe"));
  EXPECT_FALSE(isOwnExecutable(u"C:\\X\\selvarine.exe.bak"));
}

}  // namespace
}  // namespace sln::app
