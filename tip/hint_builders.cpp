// Typo, tone, completion, e-mail and retro hints, the still-fits check, dismissed words.
#include "tip/hint_builders.h"

#include <algorithm>

#include "tip/hint_text.h"
#include "tip/hint_trigger.h"

namespace sln::tip {
namespace {

// Builds caret hints from the text before the caret and a reply or word list, and later tests
// whether a hint still fits. The builders return a default, invalid hint when the text doesn't end
// as they need or there is nothing to offer. A valid hint holds what must stand before the caret
// and what replaces it, and hintStillMatches repeats that test on newer text by type.
// DismissedHintWords separately keeps a short list of words turned down.
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

// Line feed, carriage return and paragraph separator all end a paragraph (RichEdit and
// Word write the last two).
bool isSentenceStartMark(char32_t c) {
  return c == U'\n' || c == U'\r' || c == 0x2029 || c == U'!' || c == U'.' || c == U'?' || c == 0x2026;
}

// Beyond ASCII, a character counts as upper case when lower-casing changes it, which covers
// letters such as "Đ".
bool isUpperKey(char32_t c) {
  if (c >= U'A' && c <= U'Z') return true;
  return c > 0x7F && toLowerCodePoint(c) != c;
}

bool isDomainChar(char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == U'-' || c == U'.'; }

bool isLocalChar(char32_t c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == U'%' || c == U'+' || c == U'-' || c == U'.' || c == U'_';
}

bool endsLocalPart(char32_t c) {
  return isSpaceCodePoint(c) || c == U'"' || c == U'\'' || c == U'(' || c == U',' || c == U':' || c == U';' ||
         c == U'<';
}

// Stands in for a word match when a completion has no word begun: the caret must follow a letter
// and one space.
bool endsSpaceAfterLetter(std::u32string_view text) {
  return text.size() >= 2 && text.back() == U' ' && isLetterCodePoint(text[text.size() - 2]);
}

CaretHint makeHint(CaretHintType type, std::u32string_view text, std::u32string_view expected,
                   std::u32string_view replacement) {
  CaretHint hint;
  hint.type = type;
  hint.text = u32ToWide(text);
  hint.expected = u32ToWide(expected);
  hint.replacement = u32ToWide(replacement);
  hint.valid = true;
  return hint;
}

}  // namespace

const std::vector<std::u32string>& emailDomains() {
  static const std::vector<std::u32string> kDomains = {U"gmail.com", U"yahoo.com", U"outlook.com", U"hotmail.com"};
  return kDomains;
}

// context must end with text plus the trigger. The trigger is part of both expected and
// replacement, so it survives the exchange.
CaretHint buildTypoHint(std::u32string_view context, std::u32string_view text, char32_t trigger,
                        std::u32string_view keys, std::u32string_view reply) {
  if (reply.empty() || reply == text) return {};
  std::u32string expected(text);
  expected.push_back(trigger);
  if (!endsWithWord(context, expected)) return {};
  size_t pos = context.size() - expected.size();
  while (pos > 0 && isBlank(context[pos - 1])) --pos;
  // The blanks before the word are skipped first: in "ok. Teh " the word starts at 4, pos falls
  // back to 3 and the "." before it makes a sentence start. The beginning of the context counts as
  // one too.
  bool sentenceStart = pos == 0 || isSentenceStartMark(context[pos - 1]);
  size_t upper = 0;
  for (char32_t c : keys) upper += isUpperKey(c) ? 1 : 0;
  // A single capital is accepted only as an ASCII first key at a sentence start. "Teh" passes
  // after "ok. " but not after "ok ", and "TEH" fails in both places.
  bool capitalOk = upper == 0 || (upper == 1 && sentenceStart && !keys.empty() && keys[0] >= U'A' && keys[0] <= U'Z');
  if (!capitalOk) return {};
  std::u32string replacement(reply);
  replacement.push_back(trigger);
  return makeHint(CaretHintType::Typo, reply, expected, replacement);
}

// Collects untoned words backwards from the caret, within one line and up to kMaxUntoned, and
// returns the text from the earliest one on. An empty result means there is nothing to ask for.
std::u32string buildToneRequest(std::u32string_view context, const HintWordChecks& checks) {
  size_t pos = context.size();
  size_t spanStart = 0;
  size_t taken = 0;
  while (taken < TypedTokenTracker::kMaxUntoned) {
    while (pos > 0 && isBlank(context[pos - 1])) --pos;
    if (pos == 0 || context[pos - 1] == U'\n' || context[pos - 1] == U'\r') break;
    size_t start = pos;
    while (start > 0 && !isBlank(context[start - 1]) && context[start - 1] != U'\n' && context[start - 1] != U'\r') {
      --start;
    }
    // Never empty: pos stands right after a unit that is neither blank nor a line break, so back()
    // is valid.
    std::u32string_view word = context.substr(start, pos - start);
    char32_t last = word.back();
    // The word nearest the caret may end in such a mark, but an earlier one belongs to the
    // previous sentence and ends the span.
    if (taken > 0 && (last == U'!' || last == U'.' || last == U'?')) break;
    if (!looksUntoned(word, checks)) break;
    ++taken;
    spanStart = start;
    pos = start;
  }
  if (taken < 3) return {};
  // Runs to the end of context, trailing blanks included, so that the span can later be matched
  // against the text before the caret.
  return std::u32string(context.substr(spanStart));
}

CaretHint buildToneHint(std::u32string_view span, std::u32string_view reply) {
  // The reply must have as many code points as the span; one that adds or drops any is refused.
  if (span.empty() || reply.size() != span.size() || reply == span) return {};
  std::u32string shown(trimSpacesTabs(reply));
  // Only the displayed text is cut, to the ellipsis and the last 59 code points, 60 in all. The
  // replacement keeps the full reply.
  if (shown.size() > 60) shown = U"…" + shown.substr(shown.size() - 59);
  return makeHint(CaretHintType::Tones, shown, span, reply);
}

CaretHint buildCompletionHint(std::u32string_view context, std::u32string_view word, std::u32string_view reply) {
  if (reply.empty()) return {};
  if (!word.empty() ? !endsWithWord(context, word) : !endsSpaceAfterLetter(context)) return {};
  std::u32string replacement(reply);
  replacement.push_back(U' ');
  return makeHint(CaretHintType::WordCompletion, reply, word, replacement);
}

// Offers the rest of a known domain after the last "@". word is what the field shows of the word
// being typed and rawKeys the keys behind it; they differ when typing has turned keys into
// accented letters.
CaretHint buildEmailHint(std::u32string_view context, std::u32string_view word, std::u32string_view rawKeys) {
  size_t at = context.rfind(U'@');
  if (at == std::u32string_view::npos) return {};
  std::u32string_view domainPart = context.substr(at + 1);
  std::u32string typed;
  bool transformed = false;
  if (!word.empty()) {
    if (!endsWithText(domainPart, word)) return {};
    // The shown word is swapped for its keys, so the domain is compared with what was typed. With
    // word "yahô" and rawKeys "yahoo", typed becomes "yahoo" and transformed is true.
    typed = std::u32string(domainPart.substr(0, domainPart.size() - word.size()));
    typed += rawKeys;
    transformed = lowerU32(word) != lowerU32(rawKeys);
  } else {
    typed = std::u32string(domainPart);
  }
  // The longest domains have 11 characters, so 12 or more can't be the start of one.
  if (typed.size() >= 12 || !std::all_of(typed.begin(), typed.end(), isDomainChar)) return {};
  size_t localStart = at;
  while (localStart > 0 && !endsLocalPart(context[localStart - 1])) --localStart;
  std::u32string_view local = context.substr(localStart, at - localStart);
  if (local.empty() || !std::all_of(local.begin(), local.end(), isLocalChar)) return {};
  std::u32string typedLower = lowerU32(typed);
  for (const std::u32string& domain : emailDomains()) {
    // A domain typed in full has nothing left to add and is skipped. With nothing after the "@",
    // the first entry, gmail.com, matches.
    if (domain.size() <= typedLower.size() || domain.compare(0, typedLower.size(), typedLower) != 0) continue;
    if (transformed) {
      // The shown word has to go, so the replacement restarts where its keys began: "yahô" at
      // keysAt 0 is replaced by "yahoo.com". Without a transformation nothing is removed, and
      // "gma" just gains "il.com".
      size_t keysAt = typed.size() - rawKeys.size();
      return makeHint(CaretHintType::EmailDomain, domain, word, std::u32string_view(domain).substr(keysAt));
    }
    return makeHint(CaretHintType::EmailDomain, domain, U"", std::u32string_view(domain).substr(typed.size()));
  }
  return {};
}

CaretHint buildRetroHint(std::u16string_view shown, std::u16string_view oldText, std::u16string_view newText) {
  CaretHint hint;
  hint.type = CaretHintType::RetroOffer;
  hint.text = std::u16string(shown);
  hint.expected = std::u16string(oldText);
  hint.replacement = std::u16string(newText);
  hint.valid = true;
  return hint;
}

// Rejects hints of other types and an empty expected text, which buildRetroHint itself doesn't
// check.
CaretHint retroHintIfStillValid(std::u32string_view context, const CaretHint& retro) {
  if (!retro.valid || retro.type != CaretHintType::RetroOffer || retro.expected.empty()) return {};
  return hintStillMatches(retro, context) ? retro : CaretHint{};
}

bool hintStillMatches(const CaretHint& hint, std::u32string_view text) {
  std::u32string expected = wideToU32(hint.expected);
  switch (hint.type) {
    case CaretHintType::Maths:
      // Maths looks only at the closing "=", not at expected.
      return !text.empty() && text.back() == U'=';
    case CaretHintType::WordCompletion:
      return expected.empty() ? endsSpaceAfterLetter(text) : endsWithWord(text, expected);
    case CaretHintType::EmailDomain: {
      size_t at = text.rfind(U'@');
      if (at == std::u32string_view::npos) return false;
      std::u32string_view after = text.substr(at + 1);
      if (!endsWithText(after, expected)) return false;
      // Rebuilds the address part as it would stand after acceptance and compares it with the
      // offered domain. "gma" plus "il.com" fits; once another "i" is typed, "gmai" plus "il.com"
      // no longer does.
      std::u32string joined = lowerU32(after.substr(0, after.size() - expected.size()));
      joined += wideToU32(hint.replacement);
      return joined == lowerU32(wideToU32(hint.text));
    }
    case CaretHintType::RetroOffer:
      return !expected.empty() && endsWithText(text, expected);
    default:
      return endsWithWord(text, expected);
  }
}

// The stored words are lower-case, so only the argument needs folding.
bool DismissedHintWords::isDismissedWord(std::u32string_view word) const {
  std::u32string lower = lowerU32(word);
  return std::find(words_.begin(), words_.end(), lower) != words_.end();
}

void DismissedHintWords::dismissWord(std::u32string_view word) {
  if (word.empty() || isDismissedWord(word)) return;
  words_.push_back(lowerU32(word));
  // The oldest words go first. Dismissing a word again doesn't move it to the end, so its age
  // counts from when it was added.
  if (words_.size() > kCapacity) words_.erase(words_.begin(), words_.begin() + (words_.size() - kCapacity));
}

}  // namespace sln::tip
