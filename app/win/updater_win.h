// The updater's Windows side: HTTPS fetches, the installer's signature, msiexec and the update
// watcher, the check and download threads and the app window's handlers of their results.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "app/updater.h"

namespace sln::app {

// HTTPS GET of one path; a fake stands in under test.
class HttpsFetcher {
 public:
  virtual ~HttpsFetcher() = default;
  // True on a complete status-200 body of at most cap bytes, handed to sink chunk by chunk
  // (a sink answering false fails the fetch).
  virtual bool get(const std::u16string& host, const std::u16string& path, uint64_t cap,
                   const std::function<bool(const char* data, size_t size)>& sink) = 0;
};

// WinHTTP, port 443, the secure flag; a redirect from HTTPS to plain HTTP is never followed.
class WinHttpsFetcher : public HttpsFetcher {
 public:
  bool get(const std::u16string& host, const std::u16string& path, uint64_t cap,
           const std::function<bool(const char*, size_t)>& sink) override;
};

struct SignatureCheck {
  bool trusted = false;    // the Authenticode chain verified
  bool hasSigner = false;  // a leaf certificate was found
  std::u16string signer;   // its simple display name
};

class SignatureVerifier {
 public:
  virtual ~SignatureVerifier() = default;
  virtual SignatureCheck verify(const std::u16string& path) = 0;
};

// WinVerifyTrust with revocation checks for the whole chain, no UI.
class WinSignatureVerifier : public SignatureVerifier {
 public:
  SignatureCheck verify(const std::u16string& path) override;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts exactly `exePath` (never searched for) with the whole command line; pid on success.
  virtual bool start(const std::u16string& exePath, const std::u16string& commandLine, bool detached,
                     uint32_t& pid) = 0;
};

class WinProcessStarter : public ProcessStarter {
 public:
  bool start(const std::u16string& exePath, const std::u16string& commandLine, bool detached, uint32_t& pid) override;
};

struct UpdaterEnvironment {
  HttpsFetcher* fetcher = nullptr;
  SignatureVerifier* verifier = nullptr;
  ProcessStarter* starter = nullptr;
  SettingsBackend* store = nullptr;
  bool portable = false;
  bool arm64 = false;
  std::u16string tempFolder;       // where the installer and the watcher copy go
  std::u16string localDataFolder;  // LOCALAPPDATA\Selvarine, empty when unusable
  std::u16string exePath;          // copied as the watcher
  std::u16string msiexecPath;
  std::function<bool(const std::u16string& text)> askYesNo;
  std::function<void(uint32_t textId, bool warning)> showMessage;
  std::function<void(const std::u16string& url)> openPage;
  // Called only when the debug log is on (and from the threads as well).
  std::function<bool()> logEnabled;
  std::function<void(std::string_view text)> log;
  std::function<uint64_t()> now;  // seconds since 1970
};

// The real environment of the app: WinHTTP, WinVerifyTrust, CreateProcess, message boxes.
UpdaterEnvironment defaultUpdaterEnvironment(SettingsBackend* store, bool portable);

class Updater {
 public:
  explicit Updater(UpdaterEnvironment env) : env_(std::move(env)) {}

  // Start the threads; they report to the window with UpdateCheckResultMessage and
  // UpdateDownloadResultMessage. Nothing happens when a thread cannot be made.
  void startUpdateCheck(HWND window, bool manual);
  void startUpdateDownload(HWND window, const std::u16string& url);
  // The app window's handlers of both messages.
  void onUpdateResult(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The threads' bodies.
  UpdateCheckResult* runUpdateCheck(bool manual);
  DownloadResult runUpdateDownload(const std::u16string& url, std::u16string& path);

  void onUpdateCheckResult(HWND window, const UpdateCheckResult& result);
  void onUpdateDownloadResult(HWND window, DownloadResult code, const std::u16string* path);
  bool launchUpdateInstaller(const std::u16string& msiPath, const std::u16string& version);

  std::u16string pendingUpdateVersion;

 private:
  void log(std::string_view text);
  UpdaterEnvironment env_;
};

}  // namespace sln::app
