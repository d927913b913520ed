// Synthetic key events as the hook sends them: the steps of an edit and the records SendInput gets.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sln::direct {

// One step of an edit. code: the virtual key of a plain key, or the UTF-16 unit << 16
// for a Unicode step.
struct KeyStep {
  uint32_t code = 0;
  uint8_t unicode = 0;
  uint8_t keyUp = 0;
};

// count x (Backspace down, up), then (down, up) for every UTF-16 unit of text.
std::vector<KeyStep> buildReplaceKeySteps(uint32_t count, std::u16string_view text);

// Flag bits of a keyboard event, with the values of the KEYEVENTF_* flags they become.
namespace key_flags {
inline constexpr uint32_t kExtendedKey = 0x0001;
inline constexpr uint32_t kKeyUp = 0x0002;
inline constexpr uint32_t kUnicode = 0x0004;
}  // namespace key_flags

// One keyboard event to inject; the Windows side turns it into an INPUT record with the
// injection marker. A Unicode event has virtualKey 0 and the UTF-16 unit in scan.
struct KeyInput {
  uint16_t virtualKey = 0;
  uint16_t scan = 0;
  uint32_t flags = 0;
  bool operator==(const KeyInput&) const = default;
};

using KeyInputs = std::vector<KeyInput>;

inline bool isUnicodeKeyEvent(const KeyInput& input) { return (input.flags & key_flags::kUnicode) != 0; }

// A key the user pressed, as the low-level hook saw it.
struct PressedKey {
  uint16_t virtualKey = 0;
  uint16_t scan = 0;  // already filled from the layout when the hook gave 0
  bool extended = false;
};

// The set-1 scan code of Backspace, what the layouts give it.
inline constexpr uint16_t kBackspaceScan = 0x0E;

}  // namespace sln::direct
