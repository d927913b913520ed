// Cost of writing and reading the settings snapshot at its largest tables.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings_snapshot.h"

namespace {

// Fills both tables with the same number of entries. The zero-padded index makes each name
// distinct, so every turn adds one entry to each table.
sln::SettingsRecord fullRecord(int entries) {
  sln::SettingsRecord s;
  char name[48];
  for (int i = 0; i < entries; ++i) {
    std::snprintf(name, sizeof name, "app%06d.exe", i);
    s.appModes[name] = sln::AppMode::Direct;
    std::snprintf(name, sizeof name, "ab%06d", i);
    // Two letters and six digits make the 8 characters copied here, which holds for i below
    // 1,000,000; i = 42 gives ab000042.
    std::u16string key(name, name + 8);
    s.shortcuts.emplace(key, u"Vi\u1EC7t Nam, \u0111\u01B0\u1EE3c kh\u00F4ng " + key);
  }
  return s;
}

void BM_WriteSnapshot(benchmark::State& state) {
  const sln::SettingsRecord s = fullRecord(static_cast<int>(state.range(0)));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sln::writeSettingsBinary(s, bytes));
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteSnapshot)->Arg(0)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ParseSnapshot(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  (void)sln::writeSettingsBinary(fullRecord(static_cast<int>(state.range(0))), bytes);
  for (auto _ : state) {
    // A fresh record for each turn keeps parsing from landing in tables that are already full;
    // building and destroying it is part of the measured time.
    sln::SettingsRecord r;
    benchmark::DoNotOptimize(sln::parseSettingsSnapshot(bytes.data(), bytes.size(), r));
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseSnapshot)->Arg(0)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
