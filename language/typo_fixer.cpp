// Typo fixes: one-edit key strings that compose to a syllable, else an English word, with margins.
#include "language/typo_fixer.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/unicode.h"
#include "core/utf.h"
#include "language/suggest_tables.h"
#include "language/word_lists.h"

namespace sln::app::typo {

namespace {

// Looks for the syllable or English word that a mistyped key string most likely stood for. fixTypo
// first gives up on input that is already a word, a syllable or the start of one, then Search
// collects candidates from strings one edit away. Vietnamese candidates are judged alone first;
// without a clear winner the English ones are added and pickTypoFix weighs both lists. Composing,
// word tests and scores come through Source, which LexiconSource implements over the language data
// and a key composer.
bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool isAscii(std::u32string_view w) {
  return std::all_of(w.begin(), w.end(), [](char32_t c) { return c < 0x80; });
}

std::u32string lowerAscii(std::u32string_view w) {
  std::u32string out(w);
  for (char32_t& c : out)
    if (c >= U'A' && c <= U'Z') c += 32;
  return out;
}

// Drops the five tone marks and keeps the vowel marks.
std::u32string stripTones(std::u32string_view w) {
  std::u32string out;
  // Decomposing separates the marks, so "ế" becomes e, circumflex and acute; the acute is dropped
  // and the rest composes back to "ê".
  for (char32_t c : decomposeNfd(w))
    if (c != 0x0300 && c != 0x0301 && c != 0x0303 && c != 0x0309 && c != 0x0323) out.push_back(c);
  return composeNfc(out);
}

// Merged by text (a later candidate wins only with a strictly higher score), best first, ties by text.
std::vector<TypoCandidate> mergeAndSort(const std::vector<TypoCandidate>& all) {
  std::map<std::u32string, TypoCandidate> byText;
  for (const TypoCandidate& c : all) {
    auto [it, inserted] = byText.emplace(c.text, c);
    // On equal scores the earlier candidate stays, along with its edit kind.
    if (!inserted && c.score > it->second.score) it->second = c;
  }
  std::vector<TypoCandidate> out;
  for (auto& [text, c] : byText) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const TypoCandidate& a, const TypoCandidate& b) {
    return a.score != b.score ? a.score > b.score : a.text < b.text;
  });
  return out;
}

// Collects the candidates for one typed word. lower_ is the typed keys in lower case, the base of
// each edit, and full_ is what those keys compose to. The source is held by reference and must
// outlive the search.
class Search {
 public:
  Search(Source& source, std::u32string lower, std::u32string full)
      : source_(source), lower_(std::move(lower)), full_(std::move(full)) {}

  void addVietnameseCandidate(const std::u32string& keys, uint8_t kind) {
    std::u32string r = source_.compose(keys);
    // An edit that composes to the same text as the typed keys changes nothing, so it is no
    // candidate.
    if (r == full_) return;
    if (OptionalScore s = source_.syllableScore(r)) vietnamese.push_back({r, *s, kind});
  }

  void addEnglishCandidate(const std::u32string& keys, uint8_t kind) {
    // English is scored on the raw keys, without composing, so the comparison is with the typed
    // keys.
    if (keys == lower_) return;
    if (OptionalScore s = source_.englishScore(keys)) english.push_back({keys, *s, kind});
  }

  // Hands add one edited copy of the keys at a time, with its edit kind. substitutionEnd limits
  // only the substitutions; the other edits cover the whole word. Different edits may still lead
  // to the same text, which mergeAndSort later joins.
  template <typename Add>
  void forEachEdit(size_t substitutionEnd, bool insertions, Add add) {
    const size_t n = lower_.size();
    for (size_t i = 0; i < substitutionEnd && i < n; ++i) {
      for (char k : keyNeighbours(lower_[i])) {
        if (char32_t(k) == lower_[i]) continue;
        std::u32string e = lower_;
        e[i] = char32_t(k);
        add(e, kSubstitution);
      }
    }
    for (size_t j = 1; j < n; ++j) {
      if (lower_[j - 1] == lower_[j]) continue;
      std::u32string e = lower_;
      std::swap(e[j - 1], e[j]);
      add(e, kTransposition);
    }
    // Words of two keys are not shortened, so a deletion leaves at least two keys.
    if (n >= 3) {
      for (size_t i = 0; i < n; ++i) {
        // Deleting either letter of a double gives the same string, so only the first of a run is
        // tried.
        if (i > 0 && lower_[i] == lower_[i - 1]) continue;
        std::u32string e = lower_;
        e.erase(i, 1);
        add(e, kDeletion);
      }
    }
    if (insertions) {
      for (size_t pos = 0; pos <= n; ++pos) {
        for (char32_t c = U'a'; c <= U'z'; ++c) {
          // Adding a letter after its equal gives the same string as adding it before. For "to",
          // the o at position 1 already gives "too", so position 2 skips it. Five keys thus give
          // 26 + 5 * 25 = 151 insertions.
          if (pos > 0 && c == lower_[pos - 1]) continue;
          std::u32string e = lower_;
          e.insert(e.begin() + std::ptrdiff_t(pos), c);
          add(e, kInsertion);
        }
      }
    }
  }

  std::vector<TypoCandidate> vietnamese, english;

 private:
  Source& source_;
  std::u32string lower_, full_;
};

std::optional<TypoCandidate> pickTypoFix(const std::vector<TypoCandidate>& english,
                                         const std::vector<TypoCandidate>& vietnamese, int32_t n,
                                         const TypoThresholds& t) {
  // Only English texts enter this set, so a Vietnamese text on top blocks the result unless
  // English offers the same text. Below trustAllEditsFrom keys, insertions and deletions alone do
  // not earn trust.
  std::unordered_set<std::u32string> trusted;
  for (const TypoCandidate& c : english)
    if (n >= t.trustAllEditsFrom || c.editKind == kSubstitution || c.editKind == kTransposition) trusted.insert(c.text);
  // The Vietnamese candidates join as rivals: a high-scoring one can take the lead or narrow the
  // margin.
  std::vector<TypoCandidate> all = english;
  all.insert(all.end(), vietnamese.begin(), vietnamese.end());
  std::vector<TypoCandidate> sorted = mergeAndSort(all);
  if (sorted.empty()) return std::nullopt;
  // Taking the smaller minimum means a longer word is never held to a stricter score than a short
  // one.
  int32_t least = n < t.longWordFrom ? t.minScoreShort : std::min(t.minScoreLong, t.minScoreShort);
  const TypoCandidate& best = sorted[0];
  if (!trusted.count(best.text) || best.score < least) return std::nullopt;
  // A close runner-up makes the choice ambiguous, so nothing is picked. A lone candidate has no
  // margin to meet.
  if (sorted.size() >= 2 && best.score - sorted[1].score < t.minMargin) return std::nullopt;
  return best;
}

}  // namespace

LexiconSource::LexiconSource(const LanguageData* data, int32_t optionBits)
    : LexiconSource(data, makeEngineComposer(optionBits)) {}

LexiconSource::LexiconSource(const LanguageData* data, std::unique_ptr<KeyComposer> composer)
    : data_(data), index_(data), composer_(std::move(composer)) {
  // The list is filtered through index_, so this must run after the index is built.
  fillDoNotCorrect();
}

void LexiconSource::fillDoNotCorrect() {
  doNotCorrect_.max_load_factor(1.0f);
  for (size_t i = 0; i < tables::kDoNotCorrectCount; ++i) {
    std::u32string w = utf8ToUtf32(tables::kDoNotCorrect[i]);
    // Words that are also lexicon syllables are left out, so the set holds none that syllableScore
    // would find.
    if (!index_.syllableScore(w)) doNotCorrect_.insert(std::move(w));
  }
}

std::u32string LexiconSource::compose(std::u32string_view keys) {
  // Without a composer the keys stand for themselves, so only plain unmarked letters are looked
  // up.
  if (composer_ == nullptr) return std::u32string(keys);
  return composer_->compose(keys);
}

OptionalScore LexiconSource::syllableScore(std::u32string_view word) {
  if (auto s = index_.syllableScore(word)) return int32_t(*s);
  return std::nullopt;
}

bool LexiconSource::isSyllablePrefix(std::u32string_view word) {
  std::vector<KeyCode> codes;
  if (!index_.hasLexicon() || !index_.keyCodes(word, codes)) return false;
  const SyllableLexicon& lex = data_->lexicon;
  auto passes = [&](int32_t id) { return index_.isCompatibleCompletion(id, codes); };
  // A single letter is tested against its list of common syllables, as in completions(), so a
  // letter with an empty list is not a prefix.
  if (codes.size() == 1) {
    for (int32_t id : index_.topSyllables(codes[0].base))
      if (id < lex.count() && passes(id)) return true;
    return false;
  }
  std::string skeleton;
  for (const KeyCode& k : codes) skeleton.push_back(k.base);
  int32_t first = 0, last = 0;
  index_.prefixRange(skeleton, first, last);
  for (int32_t id = first; id < last; ++id)
    if (passes(id)) return true;
  return false;
}

bool LexiconSource::isKnownWord(std::u32string_view word) {
  std::string utf8 = utf32ToUtf8(word);
  if (data_ != nullptr && data_->english.isEnglishWord(utf8.data(), utf8.size())) return true;
  if (isAscii(word) && isCommonEnglishWord(utf8)) return true;
  return inDoNotCorrect(word);
}

OptionalScore LexiconSource::englishScore(std::u32string_view word) {
  if (data_ == nullptr) return std::nullopt;
  std::string utf8 = utf32ToUtf8(word);
  if (auto s = data_->english.englishScore(utf8.data(), utf8.size())) return int32_t(*s);
  return std::nullopt;
}

std::optional<std::u32string> fixTypo(std::u32string_view keys, Source& source, bool offensiveFilter,
                                      const TypoThresholds& thresholds) {
  // Lengths are counted in keys, not in composed letters, and the later score rules use the same
  // count.
  if (keys.size() < 3 || keys.size() > 10) return std::nullopt;
  if (!std::all_of(keys.begin(), keys.end(), isAsciiLetter)) return std::nullopt;
  const std::u32string lower = lowerAscii(keys);
  if (source.isKnownWord(lower)) return std::nullopt;
  std::u32string composed = source.compose(lower);
  // Skipped when composing changed nothing, since the same text was tested just above.
  if (composed != lower && source.isKnownWord(toLowerText(composed))) return std::nullopt;
  // The start of a syllable may be a word still being typed, so it is left alone.
  if (source.syllableScore(composed) || source.isSyllablePrefix(composed)) return std::nullopt;
  const std::u32string full = source.compose(lower);

  // Counts how many leading keys still compose to a possible syllable start. Tones are stripped so
  // that a tone key typed early does not rule a prefix out. If the first two keys work and the
  // third fails, good is 2 and substitutions try indexes 0, 1 and 2.
  size_t good = 0;
  for (size_t p = 1; p <= lower.size(); ++p) {
    if (!source.isSyllablePrefix(stripTones(source.compose(lower.substr(0, p))))) break;
    good = p;
  }

  // In the Vietnamese pass below, ten keys get no insertions, so the edited strings stay within
  // ten keys.
  Search search(source, lower, full);
  // Substitutions reach the first key that fails too, where the likeliest slip is.
  search.forEachEdit(good + 1, lower.size() <= 9,
                     [&](const std::u32string& e, uint8_t kind) { search.addVietnameseCandidate(e, kind); });

  std::optional<TypoCandidate> fix;
  {
    // Trust goes by text: one substitution or transposition leading to a text is enough, even if
    // the merged candidate kept another edit kind.
    std::unordered_set<std::u32string> trusted;
    for (const TypoCandidate& c : search.vietnamese)
      if (c.editKind == kSubstitution || c.editKind == kTransposition) trusted.insert(c.text);
    std::vector<TypoCandidate> sorted = mergeAndSort(search.vietnamese);
    // The winner needs a score of at least 150 and a lead of at least 80. Scores of 200 and 120
    // pass, while 200 and 130 leave the decision to the English pass.
    if (!sorted.empty() && trusted.count(sorted[0].text) && sorted[0].score >= 150 &&
        (sorted.size() < 2 || sorted[0].score - sorted[1].score >= 80))
      fix = sorted[0];
  }
  if (!fix) {
    // English edits try substitutions at each position, because syllable prefixes say nothing
    // about where an English word went wrong.
    search.forEachEdit(lower.size(), true,
                       [&](const std::u32string& e, uint8_t kind) { search.addEnglishCandidate(e, kind); });
    fix = pickTypoFix(search.english, search.vietnamese, int32_t(lower.size()), thresholds);
  }
  if (!fix) return std::nullopt;
  // An offensive best candidate ends the search; the next best is not offered in its place.
  if (offensiveFilter && isOffensiveWord(fix->text)) return std::nullopt;
  std::u32string text = fix->text;
  // Only a leading capital is carried over. If "Teh" is corrected to "the", the result is "The";
  // capitals further on are lost.
  if (keys[0] >= U'A' && keys[0] <= U'Z' && !text.empty()) text = capitalizeFirst(text);
  return text;
}

}  // namespace sln::app::typo
