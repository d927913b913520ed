// A recording stand-in for the text framework's profile and category managers, for a
// throwaway Wine prefix: every registration call is appended as one line to the file
// named by SLN_TSF_RECORDER_LOG, and SLN_TSF_RECORDER_FAIL names calls to refuse
// ("RegisterProfile", "RegisterCategory={category GUID}", space separated).
#include <windows.h>
#include <objbase.h>
#include <msctf.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Counts the live manager objects, through the constructor and destructor of Recorder.
// DllCanUnloadNow reads it, so an object that skipped the count could outlive its module.
std::atomic<LONG> gObjects{0};

// Gives an empty string when the variable is unset, empty or does not fit. On a short buffer the
// system returns the size it needs, which is at least 1024 here, so a cut-off value is not used.
std::wstring environment(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  if (length == 0 || length >= 1024) return {};
  return std::wstring(buffer, length);
}

// The braced form takes 38 characters and a terminator, so 40 are enough. The braces stay in the
// text and are part of the names that the fail list has to spell out.
std::wstring guidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// The digits argument is a minimum width without the prefix: 0x42A with 4 gives 0x042A, and a
// longer value is not cut. Sixteen digits, the prefix and the terminator fit in the 32 characters.
std::wstring hex(unsigned long long value, int digits) {
  wchar_t text[32];
  swprintf(text, 32, L"0x%0*llX", digits, value);
  return text;
}

// The length comes from the caller, so the text needs no terminator. A null pointer is written
// without quotes, which tells it apart from an empty string.
std::wstring quoted(const WCHAR* text, ULONG length) {
  if (text == nullptr) return L"(null)";
  return L"\"" + std::wstring(text, length) + L"\"";
}

// One line per call, written and closed at once so another process can read it.
void record(const std::wstring& line) {
  // Without a log path the call is still answered, it just leaves no line.
  std::wstring path = environment(L"SLN_TSF_RECORDER_LOG");
  if (path.empty()) return;
  // Append access puts each write at the end of the file, and the sharing flags let other
  // processes hold it open meanwhile. The file is created when it does not exist yet.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::wstring full = line + L"\n";
  // The first conversion asks for the byte count and the second fills the string. Passing the
  // length instead of -1 keeps a terminating zero out of the log.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, full.c_str(), static_cast<int>(full.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, full.c_str(), static_cast<int>(full.size()), utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

// Spaces around both the list and the name make this a whole-word match: "RegisterCategory" alone
// does not refuse a call named "RegisterCategory={...}". An unset list holds two spaces and
// matches no name.
bool toldToFail(const std::wstring& call) {
  std::wstring list = L" " + environment(L"SLN_TSF_RECORDER_FAIL") + L" ";
  return list.find(L" " + call + L" ") != std::wstring::npos;
}

HRESULT answer(const std::wstring& call) { return toldToFail(call) ? E_ACCESSDENIED : S_OK; }

// Supplies the COM identity and lifetime shared by both managers. An object starts with one
// reference that belongs to its creator, and the last Release deletes it.
template <typename Interface>
class Recorder : public Interface {
 public:
  Recorder() { gObjects.fetch_add(1); }
  virtual ~Recorder() { gObjects.fetch_sub(1); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      // The caller receives its own reference and has to release it.
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Registering and unregistering a profile are recorded and answered; the other profile methods
// report E_NOTIMPL and leave no line.
class ProfileManager final : public Recorder<ITfInputProcessorProfileMgr> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateProfile(DWORD, LANGID, REFCLSID, REFGUID, HKL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateProfile(DWORD, LANGID, REFCLSID, REFGUID, HKL, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetProfile(DWORD, LANGID, REFCLSID, REFGUID, HKL, TF_INPUTPROCESSORPROFILE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumProfiles(LANGID, IEnumTfInputProcessorProfiles**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseInputProcessor(REFCLSID, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterProfile(REFCLSID clsid, LANGID langid, REFGUID profile, const WCHAR* description,
                                            ULONG descriptionLength, const WCHAR* iconFile, ULONG iconFileLength,
                                            ULONG iconIndex, HKL substitute, DWORD preferredLayout, WINBOOL enabled,
                                            DWORD flags) override {
    // The line is written before the answer is chosen, so a refused call shows up in the log too.
    // The field order is the format that readers of the log depend on.
    record(L"RegisterProfile " + guidText(clsid) + L" " + hex(langid, 4) + L" " + guidText(profile) + L" " +
           quoted(description, descriptionLength) + L" " + quoted(iconFile, iconFileLength) + L" " +
           std::to_wstring(iconIndex) + L" " + hex(reinterpret_cast<ULONG_PTR>(substitute), 8) + L" " +
           hex(preferredLayout, 1) + L" " + std::to_wstring(enabled) + L" " + hex(flags, 1));
    return answer(L"RegisterProfile");
  }
  HRESULT STDMETHODCALLTYPE UnregisterProfile(REFCLSID clsid, LANGID langid, REFGUID profile, DWORD flags) override {
    record(L"UnregisterProfile " + guidText(clsid) + L" " + hex(langid, 4) + L" " + guidText(profile) + L" " +
           hex(flags, 1));
    return answer(L"UnregisterProfile");
  }
  HRESULT STDMETHODCALLTYPE GetActiveProfile(REFGUID, TF_INPUTPROCESSORPROFILE*) override { return E_NOTIMPL; }
};

// The name looked up in the fail list includes the category GUID, so one category can be refused
// while the others succeed. The item GUID is logged but plays no part in the choice.
class CategoryManager final : public Recorder<ITfCategoryMgr> {
 public:
  HRESULT STDMETHODCALLTYPE RegisterCategory(REFCLSID clsid, REFGUID category, REFGUID item) override {
    record(L"RegisterCategory " + guidText(clsid) + L" " + guidText(category) + L" " + guidText(item));
    return answer(L"RegisterCategory=" + guidText(category));
  }
  HRESULT STDMETHODCALLTYPE UnregisterCategory(REFCLSID clsid, REFGUID category, REFGUID item) override {
    record(L"UnregisterCategory " + guidText(clsid) + L" " + guidText(category) + L" " + guidText(item));
    return answer(L"UnregisterCategory=" + guidText(category));
  }
  HRESULT STDMETHODCALLTYPE EnumCategoriesInItem(REFGUID, IEnumGUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumItemsInCategory(REFGUID, IEnumGUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindClosestCategory(REFGUID, GUID*, const GUID**, ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterGUIDDescription(REFCLSID, REFGUID, const WCHAR*, ULONG) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterGUIDDescription(REFCLSID, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGUIDDescription(REFGUID, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterGUIDDWORD(REFCLSID, REFGUID, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterGUIDDWORD(REFCLSID, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGUIDDWORD(REFGUID, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterGUID(REFGUID, TfGuidAtom*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGUID(TfGuidAtom, GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsEqualTfGuidAtom(TfGuidAtom, REFGUID, WINBOOL*) override { return E_NOTIMPL; }
};

// Both factories are static objects, so their reference counts are fixed numbers and nothing
// deletes them. They are not counted in gObjects either.
template <typename Object>
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The new object holds its creator's reference. QueryInterface adds one for the caller, then
    // Release drops the first. If the interface is unknown, that Release deletes the object and
    // out stays null.
    Object* object = new Object();
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory<ProfileManager> gProfileFactory;
Factory<CategoryManager> gCategoryFactory;

}  // namespace

// Hands out a factory for the two framework classes and turns down other class ids. The names
// CreateProfileManager and CreateCategoryManager in the fail list make this step fail, before a
// manager exists.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (IsEqualCLSID(clsid, CLSID_TF_InputProcessorProfiles)) {
    if (toldToFail(L"CreateProfileManager")) return E_OUTOFMEMORY;
    return gProfileFactory.QueryInterface(iid, out);
  }
  if (IsEqualCLSID(clsid, CLSID_TF_CategoryMgr)) {
    if (toldToFail(L"CreateCategoryManager")) return E_OUTOFMEMORY;
    return gCategoryFactory.QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Says yes once the last manager is gone; a factory pointer still held by a caller does not count.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return gObjects.load() == 0 ? S_OK : S_FALSE; }
