// The test host's text framework: every object checks what the text service does with it.
#include "tests/tip/host/tsf_host.h"

#include <olectl.h>

#include <algorithm>
#include <utility>

namespace sln::tip::host {
namespace {

// Reference counting and the live count of one host object.
template <typename... Interfaces>
class Counted : public Interfaces... {
 public:
  // A new object starts with refs_ at 1, so whoever calls new owns that first reference and must
  // Release it or pass it on. The ledger entry under kind goes up here and comes down in the
  // destructor, which is what lets leakReport name an object that nobody released.
  Counted(HostLedger& ledger, const char* kind) : ledger_(ledger), kind_(kind) { ++ledger_.live[kind_]; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is copied to a local because delete this ends the object's life, and reading
    // refs_ afterwards would touch freed memory.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected, so an object ends through Release and not through a direct delete from outside. The
  // derived destructor has already run by now, so whatever that class held is released before the
  // live count drops.
  virtual ~Counted() { --ledger_.live[kind_]; }
  HostLedger& ledger_;

 private:
  const char* kind_;
  ULONG refs_ = 1;
};

// Common tail of the QueryInterface methods and of several getters. The pointer is stored through
// a void**, so no conversion happens later: the caller has to cast the object to the exact
// interface it was asked for before passing it in. With several interface bases, a wrong cast
// would hand out the wrong vtable.
template <typename T>
HRESULT give(T* object, void** out) {
  // The receiver gets a reference of its own and has to release it. Out pointers filled by give
  // therefore do not share the count held by the object that answers.
  object->AddRef();
  *out = object;
  return S_OK;
}

// Cuts the half-open range [start, end) out of every span and keeps what sticks out on either side
// with its atom. Cutting [4, 6) from a span [2, 8) leaves [2, 4) and [6, 8). An empty range
// strictly inside a span splits it without losing anything: cutting [5, 5) from [2, 8) gives [2,
// 5) and [5, 8), which lets SetText open a gap for inserted text.
void removeSpans(std::vector<HostDocument::Span>& spans, LONG start, LONG end) {
  std::vector<HostDocument::Span> kept;
  for (const auto& span : spans) {
    // Spans that merely touch the range at one edge do not overlap it and are kept whole, since
    // the end position of a span is not part of it.
    if (span.end <= start || span.start >= end) {
      kept.push_back(span);
      continue;
    }
    if (span.start < start) kept.push_back({span.start, start, span.atom});
    if (span.end > end) kept.push_back({end, span.end, span.atom});
  }
  // The survivors are collected apart and swapped in at the end, because one span can turn into
  // two and growing the vector inside the loop would invalidate the iteration.
  spans = std::move(kept);
}

}  // namespace

class HostRange;

// A range over the context's document.
class HostRange final : public Counted<ITfRange> {
 public:
  HostRange(HostContext* context, LONG start, LONG end)
      : Counted(context->ledger(), "range"), context_(context), start_(start), end_(end) {
    // A range keeps its context alive, so a service that holds on to a range can still use it
    // after the context has left its document manager. The matching Release is in the destructor.
    // It also means that one leaked range keeps the whole context in the live counts.
    context_->AddRef();
  }
  LONG start() const { return start_; }
  LONG end() const { return end_; }
  void set(LONG start, LONG end) {
    start_ = start;
    end_ = end;
  }

  // An unchecked downcast: each range that reaches the host has to be one the host created. A
  // range implemented elsewhere would be read as a HostRange with undefined results.
  static HostRange* from(ITfRange* range) { return static_cast<HostRange*>(range); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    // IUnknown and ITfRange give the same pointer, which keeps COM identity: two references to one
    // range can be compared through IUnknown.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfRange)) return give(static_cast<ITfRange*>(this), out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetText(TfEditCookie ec, DWORD flags, WCHAR* text, ULONG max, ULONG* count) override {
    // The cookie is checked before the arguments, so a call outside a session is recorded as a
    // violation even when its other arguments are also wrong. The range methods that take a cookie
    // and do real work follow this order.
    if (!context_->checkCookie(ec, false, "ITfRange::GetText")) return TF_E_NOLOCK;
    if (count == nullptr) return E_INVALIDARG;
    // The document may have shrunk since the range was made, because edits do not visit existing
    // ranges. Clamping first keeps the loop below inside the text and keeps end_ - start_ from
    // going negative.
    clamp();
    ULONG n = std::min<ULONG>(max, static_cast<ULONG>(end_ - start_));
    const auto& doc = context_->document().text;
    // Copies exactly n units and adds no terminating zero, so the caller has to go by *count. A
    // buffer smaller than the range gets the first max units.
    for (ULONG i = 0; i < n; ++i) text[i] = static_cast<WCHAR>(doc[start_ + i]);
    *count = n;
    // With this flag a caller can read a long range in pieces: a range [0, 10) read with max 4
    // becomes [4, 10), then [8, 10), then [10, 10), where the count comes back as 0.
    if (flags & TF_TF_MOVESTART) start_ += static_cast<LONG>(n);
    return S_OK;
  }
  // Replaces the range's text and then moves everything that is tied to positions in the document.
  // With the text "abcdef", range [2, 4) and new text "XYZ", delta is 1: an attribute span [4, 6)
  // moves to [5, 7), a caret at 4 goes to 5, and the range itself ends up as [2, 5).
  HRESULT STDMETHODCALLTYPE SetText(TfEditCookie ec, DWORD, const WCHAR* text, LONG count) override {
    if (!context_->checkCookie(ec, true, "ITfRange::SetText")) return TF_E_NOLOCK;
    // The refusals come before any change, so a failed SetText leaves text, spans and selection as
    // they were. The profile decides which failure the service gets to see: a read-only field, or
    // a field that refuses text while a composition is open.
    if (context_->profile().readOnly) return TF_E_READONLY;
    if (context_->profile().failCompositionText && context_->composition() != nullptr) return E_FAIL;
    clamp();
    std::u16string inserted;
    // A null text leaves inserted empty, which turns the call into a deletion of the range. A
    // negative count means the text is zero-terminated and its length is measured.
    if (text != nullptr) {
      if (count < 0) count = static_cast<LONG>(wcslen(text));
      inserted.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count));
    }
    HostDocument& doc = context_->document();
    // Taken before the replacement, while the old text can still be read. It keeps where the new
    // text will lie and what stood there before, which is what undoServiceReplace needs to put it
    // back.
    context_->lastReplace = {start_, start_ + static_cast<LONG>(inserted.size()),
                             doc.text.substr(static_cast<size_t>(start_), static_cast<size_t>(end_ - start_))};
    doc.text.replace(static_cast<size_t>(start_), static_cast<size_t>(end_ - start_), inserted);
    LONG delta = static_cast<LONG>(inserted.size()) - (end_ - start_);
    // The old marks are cut in old coordinates first, and the spans behind the range are moved
    // afterwards. For an insertion in the middle of a span this leaves the new text unmarked: [2,
    // 6) with two units inserted at 4 becomes [2, 4) and [6, 8).
    removeSpans(doc.attributes, start_, end_);
    for (auto& span : doc.attributes) {
      if (span.start >= end_) span.start += delta, span.end += delta;
    }
    shiftAfter(doc.selectionStart, delta);
    shiftAfter(doc.selectionEnd, delta);
    context_->noteTextReplaced(start_, end_, delta);
    context_->moveLagging(start_, end_, static_cast<LONG>(inserted.size()));
    // The range's own end changes last, because the shifts above compare against the old end_.
    // Updating it earlier would move the wrong positions.
    end_ = start_ + static_cast<LONG>(inserted.size());
    // Nobody is notified here. runSession looks at this flag once the edit session has returned
    // and then tells the text-edit sinks once, however many SetText calls the session made.
    doc.textChanged = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormattedText(TfEditCookie, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetEmbedded(TfEditCookie, REFGUID, REFIID, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InsertEmbedded(TfEditCookie, DWORD, IDataObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ShiftStart(TfEditCookie ec, LONG want, LONG* moved, const TF_HALTCOND*) override {
    if (!context_->checkCookie(ec, false, "ITfRange::ShiftStart")) return TF_E_NOLOCK;
    // The shift stops at the document's edges, and *moved reports the distance really covered. In
    // a document of 5 units, a start at 3 asked to move by 10 stops at 5 and reports 2. Halt
    // conditions are not looked at.
    LONG target = std::clamp<LONG>(start_ + want, 0, length());
    if (moved != nullptr) *moved = target - start_;
    start_ = target;
    // Keeps start_ <= end_: the anchor that moves past the other takes it along, so the range
    // becomes empty and does not turn inside out. ShiftEnd and the two ToRange methods do the
    // same.
    if (end_ < start_) end_ = start_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftEnd(TfEditCookie ec, LONG want, LONG* moved, const TF_HALTCOND*) override {
    if (!context_->checkCookie(ec, false, "ITfRange::ShiftEnd")) return TF_E_NOLOCK;
    LONG target = std::clamp<LONG>(end_ + want, 0, length());
    if (moved != nullptr) *moved = target - end_;
    end_ = target;
    if (start_ > end_) start_ = end_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftStartToRange(TfEditCookie ec, ITfRange* range, TfAnchor anchor) override {
    if (!context_->checkCookie(ec, false, "ITfRange::ShiftStartToRange") || range == nullptr) return TF_E_NOLOCK;
    // The anchor picks which edge of the other range is used, so a start can be put right behind
    // another range by asking for its end.
    start_ = anchor == TF_ANCHOR_START ? from(range)->start_ : from(range)->end_;
    if (end_ < start_) end_ = start_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftEndToRange(TfEditCookie ec, ITfRange* range, TfAnchor anchor) override {
    if (!context_->checkCookie(ec, false, "ITfRange::ShiftEndToRange") || range == nullptr) return TF_E_NOLOCK;
    end_ = anchor == TF_ANCHOR_START ? from(range)->start_ : from(range)->end_;
    if (start_ > end_) start_ = end_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftStartRegion(TfEditCookie, TfShiftDir, BOOL* none) override {
    // The host's documents have no regions, so both region shifts report that there is none and
    // leave the range where it is.
    if (none != nullptr) *none = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftEndRegion(TfEditCookie, TfShiftDir, BOOL* none) override {
    if (none != nullptr) *none = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsEmpty(TfEditCookie ec, BOOL* empty) override {
    if (!context_->checkCookie(ec, false, "ITfRange::IsEmpty")) return TF_E_NOLOCK;
    if (empty == nullptr) return E_INVALIDARG;
    *empty = start_ == end_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Collapse(TfEditCookie ec, TfAnchor anchor) override {
    if (!context_->checkCookie(ec, false, "ITfRange::Collapse")) return TF_E_NOLOCK;
    // Moves one anchor onto the other and leaves the text alone. Anything other than
    // TF_ANCHOR_START collapses to the end.
    if (anchor == TF_ANCHOR_START) end_ = start_;
    else start_ = end_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsEqualStart(TfEditCookie ec, ITfRange* with, TfAnchor anchor, BOOL* equal) override {
    LONG result = 0;
    // Equality is read from the comparison, so cookie and argument checks happen once, in
    // CompareStart. A bad cookie is therefore recorded under the name of CompareStart, and *equal
    // is false on failure.
    HRESULT hr = CompareStart(ec, with, anchor, &result);
    if (equal != nullptr) *equal = SUCCEEDED(hr) && result == 0;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE IsEqualEnd(TfEditCookie ec, ITfRange* with, TfAnchor anchor, BOOL* equal) override {
    LONG result = 0;
    HRESULT hr = CompareEnd(ec, with, anchor, &result);
    if (equal != nullptr) *equal = SUCCEEDED(hr) && result == 0;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CompareStart(TfEditCookie ec, ITfRange* with, TfAnchor anchor, LONG* result) override {
    if (!context_->checkCookie(ec, false, "ITfRange::CompareStart")) return TF_E_NOLOCK;
    if (with == nullptr || result == nullptr) return E_INVALIDARG;
    // The anchor selects the edge of the other range, while this range always takes part with its
    // start. The result is -1, 0 or 1 as this start lies before, at or behind that edge.
    LONG other = anchor == TF_ANCHOR_START ? from(with)->start_ : from(with)->end_;
    *result = start_ < other ? -1 : start_ > other ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CompareEnd(TfEditCookie ec, ITfRange* with, TfAnchor anchor, LONG* result) override {
    if (!context_->checkCookie(ec, false, "ITfRange::CompareEnd")) return TF_E_NOLOCK;
    if (with == nullptr || result == nullptr) return E_INVALIDARG;
    LONG other = anchor == TF_ANCHOR_START ? from(with)->start_ : from(with)->end_;
    *result = end_ < other ? -1 : end_ > other ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AdjustForInsert(TfEditCookie ec, ULONG, BOOL* ok) override {
    if (!context_->checkCookie(ec, true, "ITfRange::AdjustForInsert")) return TF_E_NOLOCK;
    // The answer comes from the profile alone: the range is not adjusted, and the length of the
    // text to insert is ignored.
    if (ok != nullptr) *ok = !context_->profile().readOnly;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetGravity(TfGravity* start, TfGravity* end) override {
    // Fixed answers. SetGravity accepts a change but stores nothing, so these values stay the same
    // for the life of the range.
    if (start != nullptr) *start = TF_GRAVITY_BACKWARD;
    if (end != nullptr) *end = TF_GRAVITY_FORWARD;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetGravity(TfEditCookie ec, TfGravity, TfGravity) override {
    return context_->checkCookie(ec, false, "ITfRange::SetGravity") ? S_OK : TF_E_NOLOCK;
  }
  HRESULT STDMETHODCALLTYPE Clone(ITfRange** clone) override {
    if (clone == nullptr) return E_INVALIDARG;
    *clone = new HostRange(context_, start_, end_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContext(ITfContext** context) override {
    if (context == nullptr) return E_INVALIDARG;
    return give(static_cast<ITfContext*>(context_), reinterpret_cast<void**>(context));
  }

 private:
  // This can be the last reference on the context, so the context and all it owns may be destroyed
  // from here.
  ~HostRange() override { context_->Release(); }
  LONG length() const { return static_cast<LONG>(context_->document().text.size()); }
  void clamp() {
    start_ = std::clamp<LONG>(start_, 0, length());
    end_ = std::clamp<LONG>(end_, start_, length());
  }
  void shiftAfter(LONG& position, LONG delta) const {
    if (position >= end_) position += delta;
  }

  HostContext* context_;
  LONG start_, end_;
};

// The composition a sink owns, over a part of the document.
class HostComposition final : public Counted<ITfComposition> {
 public:
  HostComposition(HostContext* context, LONG start, LONG end, ITfCompositionSink* sink)
      : Counted(context->ledger(), "composition"), context_(context), start_(start), end_(end), sink_(sink) {
    // The composition holds its sink until finish or, when it was never finished, until its
    // destructor. A null sink is allowed: such a composition simply has nobody to tell.
    if (sink_ != nullptr) sink_->AddRef();
  }
  bool ended() const { return ended_; }
  ITfCompositionSink* sink() const { return sink_; }
  // Marks the composition as ended and lets go of the sink. The pointer is cleared before Release
  // runs, so a second finish does nothing more; EndComposition relies on this, since
  // releaseComposition calls finish again on the same object.
  void finish() {
    ended_ = true;
    if (sink_ != nullptr) std::exchange(sink_, nullptr)->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfComposition)) {
      return give(static_cast<ITfComposition*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetRange(ITfRange** range) override {
    if (range == nullptr) return E_INVALIDARG;
    *range = nullptr;
    // An ended composition has no range any more, and *range was already set to null, so a caller
    // that ignores the result does not go on with an old pointer.
    if (ended_) return E_UNEXPECTED;
    *range = new HostRange(context_, start_, end_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftStart(TfEditCookie ec, ITfRange* start) override {
    if (!context_->checkCookie(ec, true, "ITfComposition::ShiftStart") || ended_ || start == nullptr) return E_FAIL;
    // Takes the start of the given range, where ShiftEnd takes the end of its own. A range that
    // spans more than a point can thus be passed to both calls to make the composition cover it.
    start_ = HostRange::from(start)->start();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShiftEnd(TfEditCookie ec, ITfRange* end) override {
    if (!context_->checkCookie(ec, true, "ITfComposition::ShiftEnd") || ended_ || end == nullptr) return E_FAIL;
    end_ = HostRange::from(end)->end();
    return S_OK;
  }
  // The service ends its own composition here, so OnCompositionTerminated is not called; that call
  // belongs to terminateComposition. The caller's own reference keeps this object alive when the
  // context drops its reference further down.
  HRESULT STDMETHODCALLTYPE EndComposition(TfEditCookie ec) override {
    if (!context_->checkCookie(ec, true, "ITfComposition::EndComposition")) return TF_E_NOLOCK;
    if (ended_) return E_UNEXPECTED;
    removeSpans(context_->document().composing, start_, end_);
    finish();
    // The service may hold a composition that has since been replaced by another. The comparison
    // keeps such an old one from closing the context's current composition.
    if (context_->composition() == this) context_->releaseComposition();
    return S_OK;
  }
  void setSpan(LONG start, LONG end) {
    start_ = start;
    end_ = end;
  }
  LONG start() const { return start_; }
  LONG end() const { return end_; }

 private:
  ~HostComposition() override {
    if (sink_ != nullptr) sink_->Release();
  }
  HostContext* context_;  // not held: the context holds its composition
  LONG start_, end_;
  ITfCompositionSink* sink_;
  bool ended_ = false;
};

// The input scopes of a field, as GUID_PROP_INPUTSCOPE hands them out.
class HostInputScope final : public Counted<ITfInputScope> {
 public:
  HostInputScope(HostLedger& ledger, std::vector<InputScope> scopes) : Counted(ledger, "input scope"), scopes_(std::move(scopes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(ITfInputScope))) {
      return give(static_cast<ITfInputScope*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetInputScopes(InputScope** scopes, UINT* count) override {
    if (scopes == nullptr || count == nullptr) return E_INVALIDARG;
    *scopes = static_cast<InputScope*>(CoTaskMemAlloc(sizeof(InputScope) * scopes_.size()));
    if (*scopes == nullptr) return E_OUTOFMEMORY;
    std::copy(scopes_.begin(), scopes_.end(), *scopes);
    *count = static_cast<UINT>(scopes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPhrase(BSTR**, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRegularExpression(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSRGS(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetXML(BSTR*) override { return E_NOTIMPL; }

 private:
  std::vector<InputScope> scopes_;
};

class HostCompartment final : public Counted<ITfCompartment> {
 public:
  explicit HostCompartment(HostLedger& ledger) : Counted(ledger, "compartment") { VariantInit(&value_); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfCompartment)) {
      return give(static_cast<ITfCompartment*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE SetValue(TfClientId, const VARIANT* value) override {
    if (value == nullptr) return E_INVALIDARG;
    // Only integers and the empty value get in. Neither owns memory or a reference, which is why
    // the plain struct copy below is enough; a string or an object would need VariantCopy.
    if (value->vt != VT_I4 && value->vt != VT_EMPTY) return E_INVALIDARG;
    VariantClear(&value_);
    value_ = *value;
    return S_OK;
  }
  // The framework's own objects (a parent document manager), which SetValue refuses.
  void setObject(IUnknown* object) {
    VariantClear(&value_);
    value_.vt = VT_UNKNOWN;
    value_.punkVal = object;
    // The stored VARIANT owns this reference, and VariantClear gives it back when the value is
    // replaced or the compartment goes.
    object->AddRef();
  }
  HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value) override {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    VariantCopy(value, &value_);  // the caller owns its copy
    // An unset compartment answers S_FALSE with an empty value, so a caller that tests with
    // SUCCEEDED has to look at the type as well.
    return value_.vt == VT_EMPTY ? S_FALSE : S_OK;
  }

 private:
  ~HostCompartment() override { VariantClear(&value_); }
  VARIANT value_;
};

// Compartments by GUID, on the thread manager (global) or on a context.
class HostCompartmentMgr final : public Counted<ITfCompartmentMgr> {
 public:
  explicit HostCompartmentMgr(HostLedger& ledger) : Counted(ledger, "compartment manager") {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfCompartmentMgr)) {
      return give(static_cast<ITfCompartmentMgr*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetCompartment(REFGUID guid, ITfCompartment** out) override {
    if (out == nullptr) return E_INVALIDARG;
    // The lookup inserts a null slot for a new GUID, which is then filled, so asking for a
    // compartment creates it. The map keeps the first reference and the caller receives a second
    // one from give.
    HostCompartment*& slot = compartments_[key(guid)];
    if (slot == nullptr) slot = new HostCompartment(ledger_);
    return give(static_cast<ITfCompartment*>(slot), reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE ClearCompartment(TfClientId, REFGUID guid) override {
    auto found = compartments_.find(key(guid));
    if (found == compartments_.end()) return S_FALSE;
    // Drops the manager's reference alone. Someone who still holds the compartment can keep
    // reading it, but the next GetCompartment for this GUID makes a fresh, empty one.
    found->second->Release();
    compartments_.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumCompartments(IEnumGUID**) override { return E_NOTIMPL; }
  // For the host's own use: the returned pointer is borrowed and must not be released, unlike the
  // one from GetCompartment.
  HostCompartment* compartment(REFGUID guid) {
    HostCompartment*& slot = compartments_[key(guid)];
    if (slot == nullptr) slot = new HostCompartment(ledger_);
    return slot;
  }

 private:
  ~HostCompartmentMgr() override {
    for (auto& [guid, compartment] : compartments_) compartment->Release();
  }
  // A GUID has no ordering of its own, so its bytes serve as the map key. The length is passed
  // explicitly because a GUID may contain zero bytes, at which a plain C string would stop.
  static std::string key(REFGUID guid) { return std::string(reinterpret_cast<const char*>(&guid), sizeof(GUID)); }
  std::map<std::string, HostCompartment*> compartments_;
};

// A property over the document's spans of one kind.
class HostProperty final : public Counted<ITfProperty> {
 public:
  // Serves two kinds of property. Without scopes it reads and writes the given span vector, which
  // lives in the context's document and so has to outlive this object. With scopes GetValue
  // answers from them and does not reach the spans.
  HostProperty(HostContext* context, std::vector<HostDocument::Span>& spans, REFGUID type,
               const std::vector<InputScope>* scopes = nullptr)
      : Counted(context->ledger(), "property"), context_(context), spans_(spans), type_(type), scopes_(scopes) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfProperty) ||
        IsEqualIID(iid, IID_ITfReadOnlyProperty)) {
      return give(static_cast<ITfProperty*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetType(GUID* type) override {
    if (type == nullptr) return E_INVALIDARG;
    *type = type_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumRanges(TfEditCookie, IEnumTfRanges**, ITfRange*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(TfEditCookie ec, ITfRange* range, VARIANT* value) override {
    if (!context_->checkCookie(ec, false, "ITfProperty::GetValue")) return TF_E_NOLOCK;
    if (range == nullptr || value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    if (scopes_ != nullptr) {
      // A field without input scopes answers S_FALSE and leaves the value empty. With scopes, each
      // call makes a new object whose single reference travels to the caller inside the VARIANT.
      if (scopes_->empty()) return S_FALSE;
      value->vt = VT_UNKNOWN;
      value->punkVal = new HostInputScope(ledger_, *scopes_);
      return S_OK;
    }
    // The start of the range decides alone; its end is ignored. For a span [2, 5), a range
    // starting at 4 finds the atom and one starting at 5 does not. A position without a mark gives
    // S_FALSE and an empty value.
    LONG start = HostRange::from(range)->start();
    for (const auto& span : spans_) {
      if (span.start <= start && start < span.end) {
        value->vt = VT_I4;
        value->lVal = span.atom;
        return S_OK;
      }
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetContext(ITfContext** context) override {
    if (context == nullptr) return E_INVALIDARG;
    return give(static_cast<ITfContext*>(context_), reinterpret_cast<void**>(context));
  }
  HRESULT STDMETHODCALLTYPE FindRange(TfEditCookie, ITfRange*, ITfRange**, TfAnchor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValueStore(TfEditCookie, ITfRange*, ITfPropertyStore*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(TfEditCookie ec, ITfRange* range, const VARIANT* value) override {
    if (!context_->checkCookie(ec, true, "ITfProperty::SetValue")) return TF_E_NOLOCK;
    if (scopes_ != nullptr) return E_ACCESSDENIED;  // the application's own property
    if (range == nullptr || value == nullptr || value->vt != VT_I4) return E_INVALIDARG;
    HostRange* r = HostRange::from(range);
    // Old marks under the range are cut away before the new one is added, so spans set through
    // here do not overlap and GetValue has one answer per position. Setting [3, 5) inside a span
    // [1, 8) gives [1, 3), [5, 8) and the new [3, 5).
    removeSpans(spans_, r->start(), r->end());
    if (r->start() < r->end()) spans_.push_back({r->start(), r->end(), value->lVal});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear(TfEditCookie ec, ITfRange* range) override {
    if (!context_->checkCookie(ec, true, "ITfProperty::Clear")) return TF_E_NOLOCK;
    // A null range stands for the whole document.
    if (range == nullptr) {
      spans_.clear();
    } else {
      removeSpans(spans_, HostRange::from(range)->start(), HostRange::from(range)->end());
    }
    return S_OK;
  }

 private:
  HostContext* context_;  // not held: the context holds its properties
  std::vector<HostDocument::Span>& spans_;
  GUID type_;
  const std::vector<InputScope>* scopes_;
};

class HostEditRecord final : public Counted<ITfEditRecord> {
 public:
  // Carries just the selection flag, captured by deliverEndEdit before the document's own flag is
  // reset. The record therefore stays right even if a sink keeps it after the call.
  HostEditRecord(HostLedger& ledger, bool selectionChanged) : Counted(ledger, "edit record"), changed_(selectionChanged) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfEditRecord)) {
      return give(static_cast<ITfEditRecord*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetSelectionStatus(BOOL* changed) override {
    if (changed == nullptr) return E_INVALIDARG;
    *changed = changed_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTextAndPropertyUpdates(DWORD, const GUID**, ULONG, IEnumTfRanges**) override {
    return E_NOTIMPL;
  }

 private:
  bool changed_;
};

class HostDocumentMgr final : public Counted<ITfDocumentMgr> {
 public:
  HostDocumentMgr(HostLedger& ledger) : Counted(ledger, "document manager"), ledger_(ledger) {}
  std::vector<HostContext*>& stack() { return stack_; }
  HostCompartmentMgr& compartments() {
    // Made on first use, so a document that nobody asks for compartments adds no compartment
    // manager to the live counts.
    if (compartments_ == nullptr) compartments_ = new HostCompartmentMgr(ledger_);
    return *compartments_;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfDocumentMgr)) {
      return give(static_cast<ITfDocumentMgr*>(this), out);
    }
    if (IsEqualIID(iid, IID_ITfCompartmentMgr)) {
      // The compartments are a separate object with a count of its own, not another face of the
      // document manager. Holding this interface does not keep the document alive.
      return give(static_cast<ITfCompartmentMgr*>(&compartments()), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateContext(TfClientId, DWORD, IUnknown*, ITfContext**, TfEditCookie*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Push(ITfContext* context) override {
    // The stack holds a base context and at most one more on top; a third push fails. The context
    // must be a HostContext, as the cast below is unchecked.
    if (context == nullptr || stack_.size() >= 2) return E_FAIL;
    context->AddRef();
    stack_.push_back(static_cast<HostContext*>(context));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pop(DWORD flags) override {
    if (stack_.empty()) return E_FAIL;
    if (flags == TF_POPF_ALL) {
      while (!stack_.empty()) popOne();
    } else {
      popOne();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTop(ITfContext** context) override {
    if (context == nullptr) return E_INVALIDARG;
    *context = nullptr;
    // An empty stack is not an error: the call succeeds with a null context, so callers have to
    // test the pointer and not just the result.
    if (stack_.empty()) return S_OK;
    return give(static_cast<ITfContext*>(stack_.back()), reinterpret_cast<void**>(context));
  }
  HRESULT STDMETHODCALLTYPE GetBase(ITfContext** context) override {
    if (context == nullptr) return E_INVALIDARG;
    *context = nullptr;
    if (stack_.empty()) return S_OK;
    return give(static_cast<ITfContext*>(stack_.front()), reinterpret_cast<void**>(context));
  }
  HRESULT STDMETHODCALLTYPE EnumContexts(IEnumTfContexts**) override { return E_NOTIMPL; }

 private:
  ~HostDocumentMgr() override {
    while (!stack_.empty()) popOne();
    if (compartments_ != nullptr) compartments_->Release();
  }
  void popOne() {
    HostContext* top = stack_.back();
    stack_.pop_back();
    // Has to come before Release, since Release may destroy the context. The context can also live
    // on after this, for instance through a range that holds it.
    top->detachDocumentMgr();
    top->Release();
  }
  std::vector<HostContext*> stack_;
  HostLedger& ledger_;
  HostCompartmentMgr* compartments_ = nullptr;
};

// The thread manager with its source and keystroke manager.
class HostThreadMgr final : public Counted<ITfThreadMgrEx, ITfSource, ITfKeystrokeMgr> {
 public:
  HostThreadMgr(TsfHost& host)
      : Counted(host.ledger(), "thread manager"), host_(host), compartments_(new HostCompartmentMgr(host.ledger())) {}

  struct Preserved {
    GUID guid;
    TF_PRESERVEDKEY key;
  };
  std::map<DWORD, ITfThreadMgrEventSink*> sinks;
  std::set<DWORD> unadvised;
  DWORD nextCookie = 0x10;
  ITfKeyEventSink* keySink = nullptr;
  TfClientId keySinkClient = 0;
  std::vector<Preserved> preserved;
  ITfDocumentMgr* focus = nullptr;

  // Teardown check for what the service should have undone by now. Each sink or key registration
  // still present is written to the ledger as a violation and then released, so one forgotten
  // unadvise does not also show up as a chain of leaked objects.
  void dropAll() {
    for (auto& [cookie, sink] : sinks) {
      ledger_.violation("thread-manager event sink still advised at teardown");
      sink->Release();
    }
    sinks.clear();
    if (keySink != nullptr) {
      ledger_.violation("key event sink still advised at teardown");
      std::exchange(keySink, nullptr)->Release();
    }
    if (!preserved.empty()) ledger_.violation("preserved key still registered at teardown");
    preserved.clear();
    if (focus != nullptr) std::exchange(focus, nullptr)->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfThreadMgr) || IsEqualIID(iid, IID_ITfThreadMgrEx)) {
      // Three interface bases mean three different addresses in one object, so each branch casts
      // to the base it was asked for. IUnknown goes through ITfThreadMgrEx every time, which keeps
      // one identity for the object.
      return give(static_cast<ITfThreadMgrEx*>(this), out);
    }
    // With noSource set, the interface looks missing to the service, which lets a test see how
    // activation copes with that failure.
    if (IsEqualIID(iid, IID_ITfSource) && !host_.options_.noSource) return give(static_cast<ITfSource*>(this), out);
    if (IsEqualIID(iid, IID_ITfKeystrokeMgr)) return give(static_cast<ITfKeystrokeMgr*>(this), out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // ITfThreadMgr
  HRESULT STDMETHODCALLTYPE Activate(TfClientId* id) override { return ActivateEx(id, 0); }
  HRESULT STDMETHODCALLTYPE Deactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreateDocumentMgr(ITfDocumentMgr**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDocumentMgrs(IEnumTfDocumentMgrs**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = focus;
    // The caller gets a counted pointer, or a null one with S_OK when no document has the focus.
    if (focus != nullptr) focus->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus(ITfDocumentMgr*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AssociateFocus(HWND, ITfDocumentMgr*, ITfDocumentMgr**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsThreadFocus(BOOL* focused) override {
    if (focused != nullptr) *focused = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFunctionProvider(REFCLSID, ITfFunctionProvider**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFunctionProviders(IEnumTfFunctionProviders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGlobalCompartment(ITfCompartmentMgr** out) override {
    if (out == nullptr) return E_INVALIDARG;
    return give(static_cast<ITfCompartmentMgr*>(compartments_), reinterpret_cast<void**>(out));
  }
  // ITfThreadMgrEx
  HRESULT STDMETHODCALLTYPE ActivateEx(TfClientId* id, DWORD) override {
    if (id != nullptr) *id = host_.clientId_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetActiveFlags(DWORD* flags) override {
    if (flags != nullptr) *flags = 0;
    return S_OK;
  }
  // ITfSource
  HRESULT STDMETHODCALLTYPE AdviseSink(REFIID iid, IUnknown* sink, DWORD* cookie) override {
    if (sink == nullptr || cookie == nullptr) return E_INVALIDARG;
    *cookie = TF_INVALID_COOKIE;
    if (!IsEqualIID(iid, IID_ITfThreadMgrEventSink)) return CONNECT_E_CANNOTCONNECT;
    ITfThreadMgrEventSink* typed = nullptr;
    // The reference that QueryInterface returns is the one the map keeps, so success needs no
    // further AddRef and the refusal below has to give it back.
    if (FAILED(sink->QueryInterface(IID_ITfThreadMgrEventSink, reinterpret_cast<void**>(&typed)))) return E_NOINTERFACE;
    // This host allows one thread-manager sink at a time, so a service that activates twice
    // without unadvising is refused here.
    if (!sinks.empty()) {
      typed->Release();
      return CONNECT_E_ADVISELIMIT;
    }
    *cookie = nextCookie++;
    sinks[*cookie] = typed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD cookie) override {
    auto found = sinks.find(cookie);
    if (found == sinks.end()) {
      ledger_.violation("UnadviseSink of an unknown thread-manager cookie");
      return CONNECT_E_NOCONNECTION;
    }
    found->second->Release();
    sinks.erase(found);
    // The cookie is remembered after the sink has gone, so threadMgrSinkFor can tell a late call
    // on an old cookie from a cookie that never existed. nextCookie only goes up, so an old cookie
    // is not given out again.
    unadvised.insert(cookie);
    return S_OK;
  }
  // ITfKeystrokeMgr
  HRESULT STDMETHODCALLTYPE AdviseKeyEventSink(TfClientId id, ITfKeyEventSink* sink, BOOL) override {
    if (sink == nullptr) return E_INVALIDARG;
    // The forced failure comes ahead of the ordinary checks, so with this option any non-null sink
    // is turned down and nothing has been stored that would need undoing.
    if (host_.options_.failKeySinkAdvise) return E_FAIL;
    if (id != host_.clientId_) return E_INVALIDARG;
    if (keySink != nullptr) return CONNECT_E_ADVISELIMIT;
    sink->AddRef();
    keySink = sink;
    keySinkClient = id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnadviseKeyEventSink(TfClientId id) override {
    if (keySink == nullptr || id != keySinkClient) {
      ledger_.violation("UnadviseKeyEventSink without an advised sink of that client");
      return CONNECT_E_NOCONNECTION;
    }
    // The pointer is cleared before Release, so code that runs during Release already sees that no
    // key sink is advised. deliverKeyDown and deliverKeyUp compare against this pointer between
    // their two calls.
    std::exchange(keySink, nullptr)->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetForeground(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TestKeyDown(WPARAM, LPARAM, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TestKeyUp(WPARAM, LPARAM, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE KeyDown(WPARAM, LPARAM, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE KeyUp(WPARAM, LPARAM, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPreservedKey(ITfContext*, const TF_PRESERVEDKEY*, GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsPreservedKey(REFGUID guid, const TF_PRESERVEDKEY* key, BOOL* registered) override {
    if (key == nullptr || registered == nullptr) return E_INVALIDARG;
    *registered = find(guid, *key) != preserved.end();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreserveKey(TfClientId id, REFGUID guid, const TF_PRESERVEDKEY* key, const WCHAR*,
                                        ULONG) override {
    if (key == nullptr || id != host_.clientId_) return E_INVALIDARG;
    // A registration is the pair of GUID and key. The same pair twice is refused, while one GUID
    // may have several keys, each of which needs its own UnpreserveKey.
    if (find(guid, *key) != preserved.end()) return TF_E_ALREADY_EXISTS;
    preserved.push_back({guid, *key});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnpreserveKey(REFGUID guid, const TF_PRESERVEDKEY* key) override {
    if (key == nullptr) return E_INVALIDARG;
    auto found = find(guid, *key);
    if (found == preserved.end()) return CONNECT_E_NOCONNECTION;
    preserved.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPreservedKeyDescription(REFGUID, const WCHAR*, ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPreservedKeyDescription(REFGUID, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SimulatePreservedKey(ITfContext*, REFGUID, BOOL*) override { return E_NOTIMPL; }

  std::vector<Preserved>::iterator find(REFGUID guid, const TF_PRESERVEDKEY& key) {
    return std::find_if(preserved.begin(), preserved.end(), [&](const Preserved& p) {
      return IsEqualGUID(p.guid, guid) && p.key.uVKey == key.uVKey && p.key.uModifiers == key.uModifiers;
    });
  }

 private:
  ~HostThreadMgr() override { compartments_->Release(); }
  TsfHost& host_;
  HostCompartmentMgr* compartments_;
};

// ---- HostContext -----------------------------------------------------------------------

HostContext::HostContext(TsfHost& host, HostDocumentMgr* documentMgr, const HostProfile& profile,
                         const std::u16string& text)
    : host_(host), documentMgr_(documentMgr), profile_(profile) {
  ++host_.ledger_.live["context"];
  document_.text = text;
  // The caret starts behind the initial text, as if the text had just been typed.
  document_.selectionStart = document_.selectionEnd = static_cast<LONG>(text.size());
  // The properties keep a bare pointer to this context and references to its vectors. They do not
  // count the context, since a counted pointer back would form a cycle and neither side would ever
  // be freed.
  attributeProperty_ = new HostProperty(this, document_.attributes, GUID_PROP_ATTRIBUTE);
  composingProperty_ = new HostProperty(this, document_.composing, kGuidPropComposing);
  inputScopeProperty_ = new HostProperty(this, document_.composing, kGuidPropInputScope, &profile_.inputScopes);
  compartments_ = new HostCompartmentMgr(host_.ledger_);
}

HostContext::~HostContext() {
  // Sinks go first, so that one still advised is recorded as a violation. The queue and the
  // composition follow while the rest of the context is intact, because releasing them runs the
  // service's code.
  dropSinks();
  clearQueue();
  releaseComposition();
  attributeProperty_->Release();
  composingProperty_->Release();
  inputScopeProperty_->Release();
  compartments_->Release();
  --host_.ledger_.live["context"];
}

ULONG HostContext::AddRef() { return static_cast<ULONG>(++refs_); }
ULONG HostContext::Release() {
  LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT HostContext::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfContext)) return give(static_cast<ITfContext*>(this), out);
  if (IsEqualIID(iid, IID_ITfSource)) return give(static_cast<ITfSource*>(this), out);
  // A profile without composition support hides this interface, so the service sees a failed
  // QueryInterface just as it would in such an application.
  if (IsEqualIID(iid, IID_ITfContextComposition) && !profile_.noComposition) {
    return give(static_cast<ITfContextComposition*>(this), out);
  }
  if (IsEqualIID(iid, IID_ITfCompartmentMgr)) return give(static_cast<ITfCompartmentMgr*>(this), out);
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostContext::GetCompartment(REFGUID guid, ITfCompartment** compartment) {
  return compartments_->GetCompartment(guid, compartment);
}
HRESULT HostContext::ClearCompartment(TfClientId id, REFGUID guid) { return compartments_->ClearCompartment(id, guid); }
HRESULT HostContext::EnumCompartments(IEnumGUID** guids) { return compartments_->EnumCompartments(guids); }

// Gatekeeper for the methods that read or change the document under a cookie. A cookie_ of 0 means
// that no session is open. Every session gets a new number, so a cookie saved from an earlier
// session no longer matches. A refusal is written to the ledger with the name of the call, and
// most callers then return TF_E_NOLOCK.
bool HostContext::checkCookie(TfEditCookie cookie, bool write, const char* call) {
  if (cookie_ == 0 || cookie != cookie_) {
    host_.ledger_.violation(std::string(call) + " with an edit cookie outside its edit session");
    return false;
  }
  if (write && !cookieWrite_) {
    host_.ledger_.violation(std::string(call) + " writes with a read-only edit cookie");
    return false;
  }
  return true;
}

ITfDocumentMgr* HostContext::documentMgr() const { return documentMgr_; }

// Runs one session from start to end: open a cookie, call the service, close the cookie, then
// report changes. The return value is the session's own result. Callers make sure that no other
// session is open, since cookie_ is overwritten here.
HRESULT HostContext::runSession(ITfEditSession* session, DWORD flags) {
  cookie_ = nextCookie_++;
  // The whole mask has to match. TF_ES_READ (2) is one of the bits of TF_ES_READWRITE (6), so a
  // test for any common bit would let a read-only session write.
  cookieWrite_ = (flags & TF_ES_READWRITE) == TF_ES_READWRITE;
  document_.selectionChanged = false;
  document_.textChanged = false;
  HRESULT hr = session->DoEditSession(cookie_);
  // The cookie is closed before the sinks are told. deliverEndEdit opens a read-only one of its
  // own for each sink, so a sink cannot write with the right of the session that has just ended.
  cookie_ = 0;
  cookieWrite_ = false;
  if (document_.selectionChanged || document_.textChanged) deliverEndEdit();
  return hr;
}

HRESULT HostContext::runHostSession(ITfEditSession* session, DWORD flags) { return runSession(session, flags); }

void HostContext::deliverEndEdit() {
  // The flag is saved and both are cleared before any sink runs, so a change noted while the sinks
  // run is not wiped afterwards. The method reports to the sinks even when neither flag was set;
  // deciding that is up to the caller.
  bool changed = document_.selectionChanged;
  document_.selectionChanged = false;
  document_.textChanged = false;
  // Copy: a sink may unadvise while it is called.
  std::vector<std::pair<DWORD, ITfTextEditSink*>> sinks(textEditSinks_.begin(), textEditSinks_.end());
  for (auto& [cookie, sink] : sinks) {
    // A sink earlier in the list may have unadvised this one. Its pointer in the copy could then
    // be dead, so the live map is asked again before each call.
    if (textEditSinks_.count(cookie) == 0) continue;
    // Holds the sink through its own callback, in which it may unadvise itself and lose the map's
    // reference.
    sink->AddRef();
    auto* record = new HostEditRecord(host_.ledger_, changed);
    cookie_ = nextCookie_++;
    cookieWrite_ = false;
    // While this runs cookie_ is not 0, so a RequestEditSession from inside OnEndEdit is answered
    // with TF_E_LOCKED.
    sink->OnEndEdit(this, cookie_, record);
    cookie_ = 0;
    record->Release();
    sink->Release();
  }
}

HRESULT HostContext::RequestEditSession(TfClientId id, ITfEditSession* session, DWORD flags, HRESULT* result) {
  if (session == nullptr || result == nullptr) return E_INVALIDARG;
  // Counts each request with valid pointers, including those turned down below.
  ++requests;
  if (id != host_.clientId_) {
    host_.ledger_.violation("RequestEditSession with a client id that is not the text service's");
    return E_INVALIDARG;
  }
  if (profile_.refuseSessions) {
    *result = E_FAIL;
    return E_FAIL;
  }
  bool sync = (flags & TF_ES_SYNC) != 0;
  if (cookie_ != 0) {
    // A session inside a session: only a synchronous request can be refused here.
    *result = TF_E_LOCKED;
    return S_OK;
  }
  if (sync && profile_.asyncOnly) {
    *result = TF_E_SYNCHRONOUS;
    return S_OK;
  }
  // A request without TF_ES_SYNC waits in the queue if the profile asks for it, until runQueued is
  // called. Without such a profile it runs at once, just like a synchronous one.
  if (!sync && (profile_.asyncOnly || profile_.queueSessions)) {
    // The caller may release its session as soon as this returns, so the queue holds a reference
    // until the session has run or clearQueue drops it.
    session->AddRef();
    queue_.emplace_back(session, flags);
    *result = TF_S_ASYNC;
    return S_OK;
  }
  *result = runSession(session, flags);
  return S_OK;
}

size_t HostContext::runQueued() {
  size_t ran = 0;
  while (!queue_.empty()) {
    // The entry is copied and taken off the queue before it runs, so the queue no longer contains
    // it while the service's code executes. The reference moves along and is released after the
    // session.
    auto [session, flags] = queue_.front();
    queue_.pop_front();
    runSession(session, flags);
    session->Release();
    ++ran;
  }
  return ran;
}

// Drops waiting sessions without running them, as when an application closes with requests still
// pending.
void HostContext::clearQueue() {
  for (auto& [session, flags] : queue_) session->Release();
  queue_.clear();
}

HRESULT HostContext::InWriteSession(TfClientId, BOOL* writing) {
  if (writing == nullptr) return E_INVALIDARG;
  *writing = cookie_ != 0 && cookieWrite_;
  return S_OK;
}

HRESULT HostContext::GetSelection(TfEditCookie ec, ULONG index, ULONG count, TF_SELECTION* selection,
                                  ULONG* fetched) {
  if (!checkCookie(ec, false, "ITfContext::GetSelection")) return TF_E_NOLOCK;
  if (selection == nullptr || fetched == nullptr) return E_INVALIDARG;
  *fetched = 0;
  // There is one selection, reachable as index 0 or as the default selection. Any other index, or
  // room for none, succeeds with *fetched at 0.
  if (count == 0 || (index != 0 && index != static_cast<ULONG>(TF_DEFAULT_SELECTION))) return S_OK;
  // The range is new and its reference passes to the caller, who has to release it. Moving that
  // range does not move the selection; SetSelection does.
  selection[0].range = new HostRange(this, document_.selectionStart, document_.selectionEnd);
  selection[0].style.ase = TF_AE_END;
  selection[0].style.fInterimChar = FALSE;
  *fetched = 1;
  return S_OK;
}

HRESULT HostContext::SetSelection(TfEditCookie ec, ULONG count, const TF_SELECTION* selection) {
  if (!checkCookie(ec, true, "ITfContext::SetSelection")) return TF_E_NOLOCK;
  if (count == 0 || selection == nullptr || selection[0].range == nullptr) return E_INVALIDARG;
  // The first entry is used and its style is ignored. The positions are copied, so the range may
  // be moved or released afterwards. The flag set below makes runSession notify the sinks, even if
  // the selection is where it was before.
  auto* range = static_cast<HostRange*>(selection[0].range);
  document_.selectionStart = range->start();
  document_.selectionEnd = range->end();
  document_.selectionChanged = true;
  return S_OK;
}

HRESULT HostContext::GetStart(TfEditCookie ec, ITfRange** start) {
  if (!checkCookie(ec, false, "ITfContext::GetStart")) return TF_E_NOLOCK;
  if (start == nullptr) return E_INVALIDARG;
  *start = new HostRange(this, 0, 0);
  return S_OK;
}

HRESULT HostContext::GetEnd(TfEditCookie ec, ITfRange** end) {
  if (!checkCookie(ec, false, "ITfContext::GetEnd")) return TF_E_NOLOCK;
  if (end == nullptr) return E_INVALIDARG;
  LONG length = static_cast<LONG>(document_.text.size());
  *end = new HostRange(this, length, length);
  return S_OK;
}

HRESULT HostContext::GetActiveView(ITfContextView** view) {
  if (view != nullptr) *view = nullptr;
  return E_NOTIMPL;
}
HRESULT HostContext::EnumViews(IEnumTfContextViews**) { return E_NOTIMPL; }

HRESULT HostContext::GetStatus(TF_STATUS* status) {
  if (status == nullptr) return E_INVALIDARG;
  status->dwDynamicFlags = profile_.readOnly ? TF_SD_READONLY : 0;
  status->dwStaticFlags = profile_.transitory ? TF_SS_TRANSITORY : 0;
  return S_OK;
}

HRESULT HostContext::GetProperty(REFGUID guid, ITfProperty** property) {
  if (property == nullptr) return E_INVALIDARG;
  *property = nullptr;
  if (IsEqualGUID(guid, GUID_PROP_ATTRIBUTE)) return give(attributeProperty_, reinterpret_cast<void**>(property));
  if (IsEqualGUID(guid, kGuidPropComposing)) return give(composingProperty_, reinterpret_cast<void**>(property));
  if (IsEqualGUID(guid, kGuidPropInputScope)) return give(inputScopeProperty_, reinterpret_cast<void**>(property));
  // An unknown property is refused, with *property already null from above.
  return E_INVALIDARG;
}

HRESULT HostContext::GetAppProperty(REFGUID, ITfReadOnlyProperty** property) {
  if (property == nullptr) return E_INVALIDARG;
  *property = nullptr;
  return S_FALSE;
}

HRESULT HostContext::TrackProperties(const GUID**, ULONG, const GUID**, ULONG, ITfReadOnlyProperty**) {
  return E_NOTIMPL;
}
HRESULT HostContext::EnumProperties(IEnumTfProperties**) { return E_NOTIMPL; }

HRESULT HostContext::GetDocumentMgr(ITfDocumentMgr** documentMgr) {
  if (documentMgr == nullptr) return E_INVALIDARG;
  *documentMgr = documentMgr_;
  // Once the context has no document manager left, the call gives S_FALSE and a null pointer.
  if (documentMgr_ == nullptr) return S_FALSE;
  documentMgr_->AddRef();
  return S_OK;
}

HRESULT HostContext::CreateRangeBackup(TfEditCookie, ITfRange*, ITfRangeBackup**) { return E_NOTIMPL; }

HRESULT HostContext::AdviseSink(REFIID iid, IUnknown* sink, DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_INVALIDARG;
  *cookie = TF_INVALID_COOKIE;
  if (!IsEqualIID(iid, IID_ITfTextEditSink)) return CONNECT_E_CANNOTCONNECT;
  ITfTextEditSink* typed = nullptr;
  if (FAILED(sink->QueryInterface(IID_ITfTextEditSink, reinterpret_cast<void**>(&typed)))) return E_NOINTERFACE;
  *cookie = nextSinkCookie_++;
  // Several text-edit sinks may be advised at once, unlike on the thread manager. The map takes
  // over the reference that QueryInterface returned.
  textEditSinks_[*cookie] = typed;
  return S_OK;
}

HRESULT HostContext::UnadviseSink(DWORD cookie) {
  auto found = textEditSinks_.find(cookie);
  if (found == textEditSinks_.end()) {
    host_.ledger_.violation("UnadviseSink of an unknown context cookie");
    return CONNECT_E_NOCONNECTION;
  }
  found->second->Release();
  textEditSinks_.erase(found);
  unadvised_.insert(cookie);
  return S_OK;
}

void HostContext::dropSinks() {
  // Called from the destructor and from releaseObjects. Every sink still in the map counts as one
  // violation, and clearing the map makes a second call harmless.
  for (auto& [cookie, sink] : textEditSinks_) {
    host_.ledger_.violation("text-edit sink still advised when its context went");
    sink->Release();
  }
  textEditSinks_.clear();
}

HRESULT HostContext::StartComposition(TfEditCookie ec, ITfRange* range, ITfCompositionSink* sink,
                                      ITfComposition** composition) {
  if (!checkCookie(ec, true, "ITfContextComposition::StartComposition")) return TF_E_NOLOCK;
  if (range == nullptr || composition == nullptr) return E_INVALIDARG;
  *composition = nullptr;
  if (profile_.readOnly) return TF_E_READONLY;
  auto* r = HostRange::from(range);
  auto* made = new HostComposition(this, r->start(), r->end(), sink);
  // The composition starts with one reference, which goes to the caller, and setComposition adds
  // the context's own. A composition already open is closed by that call without its sink being
  // told.
  setComposition(made);
  *composition = made;
  return S_OK;
}

void HostContext::moveLastReplace(LONG start, LONG end, LONG delta) {
  // An edit before the replaced text moves it; one that touches it leaves nothing to undo.
  if (lastReplace.end < 0) return;
  // With lastReplace at [5, 8), an edit of [1, 2) that adds 2 units moves it to [7, 10). An edit
  // of [6, 7) overlaps it, which sets end to -1 and makes undoServiceReplace return false. An edit
  // from position 8 on changes nothing.
  if (end <= lastReplace.start && start < lastReplace.start) {
    lastReplace.start += delta;
    lastReplace.end += delta;
  } else if (end > lastReplace.start && start < lastReplace.end) {
    lastReplace.end = -1;
  }
}

// Keeps the positions of keys that have not landed yet in step with an edit of [start, end). If
// [2, 6) is replaced by one unit, a key waiting at 6 goes to 3, one at 4 is pulled back to 3, and
// one at 2 stays.
void HostContext::moveLagging(LONG start, LONG end, LONG newLength) {
  for (Typed& typed : lagging) {
    // A pure insertion at the very spot where a key waits does not move the key. It will land in
    // front of the inserted text, as it was typed first.
    if (end > start ? typed.at >= end : typed.at > start) typed.at += newLength - (end - start);
    else if (typed.at > start) typed.at = std::min(typed.at, start + newLength);
  }
}

void HostContext::noteTextReplaced(LONG start, LONG end, LONG delta) {
  // The composition's anchors move with the text as Windows moves them: a change inside
  // it (or at its edges) grows or shrinks it, a change before it shifts it.
  if (composition_ == nullptr || delta == 0) return;
  LONG cs = composition_->start();
  LONG ce = composition_->end();
  // Take a composition [3, 6) and a change that adds 2 units. At [4, 5) it becomes [3, 8); at [0,
  // 1) it becomes [5, 8). The inside test comes first, so an insertion exactly at 3 grows the
  // composition and does not push it along.
  if (start >= cs && end <= ce) {
    composition_->setSpan(cs, ce + delta);
  } else if (end <= cs) {
    composition_->setSpan(cs + delta, ce + delta);
  }
}

void HostContext::setComposition(HostComposition* composition) {
  // One composition at a time: the old one is finished and let go before the new one is stored.
  // The context's reference taken below is separate from the one the creator holds.
  releaseComposition();
  composition->AddRef();
  composition_ = composition;
  // Marks the covered text in the composing property. An empty composition gets no span, because a
  // span without length covers no position and GetValue could not find it.
  if (composition->start() < composition->end()) {
    document_.composing.push_back({composition->start(), composition->end(), 1});
  }
}

void HostContext::releaseComposition() {
  if (composition_ == nullptr) return;
  // The member is cleared before finish, which releases the sink and may run the service's code.
  // Anyone who asks for the composition during that time gets null and not one that is half
  // closed.
  HostComposition* held = std::exchange(composition_, nullptr);
  held->finish();
  held->Release();
}

HRESULT HostContext::EnumCompositions(IEnumITfCompositionView**) { return E_NOTIMPL; }
HRESULT HostContext::FindComposition(TfEditCookie, ITfRange*, IEnumITfCompositionView**) { return E_NOTIMPL; }
HRESULT HostContext::TakeOwnership(TfEditCookie, ITfCompositionView*, ITfCompositionSink*, ITfComposition**) {
  return E_NOTIMPL;
}

// ---- TsfHost ---------------------------------------------------------------------------

namespace {

constexpr wchar_t kFieldClass[] = L"SlnTsfHostField";
constexpr GUID kTransitoryParentCompartment = {
    0x8be347f8, 0xc7a0, 0x11d7, {0xb4, 0x08, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
constexpr GUID kCuasCompartment = {0xa94c5fd2, 0xc471, 0x4031, {0x95, 0x46, 0x70, 0x9c, 0x17, 0x30, 0x0c, 0xb9}};

void registerFieldClasses() {
  // A class name can be registered once per process and module, while a test program may create
  // many hosts. The flag makes the later ones skip the registration.
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kFieldClass;
  RegisterClassExW(&wc);
  // The second class is registered through the ANSI call on purpose. Whether a window counts as
  // Unicode follows from how its class was registered, so fields of this class answer false to
  // IsWindowUnicode.
  WNDCLASSEXA wca{};
  wca.cbSize = sizeof(wca);
  wca.lpfnWndProc = DefWindowProcA;
  wca.hInstance = GetModuleHandleW(nullptr);
  wca.lpszClassName = "SlnTsfHostFieldA";
  RegisterClassExA(&wca);
  done = true;
}

}  // namespace

TsfHost::TsfHost(HostOptions options) : options_(options) {
  // The host owns the first reference and gives it back in releaseObjects. threadMgr_ is a second
  // pointer to the same object and holds no count.
  threadMgrObject_ = new HostThreadMgr(*this);
  threadMgr_ = threadMgrObject_;
  clientId_ = 0x51;
  registerFieldClasses();
}

TsfHost::~TsfHost() { shutdown(); }

ITfThreadMgr* TsfHost::threadMgr() const { return threadMgr_; }

HRESULT TsfHost::activate(ITfTextInputProcessorEx* processor, DWORD flags) {
  if (processor == nullptr) return E_INVALIDARG;
  // adopt takes over a reference without adding one, so it is added here. The processor stays held
  // even if ActivateEx fails, until releaseObjects resets it.
  processor->AddRef();
  processor_ = ComPtr<ITfTextInputProcessorEx>::adopt(processor);
  return processor_->ActivateEx(threadMgr_, clientId_, flags);
}

HRESULT TsfHost::deactivate() {
  if (!processor_) return S_FALSE;
  // The processor is deactivated but still held, so a test can activate or inspect it again.
  // Without an earlier activate the answer is S_FALSE.
  HRESULT hr = processor_->Deactivate();
  return hr;
}

HostDocumentMgr* TsfHost::addDocument(const HostProfile& profile, const std::u16string& text) {
  auto* manager = new HostDocumentMgr(ledger_);
  auto* context = new HostContext(*this, manager, profile, text);
  manager->Push(context);
  contexts_.push_back(context);
  context->AddRef();
  context->Release();
  // The manager's first reference belongs to this list and is released in releaseObjects, so the
  // pointer returned to the test is borrowed.
  documents_.push_back(manager);
  HWND window = nullptr;
  if (!profile.windowClass.empty()) {
    // A window of the class the application would show: the system's own Edit, or a
    // class of that name registered here.
    WNDCLASSW existing{};
    // The null instance finds the classes that the system provides, the second call finds those of
    // this program. Only a name unknown to both is registered, so a real class keeps its own
    // window procedure.
    if (!GetClassInfoW(nullptr, profile.windowClass.c_str(), &existing) &&
        !GetClassInfoW(GetModuleHandleW(nullptr), profile.windowClass.c_str(), &existing)) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = profile.windowClass.c_str();
      RegisterClassW(&wc);
    }
    window = CreateWindowExW(0, profile.windowClass.c_str(), L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  } else if (profile.notUnicode) {
    window = CreateWindowExA(0, "SlnTsfHostFieldA", "field", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  } else {
    window = CreateWindowExW(0, kFieldClass, L"field", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  }
  windows_[manager] = window;
  context->Release();  // the manager's reference is the one that stays
  return manager;
}

void TsfHost::setTransitoryParent(HostDocumentMgr* child, HostDocumentMgr* parent) {
  // The child's compartment holds a reference on the parent, so the parent lives at least as long
  // as that value is set.
  child->compartments().compartment(kTransitoryParentCompartment)->setObject(static_cast<ITfDocumentMgr*>(parent));
}

void TsfHost::setCuasEmulated(HostDocumentMgr* document) {
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  document->compartments().compartment(kCuasCompartment)->SetValue(clientId_, &one);
}

HostContext* TsfHost::context(HostDocumentMgr* document) const {
  return document == nullptr || document->stack().empty() ? nullptr : document->stack().back();
}

HWND TsfHost::window(HostDocumentMgr* document) const {
  auto found = windows_.find(document);
  return found == windows_.end() ? nullptr : found->second;
}

HostContext* TsfHost::pushContext(HostDocumentMgr* document, const HostProfile& profile) {
  // The new context's first reference is released once Push has taken its own, so the stack is the
  // sole owner and the returned pointer is valid until the context is popped. Sinks are told after
  // the push and already find the context on top.
  auto* context = new HostContext(*this, document, profile, {});
  document->Push(context);
  context->Release();
  if (threadMgrObject_ != nullptr) {
    for (auto& [cookie, sink] : threadMgrObject_->sinks) sink->OnPushContext(context);
  }
  return context;
}

void TsfHost::popContext(HostDocumentMgr* document) {
  // The base context stays: a document with one context, or none, is left alone and no sink is
  // called.
  if (document->stack().size() < 2) return;
  HostContext* top = document->stack().back();
  // Pop may release the last reference, yet the sinks still get this context as an argument, so it
  // is held until all of them have been called.
  top->AddRef();
  document->Pop(0);
  if (threadMgrObject_ != nullptr) {
    std::vector<ITfThreadMgrEventSink*> sinks;
    for (auto& [cookie, sink] : threadMgrObject_->sinks) sinks.push_back(sink);
    for (auto* sink : sinks) sink->OnPopContext(top);
  }
  top->Release();
}

void TsfHost::focus(HostDocumentMgr* document) {
  HostDocumentMgr* previous = focus_;
  focus_ = document;
  HWND target = window(document);
  if (target != nullptr) {
    // Showing or bringing a window to the front waits on the X server under Wine; a
    // hidden window takes the keyboard focus all the same.
    ::SetFocus(target);
  } else {
    ::SetFocus(nullptr);
  }
  // The thread manager's counted focus changes before any sink is called, so GetFocus from inside
  // OnSetFocus already gives the new document. Focusing the same document again is fine, as
  // documents_ holds a reference of its own.
  if (threadMgrObject_->focus != nullptr) std::exchange(threadMgrObject_->focus, nullptr)->Release();
  if (document != nullptr) {
    document->AddRef();
    threadMgrObject_->focus = document;
  }
  std::vector<ITfThreadMgrEventSink*> sinks;
  for (auto& [cookie, sink] : threadMgrObject_->sinks) sinks.push_back(sink);
  for (auto* sink : sinks) {
    sink->AddRef();
    sink->OnSetFocus(document, previous);
    sink->Release();
  }
}

namespace {

// The generic modifier a left or right one also sets.
WPARAM genericModifier(WPARAM key) {
  switch (key) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    // The result is the plain modifier, such as VK_SHIFT for VK_LSHIFT. Other keys give 0, which
    // setKeyState skips.
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

}  // namespace

void TsfHost::setKeyState(WPARAM key, bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  auto apply = [&](WPARAM k) {
    if (k == 0 || k > 255) return;
    if (down) {
      // In a key state the high bit means held down and the low bit means toggled. Caps Lock flips
      // the low bit only when it was up, so auto-repeat does not switch it back. From 0, a press
      // gives 0x81, the release 0x01, and the next press 0x80.
      if (k == VK_CAPITAL && (state[k] & 0x80) == 0) state[k] ^= 1;  // toggled on a press
      state[k] |= 0x80;
    } else {
      state[k] &= static_cast<BYTE>(~0x80);
    }
  };
  apply(key);
  apply(genericModifier(key));
  SetKeyboardState(state);
}

void TsfHost::resetKeyState() {
  // Clears the toggles too, so Caps Lock is off afterwards whatever was pressed before.
  BYTE state[256] = {};
  SetKeyboardState(state);
}

// Builds the lParam that a keyboard message would carry: repeat count in the low word, scan code
// in bits 16 to 23, the extended-key flag in bit 24, Alt in bit 29, and for a release bits 30 and
// 31. A key with scan code 0x1E gives 0x001E0001 when pressed and 0xC01E0001 when released.
LPARAM TsfHost::keyLParam(WPARAM key, bool up, bool alt) const {
  LPARAM lParam = 1;  // repeat count
  UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  lParam |= static_cast<LPARAM>(scan & 0xFF) << 16;
  // These keys share scan codes with the numeric pad or with their left-hand twins, and bit 24 is
  // what tells them apart. The range from VK_PRIOR to VK_DOWN covers paging, End, Home and the
  // arrows.
  if (key == VK_RCONTROL || key == VK_RMENU || (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT ||
      key == VK_DELETE) {
    lParam |= 1 << 24;
  }
  if (alt) lParam |= 1 << 29;
  if (up) lParam |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
  return lParam;
}

bool TsfHost::keyDown(WPARAM key, LPARAM flags, bool alt) {
  if (flags == 0) flags = keyLParam(key, false, alt);
  // The option decides whether the service, when it asks for the keyboard state during its
  // callbacks, finds this key already down or still up. One of the two calls runs, never both.
  if (!options_.keyStateAfter) setKeyState(key, true);
  bool eaten = deliverKeyDown(key, flags, alt);
  if (options_.keyStateAfter) setKeyState(key, true);
  // A lagging store lands what was typed lagKeys keys ago, in order.
  for (HostDocumentMgr* document : documents_) {
    for (HostContext* context : document->stack()) {
      for (auto& typed : context->lagging) ++typed.keys;
      // Only the oldest key is tested, so a later one cannot overtake it. With lagKeys at 2, a key
      // queued with a count of 0 reaches 1 in the next keyDown and lands in the one after.
      while (!context->lagging.empty() && context->lagging.front().keys >= context->profile().lagKeys)
        landTyped(context);
    }
  }
  return eaten;
}

bool TsfHost::deliverKeyDown(WPARAM key, LPARAM flags, bool alt) {
  HostThreadMgr& tm = *threadMgrObject_;
  // Null if no document has the focus or its stack is empty. The key is still delivered, and the
  // service has to cope with a missing context.
  ITfContext* top = context(focus_);
  // Alt is the one modifier taken into account, so a key preserved with Ctrl or Shift does not
  // match here and goes the ordinary way.
  TF_PRESERVEDKEY pressed{static_cast<UINT>(key), alt ? static_cast<UINT>(TF_MOD_ALT) : 0u};
  for (const auto& preserved : tm.preserved) {
    if (preserved.key.uVKey == pressed.uVKey && preserved.key.uModifiers == pressed.uModifiers &&
        tm.keySink != nullptr) {
      BOOL eaten = FALSE;
      ITfKeyEventSink* sink = tm.keySink;
      sink->AddRef();
      sink->OnPreservedKey(top, preserved.guid, &eaten);
      sink->Release();
      // A preserved key that the sink does not eat is offered again through the ordinary test and
      // key-down calls below.
      if (eaten) return true;
    }
  }
  if (tm.keySink == nullptr) return false;
  ITfKeyEventSink* sink = tm.keySink;
  sink->AddRef();
  BOOL eaten = FALSE;
  sink->OnTestKeyDown(top, key, flags, &eaten);
  // OnKeyDown follows only if the test call claimed the key and the sink is still the advised one;
  // the test itself may have led to an unadvise. The flag is reset first, so the final answer is
  // that of OnKeyDown and not that of the test.
  if (eaten && tm.keySink == sink) {
    eaten = FALSE;
    sink->OnKeyDown(top, key, flags, &eaten);
  }
  sink->Release();
  return eaten != FALSE;
}

bool TsfHost::keyUp(WPARAM key, LPARAM flags) {
  if (flags == 0) flags = keyLParam(key, true, false);
  if (!options_.keyStateAfter) setKeyState(key, false);
  bool eaten = deliverKeyUp(key, flags);
  if (options_.keyStateAfter) setKeyState(key, false);
  return eaten;
}

bool TsfHost::deliverKeyUp(WPARAM key, LPARAM flags) {
  HostThreadMgr& tm = *threadMgrObject_;
  if (tm.keySink == nullptr) return false;
  ITfContext* top = context(focus_);
  ITfKeyEventSink* sink = tm.keySink;
  sink->AddRef();
  BOOL eaten = FALSE;
  // The release bit is added even when a test passes its own flags without it. The 64-bit constant
  // avoids shifting into the sign bit of an int.
  sink->OnTestKeyUp(top, key, flags | (1LL << 31), &eaten);
  if (eaten && tm.keySink == sink) {
    eaten = FALSE;
    sink->OnKeyUp(top, key, flags | (1LL << 31), &eaten);
  }
  sink->Release();
  return eaten != FALSE;
}

// An edit by the application itself, with no session and no cookie. Positions count UTF-16 units,
// and a start beyond the text makes replace throw std::out_of_range. Everything that refers to
// positions is adjusted before the sinks are told, so OnEndEdit finds a consistent document.
void TsfHost::applicationEdit(HostContext* context, LONG start, LONG end, const std::u16string& text) {
  HostDocument& doc = context->document();
  doc.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  context->moveLastReplace(start, end, static_cast<LONG>(text.size()) - (end - start));
  context->moveLagging(start, end, static_cast<LONG>(text.size()));
  if (HostComposition* composition = context->composition()) {
    LONG delta = static_cast<LONG>(text.size()) - (end - start);
    LONG cs = composition->start();
    LONG ce = composition->end();
    // For a composition [3, 6), an edit of [4, 5) that adds 1 unit gives [3, 7). An edit of [2, 7)
    // swallows the composition, which is left empty at 2.
    if (start >= cs && end <= ce) composition->setSpan(cs, ce + delta);
    else if (start <= cs && end >= ce) composition->setSpan(start, start);
  }
  // The caret goes behind the new text wherever it was before, in contrast to landTyped, which
  // moves it along.
  doc.selectionStart = doc.selectionEnd = start + static_cast<LONG>(text.size());
  doc.selectionChanged = true;
  context->deliverEndEdit();
}

void TsfHost::applicationType(HostContext* context, const std::u16string& text) {
  // The key is recorded where the caret stands now and counts zero keys since. With no lag in the
  // profile it lands at once, so both kinds of field share landTyped.
  context->lagging.push_back({text, context->document().selectionStart, 0});
  if (context->profile().lagKeys <= 0) catchUp(context);
}

// A typed key lands where it was typed, ahead of anything the service put there since;
// the caret and the composition move with it rather than jump.
void TsfHost::landTyped(HostContext* context) {
  HostContext::Typed typed = std::move(context->lagging.front());
  // Removed from the queue before anything else happens, because the sinks called at the end run
  // service code and must not find this key still waiting.
  context->lagging.pop_front();
  HostDocument& doc = context->document();
  // Text may have been removed since the key was typed, so the remembered place is brought back
  // inside the document.
  LONG at = std::clamp<LONG>(typed.at, 0, static_cast<LONG>(doc.text.size()));
  LONG start = at, end = at;
  std::u16string text = typed.text;
  if (text == u"\b") {
    // A backspace at the very start has nothing to delete: it is used up without a change and
    // without notifying the sinks. At 3 it would remove [2, 3) and give a delta of -1.
    if (at == 0) return;
    start = at - 1;
    text.clear();
  }
  const LONG delta = static_cast<LONG>(text.size()) - (end - start);
  doc.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  auto move = [&](LONG& position) {
    if (position >= end) position += delta;
    else if (position > start) position = start;
  };
  move(doc.selectionStart);
  move(doc.selectionEnd);
  if (HostComposition* composition = context->composition()) {
    LONG cs = composition->start(), ce = composition->end();
    // For a composition [3, 6) and one typed unit: at 3 it lands in front and gives [4, 7), at 5
    // it lands inside and gives [3, 7), at 6 it lands behind and changes nothing. This differs
    // from noteTextReplaced, where text put in at an edge becomes part of the composition.
    if (end <= cs) composition->setSpan(cs + delta, ce + delta);
    else if (start >= cs && end < ce) composition->setSpan(cs, ce + delta);
  }
  context->moveLastReplace(start, end, delta);
  // The keys typed after this one were typed after it.
  for (HostContext::Typed& later : context->lagging) {
    // Two keys queued at position 3 show the need: "a" lands at 3, the waiting "b" moves to 4, and
    // the text reads "ab". Without the shift it would read "ba".
    if (later.at >= end) later.at += delta;
  }
  doc.selectionChanged = true;
  doc.textChanged = true;
  context->deliverEndEdit();
}

size_t TsfHost::catchUp(HostContext* context) {
  size_t landed = 0;
  for (; !context->lagging.empty(); ++landed) landTyped(context);
  return landed;
}

// Puts back the text that the last SetText replaced, as an application's undo would, and tells the
// sinks. It returns false when there is nothing to undo: no replacement is recorded, or a later
// edit touched it.
bool TsfHost::undoServiceReplace(HostContext* context) {
  HostContext::Replace last = context->lastReplace;
  if (last.end < 0) return false;
  HostDocument& doc = context->document();
  const LONG delta = static_cast<LONG>(last.before.size()) - (last.end - last.start);
  // If "ab" at 2 had become "XYZ", last is [2, 5) and delta is -1. A caret at 5 goes to 4, one at
  // 3 stays, and a position inside the new text is limited to the end of the restored text.
  auto moved = [&](LONG at) { return at >= last.end ? at + delta : std::min(at, last.start + static_cast<LONG>(last.before.size())); };
  const LONG selectionStart = moved(doc.selectionStart);
  const LONG selectionEnd = moved(doc.selectionEnd);
  doc.text.replace(static_cast<size_t>(last.start), static_cast<size_t>(last.end - last.start), last.before);
  context->noteTextReplaced(last.start, last.end, delta);
  // A replacement can be undone once; a second call finds end below 0 and returns false.
  context->lastReplace.end = -1;
  doc.selectionStart = selectionStart;
  doc.selectionEnd = selectionEnd;
  doc.selectionChanged = true;
  doc.textChanged = true;
  context->deliverEndEdit();
  return true;
}

void TsfHost::applicationSelect(HostContext* context, LONG start, LONG end) {
  context->document().selectionStart = start;
  context->document().selectionEnd = end;
  context->document().selectionChanged = true;
  // Called directly, since no edit session is open that would report the change when it ends.
  context->deliverEndEdit();
}

size_t TsfHost::runQueuedSessions() {
  size_t ran = 0;
  for (HostDocumentMgr* document : documents_) {
    for (HostContext* context : document->stack()) ran += context->runQueued();
  }
  return ran;
}

size_t TsfHost::queuedSessions() const {
  size_t count = 0;
  for (HostDocumentMgr* document : documents_) {
    for (HostContext* context : document->stack()) count += context->queued();
  }
  return count;
}

// Sets up a composition that is already there, without a session or a cookie and without notifying
// text-edit sinks. The text under it gets the given attribute, the caret goes to its end, and the
// returned pointer takes over the first reference while the context has its own.
ComPtr<ITfComposition> TsfHost::startComposition(HostContext* context, LONG start, LONG end, LONG atom,
                                                  ITfCompositionSink* sink) {
  auto* made = new HostComposition(context, start, end, sink);
  context->setComposition(made);
  if (start < end) context->document().attributes.push_back({start, end, atom});
  context->document().selectionStart = context->document().selectionEnd = end;
  return ComPtr<ITfComposition>::adopt(made);
}

void TsfHost::terminateComposition(HostContext* context) {
  HostComposition* composition = context->composition();
  if (composition == nullptr) return;
  // The service may drop its references while it handles the termination, so the composition and
  // its sink are both held across the call.
  composition->AddRef();
  ITfCompositionSink* sink = composition->sink();
  if (sink != nullptr) {
    sink->AddRef();
    // With no session open, checkCookie refuses this number, so a document call made with it from
    // the callback gets an error and a recorded violation.
    sink->OnCompositionTerminated(0x7777, composition);
    sink->Release();
  }
  context->releaseComposition();
  composition->Release();
}

// Everything the service has registered and not yet taken back: thread-manager sinks, the key
// sink, preserved keys and text-edit sinks. It reads the thread manager, so it must be called
// before releaseObjects, which sets that pointer to null.
int TsfHost::advisedSinks() const {
  int count = static_cast<int>(threadMgrObject_->sinks.size()) + (threadMgrObject_->keySink != nullptr ? 1 : 0) +
              static_cast<int>(threadMgrObject_->preserved.size());
  for (HostDocumentMgr* document : documents_) {
    for (HostContext* context : document->stack()) count += context->advisedSinks();
  }
  return count;
}

bool TsfHost::preservedKeyRegistered(REFGUID guid) const {
  for (const auto& preserved : threadMgrObject_->preserved) {
    if (IsEqualGUID(preserved.guid, guid)) return true;
  }
  return false;
}

IUnknown* TsfHost::threadMgrSinkFor(DWORD cookie) {
  // A cookie that was once valid is a violation, whereas one that was never given out just yields
  // null. The returned pointer is borrowed.
  if (threadMgrObject_->unadvised.count(cookie) != 0) {
    ledger_.violation("a sink called after its unadvise");
    return nullptr;
  }
  auto found = threadMgrObject_->sinks.find(cookie);
  return found == threadMgrObject_->sinks.end() ? nullptr : found->second;
}

// Lists each kind with a count other than zero, such as "range x2; ", and is empty when the counts
// balance. Before releaseObjects the host's own thread manager and documents are counted as well.
std::string TsfHost::leakReport() const {
  std::string report;
  for (const auto& [kind, count] : ledger_.live) {
    if (count != 0) report += kind + " x" + std::to_string(count) + "; ";
  }
  return report;
}

void TsfHost::shutdown() {
  releaseObjects();
  for (auto& [document, window] : windows_) {
    if (window != nullptr) DestroyWindow(window);
  }
  windows_.clear();
}

void TsfHost::releaseObjects() {
  // Runs once. A test may call it early to read the leak report, and the destructor comes through
  // here again without effect.
  if (shutDown_) return;
  shutDown_ = true;
  // The processor goes first, so the service has its last chance to unadvise and release before
  // the checks below count what is left.
  processor_.reset();
  for (HostDocumentMgr* document : documents_) {
    for (HostContext* context : document->stack()) {
      // Done here as well as in the context's destructor, because a context kept alive by a leaked
      // range would not be destroyed. Its queue, composition and sinks would then hold service
      // objects and blur which leak came first.
      context->clearQueue();
      context->releaseComposition();
      context->dropSinks();
    }
  }
  // Before the documents are released, since this also gives up the reference that the focus holds
  // on one of them.
  threadMgrObject_->dropAll();
  for (HostDocumentMgr* document : documents_) document->Release();
  documents_.clear();
  focus_ = nullptr;
  // Last, because the steps above still use the thread manager. If the service kept a reference,
  // the object lives on and appears in the leak report.
  threadMgrObject_->Release();
  threadMgrObject_ = nullptr;
  threadMgr_ = nullptr;
}

}  // namespace sln::tip::host
