// sln-suggest-eval FILE [--lines N]: replays a UTF-8 text (one paragraph a line) as a Telex typist
// through the input engine, asks the suggestion service what the text service would ask, and
// prints completion, next-word, typo and latency figures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/input_engine.h"
#include "core/option_bits.h"
#include "core/unicode.h"
#include "core/utf.h"
#include "language/language_data.h"
#include "language/learned_words.h"
#include "language/suggestion_service.h"
#include "language/syllable_index.h"
#include "language/word_lists.h"


namespace {

using namespace sln;

constexpr uint32_t kOptions = option_bits::kEnglishLists;

// Xorshift generator with a fixed seed, so each run injects the same edits into the same text. The
// state must not be zero, or it would stay zero; next(n) gives 0 to n - 1 and needs n above zero.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next(uint32_t n) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s % n);
  }
};

std::u32string lower(std::u32string_view w) { return toLowerText(w); }

// Digits and punctuation fail this test, which is how tokens() tells a pure word from one with a
// comma attached.
bool isWordChar(char32_t c) {
  CodePointClass k = codePointClass(c);
  return k == CodePointClass::CasedLetter || k == CodePointClass::OtherLetter || k == CodePointClass::Mark;
}

// Telex keys of one word; empty when a letter has no Telex spelling.
std::string telexKeys(std::u32string_view word, bool toneLast) {
  // Collects the keys of the letters and holds the tone back until the end, because its key may go
  // last or right after the vowel. "Hiếu" becomes "Hieeus" with toneLast and "Hieesu" without.
  std::string keys;
  char tone = 0;
  size_t tonePos = 0;
  // A single capital does not count as all caps, so "Ở" gives "Owr" and not "OWR".
  bool allCaps = word.size() > 1 && std::all_of(word.begin(), word.end(), isUppercaseLetter);
  for (char32_t c : word) {
    bool upper = isUppercaseLetter(c);
    std::u32string d = decomposeNfd(lower(std::u32string(1, c)));
    std::string k;
    char32_t base = d[0];
    // U+0111 has no canonical decomposition, so it arrives whole and needs its own case.
    if (base == 0x0111) {
      k = "dd";
    } else if (base >= U'a' && base <= U'z') {
      k.push_back(char(base));
    } else {
      return {};
    }
    for (size_t i = 1; i < d.size(); ++i) {
      switch (d[i]) {
        // A circumflex doubles the vowel, as in ee for ê; breve and horn both take w, as in aw for
        // ă and ow for ơ.
        case 0x0302: k.push_back(char(base)); break;
        case 0x0306: case 0x031B: k.push_back('w'); break;
        case 0x0301: tone = 's'; break;
        case 0x0300: tone = 'f'; break;
        case 0x0309: tone = 'r'; break;
        case 0x0303: tone = 'x'; break;
        case 0x0323: tone = 'j'; break;
        default: return {};
      }
      // k already holds the base letter, so a stored position is at least 1 and 0 can mean unset.
      // In "Việt" the dot below comes before the circumflex in decomposed order, so the tone key
      // lands between the two e keys: "Viejet".
      if (tone && tonePos == 0 && (d[i] == 0x0301 || d[i] == 0x0300 || d[i] == 0x0309 || d[i] == 0x0303 || d[i] == 0x0323))
        tonePos = keys.size() + k.size();
    }
    if (upper) {
      // In a word of capitals each key is raised; otherwise only the first key of the letter is,
      // so "Đi" gives "Ddi".
      if (allCaps) for (char& ch : k) ch = char(ch - 32);
      else k[0] = char(k[0] - 32);
    }
    keys += k;
  }
  if (tone) {
    char t = allCaps ? char(tone - 32) : tone;
    if (toneLast) keys.push_back(t);
    else keys.insert(keys.begin() + std::ptrdiff_t(tonePos), t);
  }
  return keys;
}

// Owns one engine from construction to destruction. It must not be copied, since both copies would
// destroy the same engine.
struct Engine {
  InputEngine* e = createInputEngine();
  Engine() { setInputEngineOptions(e, kOptions); }
  ~Engine() { destroyInputEngine(e); }
  std::u32string shown() const { return std::u32string(e->shown, e->shown + e->shownCount); }
  // Clears the language context and the history along with the current word, so that a word's
  // result depends on its own keys and not on the words replayed before it.
  void reset() {
    e->englishContext = e->oneEnglishWord = e->afterHave = e->vietnameseInSentence = 0;
    e->historyCount = 0;
    e->retroPending = 0;
    resetEngine(e);
  }
  void key(char k) {
    EngineEdit edit;
    engineKey(e, uint8_t(k), &edit);
  }
  // Copies the shown text before the second reset. Any word in progress is lost, so run() calls
  // this only before or after its key-by-key loop.
  std::u32string compose(const std::string& keys) {
    reset();
    for (char k : keys) key(k);
    std::u32string s = shown();
    reset();
    return s;
  }
};

struct Latency {
  std::vector<double> us;
  void add(double v) { us.push_back(v); }
  // Sorts in place and picks by rank: with 200 samples, p = 0.99 takes index 198. The min keeps p
  // = 1 inside the vector, and no samples give 0.
  double pct(double p) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, size_t(p * double(us.size())))];
  }
};

// Callable that stands in for service.answer() and records its time. The request is built before
// the clock starts, so only the answer is measured; neither pointer is owned.
struct Timed {
  Latency* lat;
  SuggestionService* svc;
  std::u16string operator()(const SuggestionRequest& r) {
    auto t0 = std::chrono::steady_clock::now();
    std::u16string a = svc->answer(r);
    lat->add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    return a;
  }
};

// In run(), kind 1 asks for a typo fix, 2 for tones, and 3 for a completion or a next word. Only
// typo jobs pass option bits as the value.
SuggestionRequest job(uint32_t kind, uint32_t value, std::u16string text) {
  SuggestionRequest r;
  r.kind = kind;
  r.value = value;
  r.text = std::move(text);
  return r;
}

// Keeps the end of the text, which is the part next to the caret. The cut comes after the
// conversion because the limit is compared with UTF-16 units.
std::u16string window(const std::u32string& text) {
  std::u16string u = utf32ToUtf16(text);
  return u.size() > kCaretReadWindow ? u.substr(u.size() - kCaretReadWindow) : u;
}

struct Token {
  std::u32string text;
  bool word = false;
};

// Splits at plain spaces. A token such as "nhà," is kept but is not a word, so run() neither types
// it nor uses it as context for its neighbours.
std::vector<Token> tokens(const std::u32string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    size_t j = i;
    while (j < line.size() && line[j] != U' ') ++j;
    if (j > i) {
      Token t{line.substr(i, j - i), true};
      t.word = std::all_of(t.text.begin(), t.text.end(), isWordChar);
      out.push_back(t);
    }
    // Steps over the space; after the last token i passes the end and the loop stops.
    i = j + 1;
  }
  return out;
}

double pc(double a, double b) { return b > 0 ? 100.0 * a / b : 0.0; }

struct Bucket {
  long jobs = 0, offers = 0, correct = 0;
};

struct Offensive {
  long count = 0;
  // Passes the answer through the filter once more: an empty list back means that the filter would
  // have removed it. An empty answer is no offer and is not checked.
  void check(const std::u16string& answer, std::u32string_view prev1, std::u32string_view prev2) {
    if (answer.empty()) return;
    if (filterOffensive({utf16ToUtf32(answer)}, prev1, prev2, true).empty()) ++count;
  }
};

int run(const char* path, size_t lineLimit) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  std::vector<std::u32string> lines;
  // Empty lines are dropped before they count towards the limit.
  for (std::string l; std::getline(in, l) && lines.size() < lineLimit;) {
    std::u32string u = composeNfc(utf8ToUtf32(l));
    if (!u.empty()) lines.push_back(u);
  }
  const LanguageData* data = languageData();
  if (data == nullptr) {
    std::fprintf(stderr, "no language data\n");
    return 1;
  }
  // serviceNoLm is handed the address of this copy, so it must live as long as that service. Only
  // the model is emptied; the original data stays whole for the main service.
  LanguageData noModel = *data;
  noModel.model = LanguageModel();

  SuggestionService service([&] { return data; });
  SuggestionService serviceNoLm([&] { return static_cast<const LanguageData*>(&noModel); });
  Latency latTypo, latComplete, latNext, latTones;
  Engine engine;
  Rng rng;
  Offensive offensive;

  // Completion of the word being typed.
  Bucket byLength[4];
  long totalKeys = 0, saved = 0, wrong = 0, completionJobs = 0, offers = 0, correct = 0;
  // Next word.
  long next1 = 0, hit1 = 0, next2 = 0, hit2 = 0, next1NoLm = 0, hit1NoLm = 0, hit2NoLm = 0;
  // Typo fixer.
  long typoJobs = 0, typoAnswered = 0, typoCorrect = 0, editsMakingSyllables = 0;
  long kindJobs[4] = {}, kindCorrect[4] = {};
  long untouchedJobs = 0, falseAlarms = 0, untouchedWords = 0;

  // Four views of one service that differ only in the latency list they fill, so each kind of
  // request gets its own percentiles.
  Timed complete{&latComplete, &service}, nextWord{&latNext, &service}, typo{&latTypo, &service},
      tones{&latTones, &service};
  long wordCounter = 0;
  for (const std::u32string& line : lines) {
    std::vector<Token> toks = tokens(line);
    // Tones for the line written without marks (the hint's span, at most 200 units).
    std::u16string bare = utf32ToUtf16(composeNfc(stripMarks(line)));
    offensive.check(tones(job(2, 0, bare.substr(0, 200))), U"", U"");
    std::u32string typed;  // the line up to the caret
    for (size_t i = 0; i < toks.size(); ++i) {
      const Token& t = toks[i];
      // Next word after the previous word and its space.
      if (t.word && i > 0 && toks[i - 1].word) {
        // The two fields after the context are empty because no letter of the next word exists
        // yet; the completion request below fills them with the shown word and its keys.
        std::u16string jobText = window(typed) + u"\x1F\x1F";
        std::u32string target = lower(t.text);
        std::u32string prev1 = lower(toks[i - 1].text), prev2 = i > 1 && toks[i - 2].word ? lower(toks[i - 2].text) : U"";
        std::u16string a = nextWord(job(3, 0, jobText));
        // Called directly and not through a timer, so the baseline does not enter the latency
        // figures.
        std::u16string b = serviceNoLm.answer(job(3, 0, jobText));
        offensive.check(a, prev1, prev2);
        bool two = !prev2.empty();
        (two ? next2 : next1)++;
        if (lower(utf16ToUtf32(a)) == target) (two ? hit2 : hit1)++;
        // Both services get the same request, so for two words of context next2 is the base of
        // both hit rates.
        if (two) {
          if (lower(utf16ToUtf32(b)) == target) hit2NoLm++;
        } else {
          next1NoLm++;
          if (lower(utf16ToUtf32(b)) == target) hit1NoLm++;
        }
      }
      // The counter runs over all tokens and switches the tone key between the end of the word and
      // its vowel, so both typing habits are covered.
      bool toneLast = (wordCounter++ & 1) == 0;
      std::string keys = t.word ? telexKeys(t.text, toneLast) : std::string();
      std::u32string prev1 = i > 0 && toks[i - 1].word ? lower(toks[i - 1].text) : U"";
      std::u32string prev2 = i > 1 && toks[i - 2].word && !prev1.empty() ? lower(toks[i - 2].text) : U"";
      // Only words that the engine rebuilds exactly are typed; for the others the key total grows
      // by their length alone and no completion is asked.
      if (!keys.empty() && engine.compose(keys) == t.text) {
        // Type it key by key, asking for a completion after each key.
        engine.reset();
        size_t n = keys.size();
        // One more for the space after the word.
        totalKeys += long(n) + 1;
        // Stops before the last key, since a completion of a finished word could save nothing.
        for (size_t k = 1; k < n; ++k) {
          engine.key(keys[k - 1]);
          std::u32string shown = engine.shown();
          size_t base = countBaseChars(shown);
          if (base < 2) continue;
          std::u16string text = window(typed + shown) + u"\x1F" + utf32ToUtf16(shown) + u"\x1F" +
                                utf8ToUtf16(keys.substr(0, k));
          std::u16string a = complete(job(3, 0, text));
          ++completionJobs;
          // Maps 2, 3, 4 and 5 or more letters to buckets 0 to 3; the check above rules out
          // anything below 2.
          Bucket& bucket = byLength[std::min<size_t>(base, 5) - 2];
          ++bucket.jobs;
          if (a.empty()) continue;
          offensive.check(a, prev1, prev2);
          ++offers;
          ++bucket.offers;
          // Exact match, case included. It ends the word, as the typist would accept it: with 6
          // keys and the right offer after 3, saved grows by 2. A wrong offer lets typing go on,
          // so one word can add several to wrong.
          if (utf16ToUtf32(a) == t.text) {
            ++correct;
            ++bucket.correct;
            saved += long(n - k) - 1;  // the rest of the keys, less the Tab
            break;
          }
          ++wrong;
        }
        engine.reset();
      } else {
        totalKeys += long(t.text.size()) + 1;
      }

      // The typo fixer on finished words: one injected edit, and the untouched word.
      std::string plain = t.word ? telexKeys(t.text, true) : std::string();
      bool ascii = !plain.empty();
      if (ascii && plain.size() >= 3 && plain.size() <= 10) {
        ++untouchedWords;
        std::u32string composed = engine.compose(plain);
        // A word that is no known syllable although typed correctly: any answer to it is a false
        // alarm. Known syllables go to the other branch, where an error is put in.
        if (!service.isKnownSyllable(utf32ToUtf8(composed))) {
          ++untouchedJobs;
          std::u16string a = typo(job(1, kOptions, utf8ToUtf16(plain)));
          if (!a.empty()) ++falseAlarms;
          if (!a.empty() && isOffensiveWord(utf16ToUtf32(a))) ++offensive.count;
        } else {
          // The number is also the index into kindJobs, kindCorrect and the printed names, so the
          // branches must keep their order: neighbour, transposition, deletion, insertion.
          int kind = int(rng.next(4));
          std::string e = plain;
          std::string low = plain;
          for (char& c : low) c = char(std::tolower(uint8_t(c)));
          // Drawn for every kind, even where it is not used. Each draw moves the generator on, so
          // adding or removing one changes all later edits and the figures with them.
          size_t pos = rng.next(uint32_t(e.size()));
          if (kind == 0) {
            const auto& nb = keyNeighbours(char32_t(low[pos]));
            if (!nb.empty()) e[pos] = nb[rng.next(uint32_t(nb.size()))];
          } else if (kind == 1) {
            // j runs from 1 to the last index, so j - 1 is valid; the word has at least 3 keys
            // here.
            size_t j = 1 + rng.next(uint32_t(e.size() - 1));
            std::swap(e[j - 1], e[j]);
          } else if (kind == 2) {
            e.erase(pos, 1);
          } else {
            e.insert(e.begin() + std::ptrdiff_t(rng.next(uint32_t(e.size() + 1))), char('a' + rng.next(26)));
          }
          // An edit can change nothing, such as swapping two equal keys, or push the length out of
          // range: 10 keys and an insertion make 11. Such words are left out of all typo figures.
          if (e.size() >= 3 && e.size() <= 10 && e != plain) {
            // If the edited keys still make a known syllable, nothing marks them as a typo, so
            // they are counted apart and do not lower the recall.
            if (service.isKnownSyllable(utf32ToUtf8(engine.compose(e)))) {
              ++editsMakingSyllables;
            } else {
              ++typoJobs;
              ++kindJobs[kind];
              std::u16string a = typo(job(1, kOptions, utf8ToUtf16(e)));
              if (!a.empty()) {
                ++typoAnswered;
                if (isOffensiveWord(utf16ToUtf32(a))) ++offensive.count;
                // Case is ignored here, unlike in the completion test. Recall divides by typoJobs
                // and precision by typoAnswered.
                if (lower(utf16ToUtf32(a)) == lower(t.text)) {
                  ++typoCorrect;
                  ++kindCorrect[kind];
                }
              }
            }
          }
        }
      }
      // Adds the word of the text, not what the service offered, so one wrong answer cannot spoil
      // the context of the next word.
      typed += t.text + U" ";
    }
  }

  // Learned model: trained on the first 80 % of the lines, tested on the rest.
  size_t split = lines.size() * 8 / 10;
  // The filter refers to the service, which must therefore outlive every use of the model.
  LearnedWordsModel model = makeLearnedWordsModel(0, [&](const std::string& w) { return service.isKnownSyllable(w); });
  for (size_t li = 0; li < split; ++li) {
    std::vector<Token> toks = tokens(lines[li]);
    for (size_t i = 0; i < toks.size(); ++i) {
      if (!toks[i].word) continue;
      std::string w = utf32ToUtf8(toks[i].text);
      std::string p1 = i > 0 && toks[i - 1].word ? utf32ToUtf8(toks[i - 1].text) : "";
      // The second word back counts only if the first one is a word too, so context never reaches
      // across a token with punctuation or digits.
      std::string p2 = i > 1 && !p1.empty() && toks[i - 2].word ? utf32ToUtf8(toks[i - 2].text) : "";
      learnObservation(model, w, p1, p2, 1, isCasingInformative(toks[i].text, utf8ToUtf32(p1)));
    }
  }
  long restJobs = 0, restHitBuiltin = 0, restHitLearned = 0;
  // Starts where training stopped, so no tested line was learned: 25 lines give 20 for training
  // and 5 for the test.
  for (size_t li = split; li < lines.size(); ++li) {
    std::vector<Token> toks = tokens(lines[li]);
    std::u32string typed;
    for (size_t i = 0; i < toks.size(); ++i) {
      if (toks[i].word && i > 0 && toks[i - 1].word) {
        std::u16string jobText = window(typed) + u"\x1F\x1F";
        std::u32string target = lower(toks[i].text);
        ++restJobs;
        // The same request is answered twice, first without and then with the learned model, so
        // both hit counts share restJobs as their base.
        service.learnedModel = nullptr;
        if (lower(utf16ToUtf32(service.answer(job(3, 0, jobText)))) == target) ++restHitBuiltin;
        service.learnedModel = &model;
        if (lower(utf16ToUtf32(service.answer(job(3, 0, jobText)))) == target) ++restHitLearned;
        // Detached again after each job, because the model is destroyed before the service.
        service.learnedModel = nullptr;
      }
      typed += toks[i].text + U" ";
    }
  }

  std::printf("text: %s, %zu lines, %ld keys\n", path, lines.size(), totalKeys);
  // The last figure is per 100 keys and not a share; the max avoids a division by zero when no key
  // was counted.
  std::printf("completion: %ld jobs, offer rate %.2f%%, top-1 precision %.2f%%, keystrokes saved %.2f%%, "
              "wrong offers %.2f per 100 keys\n",
              completionJobs, pc(double(offers), double(completionJobs)), pc(double(correct), double(offers)),
              pc(double(saved), double(totalKeys)), 100.0 * double(wrong) / double(std::max(totalKeys, 1L)));
  const char* names[4] = {"2", "3", "4", "5+"};
  for (int b = 0; b < 4; ++b)
    std::printf("  prefix %-2s letters: %7ld jobs, offer rate %6.2f%%, top-1 precision %6.2f%%\n", names[b],
                byLength[b].jobs, pc(double(byLength[b].offers), double(byLength[b].jobs)),
                pc(double(byLength[b].correct), double(byLength[b].offers)));
  std::printf("next word hit@1: after one word %.2f%% (%ld, no LM %.2f%%), after two words %.2f%% (%ld, no LM %.2f%%)\n",
              pc(double(hit1), double(next1)), next1, pc(double(hit1NoLm), double(next1NoLm)),
              pc(double(hit2), double(next2)), next2, pc(double(hit2NoLm), double(next2)));
  std::printf("next word hit@1 on the last 20%%: built-in %.2f%%, learned from the first 80%% %.2f%% (%ld jobs)\n",
              pc(double(restHitBuiltin), double(restJobs)), pc(double(restHitLearned), double(restJobs)), restJobs);
  const char* kinds[4] = {"neighbour", "transposition", "deletion", "insertion"};
  std::printf("typo: %ld jobs (%ld edits still made a syllable), recall %.2f%%, precision %.2f%%\n", typoJobs,
              editsMakingSyllables, pc(double(typoCorrect), double(typoJobs)), pc(double(typoCorrect), double(typoAnswered)));
  for (int k = 0; k < 4; ++k)
    std::printf("  %-13s recall %6.2f%% of %ld\n", kinds[k], pc(double(kindCorrect[k]), double(kindJobs[k])), kindJobs[k]);
  std::printf("typo false alarms: %ld of %ld untouched words that trigger a job (%.2f%%; %ld words of 3-10 keys)\n",
              falseAlarms, untouchedJobs, pc(double(falseAlarms), double(untouchedJobs)), untouchedWords);
  std::printf("offensive answers with the filter on: %ld\n", offensive.count);
  std::printf("latency p50/p99 (us): typo %.1f/%.1f, tones %.1f/%.1f, completion %.1f/%.1f, next word %.1f/%.1f\n",
              latTypo.pct(0.5), latTypo.pct(0.99), latTones.pct(0.5), latTones.pct(0.99), latComplete.pct(0.5),
              latComplete.pct(0.99), latNext.pct(0.5), latNext.pct(0.99));
  std::printf("completion top-1: %.2f%%  keystrokes saved: %.2f%%  typo precision: %.2f%%  typo false alarms: %.2f%%\n",
              pc(double(correct), double(offers)), pc(double(saved), double(totalKeys)),
              pc(double(typoCorrect), double(typoAnswered)), pc(double(falseAlarms), double(untouchedJobs)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sln-suggest-eval FILE [--lines N]\n");
    return 2;
  }
  // Without the option the limit is the largest size_t, which in effect reads the whole file.
  size_t limit = SIZE_MAX;
  // Recognised only directly after the file name. Text that is no number converts to 0, and then
  // no line is read.
  if (argc >= 4 && std::string(argv[2]) == "--lines") limit = size_t(std::strtoull(argv[3], nullptr, 10));
  return run(argv[1], limit);
}
