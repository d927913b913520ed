// Cost of the caret-hint calculators on one text before the caret.
#include <benchmark/benchmark.h>

#include "tip/date_hint.h"
#include "tip/lunar_calendar.h"
#include "tip/maths_result.h"
#include "tip/number_chip.h"

namespace {

using namespace sln::tip;

// The day moves on by one each iteration, up to 31 December 2100 and then back to 1 January 1900,
// so the figure averages many dates instead of one repeated input.
void BM_LunarDateOf(benchmark::State& state) {
  int64_t day = jdnFromDate(2024, 2, 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lunarDateOf(day));
    // This date stepping, with its end-of-range conversion, runs inside the timed loop and is part
    // of the figure.
    day = day == jdnFromDate(2100, 12, 31) ? jdnFromDate(1900, 1, 1) : day + 1;
  }
}
BENCHMARK(BM_LunarDateOf);

void BM_TetDay(benchmark::State& state) {
  int year = 1900;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tetDay(year));
    year = year == 2100 ? 1900 : year + 1;
  }
}
BENCHMARK(BM_TetDay);

void BM_MathsResult(benchmark::State& state) {
  const std::u32string text = U"tổng cộng là 1.250.000 * 3 + 15% - (200 / 4)=";
  for (auto _ : state) benchmark::DoNotOptimize(mathsResult(text));
}
BENCHMARK(BM_MathsResult);

void BM_NumberChip(benchmark::State& state) {
  const std::u32string text = U"giá chỉ còn 2,5 triệu ";
  for (auto _ : state) benchmark::DoNotOptimize(numberChip(text));
}
BENCHMARK(BM_NumberChip);

void BM_LunarDateHint(benchmark::State& state) {
  const std::u32string text = U"hôm nay là âm lịch ";
  const LocalTime now{2024, 9, 17, 10, 30};
  // A fixed time keeps the input the same on every run; the default-constructed word checks are
  // built anew each iteration, inside the timing.
  for (auto _ : state) benchmark::DoNotOptimize(dateHintFor(text, now, HintWordChecks{}));
}
BENCHMARK(BM_LunarDateHint);

}  // namespace

BENCHMARK_MAIN();
