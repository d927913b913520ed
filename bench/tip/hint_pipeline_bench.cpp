// Per-key cost of the caret hints: afterKeyHints with no hint due, and a maths hint run
// from the key through the timer, the context read and the compute to the shown hint.
#include <benchmark/benchmark.h>

#include <string>

#include "tip/core_word_checks.h"
#include "tip/hint_pipeline.h"

namespace {

using namespace sln::tip;

// Everything answers at once; the context read returns a fixed text.
class NullPort : public HintPipelinePort {
 public:
  // Set after construction, because the pipeline's constructor already needs the port. It must be
  // set before a key is handled: requestContextRead and postHintCompute use it without a null
  // check.
  HintPipeline* pipeline = nullptr;
  // Handed out by each context read. It stays empty unless the benchmark sets it.
  std::u16string text;
  void retainContext(HintContextHandle) override {}
  void releaseContext(HintContextHandle) override {}
  void startHintTimer(uint32_t, uint32_t) override {}
  void killHintTimer(uint32_t) override {}
  void startLearningFeedTimer(uint32_t) override {}
  void killLearningFeedTimer() override {}
  bool messageWindowExists() override { return true; }
  bool appWindowExists() override { return true; }
  void sendLearnBatch(std::u16string_view) override {}
  bool sendSuggestionRequest(uint32_t, uint32_t, uint32_t, std::u16string_view) override { return true; }
  // Delivers the result from inside the request, so the pipeline is re-entered before this call
  // returns. No message loop is needed, and the read's handling lands in the caller's timing.
  bool requestContextRead(HintContextHandle, uint32_t jobId, uint32_t) override {
    ContextReadResult result{true, text, {100, 100, 101, 120}, true};
    pipeline->onContextRead(jobId, result);
    return true;
  }
  // Runs the compute nested in the post, on the same thread, for the same reason as the context
  // read.
  bool postHintCompute(uint32_t jobId) override {
    pipeline->onHintCompute(jobId);
    return true;
  }
  bool postHintReply(uint32_t) override { return true; }
  HintApplyResult applyHintSync(HintContextHandle, const CaretHint&) override { return HintApplyResult::NotRun; }
  bool requestHintApplyAsync(HintContextHandle, const HintApplyTicket&) override { return false; }
  bool showHintWindow(std::u16string_view, const HintRect&, bool) override { return true; }
  void hideHintWindow() override {}
  bool isFocusedPasswordEdit() override { return false; }
  bool win32CaretRect(HintRect&) override { return false; }
  // A constant clock, so that results do not vary with the day or hour of the run.
  LocalTime localTime() override { return {2026, 12, 19, 12, 0}; }
  bool compositionHeld() override { return false; }
  void dropSessionWord() override {}
  void log(std::string_view) override {}
};

HintPipelineSettings allOn() {
  HintPipelineSettings settings;
  settings.switches = HintTriggerSwitches{true, true, true, true, true};
  settings.hintsOn = true;
  settings.predictionOn = true;
  settings.hintsAllowedHere = true;
  settings.learnCapture = true;
  settings.checks = coreHintWordChecks();
  return settings;
}

HintKeyInput characterKey(char32_t c) {
  HintKeyInput in;
  in.key = sln::KeyEvent{sln::KeyClass::Character, static_cast<uint32_t>(c), 0};
  // A made-up value with no object behind it. It must not be dereferenced; the port methods above
  // that receive a handle ignore it.
  in.context = reinterpret_cast<HintContextHandle>(0x1000);
  in.sessionSawKey = true;
  in.wordInProgress = true;
  in.wordInPlace = false;  // composition: no completion job, as in most keys of a word
  in.wordShown = U"x";
  return in;
}

void BM_AfterKeyNoHintDue(benchmark::State& state) {
  NullPort port;
  HintPipeline pipeline(port);
  port.pipeline = &pipeline;
  pipeline.applySettings(allOn());
  const std::u32string letters = U"vietnamese";
  size_t i = 0;
  for (auto _ : state) {
    HintKeyInput in = characterKey(letters[i]);
    // Cycles through the ten letters, so index 9 is followed by 0 and the word repeats without an
    // end.
    i = (i + 1) % letters.size();
    pipeline.countKey();
    pipeline.afterKeyHints(in);
  }
}
BENCHMARK(BM_AfterKeyNoHintDue)->Unit(benchmark::kMicrosecond);

// The port's timer start does nothing, so the loop calls onHintTimer itself right after the key.
// The read and the compute are answered synchronously, which lets the result be checked as soon as
// that call returns.
void BM_AfterKeyMathsHint(benchmark::State& state) {
  NullPort port;
  HintPipeline pipeline(port);
  port.pipeline = &pipeline;
  // Ends in the same "=" that the loop sends as its key, so the text read back agrees with the
  // keystroke.
  port.text = u"tong la 1250*12=";
  pipeline.applySettings(allOn());
  for (auto _ : state) {
    HintKeyInput in = characterKey(U'=');
    // Overrides the mid-word state set by characterKey, since "=" is not part of a word.
    in.wordInProgress = false;
    pipeline.countKey();
    pipeline.afterKeyHints(in);
    pipeline.onHintTimer();
    // A run that stopped early would report a cost that is too low, so it ends with an error
    // instead of a figure.
    if (!pipeline.hintShown()) {
      state.SkipWithError("no maths hint shown");
      break;
    }
    // Clears the shown hint so that the check in the next iteration cannot pass on an old one. The
    // cost of hiding is measured too.
    pipeline.hideHint();
  }
}
BENCHMARK(BM_AfterKeyMathsHint)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
