// The stateless class factory: a static object whose references are the module count.
#include "tip/win/class_factory.h"

#include "tip/win/module.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      moduleAddRef();
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object is static: the counts only tell the module whether it is in use.
  ULONG STDMETHODCALLTYPE AddRef() override {
    moduleAddRef();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    moduleRelease();
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    return createTextService(outer, iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      moduleAddRef();
    } else {
      moduleRelease();
    }
    return S_OK;
  }
};

ClassFactory gClassFactory;

}  // namespace

IClassFactory* classFactory() { return &gClassFactory; }

}  // namespace sln::tip
