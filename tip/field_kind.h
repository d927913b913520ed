// How the focused context and window are classified on the first key of a word: the
// field kind, the host tests by name, the log line and the decision on the session's
// per-field switches, all free of TSF so that they can be tested table by table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sln::tip {

enum class FieldKind : uint8_t {
  Ordinary = 0,         // also a transitory context without a parent that is not CUAS-emulated
  ParentEdits = 1,      // transitory, its parent's top context is not: edits go to the parent
  CompositionOnly = 2,  // console, transitory or unreadable parent, CUAS without a parent
  NoTyping = 3,         // disabled, empty, read-only or a focus window that is not Unicode
  NoContext = 4,
};

// What one classification read from the context and the focus window.
struct ContextFlags {
  uint8_t hasContext = 0;
  uint8_t disabled = 0;
  uint8_t readOnly = 0;
  uint8_t console = 0;
  uint8_t transitory = 0;
  uint8_t cuasEmulated = 0;
  uint8_t hasParent = 0;
  uint8_t parentTransitory = 1;  // an unreadable parent is never the target of edits
  uint8_t unicodeWindow = 1;
  uint8_t editControl = 1;
  uint8_t wpf = 0;
};

// parentUnusable: the parent was given up for this field, which then stays composition-only.
FieldKind fieldKindOf(const ContextFlags& flags, bool parentUnusable);

// "context: ..." with every flag, the kind and the class (units outside 32-126 as "?").
std::string describeContext(const ContextFlags& flags, FieldKind kind, std::u16string_view className);

// Either name contains "edit" or "memo", ASCII letters compared without case.
bool classLooksLikeEdit(std::u16string_view realClass, std::u16string_view className);
bool isWpfWindowClass(std::u16string_view className);
bool isChromiumBrowser(std::string_view exeKey);
bool isWindowsSearchHost(std::string_view name, bool enabled);
bool isWordRibbonBox(std::string_view exeKey, std::u16string_view className, bool skip);

// Units outside 32-126 as "?", for log lines.
std::string printableClass(std::u16string_view className);

// Window classes in which in-place edits were undone, for the life of the text service:
// a ninth distinct class overwrites the first.
class InPlaceFailureRing {
 public:
  static constexpr size_t kCapacity = 8;
  bool contains(std::u16string_view className) const;
  // False (nothing stored) for an empty class or one already in the ring.
  bool remember(std::u16string_view className);
  size_t count() const { return count_; }

 private:
  std::u16string classes_[kCapacity];
  size_t next_ = 0;
  size_t count_ = 0;
};

// The session's switches that the decision reads.
struct SessionSwitchesIn {
  uint8_t wordInProgress = 0;
  uint8_t inPlaceAllowed = 1;
  uint8_t inPlaceOff = 0;
  uint8_t passThrough = 0;
  uint8_t asyncStoreLogged = 0;
  uint8_t asTyped = 0;
  uint8_t compositionForField = 0;
  uint8_t compositionOnlyContext = 0;
};

struct FieldInputs {
  ContextFlags flags;
  bool parentUnusable = false;
  std::string_view exeKey;
  std::string_view effectiveAppName;  // lower-cased
  std::u16string_view className;
  bool classInFailureRing = false;
  SessionSwitchesIn session;
};

enum class HandoverAsk : uint8_t { None = 0, WpfDefaultStore = 1, NoSurroundingText = 2 };

// What the classification does to the field and the session, in order. The handover
// ask of a FieldKind 2 field is made by the caller; only when it is refused does
// compositionOnlyContext and the in-place word below apply.
struct FieldDecision {
  FieldKind kind = FieldKind::Ordinary;
  uint8_t keepParent = 0;
  uint8_t wpf = 0;
  uint8_t editWindow = 0;  // the focus window is the field's Edit window
  uint8_t setImmHost = 0;  // with reentryArmed cleared
  uint8_t asyncStore = 0;
  uint8_t composeFromFirstLetter = 0;
  std::string_view composeReason;  // its log line, empty when none
  uint8_t appGetsKeys = 0;
  uint8_t wpfDefaultStore = 0;
  uint8_t startPassThrough = 0;  // dropWord, passThrough, immHost cleared, its log line
  uint8_t wpfTextField = 0;      // immHost, reentryArmed cleared, checkCompositionStore
  uint8_t publishTypedWord = 0;
  HandoverAsk handover = HandoverAsk::None;
  uint8_t applyCompositionOnly = 0;     // steps that follow a refused or absent handover
  uint8_t compositionOnlyContext = 0;
  uint8_t setInPlaceWord = 0;           // with no word in progress
  uint8_t inPlaceWord = 0;
};

FieldDecision decideField(const FieldInputs& in);

inline constexpr std::string_view kLogRingCompose =
    "control kind undid in-place edits before in this app -> composition from the first letter";
inline constexpr std::string_view kLogWordRibbon = "Word UI text box (NetUIHWND): composition from the first letter";
inline constexpr std::string_view kLogSearchBox =
    "Windows search box (async store): composition from the first letter";
inline constexpr std::string_view kLogWpfDefaultStore = "WPF default store (no text field) -> keys pass through";
inline constexpr std::string_view kLogWpfTextField =
    "WPF text field: composition from the first key, claimed keys never let through";
inline constexpr std::string_view kHandoverWpfDefaultStore = "WPF default store -> direct (hook)";
inline constexpr std::string_view kHandoverNoSurroundingText = "context without surrounding text -> direct (hook)";

}  // namespace sln::tip
