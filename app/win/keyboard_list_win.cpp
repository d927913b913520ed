// The keyboard list read from Windows; every failure reads as "nothing there".
#include "app/win/keyboard_list_win.h"

#include "app/win/profile_manager_win.h"

#include <windows.h>

#include <msctf.h>

#include <algorithm>
#include <functional>

namespace sln::app {
namespace {

// Answers questions about keyboards from two sources: the keyboard layout calls, and the text
// services profiles that forEachProfile walks for one language. The profile methods hand it a
// lambda that filters or collects. The interfaces it uses are released before it returns, so a
// lambda has to copy what it wants to keep. These methods ignore its result, so a missing profile
// manager looks the same as a language without profiles.
constexpr DWORD kProfileEnabled = 0x00000002;  // TF_IPP_FLAG_ENABLED

bool parseGuid(const char16_t* text, GUID& out) {
  return SUCCEEDED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(text), &out));
}

using ProfileFn = std::function<void(const TF_INPUTPROCESSORPROFILE&, ITfInputProcessorProfiles*)>;

// Runs fn over every profile of one language, with the older profiles interface when there is
// one; false when the profile manager or the enumeration is not there (Wine has neither).
bool forEachProfile(LANGID lang, const ProfileFn& fn) {
  // Turns true once the enumeration is there, even if it holds no profile; it stays false when the
  // lambda is not run.
  bool ok = false;
  withProfileManager([&](ITfInputProcessorProfileMgr& manager) {
    ITfInputProcessorProfiles* older = nullptr;
    // The older interface is optional: without it the walk goes on and only the descriptions stay
    // empty.
    if (FAILED(manager.QueryInterface(IID_ITfInputProcessorProfiles, reinterpret_cast<void**>(&older)))) {
      older = nullptr;
    }
    IEnumTfInputProcessorProfiles* profiles = nullptr;
    if (SUCCEEDED(manager.EnumProfiles(lang, &profiles)) && profiles) {
      ok = true;
      TF_INPUTPROCESSORPROFILE profile;
      ULONG fetched = 0;
      while (profiles->Next(1, &profile, &fetched) == S_OK && fetched == 1) fn(profile, older);
      profiles->Release();
    }
    if (older) older->Release();
  });
  return ok;
}

// A GUID in braces, each unit kept as one character (only ASCII occurs).
std::string guidToString(const GUID& guid) {
  wchar_t buffer[64];
  int n = StringFromGUID2(guid, buffer, 64);
  std::string out;
  // n counts the terminator: the 38 characters of a GUID in braces give 39, and the loop stops
  // after index 37. A failed conversion gives 0 and an empty string.
  for (int i = 0; i + 1 < n; ++i) out.push_back(static_cast<char>(buffer[i]));
  return out;
}

}  // namespace

std::vector<uint64_t> WinKeyboardList::layouts() {
  HKL list[64];
  int n = GetKeyboardLayoutList(64, list);
  std::vector<uint64_t> out;
  for (int i = 0; i < n && i < 64; ++i) out.push_back(reinterpret_cast<uintptr_t>(list[i]));
  return out;
}

TipProfileState WinKeyboardList::tipProfileState() {
  GUID clsid, profileGuid;
  if (!parseGuid(kTipClsidText, clsid) || !parseGuid(kTipProfileGuidText, profileGuid)) {
    return TipProfileState::NotRegistered;
  }
  // Two flags, because a profile can be registered yet switched off; that case gives NotInList.
  bool registered = false, enabled = false;
  forEachProfile(kVietnameseLangId, [&](const TF_INPUTPROCESSORPROFILE& p, ITfInputProcessorProfiles*) {
    if (p.dwProfileType != TF_PROFILETYPE_INPUTPROCESSOR || !IsEqualGUID(p.clsid, clsid) ||
        !IsEqualGUID(p.guidProfile, profileGuid)) {
      return;
    }
    registered = true;
    // Only ever sets the flag, so a later match that is disabled does not undo an enabled one.
    if (p.dwFlags & kProfileEnabled) enabled = true;
  });
  if (enabled) return TipProfileState::InList;
  return registered ? TipProfileState::NotInList : TipProfileState::NotRegistered;
}

std::vector<uint16_t> WinKeyboardList::otherEnabledTipLanguages() {
  std::vector<uint16_t> out;
  GUID clsid;
  if (!parseGuid(kTipClsidText, clsid)) return out;
  std::vector<uint16_t> languages;
  for (uint64_t layout : layouts()) {
    // The low 16 bits are the language, so 0x04090409 and 0xF0020409 both give 0x0409, and that
    // language is walked once.
    auto lang = static_cast<uint16_t>(layout & 0xFFFF);
    if (std::find(languages.begin(), languages.end(), lang) == languages.end()) languages.push_back(lang);
  }
  for (uint16_t lang : languages) {
    forEachProfile(lang, [&](const TF_INPUTPROCESSORPROFILE& p, ITfInputProcessorProfiles*) {
      if (p.dwProfileType == TF_PROFILETYPE_INPUTPROCESSOR && (p.dwFlags & kProfileEnabled) &&
          !IsEqualGUID(p.clsid, clsid)) {
        // Adds one entry per matching profile, so a language with two other enabled text services
        // appears twice.
        out.push_back(lang);
      }
    });
  }
  return out;
}

std::vector<KeyboardRecord> WinKeyboardList::profiles(uint16_t langId) {
  std::vector<KeyboardRecord> out;
  forEachProfile(langId, [&](const TF_INPUTPROCESSORPROFILE& p, ITfInputProcessorProfiles* older) {
    KeyboardRecord record;
    record.langId = p.langid;
    record.isTip = p.dwProfileType == TF_PROFILETYPE_INPUTPROCESSOR;
    record.enabled = (p.dwFlags & kProfileEnabled) != 0;
    if (record.isTip) {
      record.clsid = guidToString(p.clsid);
      record.profile = guidToString(p.guidProfile);
      BSTR description = nullptr;
      // The description is a BSTR that the caller owns: it is copied by its stored length and then
      // freed.
      if (older && SUCCEEDED(older->GetLanguageProfileDescription(p.clsid, p.langid, p.guidProfile, &description)) &&
          description) {
        record.description.assign(description, description + SysStringLen(description));
        SysFreeString(description);
      }
    } else {
      // A plain keyboard layout is identified by its handle; clsid, profile and description stay
      // empty.
      record.layout = reinterpret_cast<uintptr_t>(p.hkl);
    }
    out.push_back(std::move(record));
  });
  return out;
}

// Gives 0 when the query fails, so callers have to read 0 as "unknown".
uint64_t WinKeyboardList::defaultInputLanguage() {
  HKL layout = nullptr;
  if (!SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &layout, 0)) return 0;
  return reinterpret_cast<uintptr_t>(layout);
}

}  // namespace sln::app
