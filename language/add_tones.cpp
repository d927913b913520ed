// Add-tones decoder: tokens, English classes, runs, the first-order and trigram Viterbi searches, output.
#include "language/add_tones.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/unicode.h"
#include "core/utf.h"

namespace sln {

namespace {

// Sorted bytewise (lower-case NFC UTF-8).
constexpr std::string_view kTwoSyllablePhrases[] = {
    "bóc phốt", "bóp dái",   "bóp vú",    "chuyển khoản", "chốt đơn",  "chờ xíu",   "cà khịa",   "cà na",
    "cái nịt",  "còn hàng",  "căng đét",  "cẩu lương",    "cố gắng",   "của chóp",  "dấu câu",   "dấu nặng",
    "dồi ôi",   "gõ dấu",    "gõ nhầm",   "gõ sai",       "gõ tắt",    "gõ vuốt",   "khét lẹt",  "kịch trần",
    "lầy lội",  "lều báo",   "lỗi nha",   "mã giảm",      "mãi đỉnh",  "nhà mình",  "nóc kịch",  "phông bạt",
    "quá trời", "rảnh chưa", "rồi nha",   "sống ảo",      "tan làm",   "thánh lầy", "thả thính", "thử gõ",
    "tăng ca",  "ví dụ",     "về chưa",   "xu cà",        "xỉu ngang", "ô dề",      "được chưa", "đỉnh của",
    "đỉnh nóc", "ảo ma",     "ối dồi",    "ổn mà",
};

constexpr std::string_view kThreeSyllablePhrases[] = {
    "bản có dấu",  "bản không dấu",  "chữ có dấu",  "chữ không dấu",  "gì có đâu",     "gõ có dấu",    "gõ không dấu",
    "tin có dấu",  "tin không dấu",  "viết có dấu", "viết không dấu", "việt có dấu",   "việt không dấu",
};

template <size_t N>
bool inTable(const std::string_view (&table)[N], std::string_view key) {
  return std::binary_search(std::begin(table), std::end(table), key);
}

// Whether some entry begins with the prefix.
template <size_t N>
bool tableHasPrefix(const std::string_view (&table)[N], std::string_view prefix) {
  const std::string_view* it = std::lower_bound(std::begin(table), std::end(table), prefix);
  return it != std::end(table) && it->substr(0, prefix.size()) == prefix;
}

// Joins up to three syllables with single spaces into buf; false when it does not fit (no phrase is that long).
bool joinSyllables(char* buf, size_t capacity, std::string_view a, std::string_view b, std::string_view c,
                   size_t parts, size_t& length) {
  std::string_view items[3] = {a, b, c};
  length = 0;
  for (size_t i = 0; i < parts; ++i) {
    size_t need = items[i].size() + (i > 0 ? 1 : 0);
    if (length + need > capacity) return false;
    if (i > 0) buf[length++] = ' ';
    std::memcpy(buf + length, items[i].data(), items[i].size());
    length += items[i].size();
  }
  return true;
}

constexpr size_t kPhraseBuffer = 64;

bool isSeparator(char32_t cp) { return cp == 0x09 || cp == 0x0A || cp == 0x0D || cp == 0x20 || cp == 0xA0; }
bool isAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }
bool isAsciiCapital(char32_t cp) { return cp >= 'A' && cp <= 'Z'; }

// Stand-ins until the input engine's common English and technology word lists land.
bool noCommonEnglish(const char*, size_t) { return false; }
bool noTechWord(const char*, size_t) { return false; }

// The candidates of one token: its skeleton group, most frequent first.
struct Candidates {
  std::vector<int32_t> ids;
  std::vector<std::string_view> texts;
  std::vector<double> unigram;
  std::vector<uint8_t> startsPair;    // "text " begins a two-syllable phrase
  std::vector<uint8_t> startsTriple;  // "text " begins a three-syllable phrase
  size_t size() const { return ids.size(); }
};

Candidates candidatesOf(const SyllableLexicon& lexicon, int32_t group, const ToneRestoreOptions& options) {
  Candidates c;
  const std::vector<uint32_t>& starts = lexicon.groupStarts();
  uint32_t first = starts[size_t(group)], end = starts[size_t(group) + 1];
  size_t n = end - first;
  c.ids.reserve(n);
  c.texts.reserve(n);
  c.unigram.reserve(n);
  c.startsPair.reserve(n);
  c.startsTriple.reserve(n);
  char buf[kPhraseBuffer];
  for (uint32_t id = first; id < end; ++id) {
    std::string_view text = lexicon.syllableText(int32_t(id));
    c.ids.push_back(int32_t(id));
    c.texts.push_back(text);
    c.unigram.push_back(lexicon.score(int32_t(id)) * options.unigramWeight / 255.0);
    bool pair = false, triple = false;
    if (options.usePhrases && text.size() + 1 <= kPhraseBuffer) {
      std::memcpy(buf, text.data(), text.size());
      buf[text.size()] = ' ';
      std::string_view prefix(buf, text.size() + 1);
      pair = tableHasPrefix(kTwoSyllablePhrases, prefix);
      triple = tableHasPrefix(kThreeSyllablePhrases, prefix);
    }
    c.startsPair.push_back(pair);
    c.startsTriple.push_back(triple);
  }
  return c;
}

// P[a][b]: the two-syllable phrase term.
void pairPhrases(const ToneRestoreOptions& options, const Candidates& prev, const Candidates& next,
                 std::vector<double>& out) {
  out.assign(prev.size() * next.size(), 0.0);
  if (!options.usePhrases) return;
  for (size_t a = 0; a < prev.size(); ++a) {
    if (!prev.startsPair[a]) continue;
    for (size_t b = 0; b < next.size(); ++b)
      out[a * next.size() + b] = phraseBoost(options, true, std::nullopt, prev.texts[a], next.texts[b]);
  }
}

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// First-order Viterbi; chosen[k] is the candidate index at position k.
void firstOrderSearch(const LanguageModel& model, const ToneRestoreOptions& options,
                      const std::vector<Candidates>& cands, std::vector<size_t>& chosen) {
  size_t n = cands.size();
  std::vector<double> score(cands[0].unigram);
  std::vector<std::vector<int32_t>> back(n);
  std::vector<double> next, m, p;
  for (size_t k = 1; k < n; ++k) {
    const Candidates& prev = cands[k - 1];
    const Candidates& cur = cands[k];
    m = bigramTransitions(model, options, prev.ids, cur.ids);
    pairPhrases(options, prev, cur, p);
    next.assign(cur.size(), 0.0);
    back[k].assign(cur.size(), 0);
    for (size_t c = 0; c < cur.size(); ++c) {
      double best = kMinusInfinity;
      int32_t arg = 0;
      for (size_t a = 0; a < prev.size(); ++a) {
        double total = score[a] + m[a * cur.size() + c] + p[a * cur.size() + c];
        if (total > best) {
          best = total;
          arg = int32_t(a);
        }
      }
      next[c] = cur.unigram[c] + best;
      back[k][c] = arg;
    }
    score.swap(next);
  }
  size_t best = 0;
  for (size_t c = 1; c < score.size(); ++c)
    if (score[c] > score[best]) best = c;
  chosen.assign(n, 0);
  chosen[n - 1] = best;
  for (size_t k = n - 1; k > 0; --k) chosen[k - 1] = size_t(back[k][chosen[k]]);
}

// Second-order Viterbi over pairs of candidates (run of three or more, model loaded).
void trigramSearch(const LanguageModel& model, const ToneRestoreOptions& options, const std::vector<Candidates>& cands,
                   std::vector<size_t>& chosen) {
  size_t n = cands.size();
  const double lambda = options.modelWeight, floor = options.modelFloor;
  std::vector<double> m, p, d, nextD;
  // back[k][y * |k| + z] = x, for k >= 2.
  std::vector<std::vector<int32_t>> back(n);

  m = bigramTransitions(model, options, cands[0].ids, cands[1].ids);
  pairPhrases(options, cands[0], cands[1], p);
  {
    const Candidates& c0 = cands[0];
    const Candidates& c1 = cands[1];
    d.assign(c0.size() * c1.size(), 0.0);
    for (size_t a = 0; a < c0.size(); ++a)
      for (size_t b = 0; b < c1.size(); ++b) {
        size_t i = a * c1.size() + b;
        d[i] = c1.unigram[b] + m[i] + p[i] + c0.unigram[a];
      }
  }

  std::vector<double> row;
  char buf[kPhraseBuffer];
  for (size_t k = 2; k < n; ++k) {
    const Candidates& cx = cands[k - 2];
    const Candidates& cy = cands[k - 1];
    const Candidates& cz = cands[k];
    const size_t ny = cy.size(), nz = cz.size();
    m = bigramTransitions(model, options, cy.ids, cz.ids);
    pairPhrases(options, cy, cz, p);
    nextD.assign(ny * nz, kMinusInfinity);
    back[k].assign(ny * nz, 0);
    row.resize(nz);
    for (size_t x = 0; x < cx.size(); ++x) {
      for (size_t y = 0; y < ny; ++y) {
        const double* mRow = &m[y * nz];
        const double* pRow = &p[y * nz];
        std::copy(mRow, mRow + nz, row.begin());
        LmPairState state;
        if (lmBigramState(model, cx.ids[x], cy.ids[y], state) && state.keyBase >= 0) {
          for (size_t z = 0; z < nz; ++z) {
            float s = 0;
            if (lmTrigramScore(state, cz.ids[z], s)) row[z] = lambda * std::max(double(s), floor);
          }
        }
        bool triple = false;
        if (options.usePhrases && cx.startsTriple[x]) {
          size_t length = 0;
          if (joinSyllables(buf, kPhraseBuffer - 1, cx.texts[x], cy.texts[y], {}, 2, length)) {
            buf[length++] = ' ';
            triple = tableHasPrefix(kThreeSyllablePhrases, std::string_view(buf, length));
          }
        }
        if (triple) {
          for (size_t z = 0; z < nz; ++z) row[z] += phraseBoost(options, true, cx.texts[x], cy.texts[y], cz.texts[z]);
        } else {
          for (size_t z = 0; z < nz; ++z) row[z] += pRow[z];
        }
        const double dxy = d[x * ny + y];
        double* out = &nextD[y * nz];
        int32_t* bp = &back[k][y * nz];
        for (size_t z = 0; z < nz; ++z) {
          double total = dxy + row[z];
          // Strictly greater, x ascending: the earlier x wins a tie.
          if (total > out[z]) {
            out[z] = total;
            bp[z] = int32_t(x);
          }
        }
      }
    }
    for (size_t y = 0; y < ny; ++y)
      for (size_t z = 0; z < nz; ++z) nextD[y * nz + z] += cz.unigram[z];
    d.swap(nextD);
  }

  const size_t nz = cands[n - 1].size();
  size_t best = 0;
  for (size_t i = 1; i < d.size(); ++i)
    if (d[i] > d[best]) best = i;
  chosen.assign(n, 0);
  chosen[n - 2] = best / nz;
  chosen[n - 1] = best % nz;
  for (size_t k = n - 1; k >= 2; --k)
    chosen[k - 2] = size_t(back[k][chosen[k - 1] * cands[k].size() + chosen[k]]);
}

bool adjacent(const ToneToken& first, const ToneToken& second) {
  return first.word && second.word && !first.trailingPunctuation && !second.leadingPunctuation;
}

}  // namespace

int isTonePunctuation(char32_t cp) {
  for (size_t i = 0; i < kTonePunctuation.size(); ++i)
    if (kTonePunctuation[i] == cp) return int(i);
  return -1;
}

std::vector<ToneToken> toneTokens(std::u32string_view text) {
  std::vector<ToneToken> tokens;
  size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) ++i;
    size_t end = i;
    ToneToken t;
    size_t first = end, last = end;
    for (size_t j = start; j < end; ++j)
      if (isAsciiLetter(text[j])) {
        if (first == end) first = j;
        last = j;
      }
    if (first == end) {
      tokens.push_back(t);
      continue;
    }
    t.coreStart = first;
    t.coreEnd = last + 1;
    t.leadingPunctuation = first > start;
    t.trailingPunctuation = t.coreEnd < end;
    bool ok = true;
    for (size_t j = start; j < first && ok; ++j) ok = isTonePunctuation(text[j]) >= 0;
    for (size_t j = t.coreEnd; j < end && ok; ++j) ok = isTonePunctuation(text[j]) >= 0;
    bool allCapitals = true, laterCapital = false;
    for (size_t j = first; j < t.coreEnd && ok; ++j) {
      char32_t cp = text[j];
      if (!isAsciiLetter(cp)) {
        ok = false;
        break;
      }
      if (isAsciiCapital(cp)) {
        if (j > first) laterCapital = true;
      } else {
        allCapitals = false;
      }
    }
    if (ok && laterCapital && !allCapitals) ok = false;
    if (ok) {
      t.word = true;
      t.core.reserve(t.coreEnd - first);
      for (size_t j = first; j < t.coreEnd; ++j) t.core.push_back(char(isAsciiCapital(text[j]) ? text[j] + 32 : text[j]));
    } else {
      t = ToneToken();
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

double phraseBoost(const ToneRestoreOptions& options, bool usePhrases, std::optional<std::string_view> prev2,
                   std::string_view prev1, std::string_view current) {
  if (!usePhrases) return 0.0;
  char buf[kPhraseBuffer];
  size_t length = 0;
  if (joinSyllables(buf, kPhraseBuffer, prev1, current, {}, 2, length) &&
      inTable(kTwoSyllablePhrases, std::string_view(buf, length)))
    return options.phraseBoost;
  if (prev2 && joinSyllables(buf, kPhraseBuffer, *prev2, prev1, current, 3, length) &&
      inTable(kThreeSyllablePhrases, std::string_view(buf, length)))
    return options.phraseBoost;
  return 0.0;
}

std::vector<double> bigramTransitions(const LanguageModel& model, const ToneRestoreOptions& options,
                                      const std::vector<int32_t>& prev, const std::vector<int32_t>& next) {
  std::vector<double> out(prev.size() * next.size(), 0.0);
  if (model.empty()) return out;
  for (size_t a = 0; a < prev.size(); ++a) {
    LmWordState state = lmUnigramState(model, prev[a]);
    if (state.model == nullptr || state.first == state.end) continue;
    double* row = &out[a * next.size()];
    for (size_t b = 0; b < next.size(); ++b)
      row[b] = options.modelWeight * std::max(double(lmBigramScore(state, next[b])), options.modelFloor);
  }
  return out;
}

ToneEnglishTests defaultToneEnglishTests() { return ToneEnglishTests{noCommonEnglish, noTechWord}; }

ToneRestoreResult restoreTones(std::u32string_view text, const LanguageData* data, const ToneRestoreOptions& options,
                               const ToneEnglishTests& english) {
  ToneRestoreResult result;
  result.text.assign(text);
  if (data == nullptr || data->lexicon.empty()) return result;
  const SyllableLexicon& lexicon = data->lexicon;
  const LanguageModel& model = data->model;

  std::vector<ToneToken> tokens = toneTokens(text);

  // Classes.
  for (ToneToken& t : tokens) {
    if (!t.word) continue;
    const char* w = t.core.data();
    size_t len = t.core.size();
    t.group = lexicon.findBaseForm(w, len);
    bool isEnglish = data->english.isEnglishWord(w, len) ||
                     (len >= 1 && len <= 10 && english.isCommonEnglish && english.isCommonEnglish(w, len));
    if (isEnglish && t.group >= 0) {
      t.ambiguous = true;
    } else if (isEnglish) {
      t.skipped = true;
      bool tech = len >= 1 && len <= 10 && english.isTechWord && english.isTechWord(w, len);
      t.countsAsEnglish = !tech;
    } else if (t.group < 0) {
      t.skipped = true;
    }
  }

  // Englishness spreads along adjacent ambiguous words.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
      ToneToken& t = tokens[i];
      if (!t.word || !t.ambiguous || t.skipped) continue;
      bool englishNeighbour = (i > 0 && adjacent(tokens[i - 1], t) && tokens[i - 1].countsAsEnglish) ||
                              (i + 1 < tokens.size() && adjacent(t, tokens[i + 1]) && tokens[i + 1].countsAsEnglish);
      if (englishNeighbour) {
        t.skipped = true;
        t.countsAsEnglish = true;
        changed = true;
      }
    }
  }

  // Runs.
  std::vector<Candidates> cands;
  std::vector<size_t> chosen;
  for (size_t i = 0; i < tokens.size();) {
    const ToneToken& t = tokens[i];
    if (!t.word) {
      ++i;
      continue;
    }
    if (t.skipped) {
      if (t.countsAsEnglish) ++result.wordsEnglish;
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < tokens.size() && tokens[end].word && !tokens[end].skipped && adjacent(tokens[end - 1], tokens[end]))
      ++end;
    size_t n = end - i;
    result.wordsDecoded += int32_t(n);
    cands.clear();
    for (size_t k = i; k < end; ++k) cands.push_back(candidatesOf(lexicon, tokens[k].group, options));
    if (model.empty() || n < 3 || !options.useTrigrams)
      firstOrderSearch(model, options, cands, chosen);
    else
      trigramSearch(model, options, cands, chosen);

    for (size_t k = 0; k < n; ++k) {
      const ToneToken& tok = tokens[i + k];
      std::string_view syllable = cands[k].texts[chosen[k]];
      std::u32string s32 = utf8ToUtf32(syllable);
      bool same = s32.size() == tok.core.size();
      for (size_t j = 0; same && j < s32.size(); ++j) same = s32[j] == char32_t(uint8_t(tok.core[j]));
      if (same) continue;
      ++result.wordsChanged;
      size_t count = std::min(s32.size(), tok.core.size());
      for (size_t j = 0; j < count; ++j) {
        char32_t typed = text[tok.coreStart + j];
        result.text[tok.coreStart + j] = isAsciiCapital(typed) ? upperCaseMapping(s32[j]).first() : s32[j];
      }
    }
    i = end;
  }
  return result;
}

}  // namespace sln
