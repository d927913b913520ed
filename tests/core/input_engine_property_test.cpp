// Random key sequences: bounds hold and the edits always rebuild the shown word.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/input_engine.h"

namespace sln {
namespace {

namespace b = option_bits;

// The string field plays the host: it receives passed keys and edits, and must equal the engine's
// shown word after each step for as long as it can be followed.
TEST(InputEnginePropertyTest, EditsReproduceTheShownWord) {
  // The fixed seed gives the same key sequences on each run, so a failing trace can be repeated.
  std::mt19937 rng(20261219);
  const char kLetters[] = "aeiouydwsfrxjzqgnhctpkmbAEOWSDFJUQ";
  const char kVni[] = "0123456789";
  const char kBrackets[] = "[]{}";
  const EngineOptions kMasks[] = {
      0,
      b::kFreeMarking | b::kLiveSpellCheck,
      b::kFreeMarking | b::kModernOrthography |
          b::kQuickTelex | b::kBracketVowels,
      b::kLiveSpellCheck | b::kSimpleTelex | b::kTeencode,
      b::kVni | b::kLiveSpellCheck | b::kFreeMarking,
      b::kVni | b::kBracketVowels | b::kAutoRestore,
  };
  for (int run = 0; run < 4000; ++run) {
    InputEngine e;
    initInputEngine(&e);
    EngineOptions mask = kMasks[rng() % std::size(kMasks)];
    setInputEngineOptions(&e, mask);
    std::u32string field;
    // Turns false once the field can no longer mirror the engine. From then on only the bounds are
    // tested.
    bool checked = true;
    const int length = 1 + int(rng() % 40);
    std::string trace;
    for (int i = 0; i < length; ++i) {
      EngineEdit edit;
      // Filled with junk so that a field the engine forgets to write does not pass as a zero: an
      // insertCount left at this pattern breaks the upper bound below.
      std::memset(&edit, 0x5A, sizeof(edit));
      unsigned pick = rng() % 100;
      if (pick < 8) {
        trace += '<';
        engineBackspace(&e, &edit);
        // With None there is no edit to apply to the field, so a Backspace inside a word that
        // reports it ends the comparison. On an empty word the field is empty too and stays
        // comparable.
        if (edit.kind == EditKind::None && e.keyCount > 0 && !e.rawWord) checked = false;
        if (edit.kind == EditKind::None && e.rawWord) checked = false;
      } else if (pick < 10) {
        // Options may change between any two calls.
        mask = kMasks[rng() % std::size(kMasks)];
        // No edit is produced here, so the loop must go on before the assertions would read the
        // junk in edit.
        setInputEngineOptions(&e, mask);
        continue;
      } else {
        char key;
        // pick is 10 to 99 at this point, so under VNI 20 of 90 picks give a digit. With both
        // options on, brackets are left with 30 to 33.
        if ((mask & b::kVni) && pick < 30) key = kVni[rng() % 10];
        else if ((mask & b::kBracketVowels) && pick < 34) key = kBrackets[rng() % 4];
        else key = kLetters[rng() % (sizeof(kLetters) - 1)];
        // Word keys of another option set are not part of the word: skip them.
        if (((key >= '0' && key <= '9') && !(mask & b::kVni)) ||
            ((key == '[' || key == ']' || key == '{' || key == '}') && !(mask & b::kBracketVowels)))
          continue;
        trace += key;
        // Read before the call, because keyCount stays at its maximum afterwards and would not
        // tell the 32nd key from the 33rd.
        const bool wasRaw = e.keyCount >= kEngineMaxKeys;
        engineKey(&e, uint8_t(key), &edit);
        if (wasRaw) checked = false;  // the 33rd key reaches the field as typed
        // None means the host inserts the key itself, so the field gets it unchanged.
        if (checked && edit.kind == EditKind::None) field += char32_t(uint8_t(key));
      }
      ASSERT_GE(edit.deleteCount, 0) << trace;
      ASSERT_LE(edit.insertCount, kEngineEditUnits) << trace;
      ASSERT_EQ(edit.text[edit.insertCount], 0) << trace;
      ASSERT_LE(e.keyCount, kEngineMaxKeys) << trace;
      ASSERT_LE(e.letterCount, kEngineMaxLetters) << trace;
      ASSERT_GE(e.shownCount, 0) << trace;
      ASSERT_LE(e.shownCount, kEngineMaxLetters) << trace;
      ASSERT_LE(e.toneKeyCount, kEngineMaxKeys) << trace;
      if (!checked) continue;
      if (edit.kind == EditKind::Edit) {
        ASSERT_LE(size_t(edit.deleteCount), field.size()) << trace;
        field.erase(field.size() - size_t(edit.deleteCount));
        for (int j = 0; j < edit.insertCount; ++j) field += char32_t(edit.text[j]);
      }
      ASSERT_EQ(field, std::u32string(e.shown, size_t(e.shownCount))) << trace;
    }
    // The commit edit turns the shown word into the final one.
    char16_t final[80];
    // A commit empties the word, so the buffer form runs on a copy and both forms start from the
    // same state.
    InputEngine copy = e;
    int full = engineCommitToBuffer(&copy, true, final, 80, ' ');
    // At most 64 units, which leaves room for the terminator in the buffer of 80.
    ASSERT_LE(full, 2 * kEngineMaxKeys) << trace;
    EngineEdit commit;
    engineCommit(&e, true, &commit);
    if (checked && commit.kind == EditKind::Edit) {
      ASSERT_LE(size_t(commit.deleteCount), field.size()) << trace;
      field.erase(field.size() - size_t(commit.deleteCount));
      for (int j = 0; j < commit.insertCount; ++j) field += char32_t(commit.text[j]);
      std::u32string want;
      for (int j = 0; j < full; ++j) want += char32_t(final[j]);
      ASSERT_EQ(field, want) << trace;
    }
    // Holds for a raw word and for each kind of commit result.
    EXPECT_EQ(e.keyCount, 0);
  }
}

}  // namespace
}  // namespace sln
