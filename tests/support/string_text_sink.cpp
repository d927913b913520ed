// The string test sink: page, store and composition kept as plain strings and offsets.
#include "tests/support/string_text_sink.h"

#include <algorithm>

namespace sln::test {

// Simulates an editable text field in memory, with a selection, an optional composition and
// switchable host quirks. page_ with caret_ and anchor_ is what the user sees; store_ with
// storeCaret_ is what reads return once behaviour_ sets the two apart. Edits change the page
// through replacePage, which leaves the store alone, so a path whose text should reach the store
// calls storeReplaceBeforeCaret as well. An open composition is a range of the page, so
// application edits close it first and replaceBeforeCaret refuses to run meanwhile.
StringTextSink::StringTextSink(std::u16string_view text, SinkBehaviour behaviour)
    : behaviour_(behaviour) {
  setText(text);
}

void StringTextSink::setText(std::u16string_view text) { setText(text, text.size()); }

void StringTextSink::setText(std::u16string_view text, size_t caret) {
  page_.assign(text);
  caret_ = anchor_ = std::min(caret, page_.size());
  compositionOpen_ = false;
  compositionStart_ = compositionLength_ = 0;
  hasLastReplace_ = false;
  syncStore();
}

void StringTextSink::select(size_t start, size_t end) {
  anchor_ = std::min(start, page_.size());
  caret_ = std::min(end, page_.size());
}

void StringTextSink::syncStore() {
  store_ = page_;
  storeCaret_ = caret_;
}

std::u16string StringTextSink::storeText() const { return storeIsPage() ? page_ : store_; }

std::u16string StringTextSink::composition() const {
  return compositionOpen_ ? page_.substr(compositionStart_, compositionLength_) : std::u16string();
}

// Drops the selection and leaves the caret after the new text; callers pass start <= end <= page
// size. With page "abcd", replacing [1, 3) by "x" gives "axd" and caret 2.
void StringTextSink::replacePage(size_t start, size_t end, std::u16string_view text) {
  page_.replace(start, end - start, text);
  caret_ = anchor_ = start + text.size();
}

void StringTextSink::storeReplaceBeforeCaret(std::u16string_view oldText,
                                             std::u16string_view newText) {
  if (storeIsPage() || behaviour_.asyncStore) return;
  const std::u16string_view before(store_.data(), storeCaret_);
  size_t start = storeCaret_;
  // The store may lack oldText because application keys never reached it; then newText is only
  // inserted. For "b" to "x", a store "ab" becomes "ax", while "ac" becomes "acx".
  if (endsWithText(before, oldText)) start -= oldText.size();
  store_.replace(start, storeCaret_ - start, newText);
  storeCaret_ = start + newText.size();
}

void StringTextSink::endCompositionOutside() {
  // Must run before the flag is cleared, since composition() is empty once compositionOpen_ is
  // false. The page already holds the composed text.
  if (compositionOpen_) storeReplaceBeforeCaret(u"", composition());
  compositionOpen_ = false;
  misspelled_ = false;
}

void StringTextSink::typeByApp(std::u16string_view text) {
  endCompositionOutside();
  const size_t start = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
  replacePage(start, end, text);
}

void StringTextSink::backspaceByApp() {
  endCompositionOutside();
  const size_t start = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
  if (start != end) {
    replacePage(start, end, u"");
  } else if (caret_ > 0) {
    replacePage(caret_ - 1, caret_, u"");
  }
}

bool StringTextSink::undoLastReplace() {
  // Undo works only while the inserted text still stands at its old offset. The length test comes
  // first because compare throws when the offset lies past the end.
  if (!hasLastReplace_ || lastReplaceAt_ + lastReplaceNew_.size() > page_.size() ||
      page_.compare(lastReplaceAt_, lastReplaceNew_.size(), lastReplaceNew_) != 0) {
    return false;
  }
  replacePage(lastReplaceAt_, lastReplaceAt_ + lastReplaceNew_.size(), lastReplaceOld_);
  storeReplaceBeforeCaret(lastReplaceNew_, lastReplaceOld_);
  hasLastReplace_ = false;
  return true;
}

std::u16string_view StringTextSink::readView() const {
  if (storeIsPage()) {
    // Reads stop where the composition starts, so composed text is not reported as text before the
    // caret.
    return std::u16string_view(page_.data(), compositionOpen_ ? compositionStart_ : caret_);
  }
  return std::u16string_view(store_.data(), std::min(storeCaret_, store_.size()));
}

std::u16string StringTextSink::textBeforeCaret(size_t count) {
  ++reads;
  if (behaviour_.blind || !behaviour_.readable) return {};
  const std::u16string_view view = readView();
  return std::u16string(view.substr(view.size() - std::min(count, view.size())));
}

char16_t StringTextSink::charAfterCaret() {
  if (behaviour_.blind || !behaviour_.readable) return 0;
  if (storeIsPage()) return caret_ < page_.size() ? page_[caret_] : 0;
  return storeCaret_ < store_.size() ? store_[storeCaret_] : 0;
}

bool StringTextSink::hasSelection() { return anchor_ != caret_; }

bool StringTextSink::replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) {
  ++replaces;
  // Offsets inside an open composition would go stale; hosts refuse such edits too.
  if (compositionOpen_) {
    ++refusedReplaces;
    return false;
  }
  if (behaviour_.refuseReplaces != 0) {
    // A positive count runs down with each refusal here; a negative one never changes and so
    // refuses for good.
    if (behaviour_.refuseReplaces > 0) --behaviour_.refuseReplaces;
    ++refusedReplaces;
    return false;
  }
  // Edits land on the page, the truth an async store catches up with later.
  if (!endsWithText(std::u16string_view(page_.data(), caret_), oldText)) {
    ++refusedReplaces;
    return false;
  }
  // With dropDeletion nothing is removed, so the old text kept for undo is empty: "ab" with "b" to
  // "x" becomes "abx", and undo takes out only the "x".
  const size_t start = behaviour_.dropDeletion ? caret_ : caret_ - oldText.size();
  lastReplaceAt_ = start;
  lastReplaceOld_.assign(behaviour_.dropDeletion ? u"" : oldText);
  lastReplaceNew_.assign(newText);
  hasLastReplace_ = true;
  replacePage(start, caret_, newText);
  if (behaviour_.dropDeletion) {
    storeReplaceBeforeCaret(u"", newText);
  } else {
    storeReplaceBeforeCaret(oldText, newText);
  }
  return true;
}

bool StringTextSink::hasComposition() { return compositionOpen_; }

bool StringTextSink::setComposition(std::u16string_view text, size_t coverCount, bool misspelled) {
  if (!behaviour_.composition) return false;
  size_t start, end;
  // An open composition is replaced whole and coverCount ignored; a new one takes in coverCount
  // units before the caret. With caret 5 and coverCount 2 it starts at 3.
  if (compositionOpen_) {
    start = compositionStart_;
    end = compositionStart_ + compositionLength_;
  } else {
    if (coverCount > caret_) return false;
    start = caret_ - coverCount;
    end = caret_;
  }
  ++compositionUpdates;
  replacePage(start, end, text);
  compositionOpen_ = true;
  compositionStart_ = start;
  compositionLength_ = text.size();
  misspelled_ = misspelled;
  return true;
}

void StringTextSink::commitText(std::u16string_view text) {
  ++commits;
  if (compositionOpen_) {
    replacePage(compositionStart_, compositionStart_ + compositionLength_, text);
    compositionOpen_ = false;
    // The store of a host that misses the application's keys still gets committed text.
    storeReplaceBeforeCaret(u"", text);
  } else {
    // typeByApp touches the page alone, so the store gets the text in a separate step.
    typeByApp(text);
    storeReplaceBeforeCaret(u"", text);
  }
  misspelled_ = false;
}

void StringTextSink::endComposition() {
  ++compositionEnds;
  endCompositionOutside();
}

bool StringTextSink::canReadText() { return !behaviour_.blind && behaviour_.readable; }

bool StringTextSink::isBlind() { return behaviour_.blind; }

bool StringTextSink::compositionText(std::u16string& out) {
  if (!compositionOpen_ || !behaviour_.compositionReadable) return false;
  out = behaviour_.compositionStoreEmpty ? std::u16string() : composition();
  return true;
}

// Answers 1 only when the page shows the text before the caret and a read would not, as with a
// lagging store or a composition still open.
int StringTextSink::windowShowsText(std::u16string_view text) {
  const std::u16string_view window(page_.data(), caret_);
  return endsWithText(window, text) && !endsWithText(readView(), text) ? 1 : 0;
}

}  // namespace sln::test
