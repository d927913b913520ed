// The typo fixer's key composer over the input engine, and the engine's common-English test.
// Built against the engine and its English lists when they are part of this tree; until then the
// stand-ins below apply (compose hands the keys back, no word counts as common English).
#include "language/typo_fixer.h"

#include <algorithm>
#include <new>

#if __has_include("core/english_detection.h")
#include "core/english_detection.h"
#endif
#if __has_include("core/input_engine.h")
#include "core/input_engine.h"
#define SLN_TYPO_HAS_ENGINE 1
#endif

namespace sln::app::typo {

#ifdef SLN_TYPO_HAS_ENGINE
namespace {

class EngineComposer final : public KeyComposer {
 public:
  explicit EngineComposer(InputEngine* engine) : engine_(engine) {}
  ~EngineComposer() override { destroyInputEngine(engine_); }

  std::u32string compose(std::u32string_view keys) override {
    // Free of any earlier word: no sentence context, no history, no pending offer.
    engine_->englishContext = 0;
    engine_->oneEnglishWord = 0;
    engine_->afterHave = 0;
    engine_->vietnameseInSentence = 0;
    if (engine_->historyCount != 0 || engine_->retroPending != 0) {
      engine_->historyCount = 0;
      engine_->retroWordCount = 0;
      engine_->retroPending = 0;
    }
    resetEngine(engine_);
    EngineEdit edit;
    for (char32_t k : keys) engineKey(engine_, uint32_t(k), &edit);
    std::u32string shown(engine_->shown, engine_->shown + std::min<int32_t>(engine_->shownCount, 64));
    resetEngine(engine_);
    return shown;
  }

 private:
  InputEngine* engine_;
};

}  // namespace

std::unique_ptr<KeyComposer> makeEngineComposer(int32_t optionBits) {
  InputEngine* engine = createInputEngine();
  if (engine == nullptr) return nullptr;
  setInputEngineOptions(engine, EngineOptions(optionBits));
  std::unique_ptr<KeyComposer> composer(new (std::nothrow) EngineComposer(engine));
  if (composer == nullptr) destroyInputEngine(engine);
  return composer;
}
#else
std::unique_ptr<KeyComposer> makeEngineComposer(int32_t) { return nullptr; }
#endif

#if __has_include("core/english_detection.h")
bool isCommonEnglishWord(std::string_view word) { return sln::isCommonEnglishWord(word.data(), int(word.size())); }
#else
bool isCommonEnglishWord(std::string_view) { return false; }
#endif

}  // namespace sln::app::typo
