// Builds the lexicon, English-list and model blobs and the English-detection lists from the committed counts.
//
// Usage: sln-langdata-builder COUNTS_DIR OUT_DIR [LISTS_CPP]
// Writes OUT_DIR/lexicon.vnl2, english.sle1, model.vnm1, language_data_counts.h and report.txt
// (also printed), and LISTS_CPP when given. The same counts always give the same bytes.
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/unicode.h"
#include "core/utf.h"
#include "language/blob_writer.h"
#include "language/english_word_list.h"
#include "language/language_model.h"
#include "language/syllable_lexicon.h"

namespace {

using sln::LexiconEntry;

// Log-frequency byte scale shared by the lexicon, the English list and the scored words:
// 255 - k * log10(fmax / f), clamped to 1..255.
constexpr double kScoreK = 40.0;
// The lexicon's own byte is flatter: the add-tones decoder adds it beside the model, whose
// scores already carry the frequency (10 was best on the dev split, from 0 to 40).
constexpr double kLexiconScoreK = 10.0;
// Model scores are log10 probability + C; stored as signed bytes over Q.
constexpr double kModelC = 4.0;
// A signed byte over 16 moves in steps of 0.0625 and spans -8 to 7.9375; quant() clamps whatever
// falls outside.
constexpr uint32_t kModelQ = 16;
constexpr double kUnigramAdd = 0.5;      // additive smoothing of unigram counts
constexpr double kTrigramDiscount = 0.5;  // absolute discount of the trigrams (tuned on the dev split)
constexpr size_t kEnglishWords = 20000;
// Bounds only the fill-up with words that have no Vietnamese reading. Words with a reading all go
// in first, so the list can end up longer than this.
constexpr size_t kScoredWords = 1585;
constexpr size_t kVietnamesePairs = 699;
constexpr size_t kPairsPerWord = 16;  // so that a few frequent words do not fill the pair list
// Rare syllables stay out of the Telex list, so that they do not hide English words.
constexpr uint64_t kTelexMinCount = 8;

// Collects everything say() prints, so that report.txt can be written in one go at the end of
// main.
std::string g_report;

void say(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
// Sends one formatted piece to stdout and to g_report. A piece longer than 1023 bytes is cut by
// vsnprintf, so long text needs several calls.
void say(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_report += buf;
  std::fputs(buf, stdout);
}

// Ends the process with status 1. Callers rely on it not returning: none of them has a path for
// continuing after an error.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "sln-langdata-builder: %s\n", what.c_str());
  std::exit(1);
}

// Reads the whole file in binary mode and cuts it at line feeds, so CRLF input is handled here by
// dropping one trailing carriage return. Blank lines and lines starting with # disappear, which
// also means that a data row cannot begin with #. A last line without a line feed still counts.
std::vector<std::string> readLines(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot read " + path);
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Keeps empty fields, so column positions stay fixed: "a", tab, tab, "b" gives three fields. Even
// an empty string gives one empty field, which is why callers may read element 0 before checking
// the size.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

void writeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // The order of the tests matters: nothing is written through a null handle, and the result of
  // fclose is checked because buffered bytes may reach the disk only then.
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) fail("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text) { writeFile(path, text.data(), text.size()); }

// Vietnamese lower-case letters: base ASCII letter, variant (1 circumflex, 2 breve/horn, 3 stroke), tone.
struct Letter {
  char base;
  uint8_t variant;
  uint8_t tone;
};

// Built once on first use and then shared. Tones are numbered 1 acute, 2 grave, 3 hook above, 4
// tilde, 5 dot below, the order of toneKeys in telexKeys().
const std::map<char32_t, Letter>& letterTable() {
  static const std::map<char32_t, Letter> table = [] {
    std::map<char32_t, Letter> t;
    // Rows: no tone, grave, acute, hook above, tilde, dot below.
    const char* rows[][2] = {{"a", "aàáảãạ"}, {"a", "ăằắẳẵặ"}, {"a", "âầấẩẫậ"}, {"e", "eèéẻẽẹ"}, {"e", "êềếểễệ"},
                             {"i", "iìíỉĩị"}, {"o", "oòóỏõọ"}, {"o", "ôồốổỗộ"}, {"o", "ơờớởỡợ"}, {"u", "uùúủũụ"},
                             {"u", "ưừứửữự"}, {"y", "yỳýỷỹỵ"}};
    // One variant per row above, in the same order; a row added there needs its entry here and a
    // new loop bound.
    const uint8_t variants[] = {0, 2, 1, 0, 1, 0, 0, 1, 2, 0, 2, 0};
    // Maps the column order of the rows (grave before acute) to the tone numbers, so column 1
    // becomes tone 2 and column 2 becomes tone 1.
    const uint8_t tones[] = {0, 2, 1, 3, 4, 5};
    for (size_t r = 0; r < 12; ++r) {
      std::u32string cps = sln::utf8ToUtf32(rows[r][1]);
      for (size_t i = 0; i < cps.size() && i < 6; ++i) t[cps[i]] = {rows[r][0][0], variants[r], tones[i]};
    }
    // Adds the letters that have no row, such as b or n. emplace leaves the vowels already entered
    // untouched.
    for (char c = 'a'; c <= 'z'; ++c) t.emplace(char32_t(c), Letter{c, 0, 0});
    t[U'đ'] = {'d', 3, 0};
    return t;
  }();
  return table;
}

// Splits a syllable into two parallel outputs, a base letter and a mark byte per character. The
// byte is variant * 8 + tone: "ờ" gives "o" with 2 * 8 + 2 = 18. Returns false for empty text or
// for a character outside the table, and the outputs may then be partly filled.
bool decompose(const std::string& text, std::string& skeleton, std::vector<uint8_t>& marks) {
  skeleton.clear();
  marks.clear();
  for (char32_t cp : sln::utf8ToUtf32(text)) {
    auto it = letterTable().find(cp);
    if (it == letterTable().end()) return false;
    skeleton.push_back(it->second.base);
    marks.push_back(uint8_t(it->second.variant * 8 + it->second.tone));
  }
  return !skeleton.empty();
}

uint8_t scoreByte(double f, double fmax, double k = kScoreK) {
  // A zero count would divide by zero below, so it takes the lowest byte directly.
  if (f <= 0) return 1;
  // A word ten times rarer than the top one loses k points: 215 with k = 40, 245 with k = 10. With
  // k = 40 a word ten million times rarer would reach -25 and is clamped to 1.
  double s = 255.0 - k * std::log10(fmax / f);
  long r = std::lround(s);
  return uint8_t(std::clamp(r, 1L, 255L));
}

// Rounds to the nearest sixteenth: probability 0.001 is -3 + 4 = 1.0 after the offset and is
// stored as 16. A value of -9 would be -144 and is clamped to -128, so that it does not wrap round
// to a positive score.
int8_t quant(double v) {
  long r = std::lround(v * kModelQ);
  return int8_t(std::clamp(r, -128L, 127L));
}

// Spells a syllable in one canonical Telex form: each letter is followed at once by the key for
// its variant, and the tone key comes last. "việt" has the skeleton "viet" and mark 1 * 8 + 5 = 13
// on the e, which gives "vieetj". Other typing orders of the same syllable are not produced here;
// vietnameseReading copes with an earlier tone key.
std::string telexKeys(const std::string& skeleton, const std::vector<uint8_t>& marks) {
  static const char toneKeys[] = {0, 's', 'f', 'r', 'x', 'j'};
  std::string out;
  char tone = 0;
  for (size_t j = 0; j < skeleton.size(); ++j) {
    char c = skeleton[j];
    out.push_back(c);
    switch (marks[j] >> 3) {
      // A circumflex is typed by doubling the letter, so c itself is repeated.
      case 1: out.push_back(c); break;
      case 2: out.push_back('w'); break;
      case 3: out.push_back('d'); break;
      default: break;
    }
    // The tone is only remembered here, since its key must follow the whole syllable. If several
    // letters carried a tone, the last one would win.
    if ((marks[j] & 7) >= 1 && (marks[j] & 7) <= 5) tone = toneKeys[marks[j] & 7];
  }
  if (tone) out.push_back(tone);
  return out;
}

// One row of syllables.tsv. attested is true when the third column is anything but "-", and it
// keeps a syllable in the lexicon whatever its count.
struct Syllable {
  std::string text;
  uint64_t count = 0;
  bool attested = false;
};

struct Counts {
  std::vector<Syllable> syllables;
  std::vector<std::pair<std::string, uint64_t>> english;
};

// The lists of the English-detection engine, as blocks of fixed-length entries per length.
void emitList(std::string& out, const char* name, const std::map<std::string, std::string>& entries,
              bool withScores) {
  // Grouping by length gives every block a fixed stride, so entry k of a block starts at k *
  // length. The source map is sorted, hence the words inside a block are in byte order too.
  std::map<size_t, std::vector<std::pair<std::string, std::string>>> byLength;
  for (const auto& [w, extra] : entries) byLength[w.size()].push_back({w, extra});
  std::string blocks;
  for (const auto& [len, words] : byLength) {
    std::string id = std::string(name) + std::to_string(len);
    out += "const char " + id + "[] =\n";
    std::string line;
    for (const auto& [w, extra] : words) {
      // Only wraps the generated source near 96 characters. Adjacent string literals are joined by
      // the compiler, so the breaks do not change the table.
      if (line.size() + w.size() > 96) {
        out += "    \"" + line + "\"\n";
        line.clear();
      }
      line += w;
    }
    out += "    \"" + line + "\";\n";
    std::string scores = "nullptr";
    // Writes two bytes per word, English then Vietnamese, in the same order as the words. It reads
    // extra[0] and extra[1], so entries passed with withScores must hold a two-byte string.
    if (withScores) {
      out += "const uint8_t " + id + "Scores[] = {";
      size_t k = 0;
      for (const auto& [w, extra] : words) {
        out += (k++ % 12 == 0) ? "\n    " : " ";
        out += std::to_string(uint8_t(extra[0])) + ", " + std::to_string(uint8_t(extra[1])) + ",";
      }
      out += "\n};\n";
      scores = id + "Scores";
    }
    blocks += "    {" + std::to_string(len) + ", " + std::to_string(words.size()) + ", " + id + ", " + scores + "},\n";
  }
  out += "const WordListBlock " + std::string(name) + "Blocks[] = {\n" + blocks + "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: sln-langdata-builder COUNTS_DIR OUT_DIR [LISTS_CPP]");
  std::string in = argv[1], out = argv[2];

  // ---- syllables and the lexicon ----
  std::vector<Syllable> syllables;
  for (const std::string& line : readLines(in + "/syllables.tsv")) {
    auto f = split(line, '\t');
    if (f.size() != 3) fail("bad line in syllables.tsv: " + line);
    Syllable s{f[0], std::strtoull(f[1].c_str(), nullptr, 10), f[2] != "-"};
    // An unattested syllable seen once is dropped, while an attested one stays even with count 0.
    // It then gets score byte 1 and lives on the additive smoothing.
    if (s.attested || s.count >= 2) syllables.push_back(s);
  }
  // Both totals cover only the kept syllables, because tokens is the denominator of the unigram
  // probabilities and must match the counts in uni.
  uint64_t fmaxSyl = 1, tokens = 0;
  for (const Syllable& s : syllables) {
    fmaxSyl = std::max(fmaxSyl, s.count);
    tokens += s.count;
  }
  std::vector<LexiconEntry> entries;
  for (const Syllable& s : syllables) {
    LexiconEntry e;
    std::u32string cps = sln::utf8ToUtf32(s.text);
    // Other spellings stop the build rather than being normalised, since later lookups in idOf
    // compare the text byte for byte.
    if (sln::composeNfc(cps) != cps || sln::toLowerText(cps) != cps) fail("not lower-case NFC: " + s.text);
    if (!decompose(s.text, e.skeleton, e.marks)) fail("not a Vietnamese syllable: " + s.text);
    e.text = s.text;
    e.score = scoreByte(double(s.count), double(fmaxSyl), kLexiconScoreK);
    entries.push_back(e);
  }
  std::vector<uint8_t> lexBlob = sln::writeLexiconBlob(entries);
  sln::SyllableLexicon lexicon;
  if (!lexicon.load(lexBlob.data(), lexBlob.size())) fail("lexicon blob does not load");
  // From here on the ids of the loaded lexicon are used, not the row order of the input. Every
  // table below has V elements and is indexed by these ids.
  const int32_t V = lexicon.count();
  std::unordered_map<std::string, int32_t> idOf;
  for (int32_t i = 0; i < V; ++i) idOf[std::string(lexicon.syllableText(i))] = i;
  std::vector<uint64_t> uni(static_cast<size_t>(V), 0);
  // Counts are brought back by text, because the blob has no count field filled here, only the
  // score byte.
  for (const Syllable& s : syllables) uni[size_t(idOf[s.text])] = s.count;
  // The English-detection lists compare syllables with English words on the shared scale.
  std::vector<uint8_t> sharedScore(static_cast<size_t>(V));
  for (int32_t i = 0; i < V; ++i) sharedScore[size_t(i)] = scoreByte(double(uni[size_t(i)]), double(fmaxSyl));

  // ---- English ----
  std::vector<std::pair<std::string, uint64_t>> english;
  for (const std::string& line : readLines(in + "/english.tsv")) {
    auto f = split(line, '\t');
    // Malformed, empty or overlong rows are skipped here, unlike in the syllable and n-gram files,
    // where a bad row ends the build.
    if (f.size() != 2 || f[0].empty() || f[0].size() > 255) continue;
    english.push_back({f[0], std::strtoull(f[1].c_str(), nullptr, 10)});
  }
  // Equal counts are ordered by the word itself, so the cut at kEnglishWords does not depend on
  // the order of the input rows.
  std::stable_sort(english.begin(), english.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  // Copied before the cut, because the scored words further down are chosen from the full list.
  const std::vector<std::pair<std::string, uint64_t>> englishAll = english;
  if (english.size() > kEnglishWords) english.resize(kEnglishWords);
  double fmaxEn = english.empty() ? 1.0 : double(english.front().second);
  std::vector<sln::EnglishEntry> enEntries;
  std::unordered_map<std::string, uint8_t> enScore;
  for (const auto& [w, c] : english) {
    uint8_t s = scoreByte(double(c), fmaxEn);
    enEntries.push_back({w, s});
    enScore[w] = s;
  }
  std::vector<uint8_t> enBlob = sln::writeEnglishBlob(enEntries);

  // ---- the model ----
  std::vector<std::map<int32_t, uint64_t>> bigrams(static_cast<size_t>(V));
  uint64_t bigramRows = 0;
  for (const std::string& line : readLines(in + "/bigrams.tsv")) {
    auto f = split(line, '\t');
    auto w = split(f[0], ' ');
    if (f.size() != 2 || w.size() != 2) fail("bad line in bigrams.tsv: " + line);
    auto a = idOf.find(w[0]), b = idOf.find(w[1]);
    // Pairs with a syllable outside the lexicon are left out. Repeated rows for one pair add up.
    if (a == idOf.end() || b == idOf.end()) continue;
    bigrams[size_t(a->second)][b->second] += std::strtoull(f[1].c_str(), nullptr, 10);
    ++bigramRows;
  }
  std::map<std::pair<int32_t, int32_t>, std::map<int32_t, uint64_t>> trigrams;
  for (const std::string& line : readLines(in + "/trigrams.tsv")) {
    auto f = split(line, '\t');
    auto w = split(f[0], ' ');
    if (f.size() != 2 || w.size() != 3) fail("bad line in trigrams.tsv: " + line);
    auto a = idOf.find(w[0]), b = idOf.find(w[1]), c = idOf.find(w[2]);
    if (a == idOf.end() || b == idOf.end() || c == idOf.end()) continue;
    // A trigram is stored inside the entry of its first two words and divided by that bigram's
    // count, so it has no place without the bigram. This is why the bigrams must be read first.
    if (!bigrams[size_t(a->second)].count(b->second)) continue;
    trigrams[{a->second, b->second}][c->second] += std::strtoull(f[1].c_str(), nullptr, 10);
  }
  // Unigram probabilities with additive smoothing.
  std::vector<double> pUni(static_cast<size_t>(V));
  // The kUnigramAdd * V in the denominator matches the amount added over all V syllables, so the
  // probabilities sum to 1 and none is zero, which the logarithms below need.
  for (int32_t w = 0; w < V; ++w) pUni[size_t(w)] = (double(uni[size_t(w)]) + kUnigramAdd) / (double(tokens) + kUnigramAdd * V);
  // Bigram absolute discount from the count-of-counts.
  uint64_t n1 = 0, n2 = 0;
  for (const auto& m : bigrams)
    for (const auto& [z, c] : m) n1 += c == 1, n2 += c == 2;
  // The usual estimate n1 / (n1 + 2 * n2): with 600 pairs seen once and 200 seen twice it gives
  // 600 / 1000 = 0.6. With neither kind present it falls back to 0.5.
  double d2 = n1 + 2 * n2 ? double(n1) / double(n1 + 2 * n2) : 0.5;
  std::vector<double> alpha(static_cast<size_t>(V), 1.0);
  std::vector<std::map<int32_t, double>> pBi(static_cast<size_t>(V));
  for (int32_t p = 0; p < V; ++p) {
    uint64_t total = 0;
    for (const auto& [z, c] : bigrams[size_t(p)]) total += c;
    // A syllable without successors keeps alpha 1, so its successors get their plain unigram
    // probability.
    if (total == 0) continue;
    double seen = 0, seenUni = 0;
    for (const auto& [z, c] : bigrams[size_t(p)]) {
      double pr = (double(c) - d2) / double(total);
      pBi[size_t(p)][z] = pr;
      seen += pr;
      seenUni += pUni[size_t(z)];
    }
    // Spreads the mass freed by discounting over the unseen successors in proportion to their
    // unigram probability. Counts 3 and 1 with a discount of 0.5 give seen = 0.75; if those two
    // hold 0.1 of the unigram mass, alpha is 0.25 / 0.9 = 0.278. The floor of 1e-9 keeps the
    // logarithm finite.
    alpha[size_t(p)] = seenUni < 1.0 ? std::max(1e-9, (1.0 - seen) / (1.0 - seenUni)) : 1e-9;
  }
  // The full bigram level: the discounted value when the pair was seen, else the backoff. The
  // trigram backoff needs it for the mass of the lower level.
  auto bigramProb = [&](int32_t p, int32_t z) {
    auto it = pBi[size_t(p)].find(z);
    return it != pBi[size_t(p)].end() ? it->second : alpha[size_t(p)] * pUni[size_t(z)];
  };

  sln::LmModelContent content;
  content.lexiconId = lexicon.lexiconId();
  content.q = kModelQ;
  content.w0 = 8;
  content.w1 = 8;
  content.s2 = 8;
  content.s3 = 8;
  // Both code books are the identity: code k stands for the signed byte with the same bits. That
  // is why the trigram and context codes below can be quantised values cast to uint8_t.
  for (int k = 0; k < 256; ++k) {
    content.trigramBook.push_back(int8_t(uint8_t(k)));
    content.contextBook.push_back(int8_t(uint8_t(k)));
  }
  content.unigram.resize(size_t(V));
  content.backoff.resize(size_t(V));
  content.successors.resize(size_t(V));
  for (int32_t w = 0; w < V; ++w) {
    // Only the unigram carries the offset kModelC. Backoffs and the values of longer n-grams are
    // differences of logarithms, so a summed score contains the offset once.
    content.unigram[size_t(w)] = quant(std::log10(pUni[size_t(w)]) + kModelC);
    content.backoff[size_t(w)] = quant(std::log10(alpha[size_t(w)]));
  }
  for (int32_t p = 0; p < V; ++p) {
    for (const auto& [z, c] : bigrams[size_t(p)]) {
      sln::LmBigramEntry e;
      e.id = uint32_t(z);
      // Stored relative to the unigram of the second word: probability 0.02 against 0.002 gives
      // 1.0, stored as 16.
      e.value = quant(std::log10(pBi[size_t(p)][z]) - std::log10(pUni[size_t(z)]));
      auto t = trigrams.find({p, z});
      if (t != trigrams.end()) {
        double total = double(c), seen = 0, seenLower = 0;
        for (const auto& [y, c3] : t->second) {
          // The denominator is the count of the bigram p z, not the sum of the recorded trigrams.
          // With c = 4 and c3 = 3 the result is 2.5 / 4 = 0.625, and the trigrams that were not
          // recorded leave their share to the backoff.
          double pr = (double(c3) - kTrigramDiscount) / total;
          seen += pr;
          seenLower += bigramProb(z, y);
          sln::LmTrigramEntry te;
          te.id = uint32_t(y);
          te.code = uint8_t(quant(std::log10(pr) - std::log10(pUni[size_t(y)])));
          e.trigrams.push_back(te);
        }
        // The same scheme as alpha one level up: the leftover mass over the bigram mass of the
        // unseen words, with the same floor.
        double a = seenLower < 1.0 ? std::max(1e-9, (1.0 - seen) / (1.0 - seenLower)) : 1e-9;
        e.context = true;
        e.contextCode = uint8_t(quant(std::log10(a)));
      }
      content.successors[size_t(p)].push_back(std::move(e));
    }
  }
  std::vector<uint8_t> lmBlob = sln::writeModelBlob(content);
  sln::LanguageModel model;
  // The blobs are loaded back through the runtime readers before anything is written, so a blob
  // that its reader rejects leaves the output files untouched. The report and the perplexity below
  // use these loaded objects.
  if (!model.load(lmBlob.data(), lmBlob.size(), lexicon.lexiconId(), lexicon.count())) fail("model blob does not load");
  sln::EnglishWordList englishList;
  if (!englishList.load(enBlob.data(), enBlob.size())) fail("English blob does not load");

  writeFile(out + "/lexicon.vnl2", lexBlob.data(), lexBlob.size());
  writeFile(out + "/english.sle1", enBlob.data(), enBlob.size());
  writeFile(out + "/model.vnm1", lmBlob.data(), lmBlob.size());

  // ---- report ----
  say("corpus (syllable tokens per source):\n");
  for (const std::string& line : readLines(in + "/corpus_report.tsv")) {
    auto f = split(line, '\t');
    if (f.size() == 4) say("  %-36s %9s tokens  %8s lines  %s\n", f[0].c_str(), f[2].c_str(), f[1].c_str(), f[3].c_str());
  }
  say("training tokens: %llu\n", (unsigned long long)tokens);
  say("lexicon: %d syllables, %d skeletons, %zu bytes, id 0x%08x\n", V, lexicon.groupCount(), lexBlob.size(),
      lexicon.lexiconId());
  say("English list: %zu words, %zu bytes\n", englishList.count(), enBlob.size());
  say("model: %u bigrams (of %llu rows), %u contexts, %u trigrams, %zu bytes; Q %u, C %.1f, discounts %.3f / %.2f\n",
      model.bigramCount(), (unsigned long long)bigramRows, model.contextCount(), model.trigramCount(), lmBlob.size(),
      kModelQ, kModelC, d2, kTrigramDiscount);

  // Perplexity with the reader itself: trigram when recorded, else the context backoff plus the
  // bigram level (which backs off to the unigram).
  auto evaluate = [&](const char* name, bool scoreStats) {
    double logSum = 0;
    uint64_t n = 0, oov = 0;
    std::vector<float> succ, all;
    for (const std::string& line : readLines(in + "/" + name + ".txt")) {
      int32_t p2 = -1, p1 = -1;
      for (const std::string& w : split(line, ' ')) {
        auto it = idOf.find(w);
        if (it == idOf.end()) {
          ++oov;
          // An unknown word breaks the context: the next known word is scored by its unigram, as
          // at the start of a line.
          p2 = p1 = -1;
          continue;
        }
        int32_t z = it->second;
        double score;
        if (p1 < 0) {
          score = model.unigram(uint32_t(z));
        } else {
          sln::LmPairState st;
          sln::lmBigramState(model, p2, p1, st);
          float t;
          // A recorded trigram gives the complete score; the backoff is added only on the other
          // path.
          if (sln::lmTrigramScore(st, z, t)) {
            score = t;
          } else {
            sln::LmWordState ws = sln::lmUnigramState(model, p1);
            // A previous word with an empty successor range has nothing to search, so the unigram
            // is used directly.
            float b = ws.end > ws.first ? sln::lmBigramScore(ws, z) : model.unigram(uint32_t(z));
            score = st.contextBackoff + b;
          }
          if (scoreStats) succ.push_back(float(score));
        }
        if (scoreStats) all.push_back(float(score));
        // Takes the offset out again to get log10 probability, as perplexity is 10 to the minus
        // mean: a sum of -200 over 100 tokens gives 100.
        logSum += score - kModelC;
        ++n;
        p2 = p1;
        p1 = z;
      }
    }
    double ppl = n ? std::pow(10.0, -logSum / double(n)) : 0;
    say("perplexity on %s: %.1f over %llu tokens (%llu out of the lexicon)\n", name, ppl, (unsigned long long)n,
        (unsigned long long)oov);
    if (scoreStats && !succ.empty()) {
      std::sort(succ.begin(), succ.end());
      // Picks an element of the sorted scores without interpolating; with 101 scores the median is
      // element 50.
      auto pct = [&](double q) { return succ[size_t(q * double(succ.size() - 1))]; };
      say("model scores of %s successors: 5%% %.2f, median %.2f, 95%% %.2f, min %.2f, max %.2f\n", name, pct(0.05),
          pct(0.5), pct(0.95), succ.front(), succ.back());
    }
  };
  evaluate("dev", true);
  evaluate("test", false);
  evaluate("heldout", false);
  {
    float lo = 1e9f, hi = -1e9f;
    for (int32_t w = 0; w < V; ++w) {
      lo = std::min(lo, model.unigram(uint32_t(w)));
      hi = std::max(hi, model.unigram(uint32_t(w)));
    }
    say("unigram scores: %.2f to %.2f\n", lo, hi);
  }

  // ---- the English-detection lists ----
  std::map<std::string, int32_t> telex;  // keys -> best syllable
  for (int32_t i = 0; i < V; ++i) {
    std::string sk(lexicon.skeleton(i));
    std::vector<uint8_t> marks;
    for (size_t j = 0; j < sk.size(); ++j) marks.push_back(lexicon.syllableMarkByte(i, int32_t(j)));
    std::string keys = telexKeys(sk, marks);
    auto it = telex.find(keys);
    // When two syllables share a key string the one with the higher shared score wins, and on a
    // tie the lower id stays.
    if (it == telex.end() || sharedScore[size_t(i)] > sharedScore[size_t(it->second)]) telex[keys] = i;
  }
  std::map<std::string, std::string> telexList;
  // The limits apply only to this emitted list. The telex map itself keeps the rare syllables, so
  // they can still serve as the reading of an English word.
  for (const auto& [keys, id] : telex)
    if (keys.size() >= 2 && keys.size() <= 9 && uni[size_t(id)] >= kTelexMinCount) telexList[keys] = "";
  auto keysOf = [&](int32_t i) {
    std::string sk(lexicon.skeleton(i));
    std::vector<uint8_t> marks;
    for (size_t j = 0; j < sk.size(); ++j) marks.push_back(lexicon.syllableMarkByte(i, int32_t(j)));
    return telexKeys(sk, marks);
  };
  // Scored words: English words whose keys Telex turns into something; the Vietnamese byte is the
  // score of the syllable the keys read as (the tone key may sit inside the word), else 0.
  auto vietnameseReading = [&](const std::string& w) -> int32_t {
    int32_t best = -1;
    auto consider = [&](const std::string& k) {
      auto it = telex.find(k);
      if (it != telex.end() && (best < 0 || sharedScore[size_t(it->second)] > sharedScore[size_t(best)])) best = it->second;
    };
    // The word as it stands covers a tone key already in last place, so the loop below stops
    // before the last letter.
    consider(w);
    bool vowelSeen = false;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
      // A tone key counts only after a vowel.
      if (vowelSeen && std::strchr("sfrxj", w[i])) consider(w.substr(0, i) + w.substr(i + 1) + w[i]);
      // Set after the test above, so that a tone key needs a vowel strictly before it. In "test"
      // the e sets it, then the s is moved to the end and "tets" is looked up.
      if (std::strchr("aeiouy", w[i])) vowelSeen = true;
    }
    return best;
  };
  // Whether Telex would change the word while it is typed: a tone key or w after the first letter,
  // or a doubled a, e, o or d. "been" and "if" qualify, "win" and "all" do not.
  auto disturbed = [](const std::string& w) {
    for (size_t i = 1; i < w.size(); ++i) {
      if (std::strchr("sfrxjw", w[i])) return true;
      if (w[i] == w[i - 1] && std::strchr("aeod", w[i])) return true;
    }
    return false;
  };
  std::map<std::string, std::string> scored;
  std::vector<std::pair<std::string, int32_t>> readings;  // scored words with a Vietnamese reading
  std::vector<std::pair<std::string, uint8_t>> zeroCandidates;
  for (const auto& [w, c] : englishAll) {
    if (w.size() < 2 || w.size() > 14 || !disturbed(w)) continue;
    uint8_t e = scoreByte(double(c), fmaxEn);
    int32_t r = vietnameseReading(w);
    if (r >= 0) {
      // Two raw bytes, English score then Vietnamese score, in the order emitList() reads them.
      scored[w] = std::string{char(e), char(sharedScore[size_t(r)])};
      readings.push_back({w, r});
    } else {
      zeroCandidates.push_back({w, e});
    }
  }
  size_t withReading = scored.size();
  // The rest: the most frequent English words that Telex disturbs and that read as no syllable.
  for (const auto& [w, e] : zeroCandidates) {
    // The candidates keep the descending frequency of englishAll, so stopping here leaves out the
    // rarest ones.
    if (scored.size() >= kScoredWords) break;
    scored[w] = std::string{char(e), char(0)};
  }
  // Vietnamese pairs: a scored word read as its syllable, then the syllable that most often follows
  // it in the corpus, spelled as Telex keys.
  std::vector<std::pair<uint64_t, std::string>> pairs;
  for (const auto& [w, r] : readings)
    for (const auto& [z, c] : bigrams[size_t(r)]) {
      std::string entry = w + ">" + keysOf(z);
      // The length counts the ">" as well, since the whole entry is stored as one fixed-length
      // word.
      if (entry.size() >= 4 && entry.size() <= 15) pairs.push_back({c, entry});
    }
  // Most frequent first, with ties ordered by text, so the two limits below always cut at the same
  // place.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::map<std::string, std::string> pairList;
  std::map<std::string, size_t> perWord;
  for (const auto& [c, e] : pairs) {
    if (pairList.size() >= kVietnamesePairs) break;
    // The seventeenth and later pairs of one word are passed over, and the loop goes on so that
    // other words can fill the list.
    if (perWord[e.substr(0, e.find('>'))]++ >= kPairsPerWord) continue;
    pairList[e] = "";
  }
  say("English-detection lists: %zu Telex syllables, %zu scored words (%zu with a Vietnamese reading), %zu "
      "Vietnamese pairs\n",
      telexList.size(), scored.size(), withReading, pairList.size());
  auto perLength = [](const char* name, const std::map<std::string, std::string>& list) {
    std::map<size_t, size_t> n;
    for (const auto& [w, extra] : list) ++n[w.size()];
    std::string line = std::string("  ") + name + " per length:";
    for (const auto& [len, c] : n) line += " " + std::to_string(len) + ":" + std::to_string(c);
    say("%s\n", line.c_str());
  };
  perLength("Telex syllables", telexList);
  perLength("scored words", scored);
  perLength("Vietnamese pairs", pairList);
  for (const char* w : {"as", "if", "is", "er", "been", "test"}) {
    auto it = scored.find(w);
    if (it != scored.end()) say("  scored %s: %u/%u\n", w, uint8_t(it->second[0]), uint8_t(it->second[1]));
  }

  std::string header =
      "// Counts of the language blobs, written by the data builder.\n#pragma once\n\n"
      "namespace sln {\n"
      "inline constexpr int kBuiltSyllables = " + std::to_string(V) + ";\n"
      "inline constexpr unsigned kBuiltLexiconId = " + std::to_string(lexicon.lexiconId()) + "u;\n"
      "inline constexpr int kBuiltEnglishWords = " + std::to_string(englishList.count()) + ";\n"
      "inline constexpr unsigned kBuiltBigrams = " + std::to_string(model.bigramCount()) + "u;\n"
      "inline constexpr unsigned kBuiltContexts = " + std::to_string(model.contextCount()) + "u;\n"
      "inline constexpr unsigned kBuiltTrigrams = " + std::to_string(model.trigramCount()) + "u;\n"
      "}  // namespace sln\n";
  writeFile(out + "/language_data_counts.h", header);

  // The source file is written only when a third argument is given; the lists are computed and
  // reported either way.
  if (argc >= 4) {
    std::string cpp =
        "// English-detection word lists compiled from the language counts (generated by sln-langdata-builder;\n"
        "// rebuild instead of editing).\n"
        "#include \"core/english_lists_data.h\"\n\nnamespace sln {\nnamespace {\n\n";
    emitList(cpp, "kTelex", telexList, false);
    emitList(cpp, "kScored", scored, true);
    emitList(cpp, "kPairs", pairList, false);
    cpp += "}  // namespace\n\n";
    // The names must be the prefix given to emitList() plus "Blocks". The number of blocks is left
    // to sizeof in the generated code, so it follows the lengths that occur.
    cpp += "const WordList kTelexSyllableList = {kTelexBlocks, sizeof kTelexBlocks / sizeof kTelexBlocks[0]};\n";
    cpp += "const WordList kScoredWordList = {kScoredBlocks, sizeof kScoredBlocks / sizeof kScoredBlocks[0]};\n";
    cpp += "const WordList kVietnamesePairList = {kPairsBlocks, sizeof kPairsBlocks / sizeof kPairsBlocks[0]};\n";
    cpp += "\n}  // namespace sln\n";
    writeFile(argv[3], cpp);
  }
  // Has to stay the last step: text passed to say() after this would reach stdout but not the
  // file.
  writeFile(out + "/report.txt", g_report);
  return 0;
}
