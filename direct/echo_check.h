// What the echo worker decides about a field read back: the verdict, the per-field run of mismatches and its log line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace sln::direct {

enum class EchoVerdict : uint8_t {
  Match = 0,
  Mismatch = 1,
  Unverifiable = 2,
};

// A field: its window (as a number) and its dialog control id.
using EchoFieldKey = std::pair<uintptr_t, int32_t>;

// Worker-local: mismatch counts and the sticky marks of fields already reported.
class EchoMismatches {
 public:
  // True when this verdict makes the field sticky (its second mismatch in a row).
  // Unverifiable reads neither count nor break a run; a sticky field never reports again
  // until reset.
  bool noteEchoMismatch(uintptr_t window, int32_t controlId, EchoVerdict verdict);
  void resetEchoMismatches();

 private:
  std::map<EchoFieldKey, int32_t> counts_;
  std::map<EchoFieldKey, uint8_t> sticky_;
};

// An empty part is always found. (A field's text ending with the word: endsWithText, core/text_sink.h.)
bool containsText(std::u16string_view text, std::u16string_view part);

// "echo match via uia TextPattern, class edit, word length 4"; the class name with ASCII
// lower-cased and every other unit as "_".
std::string echoLogLine(EchoVerdict verdict, std::string_view method, std::u16string_view className,
                        size_t wordLength);

}  // namespace sln::direct
