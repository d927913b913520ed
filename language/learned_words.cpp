// The learned-words model: learning, halving, compaction, decay and prediction.
#include "language/learned_words.h"

#include <algorithm>
#include <cmath>

#include "core/unicode.h"
#include "core/utf.h"

namespace sln {
namespace {

// Counts which words follow which in typed text and predicts the next word from those counts.
// learnObservation gives each normalised word an id, raises its own count, then its count after
// one previous word and, for a pair seen often enough, after two. Ids index words, unigramCounts
// and bigramLists alike, and successor lists stay sorted by id, so renumbering must update all of
// them. When a table outgrows its cap or weeks have passed, scaleCounts shrinks counts, drops
// unused words and rebuilds the totals. predictFromLearned blends the lists with words the caller
// supplies.
constexpr size_t kMaxBaseChars = 12;
constexpr int32_t kUnigramCap = 3000;
constexpr int32_t kBigramCap = 6000;
constexpr int32_t kTrigramCap = 3000;
constexpr size_t kMaxVotedWords = 512;
constexpr int32_t kVoteTotalLimit = 256;
constexpr size_t kPredicateCacheLimit = 4096;
constexpr uint32_t kMaxDecayWeeks = 64;

bool isMark(char32_t cp) { return codePointClass(cp) == CodePointClass::Mark; }
bool isLetter(char32_t cp) {
  const CodePointClass c = codePointClass(cp);
  return c == CodePointClass::CasedLetter || c == CodePointClass::OtherLetter;
}

uint32_t idOf(uint64_t entry) { return static_cast<uint32_t>(entry >> 32); }
uint32_t countOf(uint64_t entry) { return static_cast<uint32_t>(entry); }
// The id sits in the high half, so entries ordered by id can be searched without unpacking their
// counts. Id 5 with count 3 is 0x500000003.
uint64_t makeEntry(uint32_t id, uint32_t count) { return (uint64_t{id} << 32) | count; }
uint64_t pairKey(uint32_t prev2, uint32_t prev1) { return (uint64_t{prev2} << 32) | prev1; }

// Binary search for `id`; returns the insertion position and whether it is there.
std::pair<size_t, bool> findEntry(const SuccessorList& list, uint32_t id) {
  const auto it = std::lower_bound(list.entries.begin(), list.entries.end(), id,
                                   [](uint64_t e, uint32_t key) { return idOf(e) < key; });
  const size_t pos = static_cast<size_t>(it - list.entries.begin());
  return {pos, it != list.entries.end() && idOf(*it) == id};
}

uint32_t countIn(const SuccessorList& list, uint32_t id) {
  const auto [pos, found] = findEntry(list, id);
  return found ? countOf(list.entries[pos]) : 0;
}

uint32_t saturatingAdd(uint32_t a, int32_t weight) {
  // The sum is formed in 64 bits so it can be clamped to the 32-bit maximum; learnObservation has
  // already turned away weights below 1.
  const uint64_t sum = uint64_t{a} + static_cast<uint64_t>(weight);
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

// Adds weight to the entry of `id`; returns true when the entry is new.
bool addToList(SuccessorList& list, uint32_t id, int32_t weight) {
  const auto [pos, found] = findEntry(list, id);
  if (found) {
    list.entries[pos] = makeEntry(id, saturatingAdd(countOf(list.entries[pos]), weight));
    return false;
  }
  // Inserting at the lower bound keeps the list sorted with one entry per id.
  list.entries.insert(list.entries.begin() + static_cast<std::ptrdiff_t>(pos),
                      makeEntry(id, saturatingAdd(0, weight)));
  return true;
}

bool lookupId(const LearnedWordsModel& m, const std::string& normalised, uint32_t& id) {
  const auto it = m.wordIndex.find(normalised);
  if (it == m.wordIndex.end()) return false;
  id = it->second;
  return true;
}

uint32_t internWord(LearnedWordsModel& m, const std::string& normalised) {
  uint32_t id;
  if (lookupId(m, normalised, id)) return id;
  // The new id is the next index, so words, unigramCounts and bigramLists must grow together. The
  // growth can move the lists, so take references to them after interning. The count starts at 0,
  // and a word known just as a predecessor keeps that 0.
  id = static_cast<uint32_t>(m.words.size());
  m.words.push_back(normalised);
  m.wordIndex.emplace(normalised, id);
  m.unigramCounts.push_back(0);
  m.bigramLists.emplace_back();
  return id;
}

uint32_t scaled(uint32_t count, double factor) {
  // Rounds down, so at factor 0.5 a count of 3 becomes 1 and a count of 1 disappears.
  const double v = std::trunc(static_cast<double>(count) * factor);
  return v <= 0 ? 0 : static_cast<uint32_t>(v);
}

int32_t scaleList(SuccessorList& list, double factor) {
  size_t out = 0;
  for (uint64_t e : list.entries) {
    const uint32_t c = scaled(countOf(e), factor);
    // Kept entries move down over dropped ones. out does not pass the entry being read, so this is
    // sound within the loop, and the id order is kept.
    if (c != 0) list.entries[out++] = makeEntry(idOf(e), c);
  }
  list.entries.resize(out);
  return static_cast<int32_t>(out);
}

void compactVocabulary(LearnedWordsModel& m) {
  const size_t n = m.words.size();
  std::vector<bool> alive(n, false);
  for (size_t id = 0; id < n; ++id) {
    // A word stays while it has a count, has successors, or is named by an entry or by the key of
    // a trigram list that is not empty.
    if (m.unigramCounts[id] != 0) alive[id] = true;
    if (!m.bigramLists[id].entries.empty()) {
      alive[id] = true;
      for (uint64_t e : m.bigramLists[id].entries) alive[idOf(e)] = true;
    }
  }
  bool emptyTrigram = false;
  for (size_t t = 0; t < m.trigramLists.size(); ++t) {
    if (m.trigramLists[t].entries.empty()) {
      emptyTrigram = true;
      continue;
    }
    alive[static_cast<uint32_t>(m.trigramKeys[t] >> 32)] = true;
    alive[static_cast<uint32_t>(m.trigramKeys[t])] = true;
    for (uint64_t e : m.trigramLists[t].entries) alive[idOf(e)] = true;
  }
  if (!emptyTrigram && std::all_of(alive.begin(), alive.end(), [](bool a) { return a; })) return;

  std::vector<uint32_t> newId(n, 0);
  uint32_t next = 0;
  // New ids rise in the old order, so remapped lists stay sorted. If word 1 of 0 to 3 is dropped,
  // 2 becomes 1 and 3 becomes 2.
  for (size_t id = 0; id < n; ++id)
    if (alive[id]) newId[id] = next++;

  auto remap = [&](SuccessorList& list) {
    for (uint64_t& e : list.entries) e = makeEntry(newId[idOf(e)], countOf(e));
  };
  std::vector<std::string> words;
  std::vector<uint32_t> counts;
  std::vector<SuccessorList> bigrams;
  words.reserve(next);
  counts.reserve(next);
  bigrams.reserve(next);
  m.wordIndex.clear();
  for (size_t id = 0; id < n; ++id) {
    if (!alive[id]) continue;
    // The index must copy the word before the next line moves it away.
    m.wordIndex.emplace(m.words[id], static_cast<uint32_t>(words.size()));
    words.push_back(std::move(m.words[id]));
    counts.push_back(m.unigramCounts[id]);
    remap(m.bigramLists[id]);
    bigrams.push_back(std::move(m.bigramLists[id]));
  }
  std::vector<uint64_t> keys;
  std::vector<SuccessorList> lists;
  m.trigramIndex.clear();
  for (size_t t = 0; t < m.trigramLists.size(); ++t) {
    if (m.trigramLists[t].entries.empty()) continue;
    const uint64_t k = m.trigramKeys[t];
    // Both halves of a kept key were marked alive above, so newId holds a real id for each.
    const uint64_t key = pairKey(newId[static_cast<uint32_t>(k >> 32)], newId[static_cast<uint32_t>(k)]);
    remap(m.trigramLists[t]);
    m.trigramIndex.emplace(key, static_cast<uint32_t>(keys.size()));
    keys.push_back(key);
    lists.push_back(std::move(m.trigramLists[t]));
  }
  m.words = std::move(words);
  m.unigramCounts = std::move(counts);
  m.bigramLists = std::move(bigrams);
  m.trigramKeys = std::move(keys);
  m.trigramLists = std::move(lists);
}

void halveVoteIfFull(CasingVote& vote) {
  if (vote.total >= kVoteTotalLimit) {
    // Both numbers round up, so a single vote survives: 3 votes of 256 become 2 of 128.
    vote.votes = (vote.votes + 1) / 2;
    vote.total = (vote.total + 1) / 2;
  }
}

void learnCasingOf(LearnedWordsModel& m, const std::string& normalised, std::string_view typed,
                   uint32_t countBefore) {
  const std::u32string form = composeNfc(utf8ToUtf32(typed));
  size_t segments = 0;
  size_t capitals = 0;
  for (size_t i = 0; i < form.size();) {
    size_t end = i + 1;
    while (end < form.size() && isMark(form[end])) ++end;
    const std::u32string_view segment(form.data() + i, end - i);
    ++segments;
    if (toLowerText(segment) != segment) ++capitals;
    i = end;
  }
  auto it = m.casingVotes.find(normalised);
  if (capitals == 0) {
    // A lower-case use counts against an existing vote but does not start one.
    if (it != m.casingVotes.end()) {
      ++it->second.total;
      halveVoteIfFull(it->second);
    }
    return;
  }
  // All capitals, or a single letter, tells nothing about the word's own casing.
  if (capitals == segments || segments == 1) return;
  const std::string typedForm = utf32ToUtf8(form);
  if (it == m.casingVotes.end()) {
    if (m.casingVotes.size() >= kMaxVotedWords) return;
    CasingVote vote;
    vote.form = typedForm;
    // Earlier uses of the word count against the new form. After 10 earlier uses the total starts
    // at 10 and becomes 11 with this one.
    vote.total = static_cast<int32_t>(std::min<uint32_t>(countBefore, 255));
    it = m.casingVotes.emplace(normalised, std::move(vote)).first;
  }
  CasingVote& vote = it->second;
  ++vote.total;
  if (vote.form == typedForm) {
    ++vote.votes;
  } else if (vote.votes < 1) {
    vote.form = typedForm;
    vote.votes = 1;
  } else {
    --vote.votes;
  }
  halveVoteIfFull(vote);
}

bool passesPredicate(LearnedWordsModel& m, const std::string& word) {
  if (!m.isSyllable) return false;
  // The whole cache is emptied once it has grown past the limit, which bounds its memory at the
  // cost of asking again.
  if (m.predicateCache.size() > kPredicateCacheLimit) m.predicateCache.clear();
  const auto it = m.predicateCache.find(word);
  if (it != m.predicateCache.end()) return it->second;
  const bool answer = m.isSyllable(word);
  m.predicateCache.emplace(word, answer);
  return answer;
}

}  // namespace

LearnedWordsModel makeLearnedWordsModel(uint64_t nowMs, SyllablePredicate isSyllable) {
  LearnedWordsModel m;
  m.stampMs = nowMs;
  m.isSyllable = std::move(isSyllable);
  return m;
}

std::vector<LearnObservation> parseLearnBatch(std::u16string_view text) {
  std::vector<LearnObservation> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\u001E', start);
    // The last record needs no separator after it, and an empty record, as in empty text, is
    // dropped by the test below.
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view record = text.substr(start, end - start);
    std::u16string_view fields[4];
    size_t count = 0;
    size_t fieldStart = 0;
    bool tooMany = false;
    while (true) {
      size_t fieldEnd = record.find(u'\u001F', fieldStart);
      const bool last = fieldEnd == std::u16string_view::npos;
      if (last) fieldEnd = record.size();
      // A fifth field spoils the record, but parsing goes on with the next one.
      if (count == 4) {
        tooMany = true;
        break;
      }
      fields[count++] = record.substr(fieldStart, fieldEnd - fieldStart);
      if (last) break;
      fieldStart = fieldEnd + 1;
    }
    // A record needs exactly four fields, a first field of 1 or 2 and a second that is not empty;
    // the last two may be empty.
    if (!tooMany && count == 4 && (fields[0] == u"1" || fields[0] == u"2") && !fields[1].empty()) {
      out.push_back({std::u16string(fields[1]), std::u16string(fields[2]), std::u16string(fields[3]),
                     fields[0] == u"1" ? 1 : 2});
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

bool isLearnableWord(std::string_view utf8) {
  const std::u32string cps = utf8ToUtf32(utf8);
  if (cps.empty() || isMark(cps[0])) return false;
  size_t bases = 0;
  char32_t previous = 0;
  int run = 0;
  for (char32_t cp : cps) {
    // Marks neither count towards the length limit nor break a run of equal letters.
    if (isMark(cp)) continue;
    if (++bases > kMaxBaseChars || !isLetter(cp)) return false;
    run = (bases > 1 && cp == previous) ? run + 1 : 1;
    // Rejects three equal letters in a row, so "aaa" fails and "aab" passes.
    if (run >= 3) return false;
    previous = cp;
  }
  return true;
}

std::string normalizeLearnedWord(std::string_view utf8) {
  // Composing first gives the same key to a letter typed as one code point or as a base plus
  // marks.
  return utf32ToUtf8(toLowerText(composeNfc(utf8ToUtf32(utf8))));
}

void learnObservation(LearnedWordsModel& m, std::string_view word, std::string_view prev1,
                      std::string_view prev2, int32_t weight, bool learnCasing) {
  if (weight < 1 || !isLearnableWord(word)) return;
  const std::string normalised = normalizeLearnedWord(word);
  const uint32_t w = internWord(m, normalised);
  // Runs before the count is raised, since the casing vote needs the number of earlier uses.
  if (learnCasing) learnCasingOf(m, normalised, word, m.unigramCounts[w]);

  const uint32_t before = m.unigramCounts[w];
  m.unigramCounts[w] = saturatingAdd(before, weight);
  if (before == 0 && m.unigramCounts[w] != 0) ++m.nonZeroWords;
  m.unigramSum += m.unigramCounts[w] - before;

  if (!prev1.empty() && isLearnableWord(prev1)) {
    const uint32_t p1 = internWord(m, normalizeLearnedWord(prev1));
    if (addToList(m.bigramLists[p1], w, weight)) ++m.bigramEntries;
    uint32_t p2;
    // prev2 is looked up but not added. The pair must have a count of at least 2 in prev2's list
    // before a trigram is stored, which keeps chance pairs from filling the table.
    if (!prev2.empty() && isLearnableWord(prev2) && lookupId(m, normalizeLearnedWord(prev2), p2) &&
        countIn(m.bigramLists[p2], p1) > 1) {
      const uint64_t key = pairKey(p2, p1);
      auto it = m.trigramIndex.find(key);
      if (it == m.trigramIndex.end()) {
        it = m.trigramIndex.emplace(key, static_cast<uint32_t>(m.trigramLists.size())).first;
        m.trigramKeys.push_back(key);
        m.trigramLists.emplace_back();
      }
      if (addToList(m.trigramLists[it->second], w, weight)) ++m.trigramEntries;
    }
  }

  const bool u = m.nonZeroWords > kUnigramCap;
  const bool b = m.bigramEntries > kBigramCap;
  const bool t = m.trigramEntries > kTrigramCap;
  // Halves just the tables over their caps. This may renumber ids, so it must come after the last
  // use of w and p1.
  if (u || b || t) scaleCounts(m, u, b, t, 0.5);
  ++m.dirty;
}

void scaleCounts(LearnedWordsModel& m, bool unigrams, bool bigrams, bool trigrams, double factor) {
  if (unigrams) {
    for (uint32_t& c : m.unigramCounts) c = scaled(c, factor);
  }
  if (bigrams) {
    for (SuccessorList& list : m.bigramLists) scaleList(list, factor);
  }
  if (trigrams) {
    for (SuccessorList& list : m.trigramLists) scaleList(list, factor);
  }
  // Compaction comes before the casing votes are pruned, so lookups there use the new ids and miss
  // the dropped words.
  compactVocabulary(m);
  if (unigrams) {
    for (auto it = m.casingVotes.begin(); it != m.casingVotes.end();) {
      uint32_t id;
      if (!lookupId(m, it->first, id) || m.unigramCounts[id] == 0)
        it = m.casingVotes.erase(it);
      else
        ++it;
    }
  }
  // Scaling and compaction do not maintain the running totals, so they are counted afresh.
  recountLearnedStatistics(m);
}

void recountLearnedStatistics(LearnedWordsModel& m) {
  m.nonZeroWords = 0;
  m.unigramSum = 0;
  for (uint32_t c : m.unigramCounts) {
    if (c != 0) ++m.nonZeroWords;
    m.unigramSum += c;
  }
  m.bigramEntries = 0;
  for (const SuccessorList& list : m.bigramLists) m.bigramEntries += static_cast<int32_t>(list.entries.size());
  m.trigramEntries = 0;
  for (const SuccessorList& list : m.trigramLists) m.trigramEntries += static_cast<int32_t>(list.entries.size());
}

void applyWeeklyDecay(LearnedWordsModel& m, uint64_t nowMs) {
  // A clock set back, or less than a full week, changes nothing.
  if (nowMs < m.stampMs || nowMs - m.stampMs < kLearnedWeekMs) return;
  const uint64_t weeks = std::min<uint64_t>((nowMs - m.stampMs) / kLearnedWeekMs, kMaxDecayWeeks);
  double factor = 1.0;
  // The weeks are joined into one factor so counts are rounded down once. After 3 weeks a count of
  // 10 is 10 * 0.343, giving 3, where weekly steps would give 7, 4 and 2.
  for (uint64_t i = 0; i < weeks; ++i) factor *= 0.7;
  scaleCounts(m, true, true, true, factor);
  m.stampMs = nowMs;
  ++m.dirty;
}

void resetLearnedWordsModel(LearnedWordsModel& m, uint64_t nowMs) {
  SyllablePredicate predicate = std::move(m.isSyllable);
  const int32_t dirty = m.dirty;
  // The predicate and the dirty count are carried over by hand, as the fresh model would lose
  // both.
  m = LearnedWordsModel{};
  m.isSyllable = std::move(predicate);
  m.stampMs = nowMs;
  m.dirty = dirty + 1;
}

uint32_t learnedUnigramCount(const LearnedWordsModel& m, std::string_view word) {
  uint32_t id;
  // The word is tried as given first, which spares the normalising when it already is in stored
  // form.
  if (lookupId(m, std::string(word), id) || lookupId(m, normalizeLearnedWord(word), id))
    return m.unigramCounts[id];
  return 0;
}

uint32_t learnedTrigramCount(const LearnedWordsModel& m, std::string_view prev2, std::string_view prev1,
                             std::string_view word) {
  uint32_t p2, p1, w;
  if (!lookupId(m, normalizeLearnedWord(prev2), p2) || !lookupId(m, normalizeLearnedWord(prev1), p1) ||
      !lookupId(m, normalizeLearnedWord(word), w))
    return 0;
  const auto it = m.trigramIndex.find(pairKey(p2, p1));
  return it == m.trigramIndex.end() ? 0 : countIn(m.trigramLists[it->second], w);
}

std::string lookupLearnedCasing(const LearnedWordsModel& m, std::string_view normalisedWord) {
  const auto it = m.casingVotes.find(std::string(normalisedWord));
  if (it == m.casingVotes.end()) return {};
  const CasingVote& v = it->second;
  // Needs at least 3 votes and 80 percent of the total: 4 of 5 passes (20 >= 20), 3 of 4 does not
  // (15 >= 16).
  if (v.votes > 2 && int64_t{5} * v.votes >= int64_t{4} * v.total) return v.form;
  return {};
}

std::vector<std::string> predictFromLearned(LearnedWordsModel& m, std::string_view prev1,
                                            std::string_view prev2,
                                            const std::vector<std::string>& priorWords,
                                            size_t maximum, uint32_t minimumBigramCount) {
  static const SuccessorList kEmpty;
  const SuccessorList* bigram = &kEmpty;
  const SuccessorList* trigram = &kEmpty;
  uint32_t p1;
  // With an unknown prev1 both lists stay empty, and the candidates come from priorWords alone.
  if (lookupId(m, normalizeLearnedWord(prev1), p1)) {
    bigram = &m.bigramLists[p1];
    uint32_t p2;
    if (lookupId(m, normalizeLearnedWord(prev2), p2)) {
      const auto it = m.trigramIndex.find(pairKey(p2, p1));
      if (it != m.trigramIndex.end()) trigram = &m.trigramLists[it->second];
    }
  }
  double sb = 0, st = 0;
  for (uint64_t e : bigram->entries) sb += countOf(e);
  for (uint64_t e : trigram->entries) st += countOf(e);
  // The lower bound of 1 avoids dividing by zero in an empty model.
  const double n = static_cast<double>(std::max<uint64_t>(m.unigramSum, 1));
  // Each weight grows with the evidence in its list: a trigram sum of 2 or a bigram sum of 4 gives
  // 0.5, and an empty list gives 0.
  const double lambdaT = st / (st + 2.0);
  const double lambdaB = sb / (sb + 4.0);

  struct Candidate {
    std::string word;
    uint32_t b, t, count;
  };
  std::vector<Candidate> candidates;
  size_t i = 0, j = 0;
  const auto& be = bigram->entries;
  const auto& te = trigram->entries;
  while (i < be.size() || j < te.size()) {
    uint32_t id;
    uint32_t b = 0, t = 0;
    // Merges the two id-sorted lists, so a word in both becomes one candidate with both counts.
    if (j >= te.size() || (i < be.size() && idOf(be[i]) < idOf(te[j]))) {
      id = idOf(be[i]); b = countOf(be[i++]);
    } else if (i >= be.size() || idOf(te[j]) < idOf(be[i])) {
      id = idOf(te[j]); t = countOf(te[j++]);
    } else {
      id = idOf(be[i]); b = countOf(be[i++]); t = countOf(te[j++]);
    }
    candidates.push_back({m.words[id], b, t, m.unigramCounts[id]});
  }
  for (const std::string& p : priorWords) {
    bool seen = false;
    for (const Candidate& c : candidates) seen = seen || c.word == p;
    if (!seen) candidates.push_back({p, 0, 0, learnedUnigramCount(m, p)});
  }

  std::vector<std::pair<double, std::string>> result;
  for (const Candidate& c : candidates) {
    double prior = 0;
    const auto pos = std::find(priorWords.begin(), priorWords.end(), c.word);
    if (pos != priorWords.end()) {
      // The caller's order sets the prior: 1 for the first word, then 0.5, then 0.25.
      prior = std::pow(0.5, static_cast<double>(pos - priorWords.begin()));
    } else {
      // These filters spare the caller's own words. A minimum of 0 turns this one off; otherwise a
      // rare bigram needs a trigram count of 2 to stay.
      if (minimumBigramCount >= 1 && c.b < minimumBigramCount && c.t < 2) continue;
      // A word the predicate does not accept must have been counted at least 3 times.
      if (!passesPredicate(m, c.word) && c.count <= 2) continue;
    }
    // With prior 1, no trigrams, a bigram count of 2 out of 4, a count of 10 and n = 100, this
    // gives 0.45 + 0.01, and the bigram term adds 0.25, making 0.71.
    double score = prior * (1 - lambdaB) * 0.9 + 0.1 * c.count / n;
    if (st > 0) score += lambdaT * c.t / st;
    if (sb > 0) score += lambdaB * c.b / sb;
    auto at = std::find_if(result.begin(), result.end(), [&](const auto& r) {
      // Keeps the best score first and breaks ties by word, so the result does not depend on the
      // order of the candidates.
      return score > r.first || (score == r.first && c.word < r.second);
    });
    // Skips a word that would land past the last place, so a maximum of 0 yields an empty result.
    if (static_cast<size_t>(at - result.begin()) >= maximum) continue;
    result.insert(at, {score, c.word});
    if (result.size() > maximum) result.pop_back();
  }
  std::vector<std::string> out;
  out.reserve(result.size());
  for (auto& r : result) out.push_back(std::move(r.second));
  return out;
}

}  // namespace sln
