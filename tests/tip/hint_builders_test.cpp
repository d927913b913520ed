/*
 * Checks the functions that build caret hints and those that decide whether a built hint still
 * fits the screen. A builder gets the text before the caret and returns a CaretHint: text is what
 * the user sees, expected is what must still stand before the caret, and replacement is what takes
 * its place. Most builder tests therefore pass their result on to hintStillMatches or
 * retroHintIfStillValid with the same context. The table over all types cuts the context to the
 * length read on accepting, and the last test covers the list of dismissed words.
 */
#include "tip/hint_builders.h"

#include <gtest/gtest.h>

#include "core/utf.h"
#include "tests/tip/fake_word_checks.h"
#include "tip/hint_text.h"

namespace sln::tip {
namespace {

std::u32string u32(const char* utf8) { return utf8ToUtf32(utf8); }
std::u16string u16(const char* utf8) { return utf8ToUtf16(utf8); }

TEST(TypoHintTest, BuildsOnlyForAWholeWordWithPlainCapitals) {
  struct Case {
    const char* context;
    const char* text;
    const char* keys;
    const char* reply;
    bool built;
  };
  // A first capital is accepted at the start of the text, after a full stop or after a paragraph
  // end. Inside a sentence it may be a name, so "toi Hcoj " gets no hint. A second or inner
  // capital rules the word out anywhere.
  const Case cases[] = {
      {"toi di hcoj ", "hcoj", "hcoj", "học", true},
      {"hcoj ", "hcoj", "hcoj", "hcoj", false},          // reply is the word itself
      {"toi di hcoj ", "hcoj", "hcoj", "", false},       // no answer
      {"toi dihcoj ", "hcoj", "hcoj", "học", false},     // not a whole word
      {"Hcoj ", "Hcoj", "Hcoj", "Học", true},            // capital at the start of the text
      {"xong. Hcoj ", "Hcoj", "Hcoj", "Học", true},      // after a full stop
      {"xong\r Hcoj ", "Hcoj", "Hcoj", "Học", true},     // RichEdit paragraph end
      {"xong\u2029Hcoj ", "Hcoj", "Hcoj", "Học", true},  // Word paragraph end
      {"toi Hcoj ", "Hcoj", "Hcoj", "Học", false},       // capital inside a sentence
      {"hCoj ", "hCoj", "hCoj", "hỌc", false},           // inner capital
      {"HCoj ", "HCoj", "HCoj", "HỌc", false},           // two capitals
  };
  for (const Case& c : cases) {
    CaretHint hint = buildTypoHint(u32(c.context), u32(c.text), U' ', u32(c.keys), u32(c.reply));
    EXPECT_EQ(hint.valid, c.built) << c.context;
    if (hint.valid) {
      EXPECT_EQ(hint.type, CaretHintType::Typo);
      EXPECT_EQ(hint.text, u16(c.reply));
      // The space typed after the word belongs to both sides: "hcoj " is taken out and "học " put
      // in, so the caret ends up behind the space again.
      EXPECT_EQ(hint.expected, u16(c.text) + u' ');
      EXPECT_EQ(hint.replacement, u16(c.reply) + u' ');
      EXPECT_TRUE(hintStillMatches(hint, u32(c.context)));
    }
  }
}

TEST(ToneRequestTest, TakesTheTrailingRunOfUntonedWords) {
  HintWordChecks checks = testing::fakeChecks();
  struct Case {
    const char* context;
    const char* span;
  };
  // The walk goes back from the caret and stops at the first word or mark that cannot belong to
  // the run. What is left needs at least three words. The span is a copy of the field's text, so a
  // no-break space or tab between words is kept as it is.
  const Case cases[] = {
      {"xin chao cac ban ", "xin chao cac ban "},
      {"chao cac ban", "chao cac ban"},
      {"cac ban ", ""},                             // two words are not enough
      {"xin chào cac ban toi ", "cac ban toi "},    // a toned word cuts the span
      {"xin hello cac ban toi ", "cac ban toi "},   // so does an English word
      {"nam xong. cac ban toi ", "cac ban toi "},   // a sentence end starts a new span
      {"xin chao\ncac ban toi ", "cac ban toi "},   // a line feed ends the walk
      {"xin chao cac ban toi\n ", ""},              // line feed right before the caret
      {"xin\u00a0chao\tcac ", "xin\u00a0chao\tcac "},
  };
  for (const Case& c : cases) EXPECT_EQ(buildToneRequest(u32(c.context), checks), u32(c.span)) << c.context;

  std::u32string many;
  for (int i = 0; i < 45; ++i) many += U"ban ";
  // The request stops at 40 words. Each "ban " has 4 code points, so 160 of the 180 are sent.
  EXPECT_EQ(buildToneRequest(many, checks).size(), 40u * 4u);
}

TEST(ToneHintTest, ShowsTheTailOfALongReplyAndWritesAllOfIt) {
  EXPECT_FALSE(buildToneHint(U"", U"").valid);
  // The reply must have as many code points as the span: here 8 stand against 7, because the final
  // space was lost.
  EXPECT_FALSE(buildToneHint(U"cac ban ", U"các ban").valid);   // length differs
  EXPECT_FALSE(buildToneHint(U"cac ban ", U"cac ban ").valid);  // nothing changed
  CaretHint hint = buildToneHint(u32("cac ban "), u32("các bạn "));
  ASSERT_TRUE(hint.valid);
  // The space at the end is left out of the shown text but kept in expected and replacement.
  EXPECT_EQ(hint.text, u16("các bạn"));
  EXPECT_EQ(hint.expected, u16("cac ban "));
  EXPECT_EQ(hint.replacement, u16("các bạn "));

  // Span and reply both have 70 code points and differ in the last one, so the length rule is met
  // and there is a change to show.
  std::u32string span(70, U'a');
  std::u32string reply(69, U'a');
  reply += U"á";
  CaretHint longHint = buildToneHint(span, reply);
  ASSERT_TRUE(longHint.valid);
  std::u32string shown = wideToU32(longHint.text);
  EXPECT_EQ(shown.size(), 60u);
  EXPECT_EQ(shown.front(), U'…');
  // Of the 60 code points shown, one is the ellipsis and 59 are the end of the reply: 70 less the
  // first 11. The changed letter is at the end, where it stays visible.
  EXPECT_EQ(shown.substr(1), reply.substr(11));
  EXPECT_EQ(wideToU32(longHint.replacement), reply);
}

TEST(CompletionHintTest, AfterAWordAndAfterASpace) {
  CaretHint afterWord = buildCompletionHint(u32("xin ch"), u32("ch"), u32("chào"));
  ASSERT_TRUE(afterWord.valid);
  EXPECT_EQ(afterWord.type, CaretHintType::WordCompletion);
  EXPECT_EQ(afterWord.expected, u"ch");
  EXPECT_EQ(afterWord.replacement, u16("chào "));
  // "ch" is only the end of "xinch" here, and completing it would rewrite half a word.
  EXPECT_FALSE(buildCompletionHint(u32("xinch"), u32("ch"), u32("chào")).valid);
  EXPECT_FALSE(buildCompletionHint(u32("xin ch"), u32("ch"), U"").valid);

  CaretHint next = buildCompletionHint(u32("xin "), U"", u32("chào"));
  ASSERT_TRUE(next.valid);
  // After a space there is nothing to take out, so expected is empty and would match any text.
  // That is why hintStillMatches also looks for a letter followed by one space before the caret.
  EXPECT_TRUE(next.expected.empty());
  EXPECT_EQ(next.replacement, u16("chào "));
  EXPECT_TRUE(hintStillMatches(next, u32("xin ")));
  EXPECT_FALSE(hintStillMatches(next, u32("xin")));     // screen changed
  EXPECT_FALSE(hintStillMatches(next, u32("12 ")));     // no letter before the space
  EXPECT_FALSE(buildCompletionHint(u32(" "), U"", u32("chào")).valid);
}

TEST(EmailHintTest, OffersTheFirstFittingDomain) {
  struct Case {
    const char* context;
    const char* word;
    const char* keys;
    const char* text;  // empty: no hint
    const char* expected;
    const char* replacement;
  };
  // If the screen shows what was typed, only the rest of the domain is inserted: "gm" gets
  // "ail.com" and expected stays empty. If Telex changed the letters, the keys choose the domain
  // and the whole piece is replaced: "yahô" goes out and "yahoo.com" comes in. A bracket before
  // the address just ends it, but "!" inside it spoils it.
  const Case cases[] = {
      {"mail an@", "", "", "gmail.com", "", "gmail.com"},
      {"an.b_c@gm", "gm", "gm", "gmail.com", "", "ail.com"},
      {"an@ya", "ya", "ya", "yahoo.com", "", "hoo.com"},
      {"an@GM", "GM", "GM", "gmail.com", "", "ail.com"},
      {"an@yahô", "yahô", "yahoo", "yahoo.com", "yahô", "yahoo.com"},  // Telex changed the letters
      {"an@gmail.com", "com", "com", "", "", ""},                       // fully typed
      {"a!n@", "", "", "", "", ""},                                      // bad local part
      {"x @", "", "", "", "", ""},                                       // empty local part
      {"an@gm x", "x", "x", "", "", ""},                                 // space in the domain
      {"an", "an", "an", "", "", ""},                                    // no @
      {"an@zz", "zz", "zz", "", "", ""},                                 // no domain fits
      {"(an@h", "h", "h", "hotmail.com", "", "otmail.com"},
  };
  for (const Case& c : cases) {
    CaretHint hint = buildEmailHint(u32(c.context), u32(c.word), u32(c.keys));
    EXPECT_EQ(hint.valid, *c.text != 0) << c.context;
    // Rows with an empty text expect no hint, so there is nothing further to compare.
    if (!hint.valid) continue;
    EXPECT_EQ(hint.type, CaretHintType::EmailDomain);
    // The user sees the whole domain even when only its ending will be inserted.
    EXPECT_EQ(hint.text, u16(c.text)) << c.context;
    EXPECT_EQ(hint.expected, u16(c.expected)) << c.context;
    EXPECT_EQ(hint.replacement, u16(c.replacement)) << c.context;
    EXPECT_TRUE(hintStillMatches(hint, u32(c.context))) << c.context;
  }
}

TEST(RetroHintTest, ValidWhileTheOldTextEndsTheContext) {
  // The builder takes the three texts without seeing the context; whether the offer still holds is
  // decided later by retroHintIfStillValid.
  CaretHint retro = buildRetroHint(u"thanks", u"thanhks ", u"thanks ");
  EXPECT_EQ(retro.type, CaretHintType::RetroOffer);
  EXPECT_TRUE(retroHintIfStillValid(U"ok thanhks ", retro).valid);
  EXPECT_TRUE(retroHintIfStillValid(U"okthanhks ", retro).valid);  // plain suffix
  EXPECT_FALSE(retroHintIfStillValid(U"ok thanhks x", retro).valid);
  // An empty old text ends every context, so it has to be refused separately.
  EXPECT_FALSE(retroHintIfStillValid(U"ok ", buildRetroHint(u"x", u"", u"y")).valid);
  CaretHint other = retro;
  other.type = CaretHintType::Typo;
  EXPECT_FALSE(retroHintIfStillValid(U"ok thanhks ", other).valid);
}

// Each type against the text the accepting reads: the expected text and two more units.
TEST(HintStillMatchesTest, EveryTypeAtTheAcceptingReadLength) {
  // Fills the hint directly and marks it valid, so the table can pair types and texts without
  // going through a builder's own rules.
  auto hint = [](CaretHintType type, const char* text, const char* expected, const char* replacement) {
    return CaretHint{type, utf8ToUtf16(text), utf8ToUtf16(expected), utf8ToUtf16(replacement), true};
  };
  // Keeps the last expected.size() + 2 + extra code points. For "hcoj " that is 7, so "di hcoj "
  // is cut to "i hcoj ". The two additional ones let the check see what stands before the expected
  // text.
  auto tail = [](const char* context, const CaretHint& h, size_t extra) {
    std::u32string text = utf8ToUtf32(context);
    size_t n = h.expected.size() + 2 + extra;
    return text.size() > n ? text.substr(text.size() - n) : text;
  };
  struct Case {
    CaretHint hint;
    const char* context;
    bool matches;
  };
  // Most types need a word boundary before the expected text: "gia 1150k " is cut to " 1150k ",
  // where a 1 stands before "150k ", so it fails. With an empty expected text only two code points
  // are left, and a maths hint then wants "=" last. The value 9 stands for a type without a rule
  // of its own, which falls back to the boundary test.
  const Case cases[] = {
      {hint(CaretHintType::Maths, "=36", "", "36"), "tinh 12*3=", true},
      {hint(CaretHintType::Maths, "=36", "", "36"), "tinh 12*3= ", false},
      {hint(CaretHintType::NumberChip, "150.000đ", "150k ", "150.000đ "), "gia 150k ", true},
      {hint(CaretHintType::NumberChip, "150.000đ", "150k ", "150.000đ "), "gia 1150k ", false},
      {hint(CaretHintType::Typo, "học", "hcoj ", "học "), "di hcoj ", true},
      {hint(CaretHintType::Typo, "học", "hcoj ", "học "), "di hcoj x", false},
      {hint(CaretHintType::Tones, "các bạn", "cac ban ", "các bạn "), "xin cac ban ", true},
      {hint(CaretHintType::Tones, "các bạn", "cac ban ", "các bạn "), "xin cac bans ", false},
      {hint(CaretHintType::Date, "19/12/2026", "hnay ", "19/12/2026 "), "la hnay ", true},
      {hint(CaretHintType::Date, "19/12/2026", "hnay ", "19/12/2026 "), "la xhnay ", false},
      {hint(CaretHintType::WordCompletion, "chào", "ch", "chào "), "xin ch", true},
      {hint(CaretHintType::WordCompletion, "chào", "ch", "chào "), "xin chu", false},
      {hint(CaretHintType::WordCompletion, "chào", "", "chào "), "xin ", true},
      {hint(CaretHintType::WordCompletion, "chào", "", "chào "), "xin  ", false},
      {hint(CaretHintType::RetroOffer, "thanks", "thanhks ", "thanks "), "ok thanhks ", true},
      {hint(CaretHintType::RetroOffer, "thanks", "thanhks ", "thanks "), "ok thanhk ", false},
      {hint(static_cast<CaretHintType>(9), "x", "ab", "c"), "x ab", true},
      {hint(static_cast<CaretHintType>(9), "x", "ab", "c"), "xab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hintStillMatches(c.hint, tail(c.context, c.hint, 0)), c.matches)
        << caretHintLogName(c.hint.type) << " " << c.context;
  }
  // E-mail hints are read with 16 more units so that the "@" is in the text.
  CaretHint email = hint(CaretHintType::EmailDomain, "gmail.com", "", "ail.com");
  EXPECT_TRUE(hintStillMatches(email, tail("me an.nguyen@gm", email, 16)));
  // Text less replacement leaves "gm", which must still stand after the "@"; "gx" does not fit.
  EXPECT_FALSE(hintStillMatches(email, tail("me an.nguyen@gx", email, 16)));
  EXPECT_FALSE(hintStillMatches(email, tail("me an.nguyen gm", email, 16)));
}

TEST(DismissedHintWordsTest, KeepsOneEntryPerWordAndTheNewest300) {
  DismissedHintWords words;
  words.dismissWord(U"");
  EXPECT_EQ(words.size(), 0u);
  words.dismissWord(U"Hcoj");
  words.dismissWord(U"hcoj");
  EXPECT_EQ(words.size(), 1u);
  EXPECT_TRUE(words.isDismissedWord(U"HCOJ"));
  // With "hcoj" this makes 301 words, one above the limit, so the oldest is dropped and w0 to w299
  // remain.
  for (int i = 0; i < 300; ++i) words.dismissWord(U"w" + wideToU32(utf8ToUtf16(std::to_string(i))));
  EXPECT_EQ(words.size(), 300u);
  EXPECT_FALSE(words.isDismissedWord(U"hcoj"));
  EXPECT_TRUE(words.isDismissedWord(U"w0"));
  EXPECT_TRUE(words.isDismissedWord(U"w299"));
}

}  // namespace
}  // namespace sln::tip
