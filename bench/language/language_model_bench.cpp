// Point queries and successor walks of the shipped language model and lexicon, read in place.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "language/language_data.h"

namespace {

const sln::LanguageData& data() {
  const sln::LanguageData* d = sln::languageData();
  if (d == nullptr) std::abort();  // the blobs are built with the project
  return *d;
}

// The fixed seed gives the same ids on every run, so timings can be compared. The modulo keeps
// each id below the lexicon's count, which must not be zero.
std::vector<int32_t> randomIds(size_t n) {
  std::mt19937 rng(7);
  std::vector<int32_t> ids(n);
  for (auto& id : ids) id = int32_t(rng() % uint32_t(data().lexicon.count()));
  return ids;
}

void BM_ScoreNext(benchmark::State& state) {
  const auto& m = data().model;
  // 4096 is a power of two, so masking with 4095 wraps the index: at i = 4095 the three ids come
  // from slots 4095, 0 and 1.
  std::vector<int32_t> ids = randomIds(4096);
  size_t i = 0;
  for (auto _ : state) {
    // The pair state is built anew in each turn, so the time covers finding the pair as well as
    // scoring the third word.
    sln::LmPairState st;
    sln::lmBigramState(m, ids[i & 4095], ids[(i + 1) & 4095], st);
    benchmark::DoNotOptimize(sln::lmScoreNext(st, ids[(i + 2) & 4095]));
    ++i;
  }
}
BENCHMARK(BM_ScoreNext);

// The user pointer must point to an int64_t; the id and the score are ignored.
void countSuccessor(void* user, int32_t, float) { ++*static_cast<int64_t*>(user); }

void BM_ForEachSuccessor(benchmark::State& state) {
  const auto& m = data().model;
  std::vector<int32_t> ids = randomIds(4096);
  size_t i = 0;
  int64_t n = 0;
  for (auto _ : state) {
    sln::LmPairState st;
    sln::lmBigramState(m, ids[i & 4095], ids[(i + 1) & 4095], st);
    sln::lmForEachSuccessor(st, countSuccessor, &n);
    ++i;
  }
  // kAvgIterations divides the total by the iterations: successors visited per walk.
  state.counters["successors/walk"] = benchmark::Counter(double(n), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ForEachSuccessor);

void BM_FindBaseForm(benchmark::State& state) {
  const auto& lex = data().lexicon;
  std::vector<int32_t> ids = randomIds(4096);
  size_t i = 0;
  for (auto _ : state) {
    // The query comes from the lexicon itself, and reading it is part of the time.
    std::string_view s = lex.skeleton(ids[i++ & 4095]);
    benchmark::DoNotOptimize(lex.findBaseForm(s.data(), s.size()));
  }
}
BENCHMARK(BM_FindBaseForm);

}  // namespace

BENCHMARK_MAIN();
