// Console and UI Automation readers of the echo worker; UI Automation objects stay on the worker thread.
#include "direct/win/field_readers.h"

#include <oleauto.h>

#include <string>
#include <vector>

#include "core/text_sink.h"
#include "direct/win/uia_declarations.h"

namespace sln::direct {
namespace {

// Reads back the text just before the caret so the echo worker can compare it with the word it
// typed. The class name picks the path: a classic console goes to readConsoleEcho, which borrows
// that console for one read, and other windows go through readUia on the focus window. Readings
// start as Unverifiable and change to Match or Mismatch once text was really obtained, so a failed
// call is never counted against the field. The automation object is created on first use and kept
// for later reads, while the element, patterns and ranges are released at the end of each read.
constexpr wchar_t kConsoleClass[] = L"ConsoleWindowClass";
constexpr DWORD kUiaConnectionTimeoutMs = 1000;
constexpr DWORD kUiaTransactionTimeoutMs = 2000;

// While attached, a Ctrl+C or Ctrl+Break typed in that console reaches this process too, and
// the default handler would end the app.
BOOL WINAPI ignoreConsoleBreaks(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Owns one COM reference and releases it at scope end. Copying is deleted because a copy would
// release the same reference twice.
template <typename T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p != nullptr) p->Release();
  }
  // Hands out the raw slot without releasing what it holds, so pass it to one call on a fresh
  // ComRef; filling it twice would leak the first reference.
  T** put() { return &p; }
  void** putVoid() { return reinterpret_cast<void**>(&p); }
};

struct Bstr {
  BSTR s = nullptr;
  ~Bstr() { SysFreeString(s); }
  std::u16string text() const {
    // The length comes from the BSTR's own prefix, so embedded null characters survive; a null
    // BSTR reads as empty text.
    return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(s), SysStringLen(s));
  }
};

class SystemFieldReader final : public FieldReader {
 public:
  ~SystemFieldReader() override {
    // This is a COM call, so the reader has to be destroyed while the worker's apartment is still
    // initialized.
    if (automation_ != nullptr) automation_->Release();
  }

  EchoReading readField(HWND window, HWND focus, std::wstring_view className, std::u16string_view word) override {
    if (className == kConsoleClass) {
      // Stays 0 when the window is already gone, which readConsoleEcho answers as unverifiable.
      DWORD processId = 0;
      GetWindowThreadProcessId(window, &processId);
      return readConsoleEcho(processId, word);
    }
    return readUia(focus != nullptr ? focus : window, word);
  }

 private:
  uia::IUIAutomation* automation() {
    if (automation_ == nullptr && !creationFailed_) {
      const HRESULT hr = CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                          uia::kIidIUIAutomation, reinterpret_cast<void**>(&automation_));
      if (FAILED(hr)) {
        automation_ = nullptr;
        // Remembered so that a failed creation is not repeated on each request; from then on UI
        // Automation reads stay unverifiable for this reader.
        creationFailed_ = true;
      }
    }
    if (automation_ != nullptr && !timeoutsSet_) {
      // Set before the query, so a system without IUIAutomation2 is asked once and then runs with
      // the default timeouts.
      timeoutsSet_ = true;
      ComRef<uia::IUIAutomation2> second;
      if (SUCCEEDED(automation_->QueryInterface(uia::kIidIUIAutomation2, second.putVoid())) && second.p != nullptr) {
        second.p->put_ConnectionTimeout(kUiaConnectionTimeoutMs);
        second.p->put_TransactionTimeout(kUiaTransactionTimeoutMs);
      }
    }
    return automation_;
  }

  // Tries the text pattern first because it knows where the caret is. Any failed step there falls
  // through to the value pattern, which has the whole text but no caret position.
  EchoReading readUia(HWND window, std::u16string_view word) {
    EchoReading reading{EchoVerdict::Unverifiable, "uia (no pattern)"};
    uia::IUIAutomation* root = automation();
    if (root == nullptr) return reading;
    ComRef<uia::IUIAutomationElement> element;
    if (FAILED(root->ElementFromHandle(window, element.put())) || element.p == nullptr) return reading;

    ComRef<uia::IUIAutomationTextPattern> text;
    if (SUCCEEDED(element.p->GetCurrentPatternAs(uia::kTextPatternId, uia::kIidIUIAutomationTextPattern,
                                                 text.putVoid())) &&
        text.p != nullptr) {
      ComRef<uia::IUIAutomationTextRangeArray> ranges;
      int count = 0;
      ComRef<uia::IUIAutomationTextRange> range;
      if (SUCCEEDED(text.p->GetSelection(ranges.put())) && ranges.p != nullptr &&
          SUCCEEDED(ranges.p->get_Length(&count)) && count > 0 && SUCCEEDED(ranges.p->GetElement(0, range.put())) &&
          range.p != nullptr) {
        int moved = 0;
        Bstr shown;
        // Stretches the first selection range back by the word's length. With the caret after "xin
        // chao" and the word "chao", the range 8..8 becomes 4..8 and reads "chao". Near the start
        // of the field it moves less, and the shorter text then fails the comparison.
        if (SUCCEEDED(range.p->MoveEndpointByUnit(uia::kEndpointStart, uia::kUnitCharacter, -int(word.size()), &moved)) &&
            SUCCEEDED(range.p->GetText(-1, &shown.s))) {
          reading.method = "uia TextPattern";
          reading.verdict = endsWithText(shown.text(), word) ? EchoVerdict::Match : EchoVerdict::Mismatch;
          return reading;
        }
      }
    }

    ComRef<uia::IUIAutomationValuePattern> value;
    if (SUCCEEDED(element.p->GetCurrentPatternAs(uia::kValuePatternId, uia::kIidIUIAutomationValuePattern,
                                                 value.putVoid())) &&
        value.p != nullptr) {
      reading.method = "uia ValuePattern";
      Bstr current;
      if (SUCCEEDED(value.p->get_CurrentValue(&current.s))) {
        const std::u16string shown = current.text();
        // An empty value keeps the verdict Unverifiable. Without a caret the word may stand
        // anywhere in the value, so an older occurrence counts as a match too.
        if (!shown.empty()) reading.verdict = containsText(shown, word) ? EchoVerdict::Match : EchoVerdict::Mismatch;
      }
    }
    return reading;
  }

  uia::IUIAutomation* automation_ = nullptr;
  bool creationFailed_ = false;
  bool timeoutsSet_ = false;
};

}  // namespace

EchoReading readConsoleEcho(DWORD processId, std::u16string_view word) {
  EchoReading reading{EchoVerdict::Unverifiable, "console"};
  SetConsoleCtrlHandler(ignoreConsoleBreaks, TRUE);
  if (processId == 0 || !AttachConsole(processId)) {
    SetConsoleCtrlHandler(ignoreConsoleBreaks, FALSE);
    reading.method = "console (AttachConsole failed)";
    return reading;
  }
  // CONOUT$ names the active screen buffer of the console just attached, whatever this process's
  // standard handles point to.
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (GetConsoleScreenBufferInfo(out, &info) && info.dwCursorPosition.X > 0) {
      // The cursor column equals the number of cells before it: after "C:\>abc" it is 7, so cells
      // 0 to 6 are read and the word "abc" matches.
      const DWORD n = DWORD(info.dwCursorPosition.X);
      std::vector<wchar_t> row(n);
      DWORD read = 0;
      if (ReadConsoleOutputCharacterW(out, row.data(), n, COORD{0, info.dwCursorPosition.Y}, &read)) {
        const std::u16string text(reinterpret_cast<const char16_t*>(row.data()), read < n ? read : n);
        reading.verdict = endsWithText(text, word) ? EchoVerdict::Match : EchoVerdict::Mismatch;
      }
    }
    CloseHandle(out);
  }
  // Reached also when the buffer could not be opened or read. A process can be attached to one
  // console at a time, so staying attached would make the next AttachConsole fail.
  FreeConsole();
  SetConsoleCtrlHandler(ignoreConsoleBreaks, FALSE);
  return reading;
}

std::unique_ptr<FieldReader> createSystemFieldReader() { return std::make_unique<SystemFieldReader>(); }

}  // namespace sln::direct
