// Corpus checks of the restore decisions: frequent Vietnamese words typed as Telex stay
// Vietnamese, frequent English words typed as plain keys stay English (default settings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/english_lists_data.h"
#include "core/key_transform.h"
#include "core/utf.h"
#include "tests/support/english_typist.h"

namespace sln {
namespace {

const std::string kCounts = SLN_TEST_DATA_DIR "/../../data/counts/";
constexpr size_t kWords = 2000;

// Canonical Telex keys of a lower-case Vietnamese word: marks right after their letter, the
// tone key last. Empty when the word has anything but letters.
std::string telexKeys(const std::u32string& word) {
  std::string keys;
  Tone tone = Tone::None;
  for (char32_t c : word) {
    FoldedLetter f = foldLetter(c);
    if (!f.ok || f.upper) return {};
    keys += char(f.base);
    switch (f.mark) {
      case LetterMark::Circumflex: keys += char(f.base); break;
      case LetterMark::Breve:
      case LetterMark::Horn: keys += 'w'; break;
      case LetterMark::Stroke: keys += 'd'; break;
      default: break;
    }
    if (f.tone != Tone::None) {
      if (tone != Tone::None) return {};
      tone = f.tone;
    }
  }
  if (tone != Tone::None) keys += "\0sfrxj"[int(tone)];
  return keys;
}

// Types the keys and a space into a fresh engine; the field without the space.
std::string typeWord(const std::string& keys) {
  EnglishTypist t(defaultEngineOptions());
  t.type((keys + " ").c_str());
  std::string f = t.field();
  return f.substr(0, f.size() - 1);
}

template <typename Counts>
std::vector<std::string> mostFrequent(const Counts& counts) {
  std::vector<std::pair<long long, std::string>> order;
  for (const auto& [w, n] : counts) order.emplace_back(-n, w);
  std::sort(order.begin(), order.end());
  std::vector<std::string> top;
  for (size_t i = 0; i < order.size() && top.size() < kWords; ++i) top.push_back(order[i].second);
  return top;
}

TEST(EnglishCorpus, FrequentVietnameseWordsStayVietnamese) {
  std::ifstream in(kCounts + "test.txt");
  ASSERT_TRUE(in) << kCounts << "test.txt";
  std::map<std::string, long long> counts;
  std::string line, token;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    while (words >> token)
      if (!telexKeys(utf8ToUtf32(token)).empty()) ++counts[token];
  }
  std::vector<std::string> top = mostFrequent(counts);
  ASSERT_EQ(top.size(), kWords);
  std::vector<std::string> misses;
  for (const std::string& w : top) {
    std::string keys = telexKeys(utf8ToUtf32(w));
    std::string got = typeWord(keys);
    if (got != w) misses.push_back(w + " (" + keys + " -> " + got + ")");
  }
  const size_t right = kWords - misses.size();
  std::printf("Vietnamese: %zu of %zu typed right (%.2f %%)\n", right, kWords, 100.0 * double(right) / kWords);
  for (const std::string& m : misses) std::printf("  miss: %s\n", m.c_str());
  EXPECT_GE(right * 100, kWords * 99);
}

TEST(EnglishCorpus, FrequentEnglishWordsStayEnglish) {
  std::ifstream in(kCounts + "english.tsv");
  ASSERT_TRUE(in) << kCounts << "english.tsv";
  std::map<std::string, long long> counts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string w = line.substr(0, tab);
    bool letters = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (letters) counts[w] += std::atoll(line.c_str() + tab + 1);
  }
  std::vector<std::string> top = mostFrequent(counts);
  ASSERT_EQ(top.size(), kWords);
  std::vector<std::string> misses;
  for (const std::string& w : top) {
    std::string got = typeWord(w);
    if (got != w) misses.push_back(w + " -> " + got);
  }
  std::printf("English: %zu of %zu unchanged\n", kWords - misses.size(), kWords);
  for (const std::string& m : misses) std::printf("  miss: %s\n", m.c_str());
  // Most misses are valid Vietnamese syllables (is -> í) kept because collisions prefer
  // Vietnamese by default; far more would mean the lists or the restore order broke.
  EXPECT_LE(misses.size(), 150u);
}

// Rare syllables too: no Telex syllable is given back as its keys at the word end.
TEST(EnglishCorpus, NoTelexSyllableIsRestored) {
  std::vector<std::string> restored;
  for (size_t b = 0; b < kTelexSyllableList.blockCount; ++b) {
    const WordListBlock& k = kTelexSyllableList.blocks[b];
    for (int i = 0; i < k.count; ++i) {
      std::string keys(k.words + size_t(i) * k.length, k.length);
      EnglishTypist t(defaultEngineOptions());
      t.type(keys.c_str());
      EngineEdit edit;
      engineCommitWithKey(&t.engine(), true, ' ', &edit);
      if (edit.kind == EditKind::Edit) restored.push_back(keys);
    }
  }
  EXPECT_TRUE(restored.empty()) << restored.size() << " restored, first " << restored.front();
}

}  // namespace
}  // namespace sln
