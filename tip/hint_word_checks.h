// The typing core's word tests that the caret hints ask, passed in by the caller.
#pragma once

#include <string_view>

namespace sln::tip {

// The hint code calls the typing core through these, so that it builds and is tested
// without the engine and its tables; a missing test answers false (-1 for the app mode).
struct HintWordChecks {
  // A valid Vietnamese syllable (UTF-32 word, length 1..64, teencode onsets allowed).
  bool (*validSyllable)(const char32_t* word, int length, bool teencode) = nullptr;
  // One of the common English words (lower-case ASCII, bytewise).
  bool (*commonEnglish)(const char* word, int length) = nullptr;
  // The built-in application table's mode for an executable name, -1 when not listed.
  int (*builtinAppMode)(std::string_view executable) = nullptr;
};

}  // namespace sln::tip
