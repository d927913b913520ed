// SendInput behind one small interface, so the text service's retypes and the hook's edits can
// be recorded in tests.
#pragma once

#include <windows.h>

namespace sln {

class InputInjector {
 public:
  virtual ~InputInjector() = default;
  // SendInput: the number of events accepted.
  virtual UINT send(const INPUT* inputs, UINT count) = 0;
};

InputInjector& systemInputInjector();

}  // namespace sln
