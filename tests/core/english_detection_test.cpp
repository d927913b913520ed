// English restores at the word end, the capital split, the English context and the restore notice.
#include "core/english_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/english_lists.h"
#include "core/settings_record.h"
#include "core/utf.h"
#include "tests/support/english_typist.h"

namespace sln {
namespace {

namespace b = option_bits;

TEST(EnglishLists, PerLengthCountsAndOrder) {
  struct Expected {
    const WordList* list;
    std::vector<std::pair<int, int>> counts;  // length, words
  };
  const Expected expected[] = {
      {&kCommonWordList, {{1, 1}, {2, 23}, {3, 70}, {4, 185}, {5, 85}, {6, 22}, {7, 10}, {8, 2}, {9, 1}, {10, 1}}},
      {&kDisturbedWordList,
       {{2, 1}, {3, 15}, {4, 102}, {5, 96}, {6, 104}, {7, 120}, {8, 100}, {9, 97}, {10, 69}, {11, 49}, {12, 19}}},
      {&kBeginningWordList, {{4, 390}, {5, 330}, {6, 225}, {7, 61}, {8, 7}, {9, 1}}},
      {&kAcronymWordList, {{3, 2}, {4, 3}}},
      {&kShortExceptionWordList, {{2, 3}}},
      {&kWExceptionWordList, {{3, 3}, {4, 1}, {5, 1}}},
      {&kHaveFormWordList, {{2, 1}, {3, 2}, {4, 1}, {6, 1}}},
      {&kDoubledVowelExceptionWordList, {{3, 10}}},
  };
  for (const Expected& x : expected) {
    ASSERT_EQ(x.list->blockCount, x.counts.size());
    for (size_t i = 0; i < x.counts.size(); ++i) {
      const WordListBlock& k = x.list->blocks[i];
      EXPECT_EQ(k.length, x.counts[i].first);
      EXPECT_EQ(k.count, x.counts[i].second) << "length " << int(k.length);
      for (int w = 1; w < k.count; ++w)
        EXPECT_LT(std::string(k.words + (w - 1) * k.length, k.length), std::string(k.words + w * k.length, k.length));
    }
  }
  auto total = [](const WordList& l) {
    int n = 0;
    for (size_t i = 0; i < l.blockCount; ++i) n += l.blocks[i].count;
    return n;
  };
  EXPECT_EQ(total(kFunctionWordList), 128);
  EXPECT_EQ(total(kTechWordList), 138);
  EXPECT_EQ(total(kShortWordList), 72);
  EXPECT_EQ(total(kStemWordList), 40);
  EXPECT_EQ(total(kInterjectionWordList), 34);
  EXPECT_EQ(total(kTechAbbreviationWordList), 33);
  EXPECT_EQ(total(kFunctionClassWordList), 111);
}

TEST(EnglishLists, Lookups) {
  EXPECT_TRUE(isCommonEnglishWord("the", 3));
  EXPECT_FALSE(isCommonEnglishWord("tets", 4));
  EXPECT_FALSE(isCommonEnglishWord("accessories", 11));  // the common list stops at 10 letters
  EXPECT_TRUE(inWordList(kDisturbedWordList, "accessories", 11));
  EXPECT_FALSE(inWordList(kDisturbedWordList, "tets", 4));
  EXPECT_FALSE(isEnglishBeginningKeys("tets", 4));
  EXPECT_TRUE(isEnglishBeginningKeys("acad", 4));
  EXPECT_FALSE(isCommonEnglishWord(nullptr, 3));
}

struct Case {
  const char* keys;  // ' ' commits, other non-letters end the word as a session would
  const char* field;
  uint32_t optionsOn = 0;
  uint32_t optionsOff = 0;
};

// Default settings, each case in a fresh engine.
TEST(EnglishRestore, Table) {
  const Case cases[] = {
      {"isn't ", "isn't "},                  // ín + apostrophe: is + n is a contraction stem
      {"caS ", "caS "},                      // a capital tone key after lower-case keys
      {"cas ", "cá "},
      {"TruowngfTHPT ", "TrườngTHPT "},      // a Vietnamese word before a run of capitals
      {"TruowngfAPI ", "TruowngfAPI "},   // API is a technical abbreviation: no split
      {"ASAP ", "ASAP "},
      {"test ", "tét "},                     // collision prefers Vietnamese by default
      {"test ", "test ", 0, b::kCollisionPrefersVietnamese},
      {"error ", "error "},
      {"coffee ", "coffee "},
      {"official ", "official "},
      {"www ", "www "},
      {"basa ", "bấ "},
      {"basa ", "báa ", b::kTeencode},
      {"tieengs ", "tiếng "},
      {"vieetj ", "việt "},
      {"the ", "the "},
      {"class ", "class "},
      {"address ", "address "},
      {"wow ", "wow "},
      {"ok ", "ok "},
      {"didn't ", "didn't "},               // did + n before the apostrophe
      {"guess ", "guess "},                 // a doubled last key of a listed word
      {"boss ", "boss "},
      {"off ", "of "},                      // ... unless what is left is English itself
      {"marry ", "mary "},
      {"borrow ", "borrow "},               // doubled keys inside words with an English beginning
      {"terrific ", "terrific "},
      {"cheese ", "cheese "},
      {"kissed ", "kissed "},
      {"keep ", "keep "},                   // kêp: a stop rime needs the acute or dot below
      {"kepj ", "kẹp "},
      {"i have been ", "i have been "},     // been after have in an English context
      {"been ", "bên "},
      {"the test ", "the test "},           // a common word in an English context
      {"vieetj test ", "việt tét "},
      {"the vieetj test ", "the việt tét "},  // a Vietnamese word ends the English context
      {"ISN'T ", "ISN'T "},
      {"VIEETJ ", "VIỆT "},
      {"DDUWOWNGF ", "ĐƯỜNG "},
      {"email ", "email "},
      {"zoom ", "zoom "},
      {"if ", "ì "},
      {"if ", "if ", b::kEnglishByFrequency},  // if: English 212 against Vietnamese 139
      {"tieengs anh ", "tiếng anh "},
  };
  for (const Case& c : cases) {
    EnglishTypist t((defaultEngineOptions() | c.optionsOn) & ~c.optionsOff);
    t.type(c.keys);
    EXPECT_EQ(t.field(), c.field) << "keys " << c.keys;
  }
}

TEST(EnglishRestore, NoticeForARestoredVietnameseWord) {
  EnglishTypist t(defaultEngineOptions() & ~b::kCollisionPrefersVietnamese);
  t.type("test");
  EngineEdit edit;
  engineCommitWithKey(&t.engine(), true, ' ', &edit);
  EXPECT_EQ(edit.kind, EditKind::Edit);
  RestoreNotice notice;
  ASSERT_TRUE(takeRestoreNotice(&t.engine(), &notice));
  EXPECT_EQ(std::u16string(notice.keys, size_t(notice.keysLength)), u"test");
  EXPECT_EQ(std::u16string(notice.vietnamese, size_t(notice.vietnameseLength)), u"tét");
  EXPECT_FALSE(takeRestoreNotice(&t.engine(), &notice));

  // A word that was never Vietnamese-looking gives no notice.
  EnglishTypist plain(defaultEngineOptions());
  plain.type("error");
  engineCommitWithKey(&plain.engine(), true, ' ', &edit);
  EXPECT_FALSE(takeRestoreNotice(&plain.engine(), &notice));
}

TEST(EnglishRestore, CapitalSplitWhileTyping) {
  EnglishTypist t(defaultEngineOptions());
  t.type("TruowngfTHPT");
  EXPECT_EQ(t.field(), "TrườngTHPT");
  EXPECT_EQ(t.engine().capitalSplit, 8);
  t.type("<<<<");  // the run gone, the split goes with it
  EXPECT_EQ(t.field(), "Trường");
  EXPECT_EQ(t.engine().capitalSplit, -1);
  EXPECT_EQ(findCapitalSplit(t.engine()), -1);
}

TEST(EnglishContext, ClassesOfCommittedWords) {
  struct Case {
    const char* keys;
    bool englishContext;
  } cases[] = {
      {"the ", true},           // a function word
      {"good ", false},         // one English word
      {"good man ", true},      // two in a row
      {"the vieetj ", false},   // Vietnamese ends it
      {"the bar ", true},       // a short English word keeps it
  };
  for (const Case& c : cases) {
    EnglishTypist t(defaultEngineOptions());
    t.type(c.keys);
    EXPECT_EQ(t.engine().englishContext != 0, c.englishContext) << c.keys;
  }
}

}  // namespace
}  // namespace sln
