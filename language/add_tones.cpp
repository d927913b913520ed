// Add-tones decoder: tokens, English classes, runs, the first-order and trigram Viterbi searches, output.
#include "language/add_tones.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/english_detection.h"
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

// Binary search needs both tables in byte order; a misplaced entry would go unfound without an
// error. UTF-8 bytes decide, not the alphabet: "ô" begins with C3 and "đ" with C4, so both come
// after every ASCII letter.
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
  // Entries sharing a prefix lie together, starting at the first entry not less than the prefix,
  // so looking at that one is enough.
  const std::string_view* it = std::lower_bound(std::begin(table), std::end(table), prefix);
  return it != std::end(table) && it->substr(0, prefix.size()) == prefix;
}

// Joins up to three syllables with single spaces into buf; false when it does not fit (no phrase is that long).
bool joinSyllables(char* buf, size_t capacity, std::string_view a, std::string_view b, std::string_view c,
                   size_t parts, size_t& length) {
  std::string_view items[3] = {a, b, c};
  length = 0;
  for (size_t i = 0; i < parts; ++i) {
    // Sizes are in bytes of UTF-8, plus one for the space before each syllable but the first. No
    // terminator is written, and length describes a whole phrase only when the result is true.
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
// Letters with marks fail this test, so a syllable that already carries them never becomes a word
// token and stays as typed.
bool isAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }
bool isAsciiCapital(char32_t cp) { return cp >= 'A' && cp <= 'Z'; }

bool commonEnglish(const char* word, size_t length) { return isCommonEnglishWord(word, int(length)); }
// Stand-in until the input engine offers its technology and brand words as a word test.
bool noTechWord(const char*, size_t) { return false; }

// The first syllables of the built-in phrases: bit 1 opens a two-syllable one, bit 2 a three-syllable one.
struct PhraseStart {
  std::string_view syllable;
  uint8_t kinds;
};

// Built on first use and constant afterwards; the views point into the constexpr tables, so they
// stay valid. A syllable found in both tables gets both bits: "gõ" opens "gõ dấu" and "gõ có dấu",
// so its kinds are 3.
const std::vector<PhraseStart>& phraseStarts() {
  static const std::vector<PhraseStart> starts = [] {
    std::vector<PhraseStart> v;
    auto add = [&v](std::string_view phrase, uint8_t kind) {
      std::string_view first = phrase.substr(0, phrase.find(' '));
      for (PhraseStart& p : v)
        if (p.syllable == first) {
          p.kinds |= kind;
          return;
        }
      v.push_back({first, kind});
    };
    for (std::string_view p : kTwoSyllablePhrases) add(p, 1);
    for (std::string_view p : kThreeSyllablePhrases) add(p, 2);
    // phraseKinds searches by halving, and the order in which the syllables were added is not
    // sorted.
    std::sort(v.begin(), v.end(), [](const PhraseStart& x, const PhraseStart& y) { return x.syllable < y.syllable; });
    return v;
  }();
  return starts;
}

uint8_t phraseKinds(std::string_view syllable) {
  const std::vector<PhraseStart>& starts = phraseStarts();
  auto it = std::lower_bound(starts.begin(), starts.end(), syllable,
                             [](const PhraseStart& p, std::string_view key) { return p.syllable < key; });
  return it != starts.end() && it->syllable == syllable ? it->kinds : 0;
}

// The candidates of one token (its skeleton group, most frequent first), as a view into the
// pool of the call.
struct Candidates {
  // Parallel arrays: index i means the same syllable in each. They are borrowed from a
  // CandidatePool and dangle once it is cleared or grows.
  const int32_t* ids;
  const std::string_view* texts;
  const double* unigram;
  const uint8_t* phrases;  // phraseKinds of the text
  size_t count;
  size_t size() const { return count; }
};

struct CandidatePool {
  std::vector<int32_t> ids;
  std::vector<std::string_view> texts;
  std::vector<double> unigram;
  std::vector<uint8_t> phrases;
  std::vector<size_t> starts;  // per token

  // Clearing keeps the vectors' capacity, so later runs of the same text mostly avoid new
  // allocations.
  void clear() {
    ids.clear();
    texts.clear();
    unigram.clear();
    phrases.clear();
    starts.clear();
  }
  void add(const SyllableLexicon& lexicon, int32_t group, const ToneRestoreOptions& options) {
    const std::vector<uint32_t>& g = lexicon.groupStarts();
    starts.push_back(ids.size());
    // The ids of a group run from its start to the start of the next one. group must not be
    // negative, which holds because restoreTones passes only tokens that are not skipped.
    for (uint32_t id = g[size_t(group)]; id < g[size_t(group) + 1]; ++id) {
      std::string_view text = lexicon.syllableText(int32_t(id));
      ids.push_back(int32_t(id));
      texts.push_back(text);
      // A score of 255 gives the full unigramWeight, and 51 gives a fifth of it.
      unigram.push_back(lexicon.score(int32_t(id)) * options.unigramWeight / 255.0);
      phrases.push_back(options.usePhrases ? phraseKinds(text) : 0);
    }
  }
  // Views, once every token is added (the vectors no longer move).
  void views(std::vector<Candidates>& out) const {
    out.clear();
    for (size_t k = 0; k < starts.size(); ++k) {
      // The last token has no following start and ends with the pool: starts {0, 3} with five ids
      // give the ranges 0 to 3 and 3 to 5.
      size_t b = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : ids.size();
      out.push_back({ids.data() + b, texts.data() + b, unigram.data() + b, phrases.data() + b, e - b});
    }
  }
};

// P[a][b]: the two-syllable phrase term.
void pairPhrases(const ToneRestoreOptions& options, const Candidates& prev, const Candidates& next,
                 std::vector<double>& out) {
  out.assign(prev.size() * next.size(), 0.0);
  if (!options.usePhrases) return;
  for (size_t a = 0; a < prev.size(); ++a) {
    // Most syllables open no phrase, so this bit saves joining and searching strings for their
    // whole row.
    if (!(prev.phrases[a] & 1)) continue;
    for (size_t b = 0; b < next.size(); ++b)
      out[a * next.size() + b] = phraseBoost(options, true, std::nullopt, prev.texts[a], next.texts[b]);
  }
}

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr size_t kMaxWalkedGroup = 64;

struct RowFill {
  float* row;
  uint8_t* member;
  int32_t first;
  int32_t count;
};

void fillListed(void* user, int32_t z, float score) {
  RowFill* f = static_cast<RowFill*>(user);
  // The successor list covers the whole vocabulary; ids outside the candidates' window are
  // ignored.
  int32_t i = z - f->first;
  if (i < 0 || i >= f->count) return;
  f->row[i] = score;
  f->member[i] = 1;
}

// M (see bigramTransitions); member[a][b] is 0 when b is known not to follow a, 1 when it does or
// when that was not looked at.
void fillTransitions(const LanguageModel& model, const ToneRestoreOptions& options, const int32_t* prev, size_t na,
                     const int32_t* next, size_t nb, std::vector<double>& out, std::vector<uint8_t>& member) {
  out.assign(na * nb, 0.0);
  member.assign(na * nb, 0);
  if (model.empty() || nb == 0) return;
  // Candidates of one skeleton are consecutive ids: a short successor list is walked once
  // instead of being searched for each of them.
  bool consecutive = true;
  for (size_t b = 1; b < nb && consecutive; ++b) consecutive = next[b] == next[0] + int32_t(b);
  const uint32_t v = model.vocabulary();
  // The walked branch reads model.unigram for each id directly, so the whole range must lie inside
  // the vocabulary.
  if (consecutive && (next[0] < 0 || uint32_t(next[0]) + nb > v)) consecutive = false;
  float scores[kMaxWalkedGroup];
  for (size_t a = 0; a < na; ++a) {
    LmWordState state = lmUnigramState(model, prev[a]);
    // Without successors the row stays at 0, not at the floor, and its member entries stay 0.
    if (state.model == nullptr || state.first == state.end) continue;
    double* row = &out[a * nb];
    uint8_t* mem = &member[a * nb];
    const size_t listed = state.end - state.first;
    // Ten candidates accept a list of up to 56 successors for the walk; with 57, each candidate is
    // looked up on its own.
    if (consecutive && nb <= kMaxWalkedGroup && listed <= 4 * nb + 16) {
      // Each candidate starts with its backed-off score, and the walk then overwrites those that
      // are listed. The scores array has kMaxWalkedGroup places, hence the size test above.
      for (size_t b = 0; b < nb; ++b) scores[b] = model.unigram(uint32_t(next[b])) + state.backoff;
      RowFill fill{scores, mem, next[0], int32_t(nb)};
      lmForEachBigramSuccessor(state, fillListed, &fill);
      for (size_t b = 0; b < nb; ++b) row[b] = options.modelWeight * std::max(double(scores[b]), options.modelFloor);
    } else {
      for (size_t b = 0; b < nb; ++b) {
        row[b] = options.modelWeight * std::max(double(lmBigramScore(state, next[b])), options.modelFloor);
        // The score does not tell whether the pair was listed, so it counts as possible, and
        // trigramSearch asks the model itself.
        mem[b] = 1;
      }
    }
  }
}

// Buffers of the searches, kept across the runs of one call.
struct SearchScratch {
  // In trigramSearch d holds the best score of each pair of last two candidates, and in
  // firstOrderSearch that of each last candidate. nextD is the same for the position being filled;
  // the two are swapped after each step.
  std::vector<double> m, p, d, nextD, row;
  std::vector<std::vector<int32_t>> back;
  std::vector<double> cut, topModel;
  std::vector<uint8_t> member, memberPrev;
};

constexpr size_t kTrigramWalkSteps = 16;

// First-order Viterbi over cands[0..n-1]; chosen[k] is the candidate index at position k.
void firstOrderSearch(const LanguageModel& model, const ToneRestoreOptions& options,
                      const std::vector<Candidates>& cands, size_t n, SearchScratch& s, std::vector<size_t>& chosen) {
  std::vector<double>& score = s.d;
  std::vector<double>& next = s.nextD;
  // Needs at least one position. The first has no transition, so its scores are the unigram terms
  // alone.
  score.assign(cands[0].unigram, cands[0].unigram + cands[0].size());
  if (s.back.size() < n) s.back.resize(n);
  for (size_t k = 1; k < n; ++k) {
    const Candidates& prev = cands[k - 1];
    const Candidates& cur = cands[k];
    const size_t nc = cur.size();
    fillTransitions(model, options, prev.ids, prev.size(), cur.ids, nc, s.m, s.member);
    pairPhrases(options, prev, cur, s.p);
    next.assign(nc, 0.0);
    s.back[k].assign(nc, 0);
    for (size_t c = 0; c < nc; ++c) {
      double best = kMinusInfinity;
      int32_t arg = 0;
      // With scores {2, 1} and transitions {0, 3} into c the totals are 2 and 4, so the second
      // predecessor wins although it was behind.
      for (size_t a = 0; a < prev.size(); ++a) {
        double total = score[a] + s.m[a * nc + c] + s.p[a * nc + c];
        if (total > best) {  // the earlier a wins a tie
          best = total;
          arg = int32_t(a);
        }
      }
      next[c] = cur.unigram[c] + best;
      s.back[k][c] = arg;
    }
    score.swap(next);
  }
  size_t best = 0;
  for (size_t c = 1; c < score.size(); ++c)
    if (score[c] > score[best]) best = c;
  chosen.assign(n, 0);
  chosen[n - 1] = best;
  // Each back entry names the best predecessor of a choice, so the path is read from the last
  // position to the first.
  for (size_t k = n - 1; k > 0; --k) chosen[k - 1] = size_t(s.back[k][chosen[k]]);
}

// Second-order Viterbi over pairs of candidates (a run of three or more, model loaded).
void trigramSearch(const LanguageModel& model, const ToneRestoreOptions& options, const std::vector<Candidates>& cands,
                   size_t n, SearchScratch& s, std::vector<size_t>& chosen) {
  const double lambda = options.modelWeight, floor = options.modelFloor;
  // back[k][y * |z| + z] = x, for k >= 2.
  if (s.back.size() < n) s.back.resize(n);

  // The first two positions form the starting pairs and have only a bigram term. member from this
  // call becomes memberPrev in the first step of the loop.
  fillTransitions(model, options, cands[0].ids, cands[0].size(), cands[1].ids, cands[1].size(), s.m, s.member);
  pairPhrases(options, cands[0], cands[1], s.p);
  {
    const Candidates& c0 = cands[0];
    const Candidates& c1 = cands[1];
    s.d.assign(c0.size() * c1.size(), 0.0);
    for (size_t a = 0; a < c0.size(); ++a)
      for (size_t b = 0; b < c1.size(); ++b) {
        size_t i = a * c1.size() + b;
        s.d[i] = c1.unigram[b] + s.m[i] + s.p[i] + c0.unigram[a];
      }
  }

  // Largest trigram value of the codebook (its zero padding only loosens the bound).
  double trigramMax = -std::numeric_limits<double>::infinity();
  // The section is read as signed bytes, eight to a 64-bit word with the lowest first: byte 10 is
  // in word 1, shifted by 16.
  for (uint64_t i = 0; i < model.sectionSize(2); ++i)
    trigramMax = std::max(trigramMax, double(int8_t(uint8_t(model.word(2, i / 8) >> (8 * (i % 8))))) / model.scale());
  // Pruning needs T >= lambda * floor and a known top; both hold for a non-negative lambda.
  const bool prune = lambda >= 0;

  char buf[kPhraseBuffer];
  for (size_t k = 2; k < n; ++k) {
    const Candidates& cx = cands[k - 2];
    const Candidates& cy = cands[k - 1];
    const Candidates& cz = cands[k];
    const size_t ny = cy.size(), nz = cz.size();
    s.memberPrev.swap(s.member);  // x -> y, from the step before
    fillTransitions(model, options, cy.ids, ny, cz.ids, nz, s.m, s.member);
    pairPhrases(options, cy, cz, s.p);
    s.nextD.assign(ny * nz, kMinusInfinity);
    s.back[k].assign(ny * nz, 0);
    s.row.resize(nz);
    double* row = s.row.data();
    const int32_t zFirst = cz.ids[0];  // a group's ids are contiguous and ascending

    // An x whose D[x][y] trails the best of its column by more than T can vary is beaten by
    // that best for every z, so it is not scored at all.
    bool anyTriple = false;
    for (size_t x = 0; x < cx.size(); ++x) anyTriple = anyTriple || (cx.phrases[x] & 2);
    s.cut.assign(ny, kMinusInfinity);
    if (prune) {
      s.topModel.resize(nz);
      for (size_t z = 0; z < nz; ++z)
        s.topModel[z] = lambda * std::max(double(model.unigram(uint32_t(cz.ids[z]))) + trigramMax, floor);
      for (size_t y = 0; y < ny; ++y) {
        double best = kMinusInfinity;
        for (size_t x = 0; x < cx.size(); ++x) best = std::max(best, s.d[x * ny + y]);
        double spread = 0;
        for (size_t z = 0; z < nz; ++z) {
          double mz = s.m[y * nz + z], pz = s.p[y * nz + z];
          // The phrase term can differ between the x only if some x opens a three-syllable phrase.
          // Only then are the bounds widened by the boost; otherwise pz is the same on both sides.
          double top = std::max(mz, model.empty() ? mz : s.topModel[z]) + (anyTriple ? std::max(pz, options.phraseBoost) : pz);
          double bottom = std::min(mz, lambda * floor) + (anyTriple ? std::min(pz, options.phraseBoost) : pz);
          spread = std::max(spread, top - bottom);
        }
        // With a best of 10 and a spread of 4 the cut is just under 6: an x at 5.5 can reach at
        // most 9.5. The best x is never cut, as spread is not negative, so each pair keeps a
        // predecessor. The tiny margin keeps rounding from dropping a tie.
        s.cut[y] = best - spread - 1e-9;
      }
    }

    for (size_t x = 0; x < cx.size(); ++x) {
      // Without successors x opens no trigram context.
      LmWordState xs = lmUnigramState(model, cx.ids[x]);
      const bool xHasSuccessors = xs.model != nullptr && xs.first != xs.end;
      for (size_t y = 0; y < ny; ++y) {
        const double dxy = s.d[x * ny + y];
        if (dxy < s.cut[y]) continue;
        const double* mRow = &s.m[y * nz];
        const double* pRow = &s.p[y * nz];
        // The bigram terms are the default; a trigram found below replaces its entry, and the
        // others keep the backed-off value.
        std::copy(mRow, mRow + nz, row);
        LmPairState state;
        if (xHasSuccessors && s.memberPrev[x * ny + y] && lmBigramState(model, cx.ids[x], cy.ids[y], state) && state.keyBase >= 0) {
          // Most contexts hold a few trigrams: walk them; a long one falls back to point queries.
          LmTrigramIterator it = lmTrigramIterator(model, state.firstIndex, state.firstBit, state.keyBase);
          size_t steps = 0, pointFrom = 0;
          bool walked = false;
          while (steps < kTrigramWalkSteps) {
            if (!lmTrigramNext(it)) {
              walked = true;
              break;
            }
            ++steps;
            // This relies on trigram ids coming in ascending order. With zFirst 100 and five
            // candidates, id 98 is passed over, 101 fills row[1], and 107 ends the walk because
            // nothing later can fall inside the group.
            int64_t zi = int64_t(it.id) - zFirst;
            if (zi >= int64_t(nz)) {
              walked = true;
              break;
            }
            if (zi >= 0) {
              row[zi] = lambda * std::max(double(model.unigram(uint32_t(it.id)) + it.value), floor);
              // Entries up to this one are settled, listed or not, so the point queries may start
              // behind it.
              pointFrom = size_t(zi) + 1;
            }
          }
          if (!walked) {
            // Only reached when the step limit ended the walk. A query without a result leaves the
            // bigram term in place.
            for (size_t z = pointFrom; z < nz; ++z) {
              float score = 0;
              if (lmTrigramScore(state, cz.ids[z], score)) row[z] = lambda * std::max(double(score), floor);
            }
          }
        }
        bool triple = false;
        if (options.usePhrases && (cx.phrases[x] & 2)) {
          size_t length = 0;
          // One byte of the buffer is held back for the space added next. The space makes the
          // prefix end with a whole syllable, so the start of a longer syllable cannot match.
          if (joinSyllables(buf, kPhraseBuffer - 1, cx.texts[x], cy.texts[y], {}, 2, length)) {
            buf[length++] = ' ';
            triple = tableHasPrefix(kThreeSyllablePhrases, std::string_view(buf, length));
          }
        }
        if (triple) {
          // phraseBoost also checks the pair y, z, so its result replaces the pRow term; adding
          // both would count a two-syllable phrase twice.
          for (size_t z = 0; z < nz; ++z) row[z] += phraseBoost(options, true, cx.texts[x], cy.texts[y], cz.texts[z]);
        } else {
          for (size_t z = 0; z < nz; ++z) row[z] += pRow[z];
        }
        double* out = &s.nextD[y * nz];
        int32_t* bp = &s.back[k][y * nz];
        for (size_t z = 0; z < nz; ++z) {
          double total = dxy + row[z];
          // Strictly greater with x ascending: the earlier x wins a tie.
          if (total > out[z]) {
            out[z] = total;
            bp[z] = int32_t(x);
          }
        }
      }
    }
    // The unigram term of z is the same for each x, so it can wait until the best x is known.
    for (size_t y = 0; y < ny; ++y)
      for (size_t z = 0; z < nz; ++z) s.nextD[y * nz + z] += cz.unigram[z];
    s.d.swap(s.nextD);
  }

  const size_t nz = cands[n - 1].size();
  size_t best = 0;
  for (size_t i = 1; i < s.d.size(); ++i)
    if (s.d[i] > s.d[best]) best = i;
  chosen.assign(n, 0);
  // A pair is stored at y * nz + z: with three last candidates, index 7 means y = 2 and z = 1.
  chosen[n - 2] = best / nz;
  chosen[n - 1] = best % nz;
  for (size_t k = n - 1; k >= 2; --k)
    chosen[k - 2] = size_t(s.back[k][chosen[k - 1] * cands[k].size() + chosen[k]]);
}

// Punctuation between two words separates them, as in "a, b": no phrase, transition or English
// neighbourhood reaches across it. A token that is not a word separates as well.
bool adjacent(const ToneToken& first, const ToneToken& second) {
  return first.word && second.word && !first.trailingPunctuation && !second.leadingPunctuation;
}

}  // namespace

int isTonePunctuation(char32_t cp) {
  for (size_t i = 0; i < tonePunctuation.size(); ++i)
    if (tonePunctuation[i] == cp) return int(i);
  return -1;
}

// Each piece between separators yields a token, usable or not, so neighbours in the result are
// neighbours in the text and an unusable piece breaks a run.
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
    // end serves as "no letter found yet", since no letter can have that index.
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
    // Outside the core only known punctuation is allowed, and inside it only ASCII letters. A
    // piece with a digit or an accented letter is therefore left alone as a whole.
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
    // "viet", "Viet" and "VIET" pass, while mixed forms such as "iPhone" are rejected.
    if (ok && laterCapital && !allCapitals) ok = false;
    if (ok) {
      t.word = true;
      t.core.reserve(t.coreEnd - first);
      // The core keeps one char for each code point of the text; restoreTones relies on this when
      // it writes back by position.
      for (size_t j = first; j < t.coreEnd; ++j) t.core.push_back(char(isAsciiCapital(text[j]) ? text[j] + 32 : text[j]));
    } else {
      // Also clears the positions and punctuation flags set above, so a rejected piece looks like
      // one without letters.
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
  // The pair is tried first and returns at once, so the boost is granted at most once even when
  // the triple is a phrase too.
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
  std::vector<double> out;
  std::vector<uint8_t> member;
  fillTransitions(model, options, prev.data(), prev.size(), next.data(), next.size(), out, member);
  return out;
}

ToneEnglishTests defaultToneEnglishTests() { return ToneEnglishTests{commonEnglish, noTechWord}; }

ToneRestoreResult restoreTones(std::u32string_view text, const LanguageData* data, const ToneRestoreOptions& options,
                               const ToneEnglishTests& english) {
  ToneRestoreResult result;
  // The result begins as a copy of the input and is overwritten only where a syllable changes, so
  // spaces, punctuation and skipped words come through untouched.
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
      // The word is English and also the skeleton of Vietnamese syllables; the loop below decides
      // by its neighbours.
      t.ambiguous = true;
    } else if (isEnglish) {
      t.skipped = true;
      bool tech = len >= 1 && len <= 10 && english.isTechWord && english.isTechWord(w, len);
      // Such a word is left as typed, but it neither spreads Englishness to its neighbours nor
      // adds to wordsEnglish.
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
  CandidatePool pool;
  std::vector<Candidates> cands;
  std::vector<size_t> chosen;
  SearchScratch scratch;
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
    // A run ends at a token that is no word, is skipped, or is cut off by punctuation; each run is
    // decoded without context from outside.
    while (end < tokens.size() && tokens[end].word && !tokens[end].skipped && adjacent(tokens[end - 1], tokens[end]))
      ++end;
    size_t n = end - i;
    result.wordsDecoded += int32_t(n);
    pool.clear();
    for (size_t k = 0; k < n; ++k) pool.add(lexicon, tokens[i + k].group, options);
    // Taken only after the last add, since growing vectors would invalidate the pointers.
    pool.views(cands);
    // trigramSearch starts from a pair and needs a third position to use a trigram, so shorter
    // runs take the first-order search.
    if (model.empty() || n < 3 || !options.useTrigrams)
      firstOrderSearch(model, options, cands, n, scratch, chosen);
    else
      trigramSearch(model, options, cands, n, scratch, chosen);

    for (size_t k = 0; k < n; ++k) {
      const ToneToken& tok = tokens[i + k];
      std::string_view syllable = cands[k].texts[chosen[k]];
      std::u32string s32 = utf8ToUtf32(syllable);
      bool same = s32.size() == tok.core.size();
      for (size_t j = 0; same && j < s32.size(); ++j) same = s32[j] == char32_t(uint8_t(tok.core[j]));
      // A syllable whose best form has no marks equals what was typed and does not count as
      // changed.
      if (same) continue;
      ++result.wordsChanged;
      // The syllable is written over the typed letters one for one, so the text keeps its length;
      // the smaller size keeps the index inside both.
      size_t count = std::min(s32.size(), tok.core.size());
      for (size_t j = 0; j < count; ++j) {
        char32_t typed = text[tok.coreStart + j];
        // Case is taken from each typed letter: "Duoc" with the syllable "được" becomes "Được".
        result.text[tok.coreStart + j] = isAsciiCapital(typed) ? upperCaseMapping(s32[j]).first() : s32[j];
      }
    }
    i = end;
  }
  return result;
}

}  // namespace sln
