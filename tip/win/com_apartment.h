// Joins or starts a single-threaded COM apartment for a scope and leaves it again.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace sln::tip {

// A thread already in another apartment keeps it (RPC_E_CHANGED_MODE): COM calls
// still work there, and nothing is left to undo.
class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace sln::tip
