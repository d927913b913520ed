// The echo worker's bookkeeping: two mismatches in a row, unbroken by a match, stop direct typing in a field.
#include "direct/echo_check.h"

namespace sln::direct {

bool EchoMismatches::noteEchoMismatch(uintptr_t window, int32_t controlId, EchoVerdict verdict) {
  const EchoFieldKey key{window, controlId};
  // The lookup creates a zero mark for a field seen for the first time, even when the verdict is
  // Unverifiable, so the map grows with new fields until resetEchoMismatches.
  uint8_t& sticky = sticky_[key];
  if (sticky || verdict == EchoVerdict::Unverifiable) return false;
  int32_t& count = counts_[key];
  if (verdict == EchoVerdict::Match) {
    count = 0;
    return false;
  }
  // The count before this mismatch decides. Two mismatches see 0 and then 1, so the second returns
  // true; with a match between them both see 0 and neither reports.
  const int32_t before = count;
  if (count < INT32_MAX) ++count;
  if (before <= 0) return false;
  sticky = 1;
  return true;
}

void EchoMismatches::resetEchoMismatches() {
  // Both maps go together: a mark left behind would keep its field silent, and a count left at 1
  // would let the first new mismatch report.
  counts_.clear();
  sticky_.clear();
}

bool containsText(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

std::string echoLogLine(EchoVerdict verdict, std::string_view method, std::u16string_view className,
                        size_t wordLength) {
  std::string line = "echo ";
  line += verdict == EchoVerdict::Match ? "match" : verdict == EchoVerdict::Mismatch ? "MISMATCH" : "unverifiable";
  line += " via ";
  line += method;
  line += ", class ";
  for (char16_t unit : className) {
    // The tests work on UTF-16 units, so the result stays ASCII whatever the locale. A space
    // becomes "_" too, and a surrogate pair becomes two.
    if (unit >= u'A' && unit <= u'Z') {
      line += char(unit - u'A' + 'a');
    } else if (unit > 0x20 && unit < 0x7F) {
      line += char(unit);
    } else {
      line += '_';
    }
  }
  line += ", word length ";
  line += std::to_string(wordLength);
  return line;
}

}  // namespace sln::direct
