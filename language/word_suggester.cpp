// Word suggestions: caret-context parsing, next-word prediction, Vietnamese and English completion.
#include "language/word_suggester.h"

#include <algorithm>
#include <cmath>

#include "core/unicode.h"
#include "core/utf.h"

namespace sln {

namespace {

// Turns the text before the caret into at most three word suggestions. parseCaretContext reduces
// that text to the word being typed and up to two lower-cased words before it, and suggestWords
// works only on a context it marked valid. Without a current word the next one is predicted from
// followers, fixed expressions and the language model; otherwise the word is completed as
// Vietnamese or English. The learned model is optional: with a null pointer the built-in data
// decides alone.
constexpr size_t kMaxTokenLength = 24;

bool isLetterOrMark(char32_t c) { return isLetter(c) || codePointClass(c) == CodePointClass::Mark; }

bool isSeparator(char32_t c) { return c == U'\t' || c == U' ' || c == 0x00A0 || isLineBreak(c); }

std::u32string lower(std::u32string_view w) { return toLowerText(w); }

// The view points into the optional's string, so the context must outlive it. No word and an empty
// word look the same to the caller.
std::u32string_view orEmpty(const std::optional<std::u32string>& w) {
  return w ? std::u32string_view(*w) : std::u32string_view();
}

bool contains(const CandidateList& list, std::u32string_view w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

CandidateList toCandidates(const std::vector<std::string>& words) {
  CandidateList out;
  for (const auto& w : words) out.push_back(utf8ToUtf32(w));
  return out;
}

std::vector<std::string> toUtf8(const CandidateList& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(utf32ToUtf8(w));
  return out;
}

int englishListScore(const LanguageData& data, std::u32string_view word) {
  std::string w = utf32ToUtf8(lower(word));
  auto s = data.english.englishScore(w.data(), w.size());
  // -1 marks a word that is not in the list, apart from a listed word with score 0.
  return s ? int(*s) : -1;
}

CandidateList englishCompletion(const WordSuggestionIndex& index, const CaretContext& ctx, std::u32string_view rawKeys,
                                bool filter) {
  // The keys as typed are preferred because the composed word may hold accented letters, for which
  // completeEnglishWord finds nothing. With fewer than two characters of keys the composed word is
  // used after all.
  std::u32string_view base = rawKeys.empty() ? std::u32string_view(ctx.word) : rawKeys;
  std::u32string_view prefix = countBaseChars(base) >= 2 ? base : std::u32string_view(ctx.word);
  CandidateList list = completeEnglishWord(index, prefix, 24);
  std::u32string_view prev1 = orEmpty(ctx.prev1), prev2 = orEmpty(ctx.prev2);
  if (filter) {
    list = filterOffensive(list, prev1, prev2, true);
  } else {
    // With the filter off, swear words matching the prefix are added as one block, heaviest first
    // and by text when weights are equal.
    std::u32string lowPrefix = lower(prefix);
    std::vector<std::pair<int, std::u32string>> swear;  // (weight, word)
    for (const auto& w : englishSwearWords())
      if (w.size() > lowPrefix.size() && w.compare(0, lowPrefix.size(), lowPrefix) == 0)
        swear.push_back({builtinWordWeight(utf32ToUtf8(w)), w});
    std::stable_sort(swear.begin(), swear.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : utf32ToUtf8(a.second) < utf32ToUtf8(b.second);
    });
    bool firstUpper = !prefix.empty() && isUppercaseLetter(prefix[0]);
    bool allCaps = countBaseChars(prefix) > 1 && std::all_of(prefix.begin(), prefix.end(), isUppercaseLetter);
    CandidateList block;
    for (auto& [weight, w] : swear) block.push_back(allCaps ? toUpperText(w) : firstUpper ? capitalizeFirst(w) : w);
    // The list falls by score, so the block goes in front of the first word scoring 149 or less:
    // with scores 200, 160 and 120 it lands at index 2. If no word scores that low it goes to the
    // end. The language data is read only when the list has entries, which proves it is not null.
    size_t at = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
      int score = englishListScore(*index.languageData, list[i]);
      if (std::max(score, 0) <= 149) {
        at = i;
        break;
      }
    }
    list.insert(list.begin() + std::ptrdiff_t(at), block.begin(), block.end());
  }
  // The longer of the two is the reference, so a pick is longer than both the word on screen and
  // the prefix that was searched.
  std::u32string_view ref = countBaseChars(ctx.word) >= countBaseChars(prefix) ? std::u32string_view(ctx.word) : prefix;
  CandidateList out;
  for (const auto& p : pickLongerCandidates(list, ref)) {
    std::u32string low = lower(p);
    std::u32string v = applyProperNounCasing(low, prev1);
    // If the tables leave the word alone, the completion's own casing stands. A name or brand form
    // is fitted to the typed case instead.
    out.push_back(v == low ? p : matchTypedCase(v, ctx.word));
  }
  return out;
}

// Gives each completion a score from the language model, word weight, learned count, syllable
// score and followers of the previous word, then filters the ranked list and cuts it to three.
// Candidates equal in length to the typed word or shorter do not reach the result.
CandidateList vietnameseRanking(const WordSuggestionIndex& index, const CaretContext& ctx,
                                const std::vector<SyllableCompletion>& candidates, bool filter,
                                LearnedWordsModel* model) {
  const LanguageData& data = *index.languageData;
  std::u32string_view prev1 = orEmpty(ctx.prev1), prev2 = orEmpty(ctx.prev2);

  bool haveModelScores = false;
  LmPairState state;
  if (ctx.prev1 && !data.model.empty()) {
    int32_t id1 = index.index.syllableId(prev1);
    if (id1 >= 0) {
      // A missing or unknown second word becomes -1, and the lookup is still tried with the nearer
      // word alone. An unknown nearer word rules the model out.
      int32_t id2 = ctx.prev2 ? index.index.syllableId(prev2) : -1;
      haveModelScores = lmBigramState(data.model, id2, id1, state) && state.list.end > state.list.first;
    }
  }

  CandidateList followers;
  if (ctx.prev1) {
    followers = builtinFollowers(utf32ToUtf8(prev1));
    if (model != nullptr)
      followers = toCandidates(predictFromLearned(*model, utf32ToUtf8(prev1), utf32ToUtf8(prev2), toUtf8(followers), 24, 0));
    CandidateList withExpressions = threeWordCompletions(prev2, prev1);
    withExpressions.insert(withExpressions.end(), followers.begin(), followers.end());
    followers.clear();
    // Only pairs and triples are checked here, to keep them from earning the follower bonus.
    // Single offensive words are removed by the filter after ranking.
    for (auto& e : withExpressions)
      if (!filter || (!isOffensivePair(prev1, e) && !isOffensiveTriple(prev2, prev1, e))) followers.push_back(e);
  }

  std::vector<std::u32string> texts;
  for (const auto& c : candidates) texts.push_back(utf8ToUtf32(c.text));
  // One candidate among the followers lowers the model's share for all candidates. That share is
  // capped at 12, or 3.96 when damped, so it stays just under the follower bonus of 4.0.
  double damp = 1.0;
  for (const auto& t : texts)
    if (contains(followers, t)) damp = 0.33;

  const size_t wordLength = countBaseChars(ctx.word);
  std::vector<std::pair<double, size_t>> ranked;  // (score, candidate index), insertion-sorted
  for (size_t i = 0; i < candidates.size(); ++i) {
    double score = 0;
    if (haveModelScores) {
      double lm = lmScoreNext(state, candidates[i].id);
      if (lm > 0) score += std::min(3 * lm, 12.0) * damp;
    }
    std::string text(candidates[i].text);
    double learned = model != nullptr ? learnedUnigramCount(*model, text) : 0;
    // The added 1 keeps the logarithm defined and makes an unknown word add 0. A weight of 50 with
    // nothing learned adds about 9.8, and further learned uses add less and less.
    score += 2.5 * std::log(builtinWordWeight(text) + learned + 1);
    score += std::log(candidates[i].score + 1.0);
    if (contains(followers, texts[i])) score += 4.0;
    if (countBaseChars(texts[i]) == wordLength) score += 1.5;
    // Moves past strictly lower scores only, so candidates with equal scores stay in the order
    // they came in.
    size_t at = ranked.size();
    while (at > 0 && ranked[at - 1].first < score) --at;
    ranked.insert(ranked.begin() + std::ptrdiff_t(at), {score, i});
  }

  CandidateList list;
  for (const auto& [score, i] : ranked) list.push_back(texts[i]);
  // Filtering comes before the cut to three, so a removed word gives its place to the next one.
  list = pickLongerCandidates(filterOffensive(list, prev1, prev2, filter), ctx.word);
  CandidateList out;
  // The typed case is applied last: typing in all caps overrides a stored name form, while a first
  // capital leaves it as it is.
  for (const auto& pick : list) out.push_back(matchTypedCase(applyPreferredCasing(pick, prev1, model), ctx.word));
  return out;
}

CandidateList nextWords(const WordSuggestionIndex& index, const CaretContext& ctx, bool filter,
                        LearnedWordsModel* model) {
  const LanguageData& data = *index.languageData;
  // prev1 must be set; suggestWords checks it before calling.
  std::u32string_view prev1 = *ctx.prev1, prev2 = orEmpty(ctx.prev2);

  CandidateList followers = builtinFollowers(utf32ToUtf8(prev1));
  if (model != nullptr) {
    followers = toCandidates(predictFromLearned(*model, utf32ToUtf8(prev1), utf32ToUtf8(prev2), toUtf8(followers), 6, 2));
  } else if (followers.size() > 6) {
    followers.resize(6);
  }
  CandidateList a = filterOffensive(followers, prev1, prev2, filter);
  // In an English context only followers from the English list or the swear words remain. Swear
  // words still here have already passed the filter, if it is on.
  if (ctx.english) {
    CandidateList kept;
    for (const auto& w : a) {
      std::string u = utf32ToUtf8(w);
      if (data.english.isEnglishWord(u.data(), u.size()) || isEnglishSwearWord(lower(w))) kept.push_back(w);
    }
    a = kept;
  }
  CandidateList t;
  if (!ctx.english && ctx.prev2) t = filterOffensive(threeWordCompletions(prev2, prev1), prev1, prev2, filter);

  TopSuccessors top;
  top.lexicon = &data.lexicon;
  bool modelResults = false;
  if (!ctx.english && ctx.prev2 && !data.model.empty()) {
    int32_t id1 = index.index.syllableId(prev1);
    // The model needs both previous words as known syllables. Otherwise expressions and followers
    // alone fill the list.
    int32_t id2 = id1 >= 0 ? index.index.syllableId(prev2) : -1;
    LmPairState state;
    if (id1 >= 0 && id2 >= 0 && lmBigramState(data.model, id2, id1, state) && state.keyBase >= 0) {
      LmTrigramIterator it = lmTrigramIterator(data.model, state.firstIndex, state.firstBit, state.keyBase);
      int seen = 0;
      while (lmTrigramNext(it)) {
        ++seen;
        collectTopContinuation(&top, it.id, data.model.unigram(uint32_t(it.id)) + it.value);
      }
      // Too few continuations of the two words to fill the table: start again with the successors
      // of the pair state. Without clear() an id met in both passes could take two places.
      if (seen < TopSuccessors::kCapacity) {
        top.clear();
        lmForEachSuccessor(state, collectTopContinuation2, &top);
      }
      modelResults = top.count > 0;
    }
  }

  CandidateList z;
  if (modelResults) {
    if (model != nullptr) {
      for (const auto& w : a) {
        if (z.size() >= 2) break;
        // Up to two followers that the user's own three-word history holds at least twice go ahead
        // of the expressions and the model's words.
        if (learnedTrigramCount(*model, utf32ToUtf8(prev2), utf32ToUtf8(prev1), utf32ToUtf8(w)) >= 2) z.push_back(w);
      }
    }
    z.insert(z.end(), t.begin(), t.end());
    std::vector<int32_t> ids(top.ids, top.ids + top.count);
    CandidateList lm = filterOffensive(languageModelWords(index, ids), prev1, prev2, filter);
    z.insert(z.end(), lm.begin(), lm.end());
  } else {
    z = t;
  }
  // All followers are appended, including those already moved to the front; the loop below drops
  // the repeats and keeps the earlier place.
  z.insert(z.end(), a.begin(), a.end());

  CandidateList out, lowered;
  for (const auto& w : z) {
    if (out.size() == 3) break;
    std::u32string low = lower(w);
    if (contains(lowered, low)) continue;
    lowered.push_back(low);
    out.push_back(applyPreferredCasing(w, prev1, model));
  }
  return out;
}

}  // namespace

// Keeps the arrays sorted from best to worst. The lexicon score is scaled down before it is added,
// so 51 counts as 2.0 next to the model score.
void TopSuccessors::add(int32_t id, double modelScore) {
  double score = (lexicon != nullptr ? lexicon->score(id) : 0) / 25.5 + modelScore;
  // When the table is full, a newcomer must beat the last entry; a tie is dropped.
  if (count == kCapacity && !(score > scores[count - 1])) return;
  // A full table gives up its last slot, and better entries ahead are not moved.
  int at = count < kCapacity ? count++ : count - 1;
  while (at > 0 && scores[at - 1] < score) {
    scores[at] = scores[at - 1];
    ids[at] = ids[at - 1];
    --at;
  }
  scores[at] = score;
  ids[at] = id;
}

// user must point to a TopSuccessors, as nextWords passes it; the cast cannot check this.
void collectTopContinuation(void* user, int32_t id, float score) { static_cast<TopSuccessors*>(user)->add(id, score); }
void collectTopContinuation2(void* user, int32_t id, float score) { static_cast<TopSuccessors*>(user)->add(id, score); }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x0085 || c == 0x2028 || c == 0x2029; }

// Each early return leaves valid unset, so suggestWords offers nothing. cutAtStart says that the
// text may begin in the middle of a word.
CaretContext parseCaretContext(std::u32string_view beforeIn, std::u32string_view wordIn, bool english,
                               bool cutAtStart) {
  CaretContext ctx;
  ctx.english = english;
  // Both strings are composed first, so the same word in composed and decomposed form still
  // matches at the end of the text.
  std::u32string before = composeNfc(beforeIn);
  std::u32string word = composeNfc(wordIn);
  std::u32string rest;
  if (!word.empty()) {
    if (countBaseChars(word) < 2 || before.size() < word.size() ||
        before.compare(before.size() - word.size(), word.size(), word) != 0 || !isLetter(word[0]) ||
        !std::all_of(word.begin(), word.end(), isLetterOrMark))
      return ctx;
    rest = before.substr(0, before.size() - word.size());
    // The word must start the text or follow a separator: "anh" in "x-anh" is refused.
    if (!rest.empty() && !isSeparator(rest.back())) return ctx;
  } else {
    // For a next word the text must end in a letter or mark and exactly one space: "anh " passes,
    // "anh, " and "anh" with two spaces do not.
    if (before.empty() || before.back() != U' ') return ctx;
    rest = before.substr(0, before.size() - 1);
    if (rest.empty() || !isLetterOrMark(rest.back())) return ctx;
  }

  std::vector<std::u32string> taken;
  size_t m = rest.size();
  for (int pass = 0; taken.size() < 2; ++pass) {
    // Walks back over at most two words. With "xin chao ban" and the word "ban", it takes "chao"
    // and then "xin". When no word is being typed, the space before the first token was already
    // removed above.
    if (!(pass == 0 && word.empty())) {
      if (m == 0 || rest[m - 1] != U' ') break;
      --m;
    }
    size_t start = m;
    while (start > 0 && isLetterOrMark(rest[start - 1])) --start;
    std::u32string_view token(rest.data() + start, m - start);
    if (token.empty() || countBaseChars(token) > kMaxTokenLength || codePointClass(token[0]) == CodePointClass::Mark)
      break;
    if (start == 0) {
      // A token touching the start may be the tail of a longer word, so it is dropped when the
      // text is cut.
      if (!cutAtStart) taken.push_back(lower(token));
      break;
    }
    char32_t sep = rest[start - 1];
    if (!isSeparator(sep)) break;
    taken.push_back(lower(token));
    // The word after a line break still counts, but nothing from the line before it does.
    if (isLineBreak(sep)) break;
    m = start;
  }

  // A word being typed is enough by itself; without one there must be a previous word to predict
  // from.
  if (word.empty() && taken.empty()) return ctx;
  ctx.word = word;
  if (!taken.empty()) ctx.prev1 = taken[0];
  if (taken.size() > 1) ctx.prev2 = taken[1];
  ctx.valid = true;
  return ctx;
}

CandidateList suggestWords(const WordSuggestionIndex& index, const CaretContext& ctx, std::u32string_view rawKeys,
                           bool filter, LearnedWordsModel* model) {
  if (!ctx.valid || !index.index.hasLexicon()) return {};
  if (ctx.word.empty()) return ctx.prev1 ? nextWords(index, ctx, filter, model) : CandidateList{};
  if (ctx.english) return englishCompletion(index, ctx, rawKeys, filter);
  // The typed word is left out of its own completions.
  std::string leaveOut = utf32ToUtf8(lower(ctx.word));
  std::vector<SyllableCompletion> candidates = index.index.completions(ctx.word, 24, leaveOut);
  if (candidates.empty()) return englishCompletion(index, ctx, rawKeys, filter);
  if (!rawKeys.empty()) {
    int own = -1;
    // -1 means that the word is not a known syllable, which leaves the comparison to the
    // completions.
    if (auto s = index.index.syllableScore(ctx.word)) own = *s;
    int eng = -1;
    CandidateList first = completeEnglishWord(index, rawKeys, 1);
    if (!first.empty()) eng = englishListScore(*index.languageData, first[0]);
    size_t wordLength = countBaseChars(ctx.word);
    int same = own, best = own;
    for (const auto& c : candidates) {
      best = std::max(best, c.score);
      if (countBaseChars(utf8ToUtf32(c.text)) == wordLength) same = std::max(same, c.score);
    }
    bool asciiKeys = std::all_of(rawKeys.begin(), rawKeys.end(),
                                 [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); });
    // English wins only when it is clearly stronger than the best syllable and no syllable of the
    // typed length is common. With eng 200, best 100 and same 50, the gap of 100 switches to
    // English; with best 130 the gap is 70 and Vietnamese stays.
    if (eng >= 150 && countBaseChars(rawKeys) >= 4 && asciiKeys && same <= 59 && eng - best >= 80)
      return englishCompletion(index, ctx, rawKeys, filter);
  }
  return vietnameseRanking(index, ctx, candidates, filter, model);
}

}  // namespace sln
