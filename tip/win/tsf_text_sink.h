// The typing session's view of a TSF field inside one edit session.
#pragma once

#include <windows.h>
#include <msctf.h>

#include <string>

#include "core/text_sink.h"

namespace sln::tip {

class TextService;

inline constexpr size_t kMaxReadUnits = 400;

// Lives on the stack of one DoEditSession; its cached read is good until its next edit.
class TsfTextSink final : public TextSink {
 public:
  TsfTextSink(TextService& service, ITfContext* context, TfEditCookie cookie)
      : service_(service), context_(context), cookie_(cookie) {}

  std::u16string textBeforeCaret(size_t count) override;
  char16_t charAfterCaret() override;
  bool hasSelection() override;
  bool replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) override;
  bool hasComposition() override;
  bool setComposition(std::u16string_view text, size_t coverCount, bool misspelled) override;
  void commitText(std::u16string_view text) override;
  void endComposition() override;
  bool canReadText() override;
  bool isBlind() override { return false; }
  bool compositionText(std::u16string& out) override;
  int windowShowsText(std::u16string_view text) override;

 private:
  // The held composition's range when composing, else the default selection's.
  ITfRange* anchor();
  ITfRange* selection(TfActiveSelEnd* activeEnd = nullptr);
  void caretAfterRange(ITfRange* range);
  void setDisplayAttribute(ITfRange* range, bool set, bool misspelled);

  TextService& service_;
  ITfContext* context_;
  TfEditCookie cookie_;
  std::u16string lastRead_;
  bool lastReadComplete_ = false;
};

}  // namespace sln::tip
