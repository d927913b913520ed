// Display-attribute info objects and their enumerator (input first, then misspelled).
#include "tip/win/display_attribute.h"

#include <new>

#include "tip/win/com_object.h"
#include "tip/win/guids.h"

namespace sln::tip {
namespace {

// Answers the text framework's questions about how composed text should look. Both kinds of look
// come from one info class that holds a single flag, and the enumerator makes these objects on
// demand from its position, 0 for input and 1 for misspelled. An application can walk the
// enumerator or ask for one look by GUID. New objects start with one reference, which passes to
// the caller, and allocation failures come back as E_OUTOFMEMORY instead of exceptions.
constexpr ULONG kAttributeCount = 2;
constexpr COLORREF kSquiggleColour = RGB(232, 17, 35);

class DisplayAttributeInfo final : public ComObject<ITfDisplayAttributeInfo> {
 public:
  explicit DisplayAttributeInfo(bool misspelled) : misspelled_(misspelled) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfDisplayAttributeInfo)) {
      return giveInterface(static_cast<ITfDisplayAttributeInfo*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = misspelled_ ? kMisspelledDisplayAttributeGuid : kInputDisplayAttributeGuid;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = SysAllocString(misspelled_ ? L"Selvarine misspelled syllable" : L"Selvarine input");
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetAttributeInfo(TF_DISPLAYATTRIBUTE* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = TF_DISPLAYATTRIBUTE{};
    // TF_CT_NONE leaves text and background colours to the application; the two looks differ only
    // in the underline.
    out->crText.type = TF_CT_NONE;
    out->crBk.type = TF_CT_NONE;
    out->lsStyle = misspelled_ ? TF_LS_SQUIGGLE : TF_LS_NONE;
    out->fBoldLine = FALSE;
    if (misspelled_) {
      out->crLine.type = TF_CT_COLORREF;
      out->crLine.cr = kSquiggleColour;
    } else {
      out->crLine.type = TF_CT_NONE;
    }
    out->bAttr = TF_ATTR_INPUT;
    return S_OK;
  }

  // The looks are fixed, so changing one is refused, and Reset has nothing to restore and
  // succeeds.
  HRESULT STDMETHODCALLTYPE SetAttributeInfo(const TF_DISPLAYATTRIBUTE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }

 private:
  bool misspelled_;
};

class DisplayAttributeEnum final : public ComObject<IEnumTfDisplayAttributeInfo> {
 public:
  explicit DisplayAttributeEnum(ULONG position) : position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumTfDisplayAttributeInfo)) {
      return giveInterface(static_cast<IEnumTfDisplayAttributeInfo*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  // The copy starts at the current position and then moves independently of this enumerator.
  HRESULT STDMETHODCALLTYPE Clone(IEnumTfDisplayAttributeInfo** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = new (std::nothrow) DisplayAttributeEnum(position_);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, ITfDisplayAttributeInfo** array, ULONG* fetched) override {
    if (array == nullptr) return E_INVALIDARG;
    ULONG given = 0;
    while (given < count && position_ < kAttributeCount) {
      ITfDisplayAttributeInfo* info = new (std::nothrow) DisplayAttributeInfo(position_ == 1);
      if (info == nullptr) {
        // All or nothing: the caller must not be left owning half an answer.
        for (ULONG i = 0; i < given; ++i) {
          array[i]->Release();
          array[i] = nullptr;
        }
        // Winds back to where the call began, so a retry repeats nothing and skips nothing. From
        // position 0 with the second allocation failing, given is 1 and position_ returns from 1
        // to 0.
        position_ -= given;
        if (fetched != nullptr) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      array[given++] = info;
      ++position_;
    }
    if (fetched != nullptr) *fetched = given;
    // S_FALSE means fewer than asked for: Next(5) from the start gives 2 and S_FALSE. A count of 0
    // gives S_OK.
    return given == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Cannot wrap around, because position_ never exceeds kAttributeCount. Comparing count with
    // the remainder also avoids an overflowing sum for a huge count.
    ULONG left = kAttributeCount - position_;
    if (count > left) {
      // Skipping too far stops at the end: Skip(3) from 0 leaves position 2 and returns S_FALSE,
      // while Skip(2) lands there with S_OK.
      position_ = kAttributeCount;
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }

 private:
  ULONG position_;
};

}  // namespace

HRESULT enumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = new (std::nothrow) DisplayAttributeEnum(0);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A GUID that is neither of the two gives E_INVALIDARG, with the out pointer already set to null.
HRESULT getDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  bool misspelled;
  if (IsEqualGUID(guid, kMisspelledDisplayAttributeGuid)) {
    misspelled = true;
  } else if (IsEqualGUID(guid, kInputDisplayAttributeGuid)) {
    misspelled = false;
  } else {
    return E_INVALIDARG;
  }
  *out = new (std::nothrow) DisplayAttributeInfo(misspelled);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace sln::tip
