// The typo fixer's key composer over a private input engine, and the engine's common-English test.
#include <algorithm>
#include <new>

#include "core/english_detection.h"
#include "core/input_engine.h"
#include "language/typo_fixer.h"

namespace sln::app::typo {

namespace {

// Composes key strings by playing them into an input engine that this object owns and destroys.
// Each call clears the sentence context and history, resets the engine, feeds the keys in order
// and copies what the engine shows, so results do not depend on earlier calls. The engine is
// changed during a call, so one composer must not be used from two threads at once.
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
    // The edit of each key is overwritten by the next and not used; the result comes from the
    // shown text, of which at most 64 code points are copied.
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
  // When the composer could not be allocated nothing owns the engine yet, so it is destroyed here.
  if (composer == nullptr) destroyInputEngine(engine);
  return composer;
}

// The sln:: prefix selects the engine's function; without it this function would be the one
// considered by name here.
bool isCommonEnglishWord(std::string_view word) { return sln::isCommonEnglishWord(word.data(), int(word.size())); }

}  // namespace sln::app::typo
