// The debug log's Win32 platform: local clock, the shared append-only file, process facts.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "sln_version.h"

namespace sln {

namespace {

// The pointer lasts only as long as text. A temporary passed inside a call, as in createFolder,
// lives until that call returns.
const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Finds a function in a module that is already loaded, without loading it or adding a reference.
// Returns null when the module or the export is absent, so callers test the result before use.
template <typename Fn>
Fn systemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  // Through void(*)(): the documented signature differs from FARPROC's.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// Lets other processes read, append to and rename the log while this one has it open. Both opens
// in openForAppend need it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000;

uint64_t fileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Owns the handle from construction on. canRename must be false when the handle was opened without
// DELETE access.
class Win32LogFile final : public LogFile {
 public:
  Win32LogFile(HANDLE handle, bool canRename) : handle_(handle), canRename_(canRename) {}
  ~Win32LogFile() override { CloseHandle(handle_); }

  bool size(uint64_t& out) override {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(handle_, &value) || value.QuadPart < 0) return false;
    out = static_cast<uint64_t>(value.QuadPart);
    return true;
  }

  bool lastWrite(LogFileStamp& out) override {
    FILETIME written;
    if (!GetFileTime(handle_, nullptr, nullptr, &written)) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    // Converts with the zone rules for the date of the write, not today's, so a write from the
    // other side of a daylight saving change keeps its right local day. Nothing is stored in out
    // until both conversions have succeeded.
    if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      return false;
    }
    // The unsigned difference is read as signed, so a write time ahead of the clock gives a
    // negative age. A delta of 25000000 gives 2 seconds.
    const int64_t delta = static_cast<int64_t>(fileTimeValue(now) - fileTimeValue(written));
    out.secondsAgo = delta / static_cast<int64_t>(kFileTimeUnitsPerSecond);
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    return true;
  }

  bool renameTo(std::u16string_view newPath) override {
    if (!canRename_) return false;
    // Through this handle, not by path: when another process has rotated meanwhile, the
    // path already names its fresh file, and moving that would destroy the old log.
    const size_t nameBytes = newPath.size() * sizeof(wchar_t);
    // The header up to FileName, the name and a terminator: ten characters need 20 + 2 bytes after
    // the header. The zero fill supplies the terminator, which FileNameLength leaves out.
    std::string buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t), '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // A file already at newPath is replaced.
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, newPath.data(), nameBytes);
    return SetFileInformationByHandle(handle_, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
  }

  bool append(std::string_view bytes) override {
    // A larger size would be cut by the cast to DWORD below.
    if (bytes.size() > MAXDWORD) return false;
    DWORD written = 0;
    // The handle has append access without general write access, so the system puts the bytes at
    // the current end of the file, even when other processes have added lines since the open.
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return false;
    return written == bytes.size();
  }

 private:
  HANDLE handle_;
  bool canRename_;
};

class Win32DebugLogPlatform final : public DebugLogPlatform {
 public:
  LogTime localTime() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
  }

  uint64_t tickCount() override { return GetTickCount64(); }

  uint32_t processId() override { return GetCurrentProcessId(); }

  bool executablePath(std::u16string& out) override { return modulePath(nullptr, out); }

  // Each fact is gathered on its own; one that can't be read leaves its field as SystemContext
  // sets it up.
  SystemContext systemContext() override {
    SystemContext context;
    context.version = SLN_VERSION_TEXT;
    HMODULE self = nullptr;
    // Finds the module that holds this code, which may be a DLL, while executablePath names the
    // process's program. The reference count is unchanged, so nothing has to be released.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&systemDebugLogPlatform), &self)) {
      modulePath(self, context.moduleFileName);
    }
#if defined(__aarch64__)
    // Fixed at build time. It can differ from nativeMachine below when the module runs under
    // emulation.
    context.moduleMachine = 0xAA64;
#elif defined(__x86_64__)
    context.moduleMachine = 0x8664;
#elif defined(__i386__)
    context.moduleMachine = 0x014C;
#endif
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    // Looked up at run time because older Windows lacks it; a static import would keep the module
    // from loading there.
    if (auto isWow64Process2 = systemFunction<IsWow64Process2Fn>(L"kernel32.dll", "IsWow64Process2")) {
      USHORT process = 0;
      USHORT native = 0;
      if (isWow64Process2(GetCurrentProcess(), &process, &native)) context.nativeMachine = native;
    }
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Unlike GetVersionEx, its answer doesn't depend on the program's manifest. The size field
    // must be set before the call, and 0 means success.
    if (auto rtlGetVersion = systemFunction<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion")) {
      OSVERSIONINFOW version = {};
      version.dwOSVersionInfoSize = sizeof version;
      if (rtlGetVersion(&version) == 0) {
        context.windowsMajor = version.dwMajorVersion;
        context.windowsMinor = version.dwMinorVersion;
        context.windowsBuild = version.dwBuildNumber;
      }
    }
    readToken(context);
    return context;
  }

  std::u16string environment(const char16_t* name) override {
    std::u16string value(128, u'\0');
    // A 200-character value doesn't fit at first: the call returns 201, the buffer grows to that,
    // and the next call returns 200. It loops because another thread may lengthen the value
    // between calls. An unset and an empty variable both give an empty string.
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD length = GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name),
                                                   reinterpret_cast<wchar_t*>(value.data()),
                                                   static_cast<DWORD>(value.size()));
      if (length == 0) return {};
      if (length < value.size()) {
        value.resize(length);
        return value;
      }
      value.resize(length);  // the size asked for, with its NUL
    }
  }

  std::u16string tempFolder() override {
    std::u16string path(MAX_PATH + 1, u'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), reinterpret_cast<wchar_t*>(path.data()));
    // A length at or past the buffer size is the size needed, not a path that was written.
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return path;
  }

  // Makes the last folder of the path only. The result is dropped, so a folder that already exists
  // is no error.
  void createFolder(std::u16string_view path) override { CreateDirectoryW(wide(std::u16string(path)), nullptr); }

  std::unique_ptr<LogFile> openForAppend(std::u16string_view path) override {
    const std::u16string name(path);
    // FILE_READ_ATTRIBUTES is what size and lastWrite need. DELETE is added in the first try
    // because renameTo needs it.
    constexpr DWORD kAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    HANDLE handle = CreateFileW(wide(name), kAccess | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool canRename = true;
    // Other errors, such as denied access, are not retried and end in null.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
      // Someone has the log open without delete sharing (a viewer): append, but leave
      // the rotation to a later line.
      handle = CreateFileW(wide(name), kAccess, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      canRename = false;
    }
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32LogFile>(handle, canRename);
  }

  // The copy adds the terminator a view may lack. A NUL inside the text ends the output there.
  void debuggerOutput(std::string_view text) override { OutputDebugStringA(std::string(text).c_str()); }

  // Not recursive: a thread that already holds the lock would wait for itself. It covers this
  // process only.
  void lock() override { AcquireSRWLockExclusive(&lock_); }
  void unlock() override { ReleaseSRWLockExclusive(&lock_); }

 private:
  static bool modulePath(HMODULE module, std::u16string& out) {
    std::u16string path(1024, u'\0');
    const DWORD length =
        GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    // A result equal to the buffer size means the path was cut, so it counts as failure and out
    // stays untouched.
    if (length == 0 || length >= path.size()) return false;
    path.resize(length);
    out = std::move(path);
    return true;
  }

  static void readToken(SystemContext& context) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    // The SID lies in this same buffer, after the structure that points to it, so it must be read
    // before the buffer goes out of scope.
    alignas(8) unsigned char label[256];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &size)) {
      PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label)->Label.Sid;
      // The level is the SID's last sub-authority: S-1-16-8192 has one, so index 0 gives 8192. The
      // count test keeps the index from wrapping below zero.
      const UCHAR count = *GetSidSubAuthorityCount(sid);
      if (count > 0) context.integrityRid = *GetSidSubAuthority(sid, count - 1);
    }
    TOKEN_ELEVATION elevation = {};
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
      context.elevated = elevation.TokenIsElevated != 0;
    }
    DWORD appContainer = 0;
    if (GetTokenInformation(token, TokenIsAppContainer, &appContainer, sizeof appContainer, &size)) {
      context.appContainer = appContainer != 0;
    }
    CloseHandle(token);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace

DebugLogPlatform& systemDebugLogPlatform() {
  // Never deleted, so logging still works while other static objects are destroyed at exit. The
  // first call creates it, even when several threads arrive at once.
  static Win32DebugLogPlatform* platform = new Win32DebugLogPlatform();
  return *platform;
}

}  // namespace sln
