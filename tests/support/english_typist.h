// A session-like driver for engine tests of English restores and the word history.
#pragma once

#include <string>

#include "core/input_engine.h"
#include "core/settings_record.h"
#include "core/utf.h"

namespace sln {

// The engine options of the default settings.
inline EngineOptions defaultEngineOptions() {
  return engineOptionBits(SettingsRecord{}) | option_bits::kEnglishLists;
}

// Letters are word keys; a space or any other character commits the word (with auto-restore
// as the options say), is typed into the field and noted after the word; '<' is Backspace.
// A retro offer is applied to the field when it is taken.
class EnglishTypist {
 public:
  explicit EnglishTypist(EngineOptions options) {
    initInputEngine(&e_);
    setInputEngineOptions(&e_, options);
    autoRestore_ = (options & option_bits::kAutoRestore) != 0;
  }

  void type(const char* keys, bool takeOffers = false) {
    std::u32string text = utf8ToUtf32(keys);
    for (char32_t c : text) key(c, takeOffers);
  }

  void key(char32_t c, bool takeOffers = false) {
    EngineEdit edit;
    if (c == U'<') {
      engineBackspace(&e_, &edit);
      apply(edit, 0);
      return;
    }
    bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (letter) {
      engineKey(&e_, uint32_t(c), &edit);
      apply(edit, c);
      return;
    }
    if (e_.keyCount > 0) {
      engineCommitWithKey(&e_, autoRestore_, uint32_t(c), &edit);
      apply(edit, 0);
      if (takeOffers) {
        RetroOffer offer;
        if (takeRetroOffer(&e_, &offer)) applyOffer(offer);
      }
    }
    field_ += c;
    noteCharAfterWord(&e_, uint32_t(c));
  }

  void applyOffer(const RetroOffer& o) {
    ++offers_;
    std::u32string oldText(o.oldText, o.oldText + o.oldLength);
    if (size_t(o.deleteCount) <= field_.size() &&
        field_.compare(field_.size() - size_t(o.deleteCount), size_t(o.deleteCount), oldText) == 0) {
      field_.resize(field_.size() - size_t(o.deleteCount));
      field_.append(o.newText, o.newText + o.newLength);
    } else {
      mismatched_ = true;
    }
  }

  std::string field() const { return utf32ToUtf8(field_); }
  InputEngine& engine() { return e_; }
  int offers() const { return offers_; }
  bool mismatched() const { return mismatched_; }

 private:
  void apply(const EngineEdit& edit, char32_t passed) {
    if (edit.kind == EditKind::None) {
      if (passed) field_ += passed;
      return;
    }
    if (edit.kind != EditKind::Edit) return;
    field_.resize(field_.size() - size_t(edit.deleteCount));
    for (int i = 0; i < edit.insertCount; ++i) field_ += char32_t(edit.text[i]);
  }

  InputEngine e_;
  bool autoRestore_ = false;
  std::u32string field_;
  int offers_ = 0;
  bool mismatched_ = false;
};

}  // namespace sln
