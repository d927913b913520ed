// The updater's Windows side: HTTPS fetches, the installer's signature, msiexec and the update
// watcher, the check and download threads and the app window's handlers of their results.
#include "app/win/updater_win.h"

#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <wintrust.h>

#include <ctime>

#include "app/app_controller.h"
#include "app/app_paths.h"
#include "app/diagnostics_report.h"
#include "app/ui_text.h"
#include "app/win/settings_store_win.h"
#include "core/utf.h"
#include "sln_version.h"

namespace sln::app {
namespace {

// Looks for a newer version, downloads its installer, checks who signed it and hands it to
// msiexec. startUpdateCheck and startUpdateDownload each give a heap job to a worker thread, which
// does the blocking work and posts its outcome to the window, where onUpdateResult acts on it and
// frees it. A yes to the install prompt starts the download; a verified file goes to
// launchUpdateInstaller, and the window is then asked to close. The jobs hold raw pointers, so the
// Updater must outlive its threads.
constexpr DWORD kChunk = 16384;

// Closes a WinHTTP handle on each return path and accepts null. Copying is deleted because two
// owners would close the same handle twice.
class HttpHandle {
 public:
  explicit HttpHandle(HINTERNET h) : h_(h) {}
  ~HttpHandle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  HttpHandle(const HttpHandle&) = delete;
  HttpHandle& operator=(const HttpHandle&) = delete;
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

std::u16string tempFolderPath() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // On success n leaves out the terminator; for a buffer that is too small it is the size needed.
  // So n = 260 still fits the 261 units, while 261 or more gives an empty path, on which
  // runUpdateDownload gives up.
  if (n == 0 || n > MAX_PATH) return {};
  return u16(std::wstring_view(buffer, n));
}

// Gives the full path in the system folder, so msiexec is not looked for along the search path.
std::u16string systemMsiexec() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return joinPath(u16(std::wstring_view(buffer, n)), u"msiexec.exe");
}

bool nativeArm64() {
  SYSTEM_INFO info = {};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == 12;
}

struct CheckJob {
  Updater* updater;
  HWND window;
  bool manual;
};

// Keeps its own copy of the URL, because the check result it came from is freed once the window's
// handler returns.
struct DownloadJob {
  Updater* updater;
  HWND window;
  std::u16string url;
};

DWORD WINAPI checkThread(void* param) {
  auto* job = static_cast<CheckJob*>(param);
  UpdateCheckResult* result = job->updater->runUpdateCheck(job->manual);
  // The posted message passes ownership of the result to the window. If posting fails, for
  // instance because the window is gone, nobody will receive it and it is freed here.
  if (!PostMessageW(job->window, kUpdateCheckResultMessage, 0, reinterpret_cast<LPARAM>(result))) delete result;
  delete job;
  return 0;
}

DWORD WINAPI downloadThread(void* param) {
  auto* job = static_cast<DownloadJob*>(param);
  std::u16string path;
  DownloadResult code = job->updater->runUpdateDownload(job->url, path);
  // A path goes along only with Ok; for the other codes the pointer is null and wParam alone tells
  // what happened.
  auto* copy = code == DownloadResult::Ok ? new std::u16string(path) : nullptr;
  if (!PostMessageW(job->window, kUpdateDownloadResultMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(copy))) {
    delete copy;
  }
  delete job;
  return 0;
}

bool startThread(LPTHREAD_START_ROUTINE fn, void* param) {
  HANDLE thread = CreateThread(nullptr, 0, fn, param, 0, nullptr);
  if (!thread) return false;
  // Closing the handle only gives up this reference. The thread runs on, and nothing waits for it.
  CloseHandle(thread);
  return true;
}

}  // namespace

bool WinHttpsFetcher::get(const std::u16string& host, const std::u16string& path, uint64_t cap,
                          const std::function<bool(const char*, size_t)>& sink) {
  std::u16string agentText = u"Selvarine/" + utf8ToUtf16(SLN_VERSION_TEXT);
  const wchar_t* agent = wide(agentText);
  HINTERNET session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  // Older systems lack the automatic proxy; the default one is the next best.
  if (!session) session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0);
  // Takes over whichever session was opened. The handles close in reverse order of declaration, so
  // the request and the connection go before the session.
  HttpHandle s(session);
  if (!session) return false;
  // Set on the session so that the request opened under it inherits the rule. If it cannot be set,
  // nothing is sent.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy))) return false;
  HttpHandle connection(WinHttpConnect(session, wide(host), INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!connection.get()) return false;
  HttpHandle request(WinHttpOpenRequest(connection.get(), L"GET", wide(path), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request.get()) return false;
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) return false;
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;
  DWORD status = 0, size = sizeof(status);
  // Any status but 200 fails before the body is read, so an error page never reaches the sink.
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != 200) {
    return false;
  }
  std::string chunk(kChunk, '\0');
  uint64_t total = 0;
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), chunk.data(), kChunk, &read)) return false;
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) return true;
    total += read;
    // Checked before the sink sees the chunk, so the sink gets at most cap bytes. With a cap of
    // 20000, a first chunk of 16384 passes and a next one of 4000 makes 20384 and fails. The first
    // chunk has been delivered by then, so a caller must discard what a failed fetch left behind.
    if (total > cap) return false;
    if (!sink(chunk.data(), read)) return false;
  }
}

SignatureCheck WinSignatureVerifier::verify(const std::u16string& path) {
  SignatureCheck check;
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = wide(path);
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // This leaves the verification state open in data, from which the signer is read below. The
  // CLOSE call at the end needs the same data to free it, so no return may be placed in between.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  check.trusted = status == ERROR_SUCCESS;
  if (check.trusted && data.hWVTStateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    // Signer 0 is the file's primary signature, and certificate 0 of its chain is the signer's
    // own.
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (cert && cert->pCert) {
      wchar_t name[256] = {};
      DWORD n = CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
      // The length counts the terminator: 1 means an empty name and is taken as no signer, while a
      // five-letter name gives 6.
      check.hasSigner = n > 1;
      if (check.hasSigner) check.signer = u16(name);
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

bool WinProcessStarter::start(const std::u16string& exePath, const std::u16string& commandLine, bool detached,
                              uint32_t& pid) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets a writable copy of its own.
  std::wstring line(reinterpret_cast<const wchar_t*>(commandLine.c_str()), commandLine.size());
  if (!CreateProcessW(wide(exePath), line.data(), nullptr, nullptr, FALSE, detached ? DETACHED_PROCESS : 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  pid = process.dwProcessId;
  // The child keeps running without these handles; the caller is left with its pid only.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

UpdaterEnvironment defaultUpdaterEnvironment(SettingsBackend* store, bool portable) {
  // Static, so the raw pointers in a returned environment stay valid after this function ends. The
  // three objects have no data members, so the threads can share them.
  static WinHttpsFetcher fetcher;
  static WinSignatureVerifier verifier;
  static WinProcessStarter starter;
  UpdaterEnvironment env;
  env.fetcher = &fetcher;
  env.verifier = &verifier;
  env.starter = &starter;
  env.store = store;
  env.portable = portable;
  env.arm64 = nativeArm64();
  env.tempFolder = tempFolderPath();
  env.localDataFolder = localDataFolder();
  wchar_t exe[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
  // A path that does not fit returns the whole buffer size, 261, and is left out. With exePath
  // empty, launchUpdateInstaller starts no watcher.
  if (n > 0 && n <= MAX_PATH) env.exePath = u16(std::wstring_view(exe, n));
  env.msiexecPath = systemMsiexec();
  // The box has no owner, so the app window is not disabled while it is open, yet the caller waits
  // here for the answer.
  env.askYesNo = [](const std::u16string& text) {
    return MessageBoxW(nullptr, wide(text), reinterpret_cast<const wchar_t*>(uiText(0)),
                       MB_YESNO | MB_ICONINFORMATION | MB_SETFOREGROUND) == IDYES;
  };
  env.showMessage = [](uint32_t textId, bool warning) {
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(uiText(textId)), reinterpret_cast<const wchar_t*>(uiText(0)),
                MB_OK | MB_SETFOREGROUND | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
  };
  env.openPage = [](const std::u16string& url) {
    ShellExecuteW(nullptr, L"open", wide(url), nullptr, nullptr, SW_SHOWNORMAL);
  };
  env.now = [] { return static_cast<uint64_t>(std::time(nullptr)); };
  return env;
}

// A missing hook counts as logging switched off.
void Updater::log(std::string_view text) {
  if (env_.log && env_.logEnabled && env_.logEnabled()) env_.log(text);
}

void Updater::startUpdateCheck(HWND window, bool manual) {
  auto* job = new CheckJob{this, window, manual};
  // The job belongs to the thread once that has started, so it is deleted here only when no thread
  // was made.
  if (!startThread(checkThread, job)) delete job;
}

void Updater::startUpdateDownload(HWND window, const std::u16string& url) {
  auto* job = new DownloadJob{this, window, url};
  if (!startThread(downloadThread, job)) delete job;
}

// Returns a result even when the fetch failed, so the window still hears of it. The caller owns
// it.
UpdateCheckResult* Updater::runUpdateCheck(bool manual) {
  auto* result = new UpdateCheckResult();
  result->manual = manual ? 1 : 0;
  std::string body;
  bool fetched = env_.fetcher->get(utf8ToUtf16(kUpdateSiteHost), utf8ToUtf16(kUpdateDocumentPath), kUpdateDocumentCap,
                                   [&body](const char* data, size_t size) {
                                     body.append(data, size);
                                     return true;
                                   });
  UpdateOffer offer = evaluateUpdateDocument(fetched, body, env_.arm64, SLN_VERSION_TEXT, *result);
  UpdateInfo info;
  // This second parse only supplies the version for the log line; the offer has already been
  // decided.
  parseUpdateJson(body, info);
  log(updateOfferLogLine(offer, info.version));
  return result;
}

// Sets path and returns Ok only for a file with a trusted signature and the expected signer. A
// file that fails the fetch or the check is deleted. Failed and BadSignature stay apart because
// the window picks its message by the code.
DownloadResult Updater::runUpdateDownload(const std::u16string& url, std::u16string& path) {
  HttpsTarget target;
  DownloadUrlStatus status = splitDownloadUrl(url, target);
  if (status != DownloadUrlStatus::Ok) {
    log(downloadUrlRefusal(status, url));
    return DownloadResult::Failed;
  }
  if (env_.tempFolder.empty()) return DownloadResult::Failed;
  std::u16string file = joinPath(env_.tempFolder, u"Selvarine-update.msi");
  // Share mode 0 keeps other programs from opening the file while it is written, and CREATE_ALWAYS
  // empties one left by an earlier download.
  HANDLE h = CreateFileW(wide(file), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return DownloadResult::Failed;
  bool ok = env_.fetcher->get(target.host, target.path, kInstallerCap, [h](const char* data, size_t size) {
    DWORD written = 0;
    // A short write answers false, which makes the fetch fail and the partial file go.
    return WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  });
  // Must come before verify, since the unshared handle would keep the file from being opened for
  // the check.
  CloseHandle(h);
  if (!ok) {
    DeleteFileW(wide(file));
    log("update download failed");
    return DownloadResult::Failed;
  }
  SignatureCheck check = env_.verifier->verify(file);
  if (!check.trusted || !check.hasSigner || !isExpectedSigner(check.signer)) {
    DeleteFileW(wide(file));
    if (!check.trusted) log("update installer refused: signature not trusted");
    else log("update installer refused: signed by \"" + utf16ToUtf8(check.signer) + "\", expected \"" +
             utf16ToUtf8(kInstallerSigner) + "\"");
    return DownloadResult::BadSignature;
  }
  log("update installer verified, signed by \"" + utf16ToUtf8(check.signer) + "\"");
  path = file;
  return DownloadResult::Ok;
}

// Takes back the pointers the threads posted. They are deleted when the handlers return, so a
// handler must copy what it wants to keep.
void Updater::onUpdateResult(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kUpdateCheckResultMessage) {
    auto* result = reinterpret_cast<UpdateCheckResult*>(lParam);
    if (result) onUpdateCheckResult(window, *result);
    delete result;
  } else if (message == kUpdateDownloadResultMessage) {
    auto* path = reinterpret_cast<std::u16string*>(lParam);
    // A value other than 0 and 2, such as 1, becomes Failed.
    DownloadResult code = wParam == 0 ? DownloadResult::Ok : wParam == 2 ? DownloadResult::BadSignature : DownloadResult::Failed;
    onUpdateDownloadResult(window, code, path);
    delete path;
  }
}

void Updater::onUpdateCheckResult(HWND window, const UpdateCheckResult& result) {
  std::u16string last = env_.store ? readSettingString(*env_.store, u"lastNotifiedUpdateVersion") : std::u16string();
  UpdateResultPlan plan = planUpdateCheckResult(result, env_.portable, last);
  std::u16string version(result.version);
  // Both values are stored before a prompt opens, so they are kept whatever the user answers.
  if (env_.store && plan.storeCheckTime) writeSettingQword(*env_.store, u"lastAutoUpdateCheckAt", env_.now());
  if (env_.store && plan.storeNotified) writeSettingString(*env_.store, u"lastNotifiedUpdateVersion", version);
  switch (plan.prompt) {
    case UpdatePrompt::AskInstall:
      if (env_.askYesNo(formatUiTextWith(uiText(plan.textId), version))) {
        // Kept until the download ends, because that message brings only the path, and the
        // installer's log is named by version.
        pendingUpdateVersion = version;
        startUpdateDownload(window, std::u16string(result.url));
      }
      break;
    case UpdatePrompt::AskOpenPage:
      if (env_.askYesNo(formatUiTextWith(uiText(plan.textId), version))) env_.openPage(portableDownloadPage());
      break;
    case UpdatePrompt::UpToDate: env_.showMessage(plan.textId, false); break;
    case UpdatePrompt::CheckFailed: env_.showMessage(plan.textId, true); break;
    case UpdatePrompt::None: break;
  }
}

void Updater::onUpdateDownloadResult(HWND window, DownloadResult code, const std::u16string* path) {
  if (code != DownloadResult::Ok || !path) {
    // Ok without a path is turned into Failed, so the text is never looked up for a success code.
    env_.showMessage(downloadFailureTextId(code == DownloadResult::Ok ? DownloadResult::Failed : code), true);
    return;
  }
  // The app closes only once msiexec has started. The message is posted, so this handler finishes
  // first.
  if (launchUpdateInstaller(*path, pendingUpdateVersion)) PostMessageW(window, WM_CLOSE, 0, 0);
}

// True means that msiexec was started, whatever becomes of the watcher, because the app has to
// close for the update in either case.
bool Updater::launchUpdateInstaller(const std::u16string& msiPath, const std::u16string& version) {
  std::u16string logPath;
  if (!env_.localDataFolder.empty()) {
    CreateDirectoryW(wide(env_.localDataFolder), nullptr);
    logPath = joinPath(env_.localDataFolder, installerLogName(version));
  }
  auto line = installerCommandLine(env_.msiexecPath, msiPath, logPath);
  uint32_t pid = 0;
  if (!line || !env_.starter->start(env_.msiexecPath, *line, false, pid)) {
    log("update installer not started");
    return false;
  }
  log("update installer started, msiexec pid " + std::to_string(pid));
  if (pid == 0 || env_.exePath.empty() || env_.tempFolder.empty()) return true;
  std::u16string watcher = joinPath(env_.tempFolder, u"Selvarine-update-watcher.exe");
  // The watcher runs from a copy so that the installed exe is not in use while msiexec replaces
  // it. FALSE lets the copy overwrite an older one; if copying fails, the update goes on without a
  // watcher.
  if (!CopyFileW(wide(env_.exePath), wide(watcher), FALSE)) return true;
  auto watcherLine = watcherCommandLine(watcher, pid);
  uint32_t watcherPid = 0;
  if (watcherLine) env_.starter->start(watcher, *watcherLine, true, watcherPid);
  return true;
}

}  // namespace sln::app
