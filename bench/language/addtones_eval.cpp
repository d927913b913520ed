// sln-addtones-eval: accuracy and speed of the add-tones decoder on Vietnamese text, with two baselines.
//   sln-addtones-eval FILE     strip the marks of FILE's lines, decode them and compare
//   sln-addtones-eval --decode decode unaccented lines from stdin to stdout
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "core/utf.h"
#include "language/add_tones.h"
#include "language/language_data.h"

namespace {

using sln::ToneRestoreOptions;

bool isSpace(char32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0; }

// Runs of separators collapse and no token is empty: two words with three spaces between them give
// two tokens. scoreLine() pairs reference and decoded tokens by their index in this list.
std::vector<std::u32string> splitTokens(const std::u32string& s) {
  std::vector<std::u32string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// Grave, acute, tilde, hook above and dot below. Circumflex, breve and horn are left out because
// they make another letter, not another tone.
bool isToneMark(char32_t c) { return c == 0x300 || c == 0x301 || c == 0x303 || c == 0x309 || c == 0x323; }

// Lower case, NFC, the tone of a final oa / oe / uy on its first vowel (qu + y excepted).
std::u32string oldStyle(const std::u32string& token) {
  // Lower case comes first so that the vowel tests below need only small letters; decomposing then
  // splits each tone from its vowel, so it can be moved.
  std::u32string d = sln::decomposeNfd(sln::toLowerText(token));
  // Groups: a base letter and the marks after it.
  std::vector<std::u32string> groups;
  for (char32_t c : d) {
    // A mark with no letter before it starts a group of its own, so no group is ever empty and
    // reading its first element is valid.
    if (sln::combiningClass(c) != 0 && !groups.empty())
      groups.back().push_back(c);
    else
      groups.push_back(std::u32string(1, c));
  }
  size_t n = groups.size();
  if (n >= 2) {
    std::u32string& last = groups[n - 1];
    std::u32string& prev = groups[n - 2];
    char32_t a = prev[0], b = last[0];
    // The first vowel must be bare, so a syllable already in the wanted form stays as it is. In
    // "hoà" the grave moves from a to o and gives "hòa"; in "hoàn" the last two groups are a and
    // n, so nothing moves; "quý" is held back by the q.
    bool pair = prev.size() == 1 && ((a == U'o' && (b == U'a' || b == U'e')) ||
                                     (a == U'u' && b == U'y' && !(n >= 3 && groups[n - 3] == U"q")));
    if (pair) {
      // Starts at 1 because element 0 is the letter itself. The loop stops after one move, as the
      // erase has shifted the marks behind it.
      for (size_t i = 1; i < last.size(); ++i)
        if (isToneMark(last[i])) {
          prev.push_back(last[i]);
          last.erase(i, 1);
          break;
        }
    }
  }
  std::u32string joined;
  for (auto& g : groups) joined += g;
  return sln::composeNfc(joined);
}

// The word inside its punctuation, or empty when the token holds no letter.
std::u32string wordOf(const std::u32string& token) {
  // A negative result from isTonePunctuation means the character is no punctuation. A token made
  // only of punctuation leaves b equal to e, and the result is empty.
  size_t b = 0, e = token.size();
  while (b < e && sln::isTonePunctuation(token[b]) >= 0) ++b;
  while (e > b && sln::isTonePunctuation(token[e - 1]) >= 0) --e;
  // One cased letter anywhere is enough, so "2026" gives an empty word and is not scored.
  bool letter = false;
  for (size_t i = b; i < e; ++i)
    if (sln::codePointClass(token[i]) == sln::CodePointClass::CasedLetter) letter = true;
  return letter ? token.substr(b, e - b) : std::u32string();
}

// Walks back over closing punctuation until it meets a sentence mark or any other character:
// "roi!" ends a sentence, "3.5" does not, because the 5 stops the walk.
bool endsSentence(const std::u32string& token) {
  for (size_t i = token.size(); i > 0; --i) {
    char32_t c = token[i - 1];
    if (c == U'.' || c == U'!' || c == U'?' || c == U'\u2026') return true;
    if (sln::isTonePunctuation(c) < 0) return false;
  }
  return false;
}

// Tallies for one decoder setup, added up over all lines. The confusion keys are (reference,
// decoded) pairs in the oldStyle() form, so spellings that differ only in case or in tone
// placement share one entry.
struct Score {
  long syllables = 0, correct = 0;
  long sentences = 0, sentencesCorrect = 0;
  long english = 0, englishKept = 0;
  std::map<std::pair<std::string, std::string>, long> confusions;
};

// True for a word of plain ASCII letters that the English list holds and the lexicon does not know
// as a base form. A word that could also be an unaccented Vietnamese syllable is thus excluded,
// since leaving it alone might be wrong.
bool isPlainEnglish(const sln::LanguageData& data, const std::u32string& word) {
  std::string ascii;
  for (char32_t c : word) {
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c < 'a' || c > 'z') return false;
    ascii.push_back(char(c));
  }
  return data.english.isEnglishWord(ascii.data(), ascii.size()) &&
         data.lexicon.findBaseForm(ascii.data(), ascii.size()) < 0;
}

void scoreLine(const sln::LanguageData& data, const std::u32string& reference, const std::u32string& decoded,
               Score& score) {
  std::vector<std::u32string> ref = splitTokens(reference), dec = splitTokens(decoded);
  if (ref.size() != dec.size()) return;  // never: the decoder keeps every separator
  bool sentenceOk = true, sentenceHasWords = false;
  for (size_t i = 0; i < ref.size(); ++i) {
    std::u32string r = wordOf(ref[i]);
    if (!r.empty()) {
      std::u32string d = wordOf(dec[i]);
      // Both sides go through the same folding, so a reference "hoà" decoded as "hòa" counts as
      // correct, and so does a difference in case.
      std::u32string ro = oldStyle(r), dn = oldStyle(d);
      ++score.syllables;
      sentenceHasWords = true;
      if (ro == dn) {
        ++score.correct;
      } else {
        sentenceOk = false;
        ++score.confusions[{sln::utf32ToUtf8(ro), sln::utf32ToUtf8(dn)}];
      }
      if (isPlainEnglish(data, r)) {
        ++score.english;
        // Compares the raw words, not the folded ones: an English word counts as kept only if its
        // case is unchanged too.
        if (d == r) ++score.englishKept;
      }
    }
    // The end of the line closes a sentence even without a full stop. A stretch with no word in it
    // is not counted, and its flags need no reset because only a word can change them.
    if ((endsSentence(ref[i]) || i + 1 == ref.size()) && sentenceHasWords) {
      ++score.sentences;
      if (sentenceOk) ++score.sentencesCorrect;
      sentenceOk = true;
      sentenceHasWords = false;
    }
  }
}

// An empty class gives 0 instead of a division by zero.
double percent(long a, long b) { return b == 0 ? 0.0 : 100.0 * double(a) / double(b); }

int decodeMode(const sln::LanguageData& data) {
  ToneRestoreOptions options;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Composed first, so that text typed with separate marks reaches the decoder in the same form
    // as the inputs of the evaluation.
    std::u32string text = sln::composeNfc(sln::utf8ToUtf32(line));
    std::string out = sln::utf32ToUtf8(sln::restoreTones(text, &data, options).text);
    // Written by length, so a NUL character inside a line does not cut the output short.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sln-addtones-eval FILE | --decode\n");
    return 2;
  }
  const sln::LanguageData* data = sln::languageData();
  if (data == nullptr) {
    std::fprintf(stderr, "language data missing or corrupt\n");
    return 1;
  }
  if (std::string(argv[1]) == "--decode") return decodeMode(*data);

  // Binary mode leaves line endings untouched on every platform; the loop below drops the carriage
  // return itself.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::u32string> references, inputs;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::u32string ref = sln::composeNfc(sln::utf8ToUtf32(line));
    references.push_back(ref);
    // The input is made from its own reference, so both vectors have the same length and index i
    // means the same line in each.
    inputs.push_back(sln::composeNfc(sln::stripMarks(ref)));
  }

  ToneRestoreOptions options;
  // A copy, because the main decode still needs the model in *data. With an empty model and
  // phrases switched off, this setup serves as the most-frequent-syllable baseline.
  sln::LanguageData unigramOnly = *data;
  unigramOnly.model = sln::LanguageModel();
  ToneRestoreOptions noPhrases = options;
  noPhrases.usePhrases = 0;
  // Keeps the model and the phrases and switches off only the trigrams, so the gap to the main
  // result shows what they add.
  ToneRestoreOptions firstOrder = options;
  firstOrder.useTrigrams = 0;

  Score main, mostFrequent, bigram;
  long decodedWords = 0, englishWords = 0;
  // Sized before the clock starts; the timed loop only moves results in. Scoring and both
  // baselines run afterwards, so the speed figure covers the main decoder alone.
  std::vector<std::u32string> outputs(inputs.size());
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < inputs.size(); ++i) {
    sln::ToneRestoreResult r = sln::restoreTones(inputs[i], data, options);
    decodedWords += r.wordsDecoded;
    englishWords += r.wordsEnglish;
    outputs[i] = std::move(r.text);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (size_t i = 0; i < inputs.size(); ++i) {
    scoreLine(*data, references[i], outputs[i], main);
    scoreLine(*data, references[i], sln::restoreTones(inputs[i], &unigramOnly, noPhrases).text, mostFrequent);
    scoreLine(*data, references[i], sln::restoreTones(inputs[i], data, firstOrder).text, bigram);
  }

  std::printf("file: %s\n", argv[1]);
  std::printf("lines: %zu, syllables: %ld, decoded words: %ld, words left in English: %ld\n", inputs.size(),
              main.syllables, decodedWords, englishWords);
  std::printf("model: %s\n", data->model.empty() ? "missing" : "loaded");
  std::printf("most frequent 20 confusions (reference -> decoded, count):\n");
  // The map is ordered by its keys and the sort below is stable, so pairs with equal counts stay
  // in key order and two runs print the same list.
  std::vector<std::pair<long, std::pair<std::string, std::string>>> top;
  for (auto& [k, v] : main.confusions) top.push_back({v, k});
  std::stable_sort(top.begin(), top.end(), [](auto& a, auto& b) { return a.first > b.first; });
  // Padded by code points, not bytes.
  auto pad = [](const std::string& s, size_t width) {
    // "Việt" is 4 code points but 6 bytes, so a printf width of 8 would add 2 spaces where 4 are
    // needed.
    size_t n = sln::utf8ToUtf32(s).size();
    return s + std::string(n < width ? width - n : 0, ' ');
  };
  // The padded strings are temporaries that live until the printf call ends, which keeps their
  // c_str() pointers valid.
  for (size_t i = 0; i < top.size() && i < 20; ++i)
    std::printf("  %s -> %s %ld\n", pad(top[i].second.first, 8).c_str(), pad(top[i].second.second, 8).c_str(),
                top[i].first);
  std::printf("baseline most frequent syllable: syllables %.2f%%, sentences %.2f%%\n",
              percent(mostFrequent.correct, mostFrequent.syllables),
              percent(mostFrequent.sentencesCorrect, mostFrequent.sentences));
  std::printf("baseline first-order model: syllables %.2f%%, sentences %.2f%%\n", percent(bigram.correct, bigram.syllables),
              percent(bigram.sentencesCorrect, bigram.sentences));
  // Kept apart from the percentage because percent() would print 0.00 for a text without such
  // words, which reads like a total failure.
  if (main.english == 0)
    std::printf("English words left untouched: none in the text (listed English words that are no syllable)\n");
  else
    std::printf("English words left untouched: %.2f%% (%ld of %ld listed English words that are no syllable)\n",
                percent(main.englishKept, main.english), main.englishKept, main.english);
  // The rate rests on the words the decoder reports as decoded, not on the scored syllables
  // printed above.
  std::printf("speed: %.0f syllables/s (%ld decoded words in %.3f s, one core)\n",
              seconds > 0 ? double(decodedWords) / seconds : 0.0, decodedWords, seconds);
  std::printf("sentence accuracy: %.2f%% (%ld of %ld)\n", percent(main.sentencesCorrect, main.sentences),
              main.sentencesCorrect, main.sentences);
  std::printf("syllable accuracy: %.2f%%\n", percent(main.correct, main.syllables));
  return 0;
}
