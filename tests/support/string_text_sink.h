// A TextSink over a plain string that can act like the awkward hosts the session must survive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text_sink.h"

namespace sln::test {

// How the simulated host behaves. The defaults are a well-behaved, readable field.
struct SinkBehaviour {
  bool blind = false;                 // isBlind; nothing can be read (the hook's sinks)
  bool readable = true;               // canReadText; false: reads come back empty
  bool composition = true;            // setComposition works
  bool compositionReadable = true;    // compositionText answers
  bool compositionStoreEmpty = false; // the store holds none of the composition
  int refuseReplaces = 0;             // refuse the next n replaces; negative: every one
  bool dropDeletion = false;          // a replace inserts the new text but keeps the old
  bool asyncStore = false;            // reads see the store, which catches up only at syncStore()
  bool keysReachStore = true;         // false: keys the application types reach its window only
};

// The page is what the user sees; the store is what reads return. They are the same
// string unless asyncStore is set (the store is a copy taken at syncStore()) or
// keysReachStore is clear (the store misses the application's own keys, while the
// sink's replaces and commits still reach it).
class StringTextSink : public TextSink {
 public:
  StringTextSink() = default;
  explicit StringTextSink(std::u16string_view text, SinkBehaviour behaviour = {});

  SinkBehaviour& behaviour() { return behaviour_; }

  // The field re-set: new text with the caret at the end (or at caret), no selection
  // or composition; the store follows at once.
  void setText(std::u16string_view text);
  void setText(std::u16string_view text, size_t caret);
  // Selects [start, end) and puts the caret at end.
  void select(size_t start, size_t end);
  // What the application does with a key the session let through; its own edits
  // end an open composition, keeping the composed text.
  void typeByApp(std::u16string_view text);
  void backspaceByApp();
  // The host ends the composition by itself (a click, a focus change).
  void endCompositionOutside();
  // The application's own undo of the last successful replace.
  bool undoLastReplace();
  // An async store catches up with the page.
  void syncStore();

  const std::u16string& text() const { return page_; }
  std::u16string storeText() const;
  size_t caret() const { return caret_; }
  bool compositionOpen() const { return compositionOpen_; }
  std::u16string composition() const;
  bool compositionMisspelled() const { return misspelled_; }

  // Call counts, to check what the session asked.
  size_t reads = 0;             // textBeforeCaret
  size_t replaces = 0;          // replaceBeforeCaret calls, refused or not
  size_t refusedReplaces = 0;
  size_t compositionUpdates = 0;
  size_t commits = 0;
  size_t compositionEnds = 0;

  std::u16string textBeforeCaret(size_t count) override;
  char16_t charAfterCaret() override;
  bool hasSelection() override;
  bool replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) override;
  bool hasComposition() override;
  bool setComposition(std::u16string_view text, size_t coverCount, bool misspelled) override;
  void commitText(std::u16string_view text) override;
  void endComposition() override;
  bool canReadText() override;
  bool isBlind() override;
  bool compositionText(std::u16string& out) override;
  int windowShowsText(std::u16string_view text) override;

 private:
  bool storeIsPage() const { return !behaviour_.asyncStore && behaviour_.keysReachStore; }
  // The text that ends where a read ends: the caret, or the composition's start.
  std::u16string_view readView() const;
  void replacePage(size_t start, size_t end, std::u16string_view text);
  void storeReplaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText);

  SinkBehaviour behaviour_;
  std::u16string page_;
  size_t caret_ = 0;
  size_t anchor_ = 0;  // selection is [min(anchor, caret), max(...))
  bool compositionOpen_ = false;
  size_t compositionStart_ = 0;
  size_t compositionLength_ = 0;
  bool misspelled_ = false;
  std::u16string store_;  // used when the store is not the page
  size_t storeCaret_ = 0;
  bool hasLastReplace_ = false;
  size_t lastReplaceAt_ = 0;
  std::u16string lastReplaceOld_;
  std::u16string lastReplaceNew_;
};

}  // namespace sln::test
