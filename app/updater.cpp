// The updater's decisions: the channel document, which download is allowed, what the user is
// told, and the command lines of the installer and of the update watcher.
#include "app/updater.h"

#include <algorithm>

#include "app/app_version.h"
#include "app/diagnostics_report.h"
#include "app/flat_json.h"
#include "core/utf.h"

namespace sln::app {
namespace {

// Turns the fetched channel document into a decision and into strings for later steps, without
// network or file access of its own. evaluateUpdateDocument parses the document, compares
// versions, checks URL and version, and only then copies both into the fixed-size
// UpdateCheckResult. planUpdateCheckResult reads that record to choose the prompt and what to
// store. Before a download, splitDownloadUrl applies the same URL rule again, and the command-line
// builders give no line at all when a path cannot be quoted.
bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// From the brace at `open` to its partner, strings skipped; npos when it has none.
size_t matchingBrace(std::string_view text, size_t open) {
  // Braces inside strings do not count: for {"a":"}"} the one at index 6 is passed over and the
  // result is 8.
  int depth = 0;
  bool inString = false;
  for (size_t i = open; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string. A backslash at the very end
      // moves i past the text, and the result is npos.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Also true for empty text; evaluateUpdateDocument gets here only with a non-empty version, since
// parseUpdateJson refuses an empty one.
bool digitsAndDots(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

template <size_t N>
void copyTruncated(std::u16string_view text, char16_t (&out)[N]) {
  // Keeps one unit for the terminator: a version is cut to 31 units, while a URL fits whole
  // because isAllowedDownloadUrl stops at 511.
  size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

std::u16string_view fieldText(const char16_t* field) { return std::u16string_view(field); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string siteRootPrefix() { return std::string("https://") + kUpdateSiteHost + "/"; }

std::u16string portableDownloadPage() { return utf8ToUtf16(siteRootPrefix() + "download/?os=windows#portable"); }

bool parseUpdateJson(std::string_view document, UpdateInfo& info) {
  // Cleared first, so a member the document lacks ends up empty instead of keeping an earlier
  // value.
  info = UpdateInfo{};
  constexpr std::string_view kKey = "\"windows\"";
  size_t pos = document.find(kKey);
  for (;;) {
    if (pos == std::string_view::npos) return false;
    // The quoted word counts as a key only when a colon follows. In
    // {"os":"windows","windows":{...}} the first hit is followed by a comma, so the search goes on
    // behind it.
    size_t after = pos + kKey.size();
    while (after < document.size() && isJsonSpace(document[after])) ++after;
    if (after < document.size() && document[after] == ':') {
      pos = after + 1;
      break;
    }
    pos = document.find(kKey, after);
  }
  while (pos < document.size() && isJsonSpace(document[pos])) ++pos;
  if (pos >= document.size() || document[pos] != '{') return false;
  size_t close = matchingBrace(document, pos);
  if (close == std::string_view::npos) return false;
  JsonObject members;
  // Only the slice from brace to brace reaches the flat parser, so the rest of the document may
  // nest as it likes.
  if (parseJsonObject(document.substr(pos, close - pos + 1), members) != JsonStatus::Ok) return false;
  auto take = [&members](const char* name, std::string& out) {
    auto it = members.find(name);
    if (it != members.end()) out = it->second;
  };
  take("version", info.version);
  take("x64", info.x64);
  take("arm64", info.arm64);
  take("notes", info.notes);
  return !info.version.empty() && compareVersions(info.version, "0") > 0;
}

bool isAllowedDownloadUrl(std::string_view url) {
  // Both prefixes end in a slash, so a longer host or folder name that merely begins the same way
  // does not match.
  if (!startsWith(url, siteRootPrefix()) && !startsWith(url, kReleaseDownloadPrefix)) return false;
  // A ".." after a matching prefix could lead out of the permitted folder. The test is plain text,
  // so a file name such as a..b.msi is refused too.
  if (url.find("..") != std::string_view::npos) return false;
  // Counted in UTF-16 units because the record stores them: 511 and the terminator fill url[512].
  if (utf8ToUtf16(url).size() > 511) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test; the
    // cast lets UTF-8 bytes through.
    auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F || c == '"' || c == '\\';
  });
}

bool updateCheckDue(uint64_t now, uint64_t lastCheckAt) {
  // With a last check at 1000, the next is due from 87400 on, and also at 999.
  return !(now >= lastCheckAt && now - lastCheckAt < kUpdateCheckInterval);
}

UpdateOffer evaluateUpdateDocument(bool fetched, std::string_view document, bool arm64, std::string_view buildVersion,
                                   UpdateCheckResult& result) {
  UpdateInfo info;
  if (!fetched || !parseUpdateJson(document, info)) return UpdateOffer::NotRead;
  // Set only after parsing succeeds, so a document that arrived but could not be read still gives
  // CheckFailed in a manual check.
  result.fetched = 1;
  // An arm64 machine falls back to the x64 link when the document has no arm64 one.
  const std::string& url = (arm64 && !info.arm64.empty()) ? info.arm64 : info.x64;
  std::u16string version = utf8ToUtf16(info.version);
  // Tested before the URL, so a current build reports NotNewer even if the link would be refused.
  // The refusals below leave newer at 0, which planUpdateCheckResult treats as no update.
  if (compareVersions(info.version, buildVersion) != 1) return UpdateOffer::NotNewer;
  if (!isAllowedDownloadUrl(url)) return UpdateOffer::RefusedUrl;
  if (!digitsAndDots(version)) return UpdateOffer::RefusedVersion;
  result.newer = 1;
  copyTruncated(version, result.version);
  copyTruncated(utf8ToUtf16(url), result.url);
  return UpdateOffer::Newer;
}

std::string updateOfferLogLine(UpdateOffer offer, std::string_view version) {
  // Bounds the log line, as the version is still unchecked text from the document.
  std::string v(version.substr(0, 40));
  switch (offer) {
    case UpdateOffer::NotRead: return "update check: channel not read";
    case UpdateOffer::NotNewer: return "update check: up to date";
    case UpdateOffer::Newer: return "update check: " + v + " available";
    case UpdateOffer::RefusedUrl: return "update check: " + v + " refused, download not https on an allowed location";
    case UpdateOffer::RefusedVersion: return "update check: refused, version is not digits and dots";
  }
  return {};
}

UpdateResultPlan planUpdateCheckResult(const UpdateCheckResult& result, bool portable,
                                       std::u16string_view lastNotifiedVersion) {
  UpdateResultPlan plan;
  // A manual check does not move the time of the next automatic one.
  plan.storeCheckTime = !result.manual;
  if (result.newer) {
    // An automatic check mentions each version once in a row, yet the returned plan still stores
    // the check time. A manual check asks again.
    if (!result.manual && lastNotifiedVersion == fieldText(result.version)) return plan;
    plan.storeNotified = true;
    plan.prompt = portable ? UpdatePrompt::AskOpenPage : UpdatePrompt::AskInstall;
    plan.textId = portable ? 263 : 99;
  } else if (result.manual) {
    plan.prompt = result.fetched ? UpdatePrompt::UpToDate : UpdatePrompt::CheckFailed;
    plan.textId = result.fetched ? 98 : 100;
  }
  return plan;
}

// Ok also maps to 100, so callers must test for success first.
uint32_t downloadFailureTextId(DownloadResult result) { return result == DownloadResult::BadSignature ? 101 : 100; }

DownloadUrlStatus splitDownloadUrl(std::u16string_view url, HttpsTarget& target) {
  constexpr std::u16string_view kHttps = u"https://";
  if (url.size() < kHttps.size() || url.substr(0, kHttps.size()) != kHttps) return DownloadUrlStatus::NotHttps;
  size_t slash = url.find(u'/', kHttps.size());
  if (slash == std::u16string_view::npos || slash == kHttps.size()) return DownloadUrlStatus::NoPath;
  if (!isAllowedDownloadUrl(utf16ToUtf8(url))) return DownloadUrlStatus::NotAllowed;
  // For a github.com URL the slash is at 18: the host is "github.com" and the path keeps its
  // leading slash. The target is written only on Ok.
  target.host = std::u16string(url.substr(kHttps.size(), slash - kHttps.size()));
  target.path = std::u16string(url.substr(slash));
  return DownloadUrlStatus::Ok;
}

std::string downloadUrlRefusal(DownloadUrlStatus status, std::u16string_view url) {
  const char* why = status == DownloadUrlStatus::NotHttps ? "not https"
                    : status == DownloadUrlStatus::NoPath ? "no host or path"
                                                          : "not an allowed download location";
  return std::string("update download refused: ") + why + " (" + utf16ToUtf8(url.substr(0, 200)) + ")";
}

bool isExpectedSigner(std::u16string_view signerName) { return signerName == kInstallerSigner; }

std::u16string installerLogName(std::u16string_view version) {
  std::u16string name = u"update-";
  for (char16_t c : version) {
    // Dropping everything else keeps path separators out of the file name: "1.2/3" gives
    // update-1.23.log.
    if (c == u'.' || (c >= u'0' && c <= u'9')) name += c;
  }
  return name + u".log";
}

std::u16string buildWaitInstallArg(uint32_t processId) {
  return u"--wait-install " + utf8ToUtf16(std::to_string(processId));
}

std::optional<std::u16string> quotedArgument(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  for (char16_t c : text) {
    if (c == u'"' || c < 0x20) return std::nullopt;
  }
  return u"\"" + std::u16string(text) + u"\"";
}

std::optional<std::u16string> installerCommandLine(std::u16string_view msiexecPath, std::u16string_view msiPath,
                                                   std::u16string_view logPath) {
  auto exe = quotedArgument(msiexecPath);
  auto msi = quotedArgument(msiPath);
  if (!exe || !msi) return std::nullopt;
  std::u16string line = *exe + u" /i " + *msi;
  if (!logPath.empty()) {
    auto log = quotedArgument(logPath);
    // A log path that cannot be quoted cancels the whole command; only an empty one means no
    // logging.
    if (!log) return std::nullopt;
    line += u" /l*v " + *log;
  }
  return line;
}

std::optional<std::u16string> watcherCommandLine(std::u16string_view watcherPath, uint32_t processId) {
  auto exe = quotedArgument(watcherPath);
  if (!exe) return std::nullopt;
  return *exe + u" " + buildWaitInstallArg(processId);
}

std::u16string formatUiTextWith(std::u16string_view pattern, std::u16string_view value) {
  std::u16string text(pattern);
  size_t at = text.find(u"%s");
  // The inserted value is not searched again, so a "%s" inside it stays as text.
  if (at != std::u16string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace sln::app
