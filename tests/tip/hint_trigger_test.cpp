#include "tip/hint_trigger.h"

#include <gtest/gtest.h>

#include "core/utf.h"
#include "tests/tip/fake_word_checks.h"
#include "tip/hint_text.h"

namespace sln::tip {
namespace {

HintTriggerSwitches allOn() { return HintTriggerSwitches{true, true, true, true, true}; }

// Types the text one character at a time, as keys that reached the session. Words end
// at non-letter, non-digit characters; the committed word is the typed letters (the
// session would show the same for these plain keys). Returns each non-empty request
// with the index of the character that armed it.
struct Armed {
  size_t at;
  HintRequest request;
};

std::vector<Armed> typeText(TypedTokenTracker& tracker, std::u32string_view text,
                            const HintTriggerSwitches& switches = allOn()) {
  std::vector<Armed> armed;
  std::u32string word;
  HintWordChecks checks = testing::fakeChecks();
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    PreviousWord previous;
    if (isAsciiDigit(c) || isLetterCodePoint(c)) {
      word.push_back(c);
    } else {
      previous.keys = word;
      previous.text = word;
      word.clear();
    }
    HintRequest r = classifyHintTrigger(tracker, c, previous, switches, checks);
    EXPECT_EQ(r.trigger, c);
    if (r.kind != HintKind::None) armed.push_back({i, r});
  }
  return armed;
}

struct Case {
  const char* typed;
  HintKind kind;      // of the request armed by the last character
  uint32_t delayMs;
};

TEST(HintTriggerTest, LastCharacterDecides) {
  const Case kCases[] = {
      {"2+2=", HintKind::Maths, 40},
      {"2+2 =", HintKind::Maths, 40},
      {"100k ", HintKind::NumberChip, 40},
      {"mua 3 cai ", HintKind::NumberChip, 40},
      {"1tr2 ", HintKind::NumberChip, 40},
      {"hom nay ", HintKind::Date, 40},
      {"bay gio ", HintKind::Date, 40},
      {"ngay mai ", HintKind::Date, 40},
      {"hoom qua ", HintKind::Date, 40},
      {"aam lich ", HintKind::Date, 40},
      {"a6m lich5 ", HintKind::Date, 40},
      {"ngay2 a6m ", HintKind::Date, 40},
      {"a6l ", HintKind::Date, 40},
      {"aal ", HintKind::Date, 40},
      {"teest ", HintKind::Date, 40},
      {"te61t ", HintKind::Date, 40},
      {"TEEST ", HintKind::Date, 40},
      {"see you tomorrow ", HintKind::Date, 40},
      {"tomorrow ", HintKind::Typo, 40},  // no date without a word before it; the app judges the typo
      {"hellp ", HintKind::Typo, 40},
      {"hellp,", HintKind::Typo, 40},
      {"hellp!", HintKind::Typo, 40},
      {"hellp)", HintKind::Typo, 40},
      {"hellp.", HintKind::None, 40},
      {"hellp-", HintKind::None, 40},
      {"abcdefghijk ", HintKind::None, 40},  // 11 keys
      {"ab ", HintKind::None, 40},
      {"chao ", HintKind::None, 40},         // a syllable is no typo
      {"ko ", HintKind::None, 40},           // teencode allowed for the typo test
      {"xin chao cac ", HintKind::Tone, 900},
      {"xin chao cac ban ", HintKind::Tone, 900},
      {"xin chao cac ban.", HintKind::Tone, 40},
      {"xin chao.", HintKind::None, 40},     // a run of two
      {"xin chao hello ", HintKind::Typo, 40},  // English ends the run; the typo job goes out
      {"xin chao me ", HintKind::None, 40},     // a syllable that is also English ends the run
      {"xin chào cac ", HintKind::None, 40}, // toned word breaks the run
      {"xin chao\ncac ", HintKind::None, 40},
      {"xin chao hEllo cac ", HintKind::None, 40},
      {"Xin Chao Cac ", HintKind::Tone, 900},
      {"XIN CHAO CAC ", HintKind::Tone, 900},
      {"xin cHao cac ", HintKind::None, 40},
      {"xin chao \"cac\" ", HintKind::Tone, 900},  // quotes are trimmed
      {"vui ca nha ", HintKind::Tone, 900},       // syllables once the first vowel gets an acute
  };
  for (const Case& c : kCases) {
    TypedTokenTracker tracker;
    std::u32string typed = utf8ToUtf32(c.typed);
    std::vector<Armed> armed = typeText(tracker, typed);
    bool last = !armed.empty() && armed.back().at == typed.size() - 1;
    HintKind got = last ? armed.back().request.kind : HintKind::None;
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.kind)) << c.typed;
    if (last) {
      EXPECT_EQ(armed.back().request.delayMs, c.delayMs) << c.typed;
    }
  }
}

TEST(HintTriggerTest, ToneRunArmsOnEveryWordFromTheThird) {
  TypedTokenTracker tracker;
  std::u32string typed = U"xin chao cac ban ";
  std::vector<Armed> armed = typeText(tracker, typed);
  ASSERT_EQ(armed.size(), 2u);
  EXPECT_EQ(armed[0].at, 12u);  // the space after "cac"
  EXPECT_EQ(armed[1].at, 16u);
  EXPECT_EQ(tracker.untonedCount, 4u);
}

TEST(HintTriggerTest, TypoRequestCarriesTheWord) {
  TypedTokenTracker tracker;
  std::vector<Armed> armed = typeText(tracker, U"hellp ");
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(armed[0].request.keys, U"hellp");
  EXPECT_EQ(armed[0].request.text, U"hellp");
}

TEST(HintTriggerTest, SwitchesOffArmNothing) {
  const char* const kTexts[] = {"2+2=", "100k ", "hom nay ", "hellp ", "xin chao cac "};
  for (const char* text : kTexts) {
    TypedTokenTracker tracker;
    EXPECT_TRUE(typeText(tracker, utf8ToUtf32(text), HintTriggerSwitches{}).empty()) << text;
  }
  // With number chips off, a digit token is no date either unless its keys say so.
  TypedTokenTracker tracker;
  HintTriggerSwitches dateOnly;
  dateOnly.dateHints = true;
  std::vector<Armed> armed = typeText(tracker, U"100k ", dateOnly);
  EXPECT_TRUE(armed.empty());
}

TEST(HintTriggerTest, TrackerKeepsTheLast48AndBackspaceForgets) {
  TypedTokenTracker tracker;
  typeText(tracker, std::u32string(60, U'a'));
  EXPECT_EQ(tracker.current.size(), 48u);  // letters stop growing the token at 48
  typeText(tracker, std::u32string(10, U'-'));
  EXPECT_EQ(tracker.current.size(), 48u);  // other characters keep the last 48
  EXPECT_EQ(tracker.current.back(), U'-');

  TypedTokenTracker t2;
  typeText(t2, U"xin chao ");
  EXPECT_EQ(t2.previous, U"chao");
  EXPECT_EQ(t2.untonedCount, 2u);
  trackerBackspace(t2);
  EXPECT_TRUE(t2.previous.empty());
  EXPECT_EQ(t2.untonedCount, 0u);
  typeText(t2, U"ab");
  trackerBackspace(t2);
  EXPECT_EQ(t2.current, U"a");
}

TEST(HintTriggerTest, UntonedAndTetKeys) {
  HintWordChecks checks = testing::fakeChecks();
  EXPECT_TRUE(looksUntoned(U"chao", checks));
  EXPECT_TRUE(looksUntoned(U"(chao),", checks));
  EXPECT_TRUE(looksUntoned(U"vui", checks));   // vuí after the acute
  EXPECT_FALSE(looksUntoned(U"Hello", checks));
  EXPECT_FALSE(looksUntoned(U"hEllo", checks));
  EXPECT_FALSE(looksUntoned(U"me", checks));  // a syllable, but English first
  EXPECT_FALSE(looksUntoned(U"chào", checks));
  EXPECT_FALSE(looksUntoned(U"chaoooooo", checks));
  EXPECT_FALSE(looksUntoned(U"...", checks));
  EXPECT_FALSE(looksUntoned(U"chao", HintWordChecks{}));

  EXPECT_TRUE(isTetKeys(U"teest"));
  EXPECT_TRUE(isTetKeys(U"tesest"));
  EXPECT_FALSE(isTetKeys(U"tete61"));  // VNI keys with two e
  EXPECT_TRUE(isTetKeys(U"te61t"));
  EXPECT_TRUE(isTetKeys(U"tet16"));
  EXPECT_FALSE(isTetKeys(U"test"));
  EXPECT_FALSE(isTetKeys(U"teets1"));
  EXPECT_FALSE(isTetKeys(U"ette s"));
  EXPECT_FALSE(isTetKeys(U"tteest"));
  EXPECT_FALSE(isTetKeys(U"eetst"));
}

TEST(HintTriggerTest, RetroOfferTakesPrecedence) {
  HintRequest maths;
  maths.kind = HintKind::Maths;
  maths.trigger = U'=';
  EXPECT_EQ(takeTriggerResult(maths, false).kind, HintKind::Maths);
  HintRequest retro = takeTriggerResult(maths, true);
  EXPECT_EQ(retro.kind, HintKind::RetroOffer);
  EXPECT_EQ(retro.delayMs, 40u);
  EXPECT_TRUE(retro.keys.empty() && retro.text.empty());
}

TEST(HintTriggerTest, HintsAllowedInApp) {
  HintWordChecks checks = testing::fakeChecks();
  EXPECT_FALSE(hintsAllowedInApp("code.exe", checks));
  EXPECT_FALSE(hintsAllowedInApp("code - insiders.exe", checks));
  EXPECT_FALSE(hintsAllowedInApp("fleet.exe", checks));
  EXPECT_FALSE(hintsAllowedInApp("putty.exe", checks));
  EXPECT_FALSE(hintsAllowedInApp("mstsc.exe", checks));
  EXPECT_TRUE(hintsAllowedInApp("notepad.exe", checks));
  EXPECT_TRUE(hintsAllowedInApp("Code.exe", checks));  // names come lower-cased; compared exactly
}

}  // namespace
}  // namespace sln::tip
