// A second writer for the rotation race test: logs one line over the real Win32 log, but
// holds its rename until the other writer has measured too, and (as "second") until the
// "first" writer has rotated and written its fresh file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/debug_log.h"

namespace {

constexpr DWORD kGateMs = 15000;

struct Gates {
  bool first = false;
  HANDLE mine = nullptr;        // set once this writer has measured and decided to rotate
  HANDLE other = nullptr;       // the other writer's
  HANDLE firstWrote = nullptr;  // the first writer has written after its rotation
  bool renamed = false;
  bool timedOut = false;
};

Gates gates;

void wait(HANDLE event) {
  if (WaitForSingleObject(event, kGateMs) != WAIT_OBJECT_0) gates.timedOut = true;
}

class GatedFile final : public sln::LogFile {
 public:
  explicit GatedFile(std::unique_ptr<sln::LogFile> inner) : inner_(std::move(inner)) {}
  bool size(uint64_t& out) override { return inner_->size(out); }
  bool lastWrite(sln::LogFileStamp& out) override { return inner_->lastWrite(out); }
  bool renameTo(std::u16string_view newPath) override {
    SetEvent(gates.mine);
    wait(gates.other);
    if (!gates.first) wait(gates.firstWrote);
    gates.renamed = true;
    return inner_->renameTo(newPath);
  }
  bool append(std::string_view bytes) override {
    const bool written = inner_->append(bytes);
    if (gates.first && gates.renamed) SetEvent(gates.firstWrote);
    return written;
  }

 private:
  std::unique_ptr<sln::LogFile> inner_;
};

class GatedPlatform final : public sln::DebugLogPlatform {
 public:
  explicit GatedPlatform(sln::DebugLogPlatform& inner) : inner_(inner) {}
  sln::LogTime localTime() override { return inner_.localTime(); }
  uint64_t tickCount() override { return inner_.tickCount(); }
  uint32_t processId() override { return inner_.processId(); }
  bool executablePath(std::u16string& out) override { return inner_.executablePath(out); }
  sln::SystemContext systemContext() override { return inner_.systemContext(); }
  std::u16string environment(const char16_t* name) override { return inner_.environment(name); }
  std::u16string tempFolder() override { return inner_.tempFolder(); }
  void createFolder(std::u16string_view path) override { inner_.createFolder(path); }
  std::unique_ptr<sln::LogFile> openForAppend(std::u16string_view path) override {
    std::unique_ptr<sln::LogFile> file = inner_.openForAppend(path);
    if (!file) return nullptr;
    return std::make_unique<GatedFile>(std::move(file));
  }
  void debuggerOutput(std::string_view text) override { inner_.debuggerOutput(text); }
  void lock() override { inner_.lock(); }
  void unlock() override { inner_.unlock(); }

 private:
  sln::DebugLogPlatform& inner_;
};

HANDLE event(const std::string& name) { return CreateEventA(nullptr, TRUE, FALSE, name.c_str()); }

}  // namespace

// debug_log_rotate_helper first|second <event name prefix>
int main(int argc, char** argv) {
  if (argc != 3) return 64;
  gates.first = std::strcmp(argv[1], "first") == 0;
  const std::string prefix = argv[2];
  gates.mine = event(prefix + (gates.first ? "-measured-first" : "-measured-second"));
  gates.other = event(prefix + (gates.first ? "-measured-second" : "-measured-first"));
  gates.firstWrote = event(prefix + "-first-wrote");
  if (!gates.mine || !gates.other || !gates.firstWrote) return 65;

  GatedPlatform platform(sln::systemDebugLogPlatform());
  sln::DebugLog log(platform);
  log.logLine("app", std::string("rotating writer ") + argv[1]);
  if (!gates.renamed) return 2;  // this writer did not rotate: the race was not staged
  return gates.timedOut ? 3 : 0;
}
