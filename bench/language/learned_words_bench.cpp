// Learning a stream of real words with a prediction after each word.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/learned_words.h"
#include "language/learned_words_file.h"

namespace {

// The corpus test split, one sentence a line; SLN_BENCH_TEXT names another file.
std::vector<std::vector<std::string>> loadSentences() {
  const char* env = std::getenv("SLN_BENCH_TEXT");
  // A file that cannot be opened yields no lines, and the empty result makes the benchmark report
  // an error instead of timing nothing.
  std::ifstream in(env ? env : SLN_SOURCE_DIR "/data/counts/test.txt");
  std::vector<std::vector<std::string>> out;
  std::string line, word;
  while (std::getline(in, line)) {
    // Splits at white space only, so punctuation stays attached to its word.
    std::istringstream words(line);
    std::vector<std::string> sentence;
    while (words >> word) sentence.push_back(word);
    if (!sentence.empty()) out.push_back(std::move(sentence));
  }
  return out;
}

void BM_LearnAndPredict(benchmark::State& state) {
  const auto sentences = loadSentences();
  if (sentences.empty()) {
    state.SkipWithError("no text to learn from");
    return;
  }
  constexpr size_t kWords = 100000;
  sln::LearnedWordsModel model;
  for (auto _ : state) {
    // Each iteration starts from an empty model, or later ones would update known words instead of
    // adding new ones. The filter accepts every word.
    model = sln::makeLearnedWordsModel(0, [](const std::string&) { return true; });
    size_t learned = 0;
    // Goes round the sentences until 100,000 words are learned. This ends because loadSentences()
    // keeps no empty sentence and the caller has ruled out an empty list.
    for (size_t s = 0; learned < kWords; s = (s + 1) % sentences.size()) {
      const auto& sentence = sentences[s];
      for (size_t i = 0; i < sentence.size() && learned < kWords; ++i, ++learned) {
        // Both branches yield a temporary string whose life the reference extends, so the name
        // stays valid for the whole turn.
        const std::string& prev1 = i >= 1 ? sentence[i - 1] : std::string();
        const std::string& prev2 = i >= 2 ? sentence[i - 2] : std::string();
        sln::learnObservation(model, sentence[i], prev1, prev2, 1, i > 0);
        // Asked after learning, so the word just learned is now the previous word of the
        // prediction.
        benchmark::DoNotOptimize(sln::predictFromLearned(model, sentence[i], prev1, {}, 24, 0));
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
  // Millions of words per second, inverted: microseconds per word.
  state.counters["us_per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * kWords) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // These figures describe the model of the last iteration; serialising it happens after the loop
  // and costs no measured time.
  state.counters["words"] = static_cast<double>(model.words.size());
  state.counters["bigram_entries"] = model.bigramEntries;
  state.counters["trigram_entries"] = model.trigramEntries;
  state.counters["file_bytes"] = static_cast<double>(sln::serializeLearnedWords(model).size());
}
// Three fixed iterations, as one alone learns 100,000 words.
BENCHMARK(BM_LearnAndPredict)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
