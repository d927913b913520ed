// TsfTextSink: capped reads before the caret, the verified replace that reuses one read,
// and the composition with its display attributes.
#include "tip/win/tsf_text_sink.h"

#include "tip/win/com_ptr.h"
#include "tip/win/text_service.h"

namespace sln::tip {
namespace {

// Reads and edits a text field through TSF ranges under one edit cookie. Each operation starts
// from the default selection or from the composition held by the service, and works on a clone
// where the original range must stay put. A read before the caret outside a composition is cached,
// and the next replace may use it instead of reading again; an edit drops that cache. Composition
// text is written first, then marked with a display attribute, then the caret is placed behind it.
bool getText(TfEditCookie cookie, ITfRange* range, size_t units, std::u16string& out) {
  out.assign(units, u'\0');
  ULONG got = 0;
  if (units == 0) return true;
  if (FAILED(range->GetText(cookie, 0, reinterpret_cast<WCHAR*>(out.data()), static_cast<ULONG>(units), &got))) {
    out.clear();
    return false;
  }
  // The range can yield fewer units than asked for, so the string is cut to what arrived.
  out.resize(got);
  return true;
}

ComPtr<ITfRange> cloneOf(ITfRange* range) {
  ComPtr<ITfRange> clone;
  if (range != nullptr) range->Clone(clone.put());
  return clone;
}

ComPtr<ITfComposition> heldCompositionRef(TextService& service) {
  ITfComposition* composition = service.heldComposition();
  // The added reference belongs to the returned pointer, so the composition survives the service
  // dropping its own.
  if (composition != nullptr) composition->AddRef();
  return ComPtr<ITfComposition>::adopt(composition);
}

}  // namespace

ITfRange* TsfTextSink::selection(TfActiveSelEnd* activeEnd) {
  TF_SELECTION sel{};
  ULONG fetched = 0;
  // Anything but exactly one selection with a range counts as no selection, and callers get null.
  if (FAILED(context_->GetSelection(cookie_, TF_DEFAULT_SELECTION, 1, &sel, &fetched)) || fetched != 1 ||
      sel.range == nullptr) {
    return nullptr;
  }
  if (activeEnd != nullptr) *activeEnd = sel.style.ase;
  return sel.range;  // the caller owns the reference
}

// Both branches hand over a reference that the caller must release; callers do so by adopting it.
ITfRange* TsfTextSink::anchor() {
  if (ITfComposition* composition = service_.heldComposition()) {
    ITfRange* range = nullptr;
    if (SUCCEEDED(composition->GetRange(&range)) && range != nullptr) return range;
    return nullptr;
  }
  return selection();
}

std::u16string TsfTextSink::textBeforeCaret(size_t count) {
  // Cleared first, so that an early return cannot leave an older read marked as usable.
  lastReadComplete_ = false;
  std::u16string text;
  if (count == 0) return text;
  const bool composing = service_.heldComposition() != nullptr;
  ComPtr<ITfRange> base = ComPtr<ITfRange>::adopt(anchor());
  ComPtr<ITfRange> range = cloneOf(base.get());
  if (!range) return text;
  // Collapsing to the start leaves selected or composing text out of the read.
  range->Collapse(cookie_, TF_ANCHOR_START);
  const LONG want = static_cast<LONG>(count < kMaxReadUnits ? count : kMaxReadUnits);
  LONG moved = 0;
  if (FAILED(range->ShiftStart(cookie_, -want, &moved, nullptr))) return text;
  // A backward shift reports a negative count, and the start of the text can cut it short: with 3
  // units before the caret and 10 wanted, moved is -3 and 3 units are read.
  const size_t units = static_cast<size_t>(-moved);
  if (!getText(cookie_, range.get(), units, text)) return std::u16string();
  // While composing, the text ends at the composition's start, not at the caret, so it is not kept
  // for a later replace.
  if (!composing) {
    lastRead_ = text;
    // Complete means that the read returned as many units as the range moved over. Nothing before
    // the caret is also a complete, empty read.
    lastReadComplete_ = units == 0 || text.size() == units;
  }
  return text;
}

char16_t TsfTextSink::charAfterCaret() {
  ComPtr<ITfRange> base = ComPtr<ITfRange>::adopt(anchor());
  ComPtr<ITfRange> range = cloneOf(base.get());
  if (!range) return 0;
  // The end is used here, so the character behind a selection or composition is returned; 0 means
  // there is none or it could not be read.
  range->Collapse(cookie_, TF_ANCHOR_END);
  LONG moved = 0;
  if (FAILED(range->ShiftEnd(cookie_, 1, &moved, nullptr)) || moved != 1) return 0;
  std::u16string text;
  if (!getText(cookie_, range.get(), 1, text) || text.size() != 1) return 0;
  return text[0];
}

bool TsfTextSink::hasSelection() {
  ComPtr<ITfRange> sel = ComPtr<ITfRange>::adopt(selection());
  if (!sel) return false;
  BOOL empty = TRUE;
  return SUCCEEDED(sel->IsEmpty(cookie_, &empty)) && !empty;
}

// Swaps oldText, which must stand directly before the selection, for newText. It refuses during a
// composition, and it returns false before writing if the text cannot be reached or differs.
bool TsfTextSink::replaceBeforeCaret(std::u16string_view oldText, std::u16string_view newText) {
  if (service_.heldComposition() != nullptr || oldText.size() > kMaxReadUnits) return false;
  // A complete cached read ending in oldText proves what is there: after reading "xin chao",
  // replacing "chao" needs no second read.
  const bool vouched = lastReadComplete_ && endsWithText(lastRead_, oldText);
  lastReadComplete_ = false;
  ComPtr<ITfRange> sel = ComPtr<ITfRange>::adopt(selection());
  if (!sel) return false;
  BOOL empty = TRUE;
  if (FAILED(sel->IsEmpty(cookie_, &empty))) return false;
  ComPtr<ITfRange> work = cloneOf(sel.get());
  if (!work) return false;
  work->Collapse(cookie_, TF_ANCHOR_START);
  // A selection that is not empty is remembered, because only the text before it is replaced and
  // it must still be selected afterwards.
  ComPtr<ITfRange> kept = empty ? ComPtr<ITfRange>() : cloneOf(sel.get());
  if (!oldText.empty()) {
    LONG moved = 0;
    const LONG want = static_cast<LONG>(oldText.size());
    // A shorter move means that less text precedes the caret than oldText claims, so nothing is
    // touched.
    if (FAILED(work->ShiftStart(cookie_, -want, &moved, nullptr)) || moved != -want) return false;
    if (!vouched) {
      std::u16string shown;
      if (!getText(cookie_, work.get(), oldText.size(), shown) || shown != oldText) return false;
    }
  }
  if (FAILED(work->SetText(cookie_, 0, reinterpret_cast<const WCHAR*>(newText.data()),
                           static_cast<LONG>(newText.size())))) {
    return false;
  }
  if (empty || !kept) {
    caretAfterRange(work.get());
  } else {
    ComPtr<ITfRange> end = cloneOf(work.get());
    if (end) {
      end->Collapse(cookie_, TF_ANCHOR_END);
      // The kept range begins where the new text was written, so its start is moved behind that
      // text to keep the selection to what was selected before.
      kept->ShiftStartToRange(cookie_, end.get(), TF_ANCHOR_START);
    }
    TF_SELECTION next{};
    next.range = kept.get();
    next.style.ase = TF_AE_END;
    next.style.fInterimChar = FALSE;
    context_->SetSelection(cookie_, 1, &next);
  }
  return true;
}

bool TsfTextSink::hasComposition() { return service_.heldComposition() != nullptr; }

bool TsfTextSink::setComposition(std::u16string_view text, size_t coverCount, bool misspelled) {
  lastReadComplete_ = false;
  // Set only when this call opens the composition, which tells the failure path below whether it
  // has one to close.
  ComPtr<ITfComposition> started;
  if (service_.heldComposition() == nullptr) {
    ComPtr<ITfRange> range = ComPtr<ITfRange>::adopt(selection());
    if (!range) return false;
    // The composition can take in text already typed: a coverCount of 3 pulls its start back 3
    // units, and the SetText below replaces them. A partial move is refused.
    if (coverCount > 0) {
      LONG moved = 0;
      const LONG want = static_cast<LONG>(coverCount);
      if (FAILED(range->ShiftStart(cookie_, -want, &moved, nullptr)) || moved != -want) return false;
    }
    ComPtr<ITfContextComposition> compositions;
    context_->QueryInterface(IID_ITfContextComposition, compositions.putVoid());
    if (!compositions) return false;
    ITfCompositionSink* sink = static_cast<ITfCompositionSink*>(&service_);
    if (FAILED(compositions->StartComposition(cookie_, range.get(), sink, started.put())) || !started) return false;
    // The service must hold the composition before the next step, which fetches the range through
    // heldComposition for new and continued compositions alike.
    service_.holdComposition(started.get(), context_);
  }
  ComPtr<ITfRange> range;
  if (FAILED(service_.heldComposition()->GetRange(range.put())) || !range) return false;
  if (FAILED(range->SetText(cookie_, 0, reinterpret_cast<const WCHAR*>(text.data()), static_cast<LONG>(text.size())))) {
    // A composition this call started must not stay open over nothing we wrote.
    if (started) {
      started->EndComposition(cookie_);
      service_.releaseHeldComposition();
    }
    return false;
  }
  setDisplayAttribute(range.get(), true, misspelled);
  caretAfterRange(range.get());
  return true;
}

// Writes the final text over the composition, clears its marking, puts the caret behind it and
// closes it. Without a composition nothing is written.
void TsfTextSink::commitText(std::u16string_view text) {
  lastReadComplete_ = false;
  ComPtr<ITfComposition> composition = heldCompositionRef(service_);  // alive for the call
  if (!composition) return;
  ComPtr<ITfRange> range;
  if (SUCCEEDED(composition->GetRange(range.put())) && range) {
    range->SetText(cookie_, 0, reinterpret_cast<const WCHAR*>(text.data()), static_cast<LONG>(text.size()));
    setDisplayAttribute(range.get(), false, false);
    caretAfterRange(range.get());
  }
  // The service lets go first; the local reference still gives EndComposition an object to run on.
  service_.releaseHeldComposition();
  composition->EndComposition(cookie_);
}

// Closes the composition but leaves its text as it stands, removing only the display attribute.
void TsfTextSink::endComposition() {
  lastReadComplete_ = false;
  ComPtr<ITfComposition> composition = heldCompositionRef(service_);  // alive for the call
  if (!composition) return;
  ComPtr<ITfRange> range;
  if (SUCCEEDED(composition->GetRange(range.put())) && range) setDisplayAttribute(range.get(), false, false);
  service_.releaseHeldComposition();
  composition->EndComposition(cookie_);
}

bool TsfTextSink::canReadText() {
  ComPtr<ITfRange> sel = ComPtr<ITfRange>::adopt(selection());
  ComPtr<ITfRange> range = cloneOf(sel.get());
  if (!range) return false;
  range->Collapse(cookie_, TF_ANCHOR_START);
  LONG moved = 0;
  if (FAILED(range->ShiftStart(cookie_, -1, &moved, nullptr))) return false;
  // The start of the field has no character to test, and counts as readable.
  if (moved == 0) return true;
  std::u16string text;
  return getText(cookie_, range.get(), 1, text) && text.size() == 1;
}

bool TsfTextSink::compositionText(std::u16string& out) {
  out.clear();
  ITfComposition* composition = service_.heldComposition();
  if (composition == nullptr) return false;
  ComPtr<ITfRange> range;
  if (FAILED(composition->GetRange(range.put())) || !range) return false;
  // The result is true once the composition's range is found; if this read fails, out stays empty.
  getText(cookie_, range.get(), kMaxReadUnits, out);
  return true;
}

int TsfTextSink::windowShowsText(std::u16string_view text) { return service_.isTypedWordBeforeEditCaret(context_, text); }

void TsfTextSink::caretAfterRange(ITfRange* range) {
  // The clone is collapsed instead of the range, which callers may still need at full width.
  ComPtr<ITfRange> end = cloneOf(range);
  if (!end) return;
  end->Collapse(cookie_, TF_ANCHOR_END);
  TF_SELECTION next{};
  next.range = end.get();
  next.style.ase = TF_AE_NONE;
  next.style.fInterimChar = FALSE;
  context_->SetSelection(cookie_, 1, &next);
}

void TsfTextSink::setDisplayAttribute(ITfRange* range, bool set, bool misspelled) {
  TfGuidAtom atom = service_.inputAttributeAtom();
  if (atom == 0) return;
  // Without an atom for misspelled text, the ordinary input attribute is used.
  if (misspelled && service_.misspelledAttributeAtom() != 0) atom = service_.misspelledAttributeAtom();
  ComPtr<ITfProperty> property;
  if (FAILED(context_->GetProperty(GUID_PROP_ATTRIBUTE, property.put())) || !property) return;
  if (set) {
    VARIANT value;
    VariantInit(&value);
    // TSF stores a display attribute as the GUID atom in a VT_I4 variant.
    value.vt = VT_I4;
    value.lVal = static_cast<LONG>(atom);
    property->SetValue(cookie_, range, &value);
  } else {
    property->Clear(cookie_, range);
  }
}

}  // namespace sln::tip
