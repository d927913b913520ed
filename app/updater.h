// The updater's decisions: the channel document, which download is allowed, what the user is
// told, and the command lines of the installer and of the update watcher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sln::app {

// Where updates may come from and who must have signed them; the site host itself is
// kUpdateSiteHost (diagnostics_report.h).
inline constexpr char kUpdateDocumentPath[] = "/stable.json";
inline constexpr char kReleaseDownloadPrefix[] = "https://github.com/selvarine/selvarine/releases/download/";
// The project's source repository (its release folder is kReleaseDownloadPrefix) and the
// site's guide to Telex typing, as the settings window's links open them.
inline constexpr char kSourceRepositoryUrl[] = "https://github.com/selvarine/selvarine";
inline constexpr char kTelexGuidePath[] = "/telex/";
inline constexpr char16_t kInstallerSigner[] = u"Selvarine";
inline constexpr uint64_t kUpdateDocumentCap = 65536;
inline constexpr uint64_t kInstallerCap = 67108864;
inline constexpr uint64_t kUpdateCheckInterval = 86400;  // seconds

// "https://" + the site host + "/"; the other allowed prefix is kReleaseDownloadPrefix.
std::string siteRootPrefix();
// The site's page for the portable download.
std::u16string portableDownloadPage();

struct UpdateInfo {
  std::string version, x64, arm64, notes;  // UTF-8
};

// Finds the "windows" object of the channel document and reads its string members; true when
// its version is greater than "0".
bool parseUpdateJson(std::string_view document, UpdateInfo& info);

// An allowed prefix, exact case, and no ".."; also nothing a request line or a command line
// could misread (controls, blanks, quotes, backslashes) and no more than fits the result record.
bool isAllowedDownloadUrl(std::string_view url);

// The automatic check runs again once a day (a clock set back makes it due as well).
bool updateCheckDue(uint64_t now, uint64_t lastCheckAt);

enum class UpdateOffer : uint8_t { NotRead, NotNewer, Newer, RefusedUrl, RefusedVersion };

// "update check: ..." for the log.
std::string updateOfferLogLine(UpdateOffer offer, std::string_view version);

// The record the check thread posts to the app window.
struct UpdateCheckResult {
  uint8_t fetched = 0;
  uint8_t newer = 0;
  uint8_t manual = 0;
  uint8_t reserved = 0;
  char16_t version[32] = {};
  char16_t url[512] = {};
};

// Fills fetched, newer, version and URL from the fetched document (nothing when not fetched).
// A version of anything but digits and dots is not offered: it names the installer log.
UpdateOffer evaluateUpdateDocument(bool fetched, std::string_view document, bool arm64, std::string_view buildVersion,
                            UpdateCheckResult& result);

enum class UpdatePrompt : uint8_t { None, AskInstall, AskOpenPage, UpToDate, CheckFailed };

struct UpdateResultPlan {
  bool storeCheckTime = false;  // lastAutoUpdateCheckAt := now
  bool storeNotified = false;   // lastNotifiedUpdateVersion := the version
  UpdatePrompt prompt = UpdatePrompt::None;
  uint32_t textId = 0;  // the UiText of the message box
};

UpdateResultPlan planUpdateCheckResult(const UpdateCheckResult& result, bool portable,
                                       std::u16string_view lastNotifiedVersion);

// The UiText of a failed download: 100 for a failed download, 101 for a refused signature.
enum class DownloadResult : uint8_t { Ok = 0, Failed = 1, BadSignature = 2 };
uint32_t downloadFailureTextId(DownloadResult result);

enum class DownloadUrlStatus : uint8_t { Ok, NotHttps, NoPath, NotAllowed };

struct HttpsTarget {
  std::u16string host, path;
};

// Splits "https://host/path"; anything isAllowedDownloadUrl refuses is NotAllowed.
DownloadUrlStatus splitDownloadUrl(std::u16string_view url, HttpsTarget& target);
// The log line of a refused URL ("update download refused: ...").
std::string downloadUrlRefusal(DownloadUrlStatus status, std::u16string_view url);

// The signer's simple display name must be exactly the publisher's.
bool isExpectedSigner(std::u16string_view signerName);

// "update-" + version + ".log", the version reduced to digits and dots.
std::u16string installerLogName(std::u16string_view version);

// "--wait-install " + the decimal id.
std::u16string buildWaitInstallArg(uint32_t processId);

// `text` between double quotes; nothing when it is empty or holds a quote or a control
// character, since such a path cannot be passed through the command line intact.
std::optional<std::u16string> quotedArgument(std::u16string_view text);

// "\"msiexec\" /i \"msi\"" and, with a log path, " /l*v \"log\""; nothing when a path cannot be quoted.
std::optional<std::u16string> installerCommandLine(std::u16string_view msiexecPath, std::u16string_view msiPath,
                                                   std::u16string_view logPath);

// "\"watcher\" --wait-install <pid>"; nothing when the path cannot be quoted.
std::optional<std::u16string> watcherCommandLine(std::u16string_view watcherPath, uint32_t processId);

// The first "%s" of a UiText pattern replaced by `value` (no other directive is read).
std::u16string formatUiTextWith(std::u16string_view pattern, std::u16string_view value);

}  // namespace sln::app
