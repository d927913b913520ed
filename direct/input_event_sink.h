// The hook's TextSink: every edit of its typing session becomes backspaces and Unicode key events to inject.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text_sink.h"
#include "direct/key_steps.h"

namespace sln::direct {

// Built on the stack for one key. The hook cannot read the field, so the sink is blind and
// every edit is accepted: whether it reaches the field is the injection's business.
class InputEventSink final : public TextSink {
 public:
  // backspaceScan: the layout's scan code of Backspace (the Windows side asks the layout).
  explicit InputEventSink(uint16_t backspaceScan = kBackspaceScan) : backspaceScan_(backspaceScan) {}

  std::u16string textBeforeCaret(size_t count) override;
  char16_t charAfterCaret() override { return 0; }
  bool hasSelection() override { return false; }
  // Backspaces over oldText (a surrogate pair costs two), then newText unit by unit.
  bool replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) override;
  bool hasComposition() override { return false; }
  bool setComposition(std::u16string_view text, size_t coverCount, bool misspelled) override;
  void commitText(std::u16string_view text) override { (void)text; }
  void endComposition() override {}
  bool isBlind() override { return true; }

  // The user's key again, down and up, after the edit's events.
  void pushPressedKey(const PressedKey& key);
  // Two events from (virtual key + scan code << 16, flags) pairs.
  void pushKeyPair(uint32_t firstCode, uint32_t firstFlags, uint32_t secondCode, uint32_t secondFlags);
  // A typed character as Unicode down/up pairs (two pairs beyond the BMP); the counters stay.
  void pushCharacterKey(char32_t character);

  const KeyInputs& events() const { return events_; }
  KeyInputs takeEvents() { return std::move(events_); }
  uint32_t backspaces() const { return backspaces_; }
  uint32_t units() const { return units_; }

 private:
  void pushUnicodeUnit(char16_t unit);

  KeyInputs events_;
  uint32_t backspaces_ = 0;
  uint32_t units_ = 0;
  uint16_t backspaceScan_;
};

}  // namespace sln::direct
