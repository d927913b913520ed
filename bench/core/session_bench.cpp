// A paragraph of 1,000 real Vietnamese words typed key by key through the typing session over the string sink.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/settings_record.h"
#include "core/typing_session.h"
#include "tests/support/string_text_sink.h"
#include "tests/support/typing_driver.h"

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

// Every allocation of the process is counted; the benchmark reads the count around its loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// 1,000 words drawn in a fixed order from the list of real syllables (Telex keys), with a
// comma or a full stop now and then, as one paragraph.
std::u32string paragraph() {
  std::vector<std::string> words;
  std::ifstream in(SLN_SOURCE_DIR "/bench/data/telex_words.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::string keys = line.substr(0, line.find('\t'));
    while (!keys.empty() && (keys.back() == '\r' || keys.back() == ' ')) keys.pop_back();
    if (!keys.empty()) words.push_back(keys);
  }
  std::u32string text;
  if (words.empty()) return text;
  uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string& w = words[(seed >> 8) % words.size()];
    for (size_t k = 0; k < w.size(); ++k) text.push_back(char32_t(k == 0 && i % 12 == 0 ? w[k] & ~0x20 : w[k]));
    text.push_back(i % 12 == 11 ? U'.' : i % 5 == 4 ? U',' : 0);
    if (text.back() == 0) text.pop_back();
    text.push_back(U' ');
  }
  return text;
}

enum class Field { InPlace, Composition, Blind };

void typeParagraph(benchmark::State& state, Field field) {
  static const std::u32string keys = paragraph();
  if (keys.empty()) {
    state.SkipWithError("no word list");
    return;
  }
  sln::SettingsRecord settings;
  sln::TypingSession session;
  sln::initTypingSession(session);
  sln::applySessionSettings(session, settings);
  if (field == Field::Composition) sln::setInPlaceMode(session, 0);
  sln::test::SinkBehaviour behaviour;
  behaviour.blind = field == Field::Blind;
  sln::test::StringTextSink sink(u"", behaviour);
  // One warm-up pass, so the strings have grown to their working size.
  sln::test::typeKeys(session, sink, std::u32string_view(keys));
  uint64_t allocated = 0;
  int64_t typed = 0;
  for (auto _ : state) {
    sln::resetTypingSession(session);
    sink.setText(u"");
    const uint64_t before = allocations.load(std::memory_order_relaxed);
    sln::test::typeKeys(session, sink, std::u32string_view(keys));
    allocated += allocations.load(std::memory_order_relaxed) - before;
    typed += int64_t(keys.size());
    benchmark::DoNotOptimize(sink.text().data());
  }
  state.SetItemsProcessed(typed);
  state.counters["us_per_key"] = benchmark::Counter(double(typed) / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_key"] = typed ? double(allocated) / double(typed) : 0.0;
  sln::destroyTypingSession(session);
}

void BM_SessionInPlace(benchmark::State& state) { typeParagraph(state, Field::InPlace); }
void BM_SessionComposition(benchmark::State& state) { typeParagraph(state, Field::Composition); }
// The hook's kind of field: nothing is read back, so only the session's own work is left.
void BM_SessionBlind(benchmark::State& state) { typeParagraph(state, Field::Blind); }

BENCHMARK(BM_SessionInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionComposition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionBlind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
