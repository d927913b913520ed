// Lookups over the built-in suggestion tables and the casing rules of candidates.
#include "language/word_lists.h"

#include <algorithm>
#include <cstring>

#include "core/unicode.h"
#include "core/utf.h"
#include "language/suggest_tables.h"

namespace sln {

namespace {

// Looks words up in the built-in tables and decides how a candidate is capitalised. Words come in
// as UTF-32 and are turned into UTF-8 to be compared with the tables; table text goes back to
// UTF-32 for the candidate lists. Some tables are scanned from the start, others are binary
// searched and depend on their byte order. filterOffensive combines the single word, pair and
// triple checks, while applyPreferredCasing tries learned casing before the proper-noun and brand
// tables.
std::string lowerUtf8(std::u32string_view w) { return utf32ToUtf8(toLowerText(w)); }

// The table must be sorted by strcmp order, or words that are in it will not be found. The lower
// bound is just the first entry not below the key, so equality is tested afterwards.
bool sortedContains(const char* const* table, size_t count, const std::string& key) {
  const char* const* end = table + count;
  const char* const* it =
      std::lower_bound(table, end, key, [](const char* a, const std::string& k) { return std::strcmp(a, k.c_str()) < 0; });
  return it != end && key == *it;
}

const tables::ProperNounRow* properNounRow(std::u32string_view previous) {
  if (previous.empty()) return nullptr;
  std::string head = lowerUtf8(previous);
  for (size_t i = 0; i < tables::kProperNounPairCount; ++i)
    if (head == tables::kProperNounPairs[i].head) return &tables::kProperNounPairs[i];
  return nullptr;
}

bool rowLists(const tables::ProperNounRow& row, const std::string& lowerWord) {
  // The bars make only whole entries match: "|an|" is not found in "|lan|". The first and last
  // words of a row therefore need their outer bars too.
  std::string needle = "|" + lowerWord + "|";
  return std::strstr(row.words, needle.c_str()) != nullptr;
}

bool holdsUppercase(std::u32string_view w) {
  for (char32_t c : w)
    if (isUppercaseLetter(c)) return true;
  return false;
}

CandidateList splitWords(std::string_view text) {
  CandidateList out;
  while (!text.empty()) {
    size_t sp = text.find(' ');
    std::string_view w = text.substr(0, sp);
    // Leading or doubled spaces give empty pieces, which are dropped.
    if (!w.empty()) out.push_back(utf8ToUtf32(w));
    if (sp == std::string_view::npos) break;
    text.remove_prefix(sp + 1);
  }
  return out;
}

}  // namespace

// A letter followed by a combining accent counts as one, so composed and decomposed spellings have
// the same length here.
size_t countBaseChars(std::u32string_view word) {
  size_t n = 0;
  for (char32_t c : word)
    if (codePointClass(c) != CodePointClass::Mark) ++n;
  return n;
}

bool isLetter(char32_t c) {
  CodePointClass k = codePointClass(c);
  return k == CodePointClass::CasedLetter || k == CodePointClass::OtherLetter;
}

std::u32string capitalizeFirst(std::u32string_view word) {
  if (word.empty()) return {};
  // The mapping may hold several code points, so the result can be longer than the word. The rest
  // of the word keeps its case.
  std::u32string out(upperCaseMapping(word[0]).view());
  out.append(word.substr(1));
  return out;
}

bool isUppercaseLetter(char32_t c) {
  if (!isLetter(c)) return false;
  CaseMapping m = lowerCaseMapping(c);
  // A letter is upper case when lower-casing changes it; letters without case map to themselves
  // and give false.
  return !(m.count == 1 && m.first() == c);
}

// Counts only the letters of the typed text. "VI" has two letters, both upper, and gives all caps;
// "Vi" gives a first capital. A lone "V" also gives a first capital, because all caps needs more
// than one letter.
std::u32string matchTypedCase(std::u32string_view candidate, std::u32string_view typed) {
  size_t letters = 0, upper = 0;
  bool firstUpper = false;
  for (char32_t c : typed) {
    if (!isLetter(c)) continue;
    bool up = isUppercaseLetter(c);
    if (letters == 0) firstUpper = up;
    ++letters;
    if (up) ++upper;
  }
  std::u32string out(candidate);
  if (letters == 0) return out;
  bool allCaps = upper == letters && letters > 1;
  if ((!allCaps && !firstUpper) || candidate.empty() || !isLetter(candidate[0])) return out;
  if (allCaps) return toUpperText(candidate);
  // A candidate that already has a capital keeps its own form, so a brand or name is not recased
  // by a typed first capital.
  return holdsUppercase(candidate) ? out : capitalizeFirst(candidate);
}

// The pair table goes first: a word listed in the row of the previous word gets a first capital.
// Otherwise a brand entry replaces the whole word with its stored form. The word is compared as
// given, so one with capitals would miss entries stored in lower case.
std::u32string applyProperNounCasing(std::u32string_view word, std::u32string_view previous) {
  if (const tables::ProperNounRow* row = properNounRow(previous)) {
    if (rowLists(*row, utf32ToUtf8(word))) return capitalizeFirst(word);
  }
  std::string key = utf32ToUtf8(word);
  for (size_t i = 0; i < tables::kBrandFormCount; ++i)
    if (key == tables::kBrandForms[i].key) return utf8ToUtf32(tables::kBrandForms[i].form);
  return std::u32string(word);
}

std::u32string applyPreferredCasing(std::u32string_view word, std::u32string_view previous,
                                    const LearnedWordsModel* model) {
  // One code point that lower-casing would change is enough to return the word untouched, so
  // casing chosen earlier survives.
  for (char32_t c : word) {
    CaseMapping m = lowerCaseMapping(c);
    if (!(m.count == 1 && m.first() == c)) return std::u32string(word);
  }
  if (model != nullptr && !model->casingVotes.empty()) {
    std::string learned = lookupLearnedCasing(*model, utf32ToUtf8(word));
    if (!learned.empty()) return utf8ToUtf32(learned);
  }
  return applyProperNounCasing(word, previous);
}

// False without a previous word, and false when the pair table already lists this word after it,
// since the capital is then expected from the table.
bool isCasingInformative(std::u32string_view word, std::u32string_view previous) {
  if (previous.empty()) return false;
  const tables::ProperNounRow* row = properNounRow(previous);
  return row == nullptr || !rowLists(*row, lowerUtf8(word));
}

bool isOffensiveWord(std::u32string_view word) {
  std::string w = lowerUtf8(word);
  for (size_t i = 0; i < tables::kOffensiveWordCount; ++i)
    if (w == tables::kOffensiveWords[i]) return true;
  return false;
}

bool isOffensivePair(std::u32string_view w1, std::u32string_view w2) {
  // An empty word means missing context and matches nothing, so filterOffensive can pass its
  // previous words unchecked.
  if (w1.empty() || w2.empty()) return false;
  return sortedContains(tables::kOffensivePairs, tables::kOffensivePairCount, lowerUtf8(w1) + " " + lowerUtf8(w2));
}

bool isOffensiveTriple(std::u32string_view w1, std::u32string_view w2, std::u32string_view w3) {
  if (w1.empty() || w2.empty() || w3.empty()) return false;
  return sortedContains(tables::kOffensiveTriples, tables::kOffensiveTripleCount,
                        lowerUtf8(w1) + " " + lowerUtf8(w2) + " " + lowerUtf8(w3));
}

CandidateList filterOffensive(const CandidateList& list, std::u32string_view prev1, std::u32string_view prev2, bool filterOn) {
  if (!filterOn) return list;
  CandidateList out;
  // prev1 is the nearer word and prev2 the one before it, so the triple is put back in reading
  // order: prev2, prev1, candidate.
  for (const auto& e : list)
    if (!isOffensiveWord(e) && !isOffensivePair(prev1, e) && !isOffensiveTriple(prev2, prev1, e)) out.push_back(e);
  return out;
}

// The word is not lower-cased here; the caller has to do it.
bool isEnglishSwearWord(std::u32string_view lowerWord) {
  return sortedContains(tables::kEnglishSwearWords, tables::kEnglishSwearWordCount, utf32ToUtf8(lowerWord));
}

CandidateList englishSwearWords() {
  CandidateList out;
  for (size_t i = 0; i < tables::kEnglishSwearWordCount; ++i) out.push_back(utf8ToUtf32(tables::kEnglishSwearWords[i]));
  return out;
}

CandidateList threeWordCompletions(std::u32string_view prev2, std::u32string_view prev1) {
  CandidateList out;
  if (prev2.empty() || prev1.empty()) return out;
  // The trailing space ends the match at a word border: for "a" and "b" the prefix is "a b ", so
  // "a b c" gives "c" while "a bc d" does not match.
  std::string prefix = lowerUtf8(prev2) + " " + lowerUtf8(prev1) + " ";
  for (size_t i = 0; i < tables::kThreeWordExpressionCount; ++i) {
    std::string_view e = tables::kThreeWordExpressions[i];
    if (e.size() > prefix.size() && e.substr(0, prefix.size()) == prefix) out.push_back(utf8ToUtf32(e.substr(prefix.size())));
  }
  return out;
}

CandidateList builtinFollowers(std::string_view word) {
  auto lineAt = [](size_t i) {
    size_t start = tables::kFollowerLineOffsets[i];
    // Each line ends one byte before the next offset. The last line runs to the size of the text,
    // so it needs a closing line feed that is counted in that size.
    size_t end = i + 1 < tables::kFollowerLineCount ? tables::kFollowerLineOffsets[i + 1] : tables::kFollowerPhrasesSize;
    return std::string_view(tables::kFollowerPhrases + start, end - start - 1);  // without the line feed
  };
  auto headOf = [](std::string_view line) { return line.substr(0, line.find(' ')); };
  size_t lo = 0, hi = tables::kFollowerLineCount;
  // Finds the first line whose head is not below the word. The lines must be sorted by head in
  // byte order, and the word must already have the case of the heads.
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (headOf(lineAt(mid)) < word) lo = mid + 1;
    else hi = mid;
  }
  if (lo == tables::kFollowerLineCount) return {};
  std::string_view line = lineAt(lo);
  if (headOf(line) != word) return {};
  size_t sp = line.find(' ');
  return sp == std::string_view::npos ? CandidateList{} : splitWords(line.substr(sp + 1));
}

int builtinWordWeight(std::string_view word) {
  const tables::WordWeight* begin = tables::kWordWeights;
  const tables::WordWeight* end = begin + tables::kWordWeightCount;
  const tables::WordWeight* it = std::lower_bound(
      begin, end, word, [](const tables::WordWeight& a, std::string_view k) { return std::string_view(a.word) < k; });
  // A word without an entry weighs 0, which callers can add to a score as it is.
  return it != end && word == it->word ? it->weight : 0;
}

CandidateList languageModelWords(const WordSuggestionIndex& index, const std::vector<int32_t>& ids) {
  CandidateList out;
  if (index.languageData == nullptr) return out;
  for (int32_t id : ids) out.push_back(utf8ToUtf32(index.languageData->lexicon.syllableText(id)));
  return out;
}

CandidateList pickLongerCandidates(const CandidateList& list, std::u32string_view reference) {
  CandidateList out, lowered;
  size_t refLength = countBaseChars(reference);
  for (const auto& e : list) {
    if (out.size() == 3) break;
    if (countBaseChars(e) <= refLength) continue;
    std::u32string low = toLowerText(e);
    // Keeps the first spelling met: after "Anh", a later "anh" is skipped. The input order is the
    // ranking, so it must be settled before this call.
    if (std::find(lowered.begin(), lowered.end(), low) != lowered.end()) continue;
    lowered.push_back(low);
    out.push_back(e);
  }
  return out;
}

CandidateList completeEnglishWord(const WordSuggestionIndex& index, std::u32string_view prefix, size_t n) {
  CandidateList out;
  if (index.languageData == nullptr) return out;
  std::u32string lower = toLowerText(prefix);
  if (lower.empty()) return out;
  // One character outside a-z, such as an accented letter, ends the search with no completions.
  for (char32_t c : lower)
    if (c < U'a' || c > U'z') return out;
  std::string key = utf32ToUtf8(lower);
  const EnglishWordList& list = index.languageData->english;
  std::vector<std::pair<int, size_t>> found;  // (score, index)
  for (size_t i = list.englishLowerBound(key.data(), key.size()); i < list.count(); ++i) {
    EnglishRecord r = list.record(i);
    // The list is sorted, so words sharing the prefix stand together and the first one without it
    // ends the scan. The prefix itself, if it is a word, is not offered.
    if (r.word.size() < key.size() || r.word.substr(0, key.size()) != key) break;
    if (r.word.size() > key.size()) found.push_back({r.score, i});
  }
  // Equal scores keep the order of the list, which makes the result repeatable.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  bool firstUpper = isUppercaseLetter(prefix[0]);
  // A single capital counts as a first capital only: "T" can give "The", while "TH" gives "THE".
  bool allCaps = countBaseChars(prefix) > 1 && std::all_of(prefix.begin(), prefix.end(), isUppercaseLetter);
  for (size_t k = 0; k < found.size() && out.size() < n; ++k) {
    std::u32string w = utf8ToUtf32(list.record(found[k].second).word);
    out.push_back(allCaps ? toUpperText(w) : firstUpper ? capitalizeFirst(w) : w);
  }
  return out;
}

}  // namespace sln
