// Types a list of real Vietnamese words (Telex keys, one word a line) through the engine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/input_engine.h"
#include "core/option_bits.h"
#include "core/settings_record.h"

namespace {

// SLN_BENCH_WORDS names another list, so other engines can be timed on the same stream.
std::vector<std::string> loadWords() {
  const char* path = std::getenv("SLN_BENCH_WORDS");
  std::string file = path && *path ? path : SLN_SOURCE_DIR "/bench/data/telex_words.txt";
  std::vector<std::string> words;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::string keys = line.substr(0, line.find('\t'));
    while (!keys.empty() && (keys.back() == '\r' || keys.back() == ' ')) keys.pop_back();
    if (!keys.empty()) words.push_back(keys);
  }
  return words;
}

void typeWords(benchmark::State& state, sln::EngineOptions options, bool autoRestore = false) {
  static const std::vector<std::string> words = loadWords();
  if (words.empty()) {
    state.SkipWithError("no word list");
    return;
  }
  sln::InputEngine engine;
  sln::initInputEngine(&engine);
  sln::setInputEngineOptions(&engine, options);
  sln::EngineEdit edit;
  int64_t keys = 0;
  for (auto _ : state) {
    for (const std::string& w : words) {
      for (char c : w) sln::engineKey(&engine, uint8_t(c), &edit);
      // The session ends a word with the key that ended it, here a space.
      if (autoRestore) sln::engineCommitWithKey(&engine, true, ' ', &edit);
      else sln::engineCommit(&engine, false, &edit);
      benchmark::DoNotOptimize(edit);
      keys += int64_t(w.size());
    }
  }
  state.counters["ns_per_key"] =
      benchmark::Counter(double(keys) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["words"] = double(words.size());
}

namespace b = sln::option_bits;

void BM_EngineTelex(benchmark::State& state) {
  typeWords(state, b::kFreeMarking | b::kModernOrthography | b::kLiveSpellCheck);
}
BENCHMARK(BM_EngineTelex);

void BM_EngineTelexNoSpellCheck(benchmark::State& state) {
  typeWords(state, b::kFreeMarking | b::kModernOrthography);
}
BENCHMARK(BM_EngineTelexNoSpellCheck);

// What a user gets out of the box: English detection, auto-restore and word history on.
void BM_EngineTelexDefaults(benchmark::State& state) {
  const sln::SettingsRecord defaults;
  typeWords(state, sln::engineOptionBits(defaults), defaults.autoRestore != 0);
}
BENCHMARK(BM_EngineTelexDefaults);

}  // namespace
BENCHMARK_MAIN();
