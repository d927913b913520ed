// English detection: the word-list tests are not filled in yet and answer "not English".
#include "core/english_detection.h"

#include "core/key_transform.h"
#include "core/spelling.h"

namespace sln {
namespace {

using engine_option::kAutoRestore;
using engine_option::kContextualEnglish;
using engine_option::kVni;

bool showsVietnameseLetter(const InputEngine& e) {
  for (int i = 0; i < e.shownCount; ++i)
    if (e.shown[i] >= 0x80) return true;
  return false;
}

bool keysDifferFromShown(const InputEngine& e) {
  if (e.keyCount != e.shownCount) return true;
  for (int i = 0; i < e.keyCount; ++i)
    if (char32_t(uint8_t(e.keys[i])) != e.shown[i]) return true;
  return false;
}

// Word classes for the English context: 0 function word, 1 English, 2 Vietnamese, 3 neutral.
int classifyWord(InputEngine& e, bool restored) {
  if (!restored && showsVietnameseLetter(e)) return 2;
  if (!restored && isValidVietnameseWord(e)) return 2;
  return 3;
}

}  // namespace

bool isEnglishBeginningKeys(const char*, int) { return false; }

bool isEnglishPrefix(const InputEngine& e) {
  if (!e.options[kAutoRestore] || e.options[kVni] || e.undone || e.keyCount < 4 || e.keyCount > 9) return false;
  bool differs = e.renderedCount != e.keyCount;
  for (int i = 0; !differs && i < e.keyCount; ++i) differs = char32_t(uint8_t(e.keys[i])) != e.rendered[i];
  if (!differs) return false;
  char lower[9];
  for (int i = 0; i < e.keyCount; ++i) lower[i] = toLowerAscii(e.keys[i]);
  return isEnglishBeginningKeys(lower, e.keyCount);
}

bool shouldRestoreEnglish(InputEngine&, uint32_t) { return false; }

bool applyCapitalSplit(InputEngine&) { return false; }

bool teencodeDoubleA(InputEngine&, char16_t*) { return false; }

void noteRestore(InputEngine& e, bool restored) {
  bool firstCapital = e.keyCount > 0 && isUpperAscii(uint8_t(e.keys[0]));
  bool vietnamese = firstCapital || e.wordContext == 2;
  if (!restored) vietnamese = vietnamese || showsVietnameseLetter(e) || isValidVietnameseWord(e);
  e.lastWordClass = vietnamese ? 1 : 2;
  if (!restored || e.wordContext != 0 || !keysDifferFromShown(e) || !showsVietnameseLetter(e)) return;
  if (!isValidVietnameseWord(e) && elongationSplit(e, e.letterCount, e.tone) <= 0) return;
  RestoreNotice& n = e.notice;
  n.keysLength = e.keyCount < 63 ? e.keyCount : 63;
  for (int i = 0; i < n.keysLength; ++i) n.keys[i] = char16_t(uint8_t(e.keys[i]));
  n.keys[n.keysLength] = 0;
  n.vietnameseLength = e.shownCount < 63 ? e.shownCount : 63;
  for (int i = 0; i < n.vietnameseLength; ++i) n.vietnamese[i] = char16_t(e.shown[i]);
  n.vietnamese[n.vietnameseLength] = 0;
  e.noticePending = 1;
}

void updateEnglishContext(InputEngine& e, bool restored) {
  if (!e.options[kContextualEnglish] || e.keyCount == 0) return;
  switch (classifyWord(e, restored)) {
    case 0:
      e.englishContext = 1;
      e.oneEnglishWord = 0;
      break;
    case 1:
      if (!e.englishContext) {
        if (e.oneEnglishWord) e.englishContext = 1; else e.oneEnglishWord = 1;
      }
      break;
    case 2:
      e.englishContext = 0;
      e.oneEnglishWord = 0;
      e.afterHave = 0;
      e.vietnameseInSentence = 1;
      return;
    default:
      break;
  }
  if (e.englishContext) e.vietnameseInSentence = 0;
  e.afterHave = 0;  // have forms come with the English lists
}

bool isCommonEnglishWord(const char*, int) { return false; }

}  // namespace sln
