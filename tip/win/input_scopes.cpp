// The input scopes a field declares at its selection.
#include "tip/win/input_scopes.h"

#include "tip/win/com_ptr.h"
#include "tip/win/tsf_declarations.h"

namespace sln::tip {

// Reads the input scopes at a context's default selection and matches them against wanted numbers.
// The property is sought as an application property, then as an ordinary one, and its scopes are
// copied into the caller's array, which must hold kMaxScopes entries. A failure gives 0, just like
// a field without scopes.
size_t readInputScopes(ITfContext* context, TfEditCookie cookie, InputScope* out) {
  ComPtr<ITfReadOnlyProperty> property;
  if (FAILED(context->GetAppProperty(kPropInputScope, property.put())) || !property) {
    ComPtr<ITfProperty> own;
    if (FAILED(context->GetProperty(kPropInputScope, own.put())) || !own) return 0;
    property = own.as<ITfReadOnlyProperty>(IID_ITfReadOnlyProperty);
    if (!property) return 0;
  }
  TF_SELECTION selection{};
  ULONG fetched = 0;
  if (FAILED(context->GetSelection(cookie, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) || fetched != 1 ||
      selection.range == nullptr) {
    return 0;
  }
  // GetSelection hands over a reference to the range, so it is adopted rather than counted again.
  ComPtr<ITfRange> range = ComPtr<ITfRange>::adopt(selection.range);
  VARIANT value;
  VariantInit(&value);
  if (FAILED(property->GetValue(cookie, range.get(), &value))) return 0;
  size_t count = 0;
  if (value.vt == VT_UNKNOWN && value.punkVal != nullptr) {
    ComPtr<ITfInputScope> scopes;
    value.punkVal->QueryInterface(kIidInputScope, scopes.putVoid());
    InputScope* array = nullptr;
    UINT total = 0;
    if (scopes && SUCCEEDED(scopes->GetInputScopes(&array, &total)) && array != nullptr) {
      for (UINT i = 0; i < total && count < kMaxScopes; ++i) out[count++] = array[i];
      // The callee allocated the array with the COM allocator, so it is freed here even when only
      // the first 32 entries were copied.
      CoTaskMemFree(array);
    }
  }
  VariantClear(&value);
  return count;
}

bool scopeIn(const InputScope* scopes, size_t count, std::initializer_list<int> wanted) {
  for (size_t i = 0; i < count; ++i) {
    for (int w : wanted) {
      if (static_cast<int>(scopes[i]) == w) return true;
    }
  }
  return false;
}

bool passwordLikeField(ITfContext* context, TfEditCookie cookie) {
  InputScope scopes[kMaxScopes];
  const size_t count = readInputScopes(context, cookie, scopes);
  return scopeIn(scopes, count, {31, 63, 64, 65, 66});
}

}  // namespace sln::tip
