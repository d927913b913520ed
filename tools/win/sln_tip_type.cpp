// sln-tip-type: types lines of keys through the real text-service DLL on the TSF test
// host and prints the document after each line, as sln-type does for the bare session.
//
//   printf 'vieetj \n' | sln-tip-type --host edit        -> việt
//   sln-tip-type --host composition --exe chrome.exe "tieengs "
//
// Hosts: edit (ordinary in-place field), composition (a console: composition only),
// async (a transitory store without a parent), refusing (refuses every edit session),
// readonly, transitory (a transitory field whose parent takes the edits), ime (a
// CUAS-emulated field of an IMM application: keys the service eats never reach it).
// The application types every key the service lets through, on the US layout.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/support/typing_driver.h"
#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/tsf_host.h"
#include "tip/win/guids.h"

namespace {

using sln::tip::host::HostContext;
using sln::tip::host::HostDocumentMgr;
using sln::tip::host::HostProfile;
using sln::tip::host::TsfHost;

// Runs a text-service DLL inside a simulated TSF host and prints the document that each line of
// keys leaves behind. Every line gets its own host, document and service instance, so nothing in
// them carries over to the next. A key goes to the service first, and the simulated application
// types it only if the service did not eat it. When another executable name is asked for, the
// program copies itself under that name, runs the copy with the remaining arguments and passes on
// its exit code.
int usage() {
  std::fputs(
      "usage: sln-tip-type [--host edit|composition|async|refusing|readonly|transitory|ime] [--exe NAME]\n"
      "                    [--dll PATH] [KEYS...]\n"
      "Types KEYS (or each line of standard input) through the text service into an empty field\n"
      "of the chosen host and prints the field. In the keys, \\b is one Backspace.\n",
      stderr);
  return 2;
}

// An empty exe means that the program keeps its own name; dll is filled with a built-in default
// before the arguments are read.
struct Options {
  std::string host = "edit";
  std::wstring exe;
  std::wstring dll;
};

// Keeps references to the options and the DLL, so both must outlive it. The host exists only while
// a line is being typed.
class Typist {
 public:
  Typist(const Options& options, sln::tip::host::TipDll& dll) : options_(options), dll_(dll) {}

  // Builds the chosen host, activates the service in it, types the keys and copies the document
  // text to shown. False means an unknown host name or a service that could not be created or
  // activated; shown is then unchanged.
  bool typeLine(const std::u32string& keys, std::u16string& shown) {
    host_ = std::make_unique<TsfHost>();
    HostProfile profile;
    DWORD flags = 0;
    HostDocumentMgr* target = nullptr;
    HostDocumentMgr* focused = nullptr;
    if (options_.host == "composition") {
      flags = TF_TMAE_CONSOLE;
    } else if (options_.host == "async") {
      profile.transitory = true;
    } else if (options_.host == "refusing") {
      profile.refuseSessions = true;
    } else if (options_.host == "readonly") {
      profile.readOnly = true;
    } else if (options_.host == "transitory") {
      // Two documents: the focus goes to the transitory child, but target stays the parent, and
      // the result is read from there.
      target = host_->addDocument({}, u"");
      HostProfile child;
      child.transitory = true;
      child.windowClass = L"Edit";
      focused = host_->addDocument(child, u"");
      host_->setTransitoryParent(focused, target);
    } else if (options_.host == "ime") {
      profile.transitory = true;
    } else if (options_.host != "edit") {
      return false;
    }
    // The other hosts have a single document, which is both focused and read.
    if (focused == nullptr) {
      focused = host_->addDocument(profile, u"");
      target = focused;
      if (options_.host == "ime") host_->setCuasEmulated(focused);
    }
    // The focus is set before activation, so the service finds a focused document when it starts.
    host_->focus(focused);
    sln::tip::host::ComPtr<IClassFactory> factory;
    if (FAILED(dll_.getClassObject(sln::tip::kTextServiceClsid, IID_IClassFactory, factory.putVoid())) || !factory) {
      return false;
    }
    sln::tip::host::ComPtr<ITfTextInputProcessorEx> service;
    if (FAILED(factory->CreateInstance(nullptr, IID_ITfTextInputProcessorEx, service.putVoid())) || !service) {
      return false;
    }
    if (FAILED(host_->activate(service.get(), flags))) return false;
    HostContext* context = host_->context(target);
    for (char32_t key : keys) typeKey(context, key);
    // The text is copied out while the host that owns the document still exists.
    shown = context->document().text;
    host_->deactivate();
    // The service and its factory are released before the host shuts down, so neither reference
    // outlasts it.
    service.reset();
    factory.reset();
    host_->shutdown();
    host_.reset();
    return true;
  }

 private:
  // Sends one character as a key press, with Shift around it if needed, and then plays the
  // application's part for a key that was not eaten.
  void typeKey(HostContext* context, char32_t key) {
    WPARAM vk = 0;
    bool shift = false;
    if (key == U'\b') {
      vk = VK_BACK;
    } else if (key < 0x80) {
      SHORT scan = VkKeyScanW(static_cast<WCHAR>(key));
      if (scan == -1) return;
      // The low byte is the virtual key and bit 0x100 means Shift: on the US layout "A" gives
      // 0x141, so vk is 0x41 with Shift held.
      vk = scan & 0xFF;
      shift = (scan & 0x100) != 0;
    } else {
      return;  // the US layout has no key for it
    }
    if (shift) host_->keyDown(VK_SHIFT);
    const bool eaten = host_->keyDown(vk);
    host_->keyUp(vk);
    if (shift) host_->keyUp(VK_SHIFT);
    // An eaten key belongs to the service; inserting it here as well would put the character in
    // twice.
    if (eaten) return;
    sln::tip::host::HostDocument& doc = context->document();
    if (key == U'\b') {
      // Backspace removes the selection if there is one, else the unit before the caret; at the
      // start of the text it does nothing.
      if (doc.selectionEnd > doc.selectionStart) {
        host_->applicationEdit(context, doc.selectionStart, doc.selectionEnd, u"");
      } else if (doc.selectionStart > 0) {
        host_->applicationEdit(context, doc.selectionStart - 1, doc.selectionStart, u"");
      }
    } else {
      // Typing replaces the selected span; with a bare caret start equals end, and this is a plain
      // insertion.
      host_->applicationEdit(context, doc.selectionStart, doc.selectionEnd,
                             std::u16string(1, static_cast<char16_t>(key)));
    }
  }

  const Options& options_;
  sln::tip::host::TipDll& dll_;
  std::unique_ptr<TsfHost> host_;
};

std::wstring ownPath() {
  wchar_t buffer[MAX_PATH];
  DWORD units = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return std::wstring(buffer, units);
}

// The name after the last separator; a path without one is returned whole.
std::wstring fileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The text service reads the executable's name: run a copy of this program under it.
int runAs(const std::wstring& exe) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps the folders of runs going on at the same time apart.
  std::wstring folder = std::wstring(temp) + L"sln-tip-type-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring copy = folder + L"\\" + exe;
  if (!CopyFileW(ownPath().c_str(), copy.c_str(), FALSE)) return 1;
  std::wstring command = L"\"" + copy + L"\"";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    // --exe and its value are left out, so the copy runs the keys itself instead of starting yet
    // another copy.
    if (std::wstring(argv[i]) == L"--exe" && i + 1 < argc) {
      ++i;
      continue;
    }
    command += L" \"" + std::wstring(argv[i]) + L"\"";
  }
  LocalFree(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, so it gets a mutable buffer with its own
  // terminator.
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(0);
  // Stays 1 if the copy cannot be started, so the caller sees a failure.
  DWORD code = 1;
  // Handles are inherited, so redirected input and output reach the copy too.
  if (CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    // Waiting comes before the cleanup below, since Windows does not delete the image of a running
    // program.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  return static_cast<int>(code);
}

void printLine(const std::u16string& text) {
  const std::string utf8 = sln::utf16ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed per line, so a reader on a pipe sees each result at once.
  std::fflush(stdout);
}

std::string stripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  Options options;
  options.dll = SLN_TIP_TYPE_DLL;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--host" && i + 1 < argc) {
      // Windows wide characters are UTF-16 units, so the argument can be taken over unit by unit.
      std::u16string value(reinterpret_cast<const char16_t*>(argv[++i]));
      options.host = sln::utf16ToUtf8(value);
    } else if (a == L"--exe" && i + 1 < argc) {
      options.exe = argv[++i];
    } else if (a == L"--dll" && i + 1 < argc) {
      options.dll = argv[++i];
    } else if (a.size() >= 2 && a[0] == L'-' && a[1] == L'-') {
      // Also reached by a known option without its value, such as a final --host.
      return usage();
    } else {
      inputs.push_back(sln::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(a.c_str()))));
    }
  }
  // Names are compared without case, as Windows file names are: asking for the name already in use
  // starts no copy.
  if (!options.exe.empty() && _wcsicmp(fileName(ownPath()).c_str(), options.exe.c_str()) != 0) {
    return runAs(options.exe);
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int result = 0;
  {
    // The inner block destroys the typist and then the DLL wrapper before CoUninitialize runs at
    // the end.
    sln::tip::host::TipDll dll(options.dll);
    if (!dll.loaded()) {
      std::fputs("sln-tip-type: cannot load the text service\n", stderr);
      CoUninitialize();
      return 1;
    }
    Typist typist(options, dll);
    auto typeOne = [&](const std::string& keys) {
      std::u16string shown;
      if (!typist.typeLine(sln::test::unescapeKeys(keys), shown)) {
        std::fputs("sln-tip-type: the host could not run the text service\n", stderr);
        // One failed line makes the exit code 1, but the lines after it are still typed.
        result = 1;
        return;
      }
      printLine(shown);
    };
    if (!inputs.empty()) {
      for (const std::string& input : inputs) typeOne(input);
    } else {
      char buffer[4096];
      std::string line;
      while (std::fgets(buffer, sizeof buffer, stdin)) {
        line += buffer;
        // No newline yet means that the buffer was full or the input ended, so the piece waits for
        // the rest.
        if (line.empty() || line.back() != '\n') continue;
        typeOne(stripLineEnd(line));
        line.clear();
      }
      if (!line.empty()) typeOne(stripLineEnd(line));
    }
  }
  CoUninitialize();
  return result;
}
