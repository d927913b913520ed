// What the app reads of the user's Windows keyboard list: the layouts, where our text service
// stands in it, other enabled text services and the default input language.
#pragma once

#include <cstdint>
#include <vector>

namespace sln::app {

// The text service's identity in the text framework.
inline constexpr uint16_t kVietnameseLangId = 0x042A;
inline constexpr char16_t kTipClsidText[] = u"{A93425B6-980D-4BB2-83C4-2DA555A30D85}";
inline constexpr char16_t kTipProfileGuidText[] = u"{A4D93021-292F-4C97-97A1-45F50D970649}";

// Where our keyboard stands: enabled for the user, registered only, or not known to Windows.
enum class TipProfileState : uint8_t { InList, NotInList, NotRegistered };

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
};

}  // namespace sln::app
