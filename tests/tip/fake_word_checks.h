// Small stand-ins for the typing core's word tests, enough for the hint tests.
#pragma once

#include <string>
#include <string_view>

#include "core/utf.h"
#include "tip/hint_word_checks.h"

namespace sln::tip::testing {

// The word comes as pointer and length, so it is copied before use. Folding covers A to Z alone:
// "Chào" is found as "chào", but "CHÀO" is not, because À stays as it is.
inline bool fakeValidSyllable(const char32_t* word, int length, bool teencode) {
  static const char* const kSyllables[] = {"xin", "chao", "chào", "cac", "các", "ban", "bạn", "toi",
                                           "tôi", "di",   "đi",   "hoc", "học", "la",  "là",  "ca",
                                           "cá",  "nha",  "nhá",  "mua", "cai", "cái", "hom", "nay",
                                           "tét", "ba",   "bá",   "vui", "vuí", "mot", "hai", "nam", "me"};
  std::u32string folded(word, static_cast<size_t>(length));
  for (char32_t& c : folded) {
    if (c >= U'A' && c <= U'Z') c += 32;
  }
  std::string utf8 = utf32ToUtf8(folded);
  if (teencode && utf8 == "ko") return true;
  for (const char* s : kSyllables) {
    if (utf8 == s) return true;
  }
  return false;
}

// Compares without folding, so the caller must pass lower case: "Hello" is not in the list.
inline bool fakeCommonEnglish(const char* word, int length) {
  static const char* const kWords[] = {"hello", "the", "see", "you", "call", "me", "is", "go"};
  std::string_view w(word, static_cast<size_t>(length));
  for (const char* s : kWords) {
    if (w == s) return true;
  }
  return false;
}

// Expects the exe name in lower case; -1 means that the name has no entry.
inline int fakeBuiltinAppMode(std::string_view exe) {
  if (exe == "putty.exe") return 4;
  if (exe == "mstsc.exe") return 3;
  return -1;
}

// The functions keep no state beyond constant tables, so tests can build as many sets as they like
// without affecting each other.
inline HintWordChecks fakeChecks() {
  HintWordChecks checks;
  checks.validSyllable = fakeValidSyllable;
  checks.commonEnglish = fakeCommonEnglish;
  checks.builtinAppMode = fakeBuiltinAppMode;
  return checks;
}

}  // namespace sln::tip::testing
