// Normalisation and case over a Vietnamese paragraph, the text tools' hot path.
#include <benchmark/benchmark.h>

#include <string>

#include "core/unicode.h"
#include "core/utf.h"

namespace {

std::u32string paragraph() {
  std::u32string text;
  // Twenty copies of the text make the input long enough that per-call overhead weighs little in
  // the per-item rate.
  for (int i = 0; i < 20; ++i)
    text += sln::utf8ToUtf32("Tiếng Việt là ngôn ngữ chính thức của Việt Nam. Người dân dùng nó hằng ngày! ");
  return text;
}

void BM_DecomposeNfd(benchmark::State& state) {
  const std::u32string text = paragraph();
  for (auto _ : state) benchmark::DoNotOptimize(sln::decomposeNfd(text));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ComposeNfc(benchmark::State& state) {
  // The input is decomposed before the loop, so only composition is timed. Items here are
  // decomposed code points, more than the paragraph has, so this rate has another base than the
  // one of BM_DecomposeNfd.
  const std::u32string text = sln::decomposeNfd(paragraph());
  for (auto _ : state) benchmark::DoNotOptimize(sln::composeNfc(text));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_TransformCase(benchmark::State& state) {
  const std::u32string text = paragraph();
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(sln::transformCase(mode, text));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_DecomposeNfd);
BENCHMARK(BM_ComposeNfc);
// DenseRange includes both ends: six runs, with modes 0 to 5.
BENCHMARK(BM_TransformCase)->DenseRange(0, 5);
BENCHMARK_MAIN();
