// Per-application language on Windows: a real window's identity, registry and portable values,
// the applang.txt file as the text service reads it, the window marks and the Vietnamese decision.
#include "direct/win/app_language_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/app_language_list.h"
#include "core/window_marks.h"

namespace sln::direct {
namespace {

// The portable store kept in memory only.
class NoIniFiles : public app::IniFiles {
 public:
  // Reads find no file and writes report success, so a value that a test reads back can only come
  // from what the IniBackend above holds in memory.
  std::optional<std::string> read(const std::u16string&, uint64_t) override { return std::nullopt; }
  bool writeReplacing(const std::u16string&, std::string_view) override { return true; }
  void createFolder(const std::u16string&) override {}
  void remove(const std::u16string&) override {}
};

// Global so that a test can change the layout between two calls; fakeLayout gives the same answer
// for any thread. The value outlives a test, so a test that depends on it sets it first.
uint16_t gFakeLangId = 0x042A;
uint16_t fakeLayout(uint32_t) { return gFakeLangId; }

std::wstring environment(const wchar_t* name) {
  wchar_t value[32768];
  DWORD n = GetEnvironmentVariableW(name, value, 32768);
  // On success the call returns the length without the terminator; for a buffer that is too small
  // it returns the size needed, and for a missing variable 0. The last two both become an empty
  // string.
  return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

std::string readFile(const std::wstring& path) {
  std::string text;
  // Binary mode keeps the line ends as they are on disk, so the tests compare exact bytes.
  FILE* file = _wfopen(path.c_str(), L"rb");
  // A marker that differs from the empty string, which is what an existing file without content
  // gives.
  if (!file) return "<missing>";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}

void setDword(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  // Opens the key or creates it when it is missing. A failed assertion leaves just this helper:
  // the failure is recorded, but the calling test goes on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// Writes a value of any registry type, for entries that are not proper DWORDs. The size is in
// bytes and, for a string, includes the terminator.
void setRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// An identity with nothing but its key, enough for the calls that look up or store a value without
// a window.
AppIdentity withKey(std::string key) {
  AppIdentity identity;
  identity.appKey = std::move(key);
  return identity;
}

// Gives a test a clean registry key, the default place and a hidden top window with one child. The
// place is process-wide state, so it is reset both before and after a test.
class AppLanguageWin : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageRegistryKey);
    useAppLanguagePlace({});
    top_ = CreateWindowExW(0, L"STATIC", L"top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                           nullptr);
    child_ = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD, 0, 0, 50, 20, top_, nullptr, nullptr, nullptr);
    // The macro leaves SetUp at once on failure; the test body is then skipped, but TearDown still
    // runs.
    ASSERT_TRUE(top_ && child_);
  }
  void TearDown() override {
    // Destroying the top window destroys its children too, including those a test adds.
    DestroyWindow(top_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppLanguageRegistryKey);
    // A test may have installed pointers to its own local store and default; they must not reach
    // the next test.
    useAppLanguagePlace({});
  }
  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(AppLanguageWin, IdentifiesAWindowOfThisProcess) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path, n);
  // Keeps what follows the last separator, so a full path ending in \Tests.exe would give
  // Tests.exe.
  std::u16string name(exe.begin() + exe.find_last_of(L"\\/") + 1, exe.end());

  AppIdentity identity = identifyApp(child_);
  EXPECT_EQ(identity.appKey, lowerAsciiNarrow(name));
  // Ties the test to the name of its executable: renaming the test program means changing this
  // string.
  EXPECT_EQ(identity.appKey, "tests_direct.exe");
  // Compared in lower case because the system may report a built-in class in other letter case
  // than the one it was created with.
  EXPECT_EQ(lowerAsciiNarrow(std::u16string(identity.className.begin(), identity.className.end())), "static");
  EXPECT_EQ(identity.threadId, GetCurrentThreadId());
  EXPECT_EQ(identity.processId, GetCurrentProcessId());
  EXPECT_EQ(identity.console, 0);

  // A null window must give an empty identity, with zeros for the ids and the console flag.
  AppIdentity none = identifyApp(nullptr);
  EXPECT_TRUE(none.appKey.empty() && none.className.empty());
  EXPECT_EQ(none.threadId + none.processId + none.console, 0u);
}

TEST_F(AppLanguageWin, EveryConsoleWindowIsKeyedConhost) {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  // The class belongs to this test process, whose own key is tests_direct.exe. Getting conhost.exe
  // below proves that the class name decides, not the program that owns the window.
  cls.lpszClassName = L"ConsoleWindowClass";
  RegisterClassW(&cls);
  HWND console = CreateWindowExW(0, L"ConsoleWindowClass", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 cls.hInstance, nullptr);
  ASSERT_TRUE(console);
  AppIdentity identity = identifyApp(console);
  EXPECT_EQ(identity.appKey, "conhost.exe");
  EXPECT_EQ(identity.className, "ConsoleWindowClass");
  EXPECT_EQ(identity.console, 1);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(console);
  UnregisterClassW(L"ConsoleWindowClass", cls.hInstance);
}

TEST_F(AppLanguageWin, RegistryValuesReadWithVietnameseAsTheDefault) {
  AppIdentity app = withKey("wordmodel-test.exe");
  EXPECT_EQ(readAppLanguage(app), 1u) << "no key yet";
  EXPECT_TRUE(writeAppLanguage(app, 0));
  EXPECT_EQ(readAppLanguage(app), 0u);
  EXPECT_EQ(readAppLanguage(withKey("other.exe")), 1u) << "no value";
  // 7 is not kept as it is: the value is brought down to 1 on writing, which the direct registry
  // read below confirms.
  EXPECT_TRUE(writeAppLanguage(app, 7));
  EXPECT_EQ(readAppLanguage(app), 1u);
  DWORD stored = 0, size = sizeof(stored);
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, L"wordmodel-test.exe", RRF_RT_REG_DWORD, nullptr,
                         &stored, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(stored, 1u);
  // An empty value name would address the key's default value, so an identity without a key is
  // refused on writing and reads as the default.
  EXPECT_FALSE(writeAppLanguage(withKey(""), 0));
  EXPECT_EQ(readAppLanguage(withKey("")), 1u);
  // Four bytes: the digit and its terminator, two bytes each. The size matches a DWORD, so the
  // type has to be checked, not just the length.
  setRaw(L"text.exe", REG_SZ, L"0", 4);
  EXPECT_EQ(readAppLanguage(withKey("text.exe")), 1u) << "not a DWORD";
}

TEST_F(AppLanguageWin, PortableValuesLiveInThePortableStoreWithItsDefault) {
  NoIniFiles files;
  app::IniBackend store(files, u"");
  std::atomic<bool> defaultVietnamese{false};
  // Store and default are passed by address and must outlive the calls below.
  useAppLanguagePlace({true, &store, &defaultVietnamese, nullptr});
  AppIdentity app = withKey("code.exe");
  EXPECT_EQ(readAppLanguage(app), 0u) << "startEnglish on: the default is English";
  EXPECT_TRUE(writeAppLanguage(app, 1));
  EXPECT_EQ(readAppLanguage(app), 1u);
  EXPECT_EQ(app::readPortableAppLanguage(store, u"code.exe"), std::optional<bool>(true));
  // Still the default of English, so the write above changed code.exe alone.
  EXPECT_EQ(readAppLanguage(withKey("conhost.exe")), 0u);
  // The registry is not touched.
  HKEY key = nullptr;
  // SetUp deleted the key, so a successful open would mean that one of the calls above had created
  // it.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kAppLanguageRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(exportAppLanguageFile(), AppLanguageExport::Portable);
}

// Points LOCALAPPDATA at a temporary folder named after the process id, so the export writes there
// and not into the user's real folder. The variable changes for this process only and is put back
// afterwards.
class AppLanguageFile : public AppLanguageWin {
 protected:
  void SetUp() override {
    AppLanguageWin::SetUp();
    // Saved before the variable is replaced further down; TearDown relies on it.
    saved_ = environment(L"LOCALAPPDATA");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    local_ = std::wstring(temp) + L"sln-applang-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(local_.c_str(), nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
    file_ = local_ + L"\\Selvarine\\applang.txt";
  }
  void TearDown() override {
    DeleteFileW(file_.c_str());
    // One test puts a folder where the temporary file would go. Folders are removed from the
    // inside out, because RemoveDirectoryW fails on one that is not empty.
    RemoveDirectoryW((file_ + L".tmp").c_str());
    RemoveDirectoryW((local_ + L"\\Selvarine").c_str());
    RemoveDirectoryW(local_.c_str());
    // Passing null deletes the variable, which restores the state of a machine where it was not
    // set.
    SetEnvironmentVariableW(L"LOCALAPPDATA", saved_.empty() ? nullptr : saved_.c_str());
    AppLanguageWin::TearDown();
  }
  std::wstring saved_, local_, file_;
};

TEST_F(AppLanguageFile, MirrorsTheDwordValuesSortedAsTheTextServiceReadsThem) {
  setDword(L"b.exe", 1);
  setDword(L"Code.EXE", 0);
  std::wstring longText(300, L'x');
  // 602 bytes of data, far more than a DWORD. Such an entry is left out, and it must not end the
  // listing of the others.
  setRaw(L"note", REG_SZ, longText.c_str(), DWORD((longText.size() + 1) * sizeof(wchar_t)));
  const char small[2] = {1, 0};
  // Two bytes of another type, also left out of the file.
  setRaw(L"small.exe", REG_BINARY, small, 2);
  setDword(L"a.exe", 5);
  setDword(L"Ti\u1EBFng.exe", 0);
  ASSERT_EQ(exportAppLanguageFile(), AppLanguageExport::Written);
  const std::string text = readFile(file_);
  // Names are in lower case and sorted, the 5 of a.exe has become 1, and the one non-ASCII letter
  // has turned into an underscore.
  EXPECT_EQ(text, "a.exe\t1\nb.exe\t1\ncode.exe\t0\nti_ng.exe\t0\n");
  AppLanguageMap read;
  parseAppLangMirror(text, read);
  EXPECT_FALSE(appLangFor(read, "code.exe"));
  EXPECT_TRUE(appLangFor(read, "a.exe"));
  // No temporary file may be left behind after a successful export.
  EXPECT_EQ(GetFileAttributesW((file_ + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AppLanguageFile, NoValuesGiveAnEmptyFileAndAFailedWriteKeepsThePreviousOne) {
  ASSERT_EQ(exportAppLanguageFile(), AppLanguageExport::Written);
  // An empty file, not a missing one: readFile would return its marker otherwise.
  EXPECT_EQ(readFile(file_), "");
  setDword(L"a.exe", 0);
  ASSERT_EQ(exportAppLanguageFile(), AppLanguageExport::Written);
  ASSERT_EQ(readFile(file_), "a.exe\t0\n");
  // The temporary name is taken by a folder: nothing can be written, the old file stays.
  ASSERT_TRUE(CreateDirectoryW((file_ + L".tmp").c_str(), nullptr));
  setDword(L"b.exe", 0);
  EXPECT_EQ(exportAppLanguageFile(), AppLanguageExport::WriteFailed);
  EXPECT_EQ(readFile(file_), "a.exe\t0\n");
  // TearDown restores the variable from saved_, so removing it here does not affect later tests.
  SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
  EXPECT_EQ(exportAppLanguageFile(), AppLanguageExport::NoFolder);
}

TEST_F(AppLanguageWin, MarksAreReadFromTheRootWindow) {
  EXPECT_EQ(windowLangMark(child_), 0u);
  SetPropW(top_, kLangMarkProperty, reinterpret_cast<HANDLE>(uintptr_t{2}));
  // The property sits on the top window and the child is asked, so the lookup has to climb to the
  // root.
  EXPECT_EQ(windowLangMark(child_), 2u);
  SetPropW(top_, kLangMarkProperty, reinterpret_cast<HANDLE>(uintptr_t{1}));
  EXPECT_EQ(windowLangMark(top_), 1u);
  // Out of range, and therefore the same as no mark.
  SetPropW(top_, kLangMarkProperty, reinterpret_cast<HANDLE>(uintptr_t{7}));
  EXPECT_EQ(windowLangMark(child_), 0u);
  RemovePropW(top_, kLangMarkProperty);
  EXPECT_EQ(windowLangMark(nullptr), 0u);

  EXPECT_EQ(readTypedWord(child_), 0u);
  // The shift binds tighter than the or: 9 << 6 is 576, plus 8 gives 584.
  SetPropW(top_, kTypedWordProperty, reinterpret_cast<HANDLE>(uintptr_t{8 | 9 << 6}));
  EXPECT_EQ(readTypedWord(child_), uint32_t{8 | 9 << 6});
  // Cutting this to 32 bits would leave 8, which looks like a normal value. The reader returns
  // 0x40000000 instead, so the two can be told apart.
  SetPropW(top_, kTypedWordProperty, reinterpret_cast<HANDLE>(uintptr_t{1} << 40 | 8));
  EXPECT_EQ(readTypedWord(child_), 0x40000000u) << "not a value the text service writes";
  RemovePropW(top_, kTypedWordProperty);
  EXPECT_EQ(readTypedWord(nullptr), 0u);
}

TEST_F(AppLanguageWin, PasswordFocusOfAThread) {
  HWND password = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 0, 0, 80, 20, top_, nullptr,
                                  nullptr, nullptr);
  HWND plain = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 30, 80, 20, top_, nullptr, nullptr, nullptr);
  // The parent has to be shown before the focus is moved, and the assertion on GetFocus makes sure
  // the move worked before the real check.
  ShowWindow(top_, SW_SHOW);
  SetFocus(password);
  ASSERT_EQ(GetFocus(), password);
  EXPECT_TRUE(isFocusPasswordField(GetCurrentThreadId()));
  SetFocus(plain);
  EXPECT_FALSE(isFocusPasswordField(GetCurrentThreadId()));
  // 0 is the thread id that identifyApp gives for a null window; it must not be answered with the
  // focus of some other thread.
  EXPECT_FALSE(isFocusPasswordField(0));
}

TEST_F(AppLanguageWin, VietnameseOnForFollowsTheMarkTheLayoutAndTheStoredValue) {
  AppLanguagePlace installed;
  installed.layoutLangId = fakeLayout;
  useAppLanguagePlace(installed);
  AppIdentity identity = identifyApp(child_);
  gFakeLangId = 0x042A;
  EXPECT_TRUE(isVietnameseOnFor(child_, identity));
  // The layout is still Vietnamese, so the stored 0 alone turns the answer to false.
  writeAppLanguage(identity, 0);
  EXPECT_FALSE(isVietnameseOnFor(child_, identity));
  SetPropW(top_, kLangMarkProperty, reinterpret_cast<HANDLE>(uintptr_t{1}));
  EXPECT_TRUE(isVietnameseOnFor(child_, identity)) << "the text service's mark wins";
  RemovePropW(top_, kLangMarkProperty);
  // With 1 stored and the mark gone, the English layout is the sole reason for the next false.
  writeAppLanguage(identity, 1);
  gFakeLangId = 0x0409;
  EXPECT_FALSE(isVietnameseOnFor(child_, identity)) << "an English layout in the thread";

  NoIniFiles files;
  app::IniBackend store(files, u"");
  std::atomic<bool> defaultVietnamese{true};
  // In portable mode the layout and mark rules turn round: a Vietnamese layout or a mark means
  // that something else does the typing, so the answer is false. The store starts empty, so the
  // default of true decides until a value is written.
  AppLanguagePlace portable{true, &store, &defaultVietnamese, fakeLayout};
  useAppLanguagePlace(portable);
  EXPECT_TRUE(isVietnameseOnFor(child_, identity));
  gFakeLangId = 0x042A;
  EXPECT_FALSE(isVietnameseOnFor(child_, identity)) << "a Vietnamese keyboard is in charge";
  gFakeLangId = 0x0409;
  SetPropW(top_, kLangMarkProperty, reinterpret_cast<HANDLE>(uintptr_t{1}));
  EXPECT_FALSE(isVietnameseOnFor(child_, identity)) << "the text service is in charge";
  RemovePropW(top_, kLangMarkProperty);
  // The layout is English and the mark is gone, so here the stored value decides.
  writeAppLanguage(identity, 0);
  EXPECT_FALSE(isVietnameseOnFor(child_, identity));
}

}  // namespace
}  // namespace sln::direct
