// The input scopes a field declares at its selection, read inside an edit session.
#pragma once

#include <windows.h>
#include <inputscope.h>
#include <msctf.h>

#include <cstddef>
#include <initializer_list>

namespace sln::tip {

inline constexpr size_t kMaxScopes = 32;

// The scopes at the default selection (at most kMaxScopes); 0 on any failure.
size_t readInputScopes(ITfContext* context, TfEditCookie cookie, InputScope* out);
bool scopeIn(const InputScope* scopes, size_t count, std::initializer_list<int> wanted);
// Password and PIN scopes: nothing is read from such a field for hints or text tools.
bool passwordLikeField(ITfContext* context, TfEditCookie cookie);

}  // namespace sln::tip
