// Wires the hint word tests to the typing core.
#include "tip/core_word_checks.h"

#include "core/app_mode.h"
#include "core/english_detection.h"
#include "core/spelling.h"

namespace sln::tip {
namespace {

int builtinMode(std::string_view executable) {
  AppMode mode;
  return builtinAppMode(executable, &mode) ? static_cast<int>(mode) : -1;
}

}  // namespace

HintWordChecks coreHintWordChecks() {
  HintWordChecks checks;
  checks.validSyllable = isValidSyllableText;
  checks.commonEnglish = isCommonEnglishWord;
  checks.builtinAppMode = builtinMode;
  return checks;
}

}  // namespace sln::tip
