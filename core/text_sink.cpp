// Reading a FieldView through a TextSink and the tail comparison the session's checks use.
#include "core/text_sink.h"

namespace sln {

FieldView readFieldView(TextSink& sink, bool compositionOnly) {
  FieldView v;
  v.blind = sink.isBlind() ? 1 : 0;
  v.compositionOnly = compositionOnly ? 1 : 0;
  if (v.blind || v.compositionOnly) return v;
  v.readable = sink.canReadText() ? 1 : 0;
  v.selection = sink.hasSelection() ? 1 : 0;
  v.composition = sink.hasComposition() ? 1 : 0;
  return v;
}

bool endsWithText(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace sln
