// Word history of the current run and the characters typed between words.
// The history itself is kept empty until the English word lists land; the separator
// context that the next word starts from is tracked already.
#include "core/word_history.h"

namespace sln {
namespace {

using engine_option::kContextualEnglish;
using engine_option::kVni;
using engine_option::kWordHistory;

}  // namespace

void dropRetroOffer(InputEngine& e) {
  e.retroPending = 0;
  e.retroWordCount = 0;
}

void dropHistory(InputEngine& e) {
  e.historyCount = 0;
  e.spacesAfterWord = 0;
  dropRetroOffer(e);
}

void updateHistory(InputEngine& e, bool, bool) {
  dropRetroOffer(e);
  e.historyCount = 0;
  e.spacesAfterWord = 0;
}

bool takeRetroOffer(InputEngine* e, RetroOffer* out) {
  if (!e || !e->retroPending) return false;
  if (out) *out = e->offer;
  dropRetroOffer(*e);
  return true;
}

void noteCharAfterWord(InputEngine* e, uint32_t ch) {
  if (!e) return;
  bool first = e->firstCharAfterWord == 0;
  e->firstCharAfterWord = 1;
  if (ch >= 128) e->charContext = 0;
  else if (ch == '_') e->charContext = 1;
  else if (ch == '.' || ch == '/') e->charContext = (first && e->lastWordClass == 2) ? 1 : 0;
  else if (ch >= '0' && ch <= '9') e->charContext = 2;
  else e->charContext = 0;

  if (e->vietnameseInSentence && (ch == '\n' || ch == '\r' || ch == '!' || ch == '.' || ch == '?'))
    e->vietnameseInSentence = 0;

  if (!e->options[kWordHistory]) {
    if (e->historyCount || e->retroPending) dropHistory(*e);
    return;
  }
  if (e->options[kContextualEnglish] && !e->options[kVni] && ch <= 0xFFFF && e->keyCount == 0) {
    if (e->retroPending) {
      RetroOffer& o = e->offer;
      if (o.oldLength >= kRetroTextUnits - 1 || o.newLength >= kRetroTextUnits - 1) {
        dropRetroOffer(*e);
      } else {
        o.oldText[o.oldLength++] = char16_t(ch);
        o.newText[o.newLength++] = char16_t(ch);
        ++o.deleteCount;
      }
    }
    if (ch == ' ') {
      ++e->spacesAfterWord;
    } else {
      e->historyCount = 0;
      e->retroWordCount = 0;
    }
    return;
  }
  dropHistory(*e);
}

}  // namespace sln
