// The updater's decisions: reading the channel document, allowed downloads, what the user is
// told, the command lines, and the per-user setup, icon, watcher and uninstall rules.
#include <gtest/gtest.h>

#include <map>

#include "app/updater.h"
#include "app/user_setup.h"

namespace sln::app {
namespace {

// Together with kGoodArm this covers both places a download may come from, the app's own site and
// its GitHub releases. The differing URLs also show which build was picked.
constexpr char kGood[] = "https://selvarine.app/files/Selvarine-1.4.0-x64.msi";
constexpr char kGoodArm[] = "https://github.com/selvarine/selvarine/releases/download/v1.4.0/arm64.msi";

TEST(UpdateDocument, FindsTheWindowsObjectAndItsMembers) {
  struct Case {
    const char* document;
    bool ok;
    const char* version;
    const char* x64;
  };
  // A version of "0" is refused just as a missing one is. So are a value that is not an object, an
  // object that is never closed and one that holds another object.
  const Case cases[] = {
      {R"({"windows":{"version":"1.4.0","x64":"X","arm64":"A","notes":"n"}})", true, "1.4.0", "X"},
      // The key first inside a string without a colon after it: the next one counts.
      {R"({"about":"\"windows\" builds","windows" :
          {"version":"2.0","x64":"Y"}})", true, "2.0", "Y"},
      // Braces inside strings do not end the object; an escaped quote does not end a string.
      {R"({"windows":{"notes":"a } and \" {","version":"1.5","x64":"Z"},"mac":{}})", true, "1.5", "Z"},
      {R"({"windows":{"version":"0","x64":"X"}})", false, "0", "X"},
      {R"({"windows":{"x64":"X"}})", false, "", "X"},
      {R"({"windows":["version"]})", false, "", ""},
      {R"({"windows":{"version":"1.4","x64":"X")", false, "", ""},
      {R"({"windows":{"version":"1.4","nested":{"a":"b"}}})", false, "", ""},
      {R"({"linux":{"version":"9"}})", false, "", ""},
  };
  for (const Case& c : cases) {
    UpdateInfo info;
    // Filled beforehand to show that parsing resets the record: after a failure the old notes must
    // be gone, or replaced by those of the document just read.
    info.notes = "stale";
    EXPECT_EQ(parseUpdateJson(c.document, info), c.ok) << c.document;
    // The version and x64 columns are compared for accepted documents only; in the refused rows
    // they are not checked.
    if (c.ok) {
      EXPECT_EQ(info.version, c.version) << c.document;
      EXPECT_EQ(info.x64, c.x64) << c.document;
    } else if (std::string(c.document).find("nested") == std::string::npos) {
      EXPECT_TRUE(info.notes.empty() || info.notes == "n") << c.document;
    }
  }
}

TEST(UpdateDocument, AllowedDownloadUrls) {
  // The slash after the host is part of the match, which is what stops
  // "selvarine.app.evil.example". Matching starts at the first character and minds case. Dot-dot
  // segments, spaces and quotes are refused even on an allowed host.
  const std::pair<std::string, bool> cases[] = {
      {kGood, true},
      {kGoodArm, true},
      {"http://selvarine.app/files/a.msi", false},
      {"https://selvarine.app.evil.example/a.msi", false},
      {"https://evil.example/https://selvarine.app/a.msi", false},
      {"HTTPS://selvarine.app/a.msi", false},
      {"https://selvarine.app/files/../../evil/a.msi", false},
      {"https://github.com/selvarine/selvarine/releases/tag/a.msi", false},
      {"https://selvarine.app/a b.msi", false},
      {"https://selvarine.app/a\".msi", false},
      {"https://selvarine.app/" + std::string(480, 'a') + ".msi", true},
      {"https://selvarine.app/" + std::string(500, 'a') + ".msi", false},  // would not fit the record whole
  };
  // The two long URLs bracket the length limit. The prefix has 22 characters and ".msi" has 4, so
  // 480 letters make 506, which fits, and 500 make 526, which does not.
  for (const auto& [url, ok] : cases) EXPECT_EQ(isAllowedDownloadUrl(url), ok) << url;
}

// Inserts the values as they are, with no JSON escaping, so a caller has to escape them first. The
// version with four backslashes in the C++ source below has two in the document, which is JSON for
// one.
std::string document(const std::string& version, const std::string& x64, const std::string& arm64) {
  return "{\"windows\":{\"version\":\"" + version + "\",\"x64\":\"" + x64 + "\",\"arm64\":\"" + arm64 + "\"}}";
}

TEST(UpdateDocument, EvaluatesNewerBuildsAndTheirUrl) {
  struct Case {
    std::string doc;
    bool arm64;
    // A document that was read but leads to no offer has fetched 1 and newer 0, and this includes
    // a refused URL or version. The url column is filled only in the rows where newer is 1.
    uint8_t fetched, newer;
    std::u16string url;
    UpdateOffer offer;
  };
  const Case cases[] = {
      {document("1.4.0", kGood, kGoodArm), false, 1, 1, u"https://selvarine.app/files/Selvarine-1.4.0-x64.msi",
       UpdateOffer::Newer},
      {document("1.4.0", kGood, kGoodArm), true, 1, 1,
       u"https://github.com/selvarine/selvarine/releases/download/v1.4.0/arm64.msi", UpdateOffer::Newer},
      {document("1.4.0", kGood, ""), true, 1, 1, u"https://selvarine.app/files/Selvarine-1.4.0-x64.msi",
       UpdateOffer::Newer},
      {document("1.3.20", kGood, ""), false, 1, 0, u"", UpdateOffer::NotNewer},  // missing fields count as 0
      {document("1.3.19.9", kGood, ""), false, 1, 0, u"", UpdateOffer::NotNewer},
      {document("1.4.0", "https://selvarine.app/../x.msi", ""), false, 1, 0, u"", UpdateOffer::RefusedUrl},
      {document("1.4.0", "http://selvarine.app/x.msi", ""), false, 1, 0, u"", UpdateOffer::RefusedUrl},
      {document("1.4.0\\\\..\\\\x", kGood, ""), false, 1, 0, u"", UpdateOffer::RefusedVersion},
      {"not json", false, 0, 0, u"", UpdateOffer::NotRead},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so nothing left by an earlier document can satisfy the checks.
    UpdateCheckResult r;
    EXPECT_EQ(evaluateUpdateDocument(true, c.doc, c.arm64, "1.3.20.0", r), c.offer) << c.doc;
    EXPECT_EQ(r.fetched, c.fetched) << c.doc;
    EXPECT_EQ(r.newer, c.newer) << c.doc;
    EXPECT_EQ(std::u16string(r.url), c.url) << c.doc;
  }
  UpdateCheckResult failed;
  // The first argument says whether the fetch worked. When it is false the document is not used,
  // even though this one offers 9.0.
  evaluateUpdateDocument(false, document("9.0", kGood, ""), false, "1.3.20.0", failed);
  EXPECT_EQ(failed.fetched, 0);
  EXPECT_EQ(failed.newer, 0);
}

TEST(UpdateDocument, OnceADay) {
  // Takes the current time and the last check, in seconds. A day is 86400, so 86399 seconds is
  // still too soon and 86400 is due. A last check in the future is due as well; otherwise checks
  // would stop until the clock caught up.
  EXPECT_TRUE(updateCheckDue(1000000, 0));
  EXPECT_FALSE(updateCheckDue(1000000, 1000000 - 86399));
  EXPECT_TRUE(updateCheckDue(1000000, 1000000 - 86400));
  EXPECT_TRUE(updateCheckDue(1000000, 1000001));  // the clock went back
}

TEST(UpdateResult, WhatTheUserIsTold) {
  auto result = [](uint8_t fetched, uint8_t newer, uint8_t manual) {
    UpdateCheckResult r;
    r.fetched = fetched;
    r.newer = newer;
    r.manual = manual;
    std::u16string v = u"1.4.0";
    // Copies the five characters and no terminator, so the record has to start out zeroed for the
    // version to end there.
    std::copy(v.begin(), v.end(), r.version);
    return r;
  };
  struct Case {
    UpdateCheckResult r;
    bool portable;
    std::u16string lastNotified;
    // Whether the time of this check and the offered version are to be remembered. The version is
    // what later stops an automatic check from announcing the same build again.
    bool storeTime, storeNotified;
    UpdatePrompt prompt;
    uint32_t textId;
  };
  const Case cases[] = {
      {result(1, 1, 0), false, u"", true, true, UpdatePrompt::AskInstall, 99},
      {result(1, 1, 0), false, u"1.4.0", true, false, UpdatePrompt::None, 0},  // already told
      {result(1, 1, 1), false, u"1.4.0", false, true, UpdatePrompt::AskInstall, 99},
      {result(1, 1, 1), true, u"", false, true, UpdatePrompt::AskOpenPage, 263},
      {result(1, 0, 1), false, u"", false, false, UpdatePrompt::UpToDate, 98},
      {result(0, 0, 1), false, u"", false, false, UpdatePrompt::CheckFailed, 100},
      {result(0, 0, 0), false, u"", true, false, UpdatePrompt::None, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Automatic checks store their time even after a failure, so a failed one waits for the next
    // day too. Manual checks leave the time alone, ask again about a version already announced,
    // and are the only ones to report a failure or that nothing is newer. The portable copy offers
    // to open the page and not to install.
    UpdateResultPlan plan = planUpdateCheckResult(c.r, c.portable, c.lastNotified);
    EXPECT_EQ(plan.storeCheckTime, c.storeTime) << i;
    EXPECT_EQ(plan.storeNotified, c.storeNotified) << i;
    EXPECT_EQ(plan.prompt, c.prompt) << i;
    EXPECT_EQ(plan.textId, c.textId) << i;
  }
  // A failed download shares its text with a failed check, while a bad signature has a text of its
  // own.
  EXPECT_EQ(downloadFailureTextId(DownloadResult::Failed), 100u);
  EXPECT_EQ(downloadFailureTextId(DownloadResult::BadSignature), 101u);
  // Plain replacement and not printf formatting: the "%s" inside the inserted value is not
  // expanded again, and "%d%%" comes through untouched.
  EXPECT_EQ(formatUiTextWith(u"Version %s is available. %d%%", u"1.4%s"), u"Version 1.4%s is available. %d%%");
}

TEST(UpdateDownload, SplitsOnlyAllowedHttpsUrls) {
  HttpsTarget t;
  // Asserted because the host and path read next mean something only after a successful split.
  ASSERT_EQ(splitDownloadUrl(u"https://selvarine.app/files/a.msi", t), DownloadUrlStatus::Ok);
  EXPECT_EQ(t.host, u"selvarine.app");
  EXPECT_EQ(t.path, u"/files/a.msi");
  EXPECT_EQ(splitDownloadUrl(u"http://selvarine.app/a.msi", t), DownloadUrlStatus::NotHttps);
  EXPECT_EQ(splitDownloadUrl(u"https:/", t), DownloadUrlStatus::NotHttps);
  EXPECT_EQ(splitDownloadUrl(u"https://selvarine.app", t), DownloadUrlStatus::NoPath);
  // An empty host is reported as NoPath, the same as a missing path.
  EXPECT_EQ(splitDownloadUrl(u"https:///a.msi", t), DownloadUrlStatus::NoPath);
  // This URL is well formed, so only the allowed list refuses it. The http one above gets NotHttps
  // although the list would refuse it too, so the form is judged first.
  EXPECT_EQ(splitDownloadUrl(u"https://evil.example/a.msi", t), DownloadUrlStatus::NotAllowed);
  EXPECT_EQ(downloadUrlRefusal(DownloadUrlStatus::NotHttps, u"http://x/"),
            "update download refused: not https (http://x/)");
  EXPECT_TRUE(isExpectedSigner(kInstallerSigner));
  // The signer must match in full and in case: neither a lower-case spelling nor a longer name
  // passes.
  EXPECT_FALSE(isExpectedSigner(u"selvarine"));
  EXPECT_FALSE(isExpectedSigner(u"Selvarine Ltd"));
}

TEST(UpdateDownload, CommandLinesAreQuoted) {
  EXPECT_EQ(installerLogName(u"1.4.0"), u"update-1.4.0.log");
  EXPECT_EQ(installerLogName(u""), u"update-.log");
  // Only the digits and dots survive here: "1.4" and ".." stay, while the backslashes, the x and
  // the quote are dropped. With ".log" added, three dots stand in a row, and the name cannot lead
  // into another folder.
  EXPECT_EQ(installerLogName(u"1.4\\..\\x\""), u"update-1.4...log");
  // The largest 32-bit process id, which a signed conversion would print as -1.
  EXPECT_EQ(buildWaitInstallArg(4294967295u), u"--wait-install 4294967295");
  // Both paths and the log are quoted because they may hold spaces, as "T e" does. value_or turns
  // a refusal into "-", so it shows up as a plain mismatch.
  EXPECT_EQ(installerCommandLine(u"C:\\W\\msiexec.exe", u"C:\\T e\\u.msi", u"C:\\L\\update-1.log").value_or(u"-"),
            u"\"C:\\W\\msiexec.exe\" /i \"C:\\T e\\u.msi\" /l*v \"C:\\L\\update-1.log\"");
  EXPECT_EQ(installerCommandLine(u"m.exe", u"C:\\u.msi", u"").value_or(u"-"), u"\"m.exe\" /i \"C:\\u.msi\"");
  // A quote inside the path would end the quoting early and turn /qn into a switch of its own.
  // Such a path is refused, not escaped, and so are an empty package path and a quote in the log
  // path.
  EXPECT_FALSE(installerCommandLine(u"m.exe", u"C:\\a\" /qn \"b.msi", u""));
  EXPECT_FALSE(installerCommandLine(u"m.exe", u"", u""));
  EXPECT_FALSE(installerCommandLine(u"m.exe", u"a.msi", u"x\"y"));
  EXPECT_EQ(watcherCommandLine(u"C:\\T\\w.exe", 42).value_or(u"-"), u"\"C:\\T\\w.exe\" --wait-install 42");
  EXPECT_FALSE(watcherCommandLine(u"C:\\T\\w\n.exe", 42));
}

TEST(UserSetup, RunValueAndItsOwner) {
  EXPECT_EQ(runCommandLine(u"C:\\P\\Selvarine.exe"), u"\"C:\\P\\Selvarine.exe\" --background");
  // Case is ignored for ASCII letters only, so é and É in the pair below count as different. The
  // rest must match whole, down to a trailing space.
  EXPECT_TRUE(isOwnRunCommand(u"\"C:\\P\\SELVARINE.EXE\" --BACKGROUND", u"C:\\p\\selvarine.exe"));
  EXPECT_FALSE(isOwnRunCommand(u"\"C:\\P\\Selvarine.exe\" --background ", u"C:\\P\\Selvarine.exe"));
  EXPECT_FALSE(isOwnRunCommand(u"\"C:\\P\\Sélvarine.exe\" --background", u"C:\\P\\SÉlvarine.exe"));
  // An empty program path owns nothing, even though the command line built from it would equal
  // this text.
  EXPECT_FALSE(isOwnRunCommand(u"\"\" --background", u""));
}

TEST(UserSetup, PlanBySourceAndState) {
  struct Case {
    // Who asks for the setup: 0 is the installer, 1 active setup and 2 the start of the app, as
    // the log lines spell out.
    uint32_t source;
    bool system, done, shown;
    bool setUp, pending;
    const char* log;
  };
  const Case cases[] = {
      {0, true, false, false, false, false, "per-user setup (installer): SYSTEM, skipped"},
      {0, false, true, true, true, false, "per-user setup (installer): set up"},
      {0, false, false, false, true, true, "per-user setup (installer): set up"},
      {0, false, false, true, true, false, "per-user setup (installer): set up"},
      {1, false, true, false, false, false, "per-user setup (active setup): already set up"},
      {1, false, false, false, true, true, "per-user setup (active setup): set up"},
      {1, false, false, true, true, false, "per-user setup (active setup): set up"},
      {2, false, false, false, true, false, "per-user setup (app start): set up"},
      {2, false, true, false, false, false, "per-user setup (app start): already set up"},
  };
  for (const Case& c : cases) {
    // The installer sets up again even when it was done before; the other two stop there. The
    // welcome is left pending only when setup runs, it has not been shown yet, and the app itself
    // is not what started it.
    PerUserSetupPlan plan = planPerUserSetup(c.source, c.system, c.done, c.shown);
    EXPECT_EQ(plan.setUp, c.setUp) << c.log;
    EXPECT_EQ(plan.storeWelcomePending, c.pending) << c.log;
    EXPECT_EQ(plan.logLine, c.log);
  }
}

TEST(UserSetup, IconIndexOfEachStyle) {
  // An unknown or empty style gets 13, and so does "Vi", since case counts.
  const std::map<std::string, uint32_t> cases = {{"vi", 17}, {"star", 14}, {"flag", 15}, {"logo", 16},
                                                 {"Vi", 13}, {"", 13},     {"other", 13}};
  for (const auto& [style, index] : cases) EXPECT_EQ(profileIconIndex(style), index) << style;
}

TEST(UserSetup, WatcherDecisionAndLine) {
  // Windows Installer reports success with 0, 3010 and 1641, the last two involving a restart, so
  // none of them calls for a relaunch.
  EXPECT_EQ(decideWatcher(true, 0, false, true), WatcherAction::Nothing);
  EXPECT_EQ(decideWatcher(true, 3010, false, true), WatcherAction::Nothing);
  EXPECT_EQ(decideWatcher(true, 1641, false, true), WatcherAction::Nothing);
  EXPECT_EQ(decideWatcher(true, 1602, false, true), WatcherAction::RelaunchInstalledApp);
  // The first argument says whether the exit code is known. When it is not, the 0 beside it proves
  // nothing and the app is started again.
  EXPECT_EQ(decideWatcher(false, 0, false, true), WatcherAction::RelaunchInstalledApp);
  // The app is not started when it is already running, nor, in the next line, when no installed
  // copy was found.
  EXPECT_EQ(decideWatcher(true, 1602, true, true), WatcherAction::Nothing);
  EXPECT_EQ(decideWatcher(true, 1602, false, false), WatcherAction::Nothing);
  // An unknown exit still prints its code after the slash. An empty title shows as a pair of
  // quotes, but an empty path as "(none)".
  WatcherReport r{"1.3.20.0", 77, false, 0, u"", u"", WatcherAction::Nothing};
  EXPECT_EQ(watcherLogLine(r),
            "watcher 1.3.20.0: msiexec pid 77 exit unknown/0, running=\"\", installed=(none) -> nothing");
  r = {"1.3.20.0", 77, true, 1602, u"Selvarine 1.3.20", u"C:\\P\\Selvarine.exe", WatcherAction::RelaunchInstalledApp};
  EXPECT_EQ(watcherLogLine(r), "watcher 1.3.20.0: msiexec pid 77 exit 1602, running=\"Selvarine 1.3.20\", "
                               "installed=C:\\P\\Selvarine.exe -> relaunch installed app");
  // Fields are padded to two digits, and the trailing space separates the stamp from the line that
  // follows it.
  EXPECT_EQ(watcherTimeStamp(2026, 1, 2, 3, 4, 5), "2026-01-02 03:04:05 ");
}

TEST(Uninstall, GuidsAndTheInstalledProduct) {
  const std::pair<std::u16string, bool> guids[] = {
      {u"{C7AF803E-D7DC-4371-9318-04EA3B66bf59}", true},
      {u"C7AF803E-D7DC-4371-9318-04EA3B66BF59", false},
      {u"{C7AF803E-D7DC-4371-9318-04EA3B66BF59", false},
      {u"{C7AF803E-D7DC-4371-9318-04EA3B66BF5G}", false},
      {u"{C7AF803E-D7DC-4371-931804-EA3B66BF59}", false},
  };
  for (const auto& [text, ok] : guids) {
    // Lower-case hex digits are accepted. The last text has the right length of 38 but a hyphen in
    // the wrong place, so positions are checked as well.
    EXPECT_EQ(isBracedGuid(text), ok);
    // Text that is not a braced GUID gives no arguments at all, which keeps it off the uninstall
    // command line.
    EXPECT_EQ(uninstallArguments(text).empty(), !ok);
  }
  std::vector<std::u16string> asked;
  // Stands in for the installer's lookup by upgrade code and notes each code asked for. Only the
  // x64 code finds anything, and its first entry is not a GUID, so the search has to skip it.
  RelatedProducts related = [&asked](std::u16string_view code) {
    asked.emplace_back(code);
    if (code == kUpgradeCodeX64) return std::vector<std::u16string>{u"junk", u"{11111111-2222-3333-4444-555555555555}"};
    return std::vector<std::u16string>{};
  };
  EXPECT_EQ(installedProductCode(related, true), u"{11111111-2222-3333-4444-555555555555}");
  // An arm64 machine asks for its own build first and for x64 only after finding none.
  EXPECT_EQ(asked, (std::vector<std::u16string>{kUpgradeCodeArm64, kUpgradeCodeX64}));
  // Emptied so that the count below covers the second search alone, which needs a single lookup.
  asked.clear();
  EXPECT_EQ(installedProductCode(related, false), u"{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(uninstallArguments(u"{11111111-2222-3333-4444-555555555555}"), u"/x {11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(installedProductCode([](std::u16string_view) { return std::vector<std::u16string>{}; }, false), u"");
}

}  // namespace
}  // namespace sln::app
