// Suggestion service: one-time loading, the cached typo source, and the answers of each job kind.
#include "language/suggestion_service.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf.h"
#include "fake_language_data.h"

namespace sln {
namespace {

using testing::FakeLanguageData;

// In these tests kind 1 asks for a typo correction, 2 for tones and 3 for a completion. The value
// matters to typo jobs, where it carries the options.
SuggestionRequest job(uint32_t kind, std::u16string text, uint32_t value = 0) {
  SuggestionRequest r;
  r.jobId = 7;
  r.kind = kind;
  r.value = value;
  r.text = std::move(text);
  return r;
}

std::string u8(const std::u16string& s) { return utf16ToUtf8(s); }

TEST(SuggestionService, LoaderRunsOnceAndAFailedLoadAnswersNothing) {
  int calls = 0;
  SuggestionService failed([&]() -> const LanguageData* {
    ++calls;
    return nullptr;
  });
  // Constructing the service does not load anything; the first request does.
  EXPECT_EQ(calls, 0);
  for (uint32_t kind : {1u, 2u, 3u}) EXPECT_EQ(u8(failed.answer(job(kind, u"bsn"))), "");
  EXPECT_FALSE(failed.isKnownSyllable("ban"));
  // Three jobs and one lookup share a single call, so a null result is remembered and not retried.
  EXPECT_EQ(calls, 1);

  FakeLanguageData fake({{"ban", 230}});
  calls = 0;
  SuggestionService service([&]() -> const LanguageData* {
    ++calls;
    return &fake.data;
  });
  EXPECT_TRUE(service.isKnownSyllable("ban"));
  EXPECT_EQ(u8(service.answer(job(1, u"bsn"))), "ban");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(service.languageData(), &fake.data);

  // Here loading succeeds but the lexicon has no entries, which must give the same empty answers
  // as a failed load.
  FakeLanguageData noLexicon({});
  SuggestionService empty([&]() -> const LanguageData* { return &noLexicon.data; });
  EXPECT_EQ(u8(empty.answer(job(1, u"bsn"))), "");
  EXPECT_FALSE(empty.isKnownSyllable("ban"));
}

TEST(SuggestionService, TypoJobsReuseTheSourceForTheSameOptions) {
  FakeLanguageData fake({{"ban", 230}, {"hòa", 200}});
  SuggestionService service([&]() -> const LanguageData* { return &fake.data; });
  EXPECT_EQ(u8(service.answer(job(1, u"bsn", 5))), "ban");
  const app::typo::Source* first = service.typoSource();
  EXPECT_EQ(u8(service.answer(job(1, u"Bsn", 5))), "Ban");
  EXPECT_EQ(service.typoSource(), first);
  EXPECT_EQ(u8(service.answer(job(1, u"bsn", 6))), "ban");
  // Checked through the options, since comparing pointers would prove little: a replaced source
  // could land at the old address.
  EXPECT_EQ(service.typoOptions(), 6);
  EXPECT_EQ(u8(service.answer(job(1, u"ba"))), "");
  EXPECT_EQ(u8(service.answer(job(1, u""))), "");
  // Modern and old tone placement are both syllables.
  EXPECT_TRUE(service.isKnownSyllable("hoà"));
  EXPECT_TRUE(service.isKnownSyllable("hòa"));
  // Tone placement is evened out, but the tone itself still counts: hoa without one is another
  // syllable.
  EXPECT_FALSE(service.isKnownSyllable("hoa"));
}

TEST(SuggestionService, CompletionJobs) {
  FakeLanguageData fake({{"tin", 200}, {"tiền", 160}, {"ti", 100}, {"em", 250}});
  SuggestionService service([&]() -> const LanguageData* { return &fake.data; });
  // The text holds exactly three fields split by U+001F, and the last may be empty. Two or four
  // fields give no answer.
  EXPECT_EQ(u8(service.answer(job(3, u"em ti\x1Fti\x1Fti"))), "tin");
  EXPECT_EQ(u8(service.answer(job(3, u"Ti\x1FTi\x1F"))), "Tin");
  for (const char16_t* bad : {u"em ti\x1Fti", u"em ti\x1Fti\x1Fti\x1F", u"em ti", u"em. \x1F\x1F"})
    EXPECT_EQ(u8(service.answer(job(3, bad))), "") << u8(bad);
  EXPECT_EQ(u8(service.answer(job(5, u"em ti\x1Fti\x1Fti"))), "");
  // The literal is split because the e of em is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(u8(service.answer(job(4, u"1\x1F" u"em\x1F\x1F"))), "");

}

TEST(SuggestionService, TonesJobAnswersOnlyAChange) {
  const LanguageData* data = languageData();
  ASSERT_NE(data, nullptr);
  SuggestionService service([&] { return data; });
  std::u16string toned = service.answer(job(2, u"xin chao cac ban"));
  EXPECT_FALSE(toned.empty());
  EXPECT_NE(toned, u"xin chao cac ban");
  // Feeding the toned text back must change nothing, and an unchanged text is answered with an
  // empty string.
  EXPECT_EQ(u8(service.answer(job(2, toned))), "");
  // Repeated calls must give the same result, not a fresh service each time.
  EXPECT_EQ(ensureSuggestionService(), ensureSuggestionService());
}

}  // namespace
}  // namespace sln
