// The system's SendInput as an InputInjector.
#include "core/win/input_injector.h"

namespace sln {
namespace {

class SystemInputInjector final : public InputInjector {
 public:
  UINT send(const INPUT* inputs, UINT count) override {
    return SendInput(count, const_cast<INPUT*>(inputs), sizeof(INPUT));
  }
};

}  // namespace

InputInjector& systemInputInjector() {
  static SystemInputInjector injector;
  return injector;
}

}  // namespace sln
