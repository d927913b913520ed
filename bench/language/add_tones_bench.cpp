// Add-tones decoding of unaccented Vietnamese lines over the shipped language data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/utf.h"
#include "language/add_tones.h"
#include "language/language_data.h"

namespace {

const sln::LanguageData& data() {
  const sln::LanguageData* d = sln::languageData();
  if (d == nullptr) std::abort();  // the blobs are built with the project
  return *d;
}

const std::vector<std::u32string>& lines() {
  // The lambda runs once, on the first call; later calls return the same vector, so the references
  // handed out stay valid until the process ends.
  static const std::vector<std::u32string> v = [] {
    std::vector<std::u32string> out;
    for (const char* s : {"Toi di hoc o truong dai hoc bach khoa.", "Khong the mo tap tin nay vi no dang duoc dung.",
                          "Nhan vao day de tiep tuc cai dat chuong trinh", "cho toi thu go tieng viet khong dau nhe",
                          "Ban co muon luu thay doi truoc khi dong cua so khong?", "check email roi goi lai cho anh"})
      out.push_back(sln::utf8ToUtf32(s));
    return out;
  }();
  return v;
}

void BM_RestoreTones(benchmark::State& state) {
  const sln::LanguageData& d = data();
  sln::ToneRestoreOptions options;
  int64_t words = 0;
  for (auto _ : state) {
    for (const std::u32string& line : lines()) {
      sln::ToneRestoreResult r = sln::restoreTones(line, &d, options);
      // The decoder reports how many words it decoded, and the rate is built on that sum rather
      // than on the number of lines, since the lines differ in length.
      words += r.wordsDecoded;
      benchmark::DoNotOptimize(r.text.data());
    }
  }
  // kIsRate divides the total by the measured time, giving words decoded per second over all
  // iterations.
  state.counters["syllables/s"] = benchmark::Counter(double(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RestoreTones);

}  // namespace
BENCHMARK_MAIN();
