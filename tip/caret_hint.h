// One caret hint as the calculators and builders hand it to the hint pipeline.
#pragma once

#include <cstdint>
#include <string>

namespace sln::tip {

enum class CaretHintType : uint8_t {
  Maths = 0,
  NumberChip = 1,
  Typo = 2,
  Tones = 3,
  Date = 4,
  WordCompletion = 5,
  EmailDomain = 6,
  RetroOffer = 7,
};

struct CaretHint {
  CaretHintType type = CaretHintType::Maths;
  std::u16string text;         // what the popup shows
  std::u16string expected;     // what must stand right before the caret; it gets replaced
  std::u16string replacement;  // what replaces `expected`
  bool valid = false;
};

// "math", "number", ... as the log writes the type; "?" for an unknown value.
const char* caretHintLogName(CaretHintType type);

}  // namespace sln::tip
