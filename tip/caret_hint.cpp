// Log names of the caret-hint types.
#include "tip/caret_hint.h"

namespace sln::tip {

const char* caretHintLogName(CaretHintType type) {
  static const char* const kNames[] = {"math", "number", "typo", "tones", "date", "predict", "email", "retro"};
  auto index = static_cast<unsigned>(type);
  return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "?";
}

}  // namespace sln::tip
