// The caret-hint trigger classifier: cheap tests on the raw keys after each character.
#include "tip/hint_trigger.h"

#include "tip/hint_text.h"

namespace sln::tip {
namespace {

constexpr std::u32string_view kUntonedTrim = U",;:\"'()[]…“”‘’.!?";

const std::u32string_view kEnglishDateWords[] = {U"today", U"tomorrow", U"yesterday", U"now"};

const std::string_view kCodeEditors[] = {
    "code.exe",       "code - insiders.exe", "cursor.exe",     "windsurf.exe",   "devenv.exe",
    "sublime_text.exe", "notepad++.exe",     "zed.exe",        "idea64.exe",     "idea.exe",
    "pycharm64.exe",  "webstorm64.exe",      "clion64.exe",    "rider64.exe",    "goland64.exe",
    "phpstorm64.exe", "rubymine64.exe",      "datagrip64.exe", "studio64.exe",   "eclipse.exe",
    "gvim.exe",       "vim.exe",             "emacs.exe",      "positron.exe",   "fleet.exe",
};
static_assert(sizeof(kCodeEditors) / sizeof(kCodeEditors[0]) == 25);

// AppMode values of the built-in table that keep hints out.
constexpr int kModeHookFallback = 2;
constexpr int kModeOff = 3;
constexpr int kModeDirect = 4;

bool isSentenceEnd(char32_t c) { return c == U'!' || c == U'.' || c == U'?'; }

bool hasAsciiDigit(std::u32string_view s) {
  for (char32_t c : s) {
    if (isAsciiDigit(c)) return true;
  }
  return false;
}

bool validSyllable(const HintWordChecks& checks, std::u32string_view word, bool teencode) {
  if (!checks.validSyllable || word.empty() || word.size() > 64) return false;
  return checks.validSyllable(word.data(), static_cast<int>(word.size()), teencode);
}

char32_t acuteOf(char32_t c) {
  switch (c) {
    case U'a': return U'á';
    case U'e': return U'é';
    case U'i': return U'í';
    case U'o': return U'ó';
    case U'u': return U'ú';
    case U'y': return U'ý';
    default: return 0;
  }
}

void appendKeepingLast(std::u32string& token, char32_t c) {
  token.push_back(c);
  if (token.size() > TypedTokenTracker::kMaxToken) token.erase(0, token.size() - TypedTokenTracker::kMaxToken);
}

// 0 none, 1 a sentence end closing a run, 2 the third or later un-toned word.
int toneTrigger(TypedTokenTracker& tracker, char32_t c, const HintWordChecks& checks) {
  if (isLineBreak(c)) {
    tracker.untonedCount = 0;
    return 0;
  }
  if (isSpaceCodePoint(c)) {
    if (tracker.current.empty()) return 0;
    if (isSentenceEnd(tracker.current.back()) || !looksUntoned(tracker.current, checks)) {
      tracker.untonedCount = 0;
      return 0;
    }
    if (tracker.untonedCount >= TypedTokenTracker::kMaxUntoned) return 2;
    int t = tracker.untonedCount >= 2 ? 2 : 0;
    ++tracker.untonedCount;
    return t;
  }
  if (isSentenceEnd(c)) {
    int t = !tracker.current.empty() && looksUntoned(tracker.current, checks) && tracker.untonedCount > 1 ? 1 : 0;
    tracker.untonedCount = 0;
    return t;
  }
  return 0;
}

bool isDateKeyPattern(std::u32string_view r, std::u32string_view s) {
  if (r == U"a6l") return true;
  if (s == U"a6m" && (r.size() == 5 || r.size() == 6) && r.substr(0, 4) == U"lich") return true;
  return r == U"a6m" && (s.size() == 4 || s.size() == 5) && s.substr(0, 3) == U"nga";
}

bool isDateFirstLetters(std::u32string_view r, std::u32string_view s) {
  if (s.empty() || s.size() > 8 || r.empty() || r.size() > 7) return false;
  char32_t s0 = s[0];
  char32_t r0 = r[0];
  if (s0 == U'a' && r0 == U'l' && s.size() < 5) return true;
  if (s0 == U'n' && r0 == U'a' && r.size() < 5) return true;
  return (s0 == U'b' || s0 == U'h' || s0 == U'n') && (r0 == U'g' || r0 == U'm' || r0 == U'n' || r0 == U'q');
}

bool isTypoTrigger(char32_t c) {
  return c == U' ' || c == U'!' || c == U')' || c == U',' || c == U';' || c == U'?' || c == 0xA0;
}

bool allLetters(std::u32string_view s) {
  for (char32_t c : s) {
    if (!isLetterCodePoint(c)) return false;
  }
  return true;
}

bool allAsciiLetters(std::u32string_view s) {
  for (char32_t c : s) {
    if (!isAsciiLetter(c)) return false;
  }
  return true;
}

}  // namespace

bool looksUntoned(std::u32string_view token, const HintWordChecks& checks) {
  size_t begin = 0;
  size_t end = token.size();
  while (begin < end && kUntonedTrim.find(token[begin]) != std::u32string_view::npos) ++begin;
  while (end > begin && kUntonedTrim.find(token[end - 1]) != std::u32string_view::npos) --end;
  std::u32string_view word = token.substr(begin, end - begin);
  if (word.empty() || word.size() > 7 || !allAsciiLetters(word)) return false;
  bool allUpper = true;
  bool laterUpper = false;
  for (size_t i = 0; i < word.size(); ++i) {
    bool upper = word[i] >= U'A' && word[i] <= U'Z';
    allUpper = allUpper && upper;
    laterUpper = laterUpper || (upper && i > 0);
  }
  if (laterUpper && !allUpper) return false;
  std::u32string lower = lowerU32(word);
  std::string ascii(lower.begin(), lower.end());
  if (checks.commonEnglish && checks.commonEnglish(ascii.data(), static_cast<int>(ascii.size()))) return false;
  if (validSyllable(checks, lower, false)) return true;
  for (char32_t& c : lower) {
    if (char32_t acute = acuteOf(c)) {
      c = acute;
      return validSyllable(checks, lower, false);
    }
  }
  return false;
}

bool isTetKeys(std::u32string_view token) {
  if ((token.size() != 5 && token.size() != 6) || token[0] != U't') return false;
  int t = 0, e = 0, s = 0, one = 0, six = 0;
  for (char32_t c : token) {
    switch (c) {
      case U't': ++t; break;
      case U'e': ++e; break;
      case U's': ++s; break;
      case U'1': ++one; break;
      case U'6': ++six; break;
      default: return false;
    }
  }
  if (t != 2) return false;
  bool telex = e == 2 && s >= 1 && one == 0 && six == 0;
  bool vni = e == 1 && six == 1 && one == 1 && s == 0;
  return telex || vni;
}

void trackerBackspace(TypedTokenTracker& tracker) {
  if (!tracker.current.empty()) {
    tracker.current.pop_back();
    return;
  }
  tracker.previous.clear();
  tracker.untonedCount = 0;
}

HintRequest takeTriggerResult(HintRequest request, bool retroPending) {
  if (!retroPending) return request;
  HintRequest retro;
  retro.kind = HintKind::RetroOffer;
  retro.trigger = request.trigger;
  return retro;
}

HintRequest classifyHintTrigger(TypedTokenTracker& tracker, char32_t c, const PreviousWord& previous,
                                const HintTriggerSwitches& switches, const HintWordChecks& checks) {
  HintRequest result;
  result.trigger = c;
  if (isAsciiDigit(c) || isLetterCodePoint(c)) {
    if (tracker.current.size() < TypedTokenTracker::kMaxToken) tracker.current.push_back(c);
    return result;
  }
  int tone = switches.toneHints ? toneTrigger(tracker, c, checks) : 0;

  std::u32string p = tracker.current;
  std::u32string q = tracker.previous;
  if (isSpaceCodePoint(c)) {
    if (!tracker.current.empty()) {
      tracker.previous = std::move(tracker.current);
      tracker.current.clear();
    }
  } else {
    appendKeepingLast(tracker.current, c);
  }

  if (c == U' ') {
    std::u32string r = lowerU32(p);
    std::u32string s = lowerU32(q);
    if (switches.dateHints && (isTetKeys(r) || isDateKeyPattern(r, s))) {
      result.kind = HintKind::Date;
    } else if (switches.numberChips && (hasAsciiDigit(p) || (p.size() <= 8 && hasAsciiDigit(q)))) {
      result.kind = HintKind::NumberChip;
    } else if (switches.dateHints) {
      bool english = false;
      for (std::u32string_view word : kEnglishDateWords) english = english || r == word;
      if ((!s.empty() && english) || r == U"aal" || r == U"a6l" || isTetKeys(r) || isDateFirstLetters(r, s)) {
        result.kind = HintKind::Date;
      }
    }
  } else if (c == U'=' && switches.mathResults) {
    result.kind = HintKind::Maths;
  }

  if (result.kind == HintKind::None && switches.typoHints && previous.keys.size() >= 3 &&
      previous.keys.size() <= 10 && allAsciiLetters(previous.keys) && isTypoTrigger(c) &&
      !previous.text.empty() && allLetters(previous.text) && !validSyllable(checks, previous.text, true)) {
    result.kind = HintKind::Typo;
    result.keys = previous.keys;
    result.text = previous.text;
  }
  if (result.kind == HintKind::None && tone != 0) {
    result.kind = HintKind::Tone;
    result.delayMs = tone == 2 ? kToneRunDelayMs : kHintDelayMs;
  }
  return result;
}

bool hintsAllowedInApp(std::string_view executable, const HintWordChecks& checks) {
  for (std::string_view editor : kCodeEditors) {
    if (executable == editor) return false;
  }
  int mode = checks.builtinAppMode ? checks.builtinAppMode(executable) : -1;
  return mode != kModeHookFallback && mode != kModeOff && mode != kModeDirect;
}

}  // namespace sln::tip
