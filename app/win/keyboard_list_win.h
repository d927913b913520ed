// The keyboard list read from Windows: GetKeyboardLayoutList, the text framework's profile
// manager and the default input language.
#pragma once

#include "app/keyboard_list.h"

namespace sln::app {

class WinKeyboardList : public KeyboardList {
 public:
  std::vector<uint64_t> layouts() override;
  TipProfileState tipProfileState() override;
  std::vector<uint16_t> otherEnabledTipLanguages() override;
  uint64_t defaultInputLanguage() override;
  std::vector<KeyboardRecord> profiles(uint16_t langId) override;
};

}  // namespace sln::app
