// The steps of one edit: backspaces over the old tail, then the new text unit by unit.
#include "direct/key_steps.h"

#include "core/key_event.h"

namespace sln::direct {

std::vector<KeyStep> buildReplaceKeySteps(uint32_t count, std::u16string_view text) {
  std::vector<KeyStep> steps;
  steps.reserve(size_t(count) * 2 + text.size() * 2);
  for (uint32_t i = 0; i < count; ++i) {
    steps.push_back({vk::kBack, 0, 0});
    steps.push_back({vk::kBack, 0, 1});
  }
  for (char16_t unit : text) {
    const uint32_t code = uint32_t(unit) << 16;
    steps.push_back({code, 1, 0});
    steps.push_back({code, 1, 1});
  }
  return steps;
}

}  // namespace sln::direct
