// The typing session's only view of a field: an abstract host interface and what one read of it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sln {

// Every operation may answer "cannot" (empty, 0, false); the session takes each such
// answer as a fact about the field. A refused edit must leave the field unchanged.
// The virtual slot order is fixed: hosts in other modules implement it as declared.
class TextSink {
 public:
  virtual ~TextSink() = default;

  // At most count units ending at the caret (at the composition's start while composing).
  virtual std::u16string textBeforeCaret(size_t count) = 0;
  // The unit right after the caret; 0 when there is none or it cannot be read.
  virtual char16_t charAfterCaret() = 0;
  virtual bool hasSelection() = 0;
  // Replaces the text right before the caret, which must equal oldText, leaving the
  // caret after newText. False (and nothing changed) when refused or not matching.
  virtual bool replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) = 0;
  // An open composition of this session.
  virtual bool hasComposition() = 0;
  // Shows text as the composition; with none open, starts one that also takes over the
  // coverCount characters right before the caret. misspelled asks for the squiggle.
  virtual bool setComposition(std::u16string_view text, size_t coverCount, bool misspelled) = 0;
  // Gives the composition this final text and ends it.
  virtual void commitText(std::u16string_view text) = 0;
  // Ends the open composition, keeping its text.
  virtual void endComposition() = 0;
  virtual bool canReadText() { return true; }
  // The host can never read the field: the session skips every read and check.
  virtual bool isBlind() = 0;
  // The composition's text as the host stores it; false when it cannot be read.
  virtual bool compositionText(std::u16string& out) {
    (void)out;
    return false;
  }
  // 1 when the application's own window shows text right before its caret although
  // the text store does not.
  virtual int windowShowsText(std::u16string_view text) {
    (void)text;
    return 0;
  }
};

// What one look at the field showed. With blind or compositionOnly set the other
// three are not read and keep these initial values.
struct FieldView {
  uint8_t blind = 0;
  uint8_t compositionOnly = 0;
  uint8_t readable = 1;
  uint8_t selection = 0;
  uint8_t composition = 0;
};

// compositionOnly is the caller's knowledge of the context, not the sink's.
FieldView readFieldView(TextSink& sink, bool compositionOnly);

// What the field shows can be checked against what the session believes.
inline bool isVerifiable(const FieldView& v) {
  return v.readable && !v.blind && !v.compositionOnly && !v.selection && !v.composition;
}

// Whether text ends with tail (false when text is shorter).
bool endsWithText(std::u16string_view text, std::u16string_view tail);

}  // namespace sln
