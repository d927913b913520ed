// One reference-count base for every COM object of the DLL: atomic count starting at 1,
// and one module object count held for the object's life.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>

#include "tip/win/module.h"

namespace sln::tip {

template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() { moduleAddRef(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() { moduleRelease(); }

 private:
  std::atomic<ULONG> refs_{1};
};

// QueryInterface's answer for one interface pointer: adds the reference.
template <typename T>
HRESULT giveInterface(T* object, void** out) {
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace sln::tip
