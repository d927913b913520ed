// What the app reads of the user's Windows keyboard list: the layouts, where our text service
// stands in it, other enabled text services and the default input language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tip_identity.h"

namespace sln::app {

using sln::kTipClsidText;
using sln::kTipProfileGuidText;
using sln::kVietnameseLangId;

// Where our keyboard stands: enabled for the user, registered only, or not known to Windows.
enum class TipProfileState : uint8_t { InList, NotInList, NotRegistered };

// One profile of the text framework's list: a text service (CLSID and profile GUID in braces,
// upper or lower case as Windows prints them) or a keyboard layout (its handle).
struct KeyboardRecord {
  uint16_t langId = 0;
  bool isTip = false;
  bool enabled = false;
  std::string clsid;
  std::string profile;
  uint64_t layout = 0;
  std::u16string description;  // a text service's profile description; empty when unknown
};

class KeyboardList {
 public:
  virtual ~KeyboardList() = default;
  // The layout handles of the list, in Windows' order.
  virtual std::vector<uint64_t> layouts() = 0;
  virtual TipProfileState tipProfileState() = 0;
  // For each language of the list (first occurrence order), its id once for every enabled
  // text service other than ours.
  virtual std::vector<uint16_t> otherEnabledTipLanguages() = 0;
  // The default input language's layout handle; 0 when it cannot be read.
  virtual uint64_t defaultInputLanguage() = 0;
  // Every profile of one language, enabled or not; empty when the profile manager is missing.
  virtual std::vector<KeyboardRecord> profiles(uint16_t) { return {}; }
};

}  // namespace sln::app
