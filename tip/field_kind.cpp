// The field kind, the host tests and the decision on the session's per-field switches.
#include "tip/field_kind.h"

namespace sln::tip {
namespace {

// Classifies the focused field from flags read beforehand and derives the per-field switches from
// that. fieldKindOf gives the kind, the name tests recognise particular hosts, and decideField
// combines both with the session's switches into a FieldDecision that the caller carries out.
// Apart from InPlaceFailureRing, which remembers window classes between calls, nothing here holds
// state.
char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Only text is lower-cased, so word must be given in lower case.
bool containsNoCase(std::u16string_view text, std::u16string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < word.size() && asciiLower(text[i + j]) == word[j]) ++j;
    if (j == word.size()) return true;
  }
  return false;
}

void appendFlag(std::string& out, const char* name, uint8_t value) {
  out += ' ';
  out += name;
  out += value ? " 1" : " 0";
}

}  // namespace

// The order of the tests matters. A console is CompositionOnly even when it isn't transitory, and
// the parent and CUAS flags count only for a transitory context.
FieldKind fieldKindOf(const ContextFlags& f, bool parentUnusable) {
  if (!f.hasContext) return FieldKind::NoContext;
  if (f.disabled || f.readOnly || !f.unicodeWindow) return FieldKind::NoTyping;
  if (f.console) return FieldKind::CompositionOnly;
  if (!f.transitory) return FieldKind::Ordinary;
  // A parent given up stays given up for the field; its compartment is not read again.
  if (parentUnusable) return FieldKind::CompositionOnly;
  if (f.hasParent) return f.parentTransitory ? FieldKind::CompositionOnly : FieldKind::ParentEdits;
  return f.cuasEmulated ? FieldKind::CompositionOnly : FieldKind::Ordinary;
}

std::string printableClass(std::u16string_view className) {
  std::string out;
  out.reserve(className.size());
  for (char16_t c : className) out += (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
  return out;
}

std::string describeContext(const ContextFlags& f, FieldKind kind, std::u16string_view className) {
  std::string out = "context:";
  if (!f.hasContext) out += " none";
  appendFlag(out, "transitory", f.transitory);
  appendFlag(out, "hasParent", f.hasParent);
  appendFlag(out, "parentTransitory", f.parentTransitory);
  appendFlag(out, "editControl", f.editControl);
  appendFlag(out, "wpf", f.wpf);
  appendFlag(out, "cuasEmulated", f.cuasEmulated);
  appendFlag(out, "readOnly", f.readOnly);
  out += " host ";
  out += std::to_string(static_cast<int>(kind));
  out += " class ";
  out += className.empty() ? std::string("-") : printableClass(className);
  return out;
}

bool classLooksLikeEdit(std::u16string_view realClass, std::u16string_view className) {
  return containsNoCase(realClass, u"edit") || containsNoCase(realClass, u"memo") ||
         containsNoCase(className, u"edit") || containsNoCase(className, u"memo");
}

bool isWpfWindowClass(std::u16string_view className) {
  constexpr std::u16string_view kPrefix = u"HwndWrapper[";
  // The strict comparison wants at least one unit after the prefix; "HwndWrapper[" alone doesn't
  // match.
  return className.size() > kPrefix.size() && className.substr(0, kPrefix.size()) == kPrefix;
}

bool isChromiumBrowser(std::string_view exeKey) {
  for (std::string_view name : {"msedge.exe", "chrome.exe", "brave.exe", "chromium.exe", "browser.exe", "opera.exe",
                                "thorium.exe"}) {
    if (exeKey == name) return true;
  }
  return false;
}

// decideField passes asyncStore as enabled here and as skip to isWordRibbonBox, so the two tests
// never apply to the same field.
bool isWindowsSearchHost(std::string_view name, bool enabled) {
  if (!enabled) return false;
  return name == "searchui.exe" || name == "searchapp.exe" || name == "searchhost.exe" ||
         name == "startmenuexperiencehost.exe";
}

bool isWordRibbonBox(std::string_view exeKey, std::u16string_view className, bool skip) {
  return !skip && exeKey == "winword.exe" && className == u"NetUIHWND";
}

bool InPlaceFailureRing::contains(std::u16string_view className) const {
  for (size_t i = 0; i < count_; ++i) {
    if (classes_[i] == className) return true;
  }
  return false;
}

bool InPlaceFailureRing::remember(std::u16string_view className) {
  if (className.empty() || contains(className)) return false;
  // next_ may rest at 8 after the eighth class; the ninth call wraps it to slot 0. count_ stays at
  // 8 from then on, so contains looks through the whole array.
  if (next_ >= kCapacity) next_ = 0;
  classes_[next_++].assign(className);
  if (count_ < kCapacity) ++count_;
  return true;
}

// Works in order: kind, reasons to compose from the first letter, who gets the keys, the WPF
// cases, and last the in-place word. Later steps read the local inPlaceOff, which earlier steps
// may have set, so moving a step changes the result.
FieldDecision decideField(const FieldInputs& in) {
  const ContextFlags& f = in.flags;
  const SessionSwitchesIn& s = in.session;
  FieldDecision d;
  d.kind = fieldKindOf(f, in.parentUnusable);
  d.keepParent = d.kind == FieldKind::ParentEdits;
  d.wpf = f.wpf;
  d.editWindow = f.editControl;
  if (f.cuasEmulated && d.kind == FieldKind::CompositionOnly) d.setImmHost = 1;

  bool inPlaceOff = s.inPlaceOff;
  bool passThrough = s.passThrough;
  // Setting inPlaceOff here both stops the later compose reasons and makes inPlaceWord 0 at the
  // end.
  auto composeFirst = [&](std::string_view reason) {
    d.composeFromFirstLetter = 1;
    d.composeReason = reason;
    inPlaceOff = true;
  };

  // Transitory yet Ordinary means fieldKindOf found no parent and no CUAS emulation.
  d.asyncStore = f.transitory && d.kind == FieldKind::Ordinary;
  // No reason is given, so composeReason stays empty and there is no log line to write.
  if (d.asyncStore && s.asyncStoreLogged && !inPlaceOff) composeFirst({});

  // The first match wins and supplies the log line. The failure ring is not consulted for an async
  // store.
  if (s.inPlaceAllowed && !inPlaceOff) {
    if (!d.asyncStore && in.classInFailureRing) {
      composeFirst(kLogRingCompose);
    } else if (isWordRibbonBox(in.exeKey, in.className, d.asyncStore)) {
      composeFirst(kLogWordRibbon);
    } else if (isWindowsSearchHost(in.effectiveAppName, d.asyncStore)) {
      composeFirst(kLogSearchBox);
    }
  }

  // NoTyping and NoContext match no branch unless a console or CUAS flag is set, and keep the
  // default 0 as well.
  if (f.console || f.cuasEmulated) {
    d.appGetsKeys = 0;
  } else if (d.kind == FieldKind::Ordinary && f.wpf && !f.transitory) {
    d.appGetsKeys = 0;
  } else if (d.kind == FieldKind::ParentEdits) {
    d.appGetsKeys = !f.editControl;
  } else if (d.kind == FieldKind::Ordinary) {
    d.appGetsKeys = !f.transitory;
  }

  // Returns early, so none of the composition-only or in-place fields are set. startPassThrough is
  // set only if the session isn't passing keys through already.
  if (d.kind == FieldKind::ParentEdits && !f.console && !f.editControl && f.wpf && !f.cuasEmulated) {
    d.wpfDefaultStore = 1;
    d.publishTypedWord = 1;
    d.startPassThrough = !passThrough;
    d.handover = HandoverAsk::WpfDefaultStore;
    return d;
  }

  d.publishTypedWord = s.asTyped;
  if (d.kind == FieldKind::Ordinary && !f.console && f.wpf && !f.cuasEmulated && !f.transitory && !passThrough) {
    d.wpfTextField = 1;
    // If composition was already forced above, its reason stays; if the session itself had
    // in-place editing off, composeFromFirstLetter is left alone.
    if (!inPlaceOff) {
      d.composeFromFirstLetter = 1;
      if (d.composeReason.empty()) d.composeReason = kLogWpfTextField;
      inPlaceOff = true;
    }
  }
  if (d.kind == FieldKind::CompositionOnly) d.handover = HandoverAsk::NoSurroundingText;
  d.applyCompositionOnly = 1;
  d.compositionOnlyContext = d.kind == FieldKind::CompositionOnly;
  // The in-place switch is left untouched in the middle of a word. For an Ordinary field with the
  // default session switches, setInPlaceWord and inPlaceWord are both 1; if the class is in the
  // failure ring, inPlaceWord becomes 0.
  if (!s.wordInProgress) {
    d.setInPlaceWord = 1;
    d.inPlaceWord = s.inPlaceAllowed && !inPlaceOff && !d.compositionOnlyContext && !s.compositionForField;
  }
  return d;
}

}  // namespace sln::tip
