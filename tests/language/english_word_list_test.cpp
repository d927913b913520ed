// English word list: load validation, unsorted input and prefix lookups.
#include "language/english_word_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/blob_writer.h"

namespace sln {
namespace {

// Tests loading and lookup of the English word list. Well-formed blobs come from writeEnglishBlob,
// while raw lays the bytes out itself, in the order given and without checks, so a test can
// produce unsorted or invalid records. The layout is an 8-byte header with the magic and the
// count, then a length byte, a score byte and the letters of each word. raw fills only the low
// byte of the count, so it can describe at most 255 words.
std::vector<uint8_t> raw(std::vector<std::pair<std::string, uint8_t>> words) {
  std::vector<uint8_t> b{'S', 'L', 'E', '1', uint8_t(words.size()), 0, 0, 0};
  for (auto& [w, s] : words) {
    b.push_back(uint8_t(w.size()));
    b.push_back(s);
    b.insert(b.end(), w.begin(), w.end());
  }
  return b;
}

TEST(EnglishWordList, LooksUpWordsAndPrefixes) {
  std::vector<uint8_t> blob = writeEnglishBlob({{"hello", 200}, {"help", 190}, {"a", 250}, {"he", 240}, {"zoo", 5}});
  EnglishWordList list;
  ASSERT_TRUE(list.load(blob.data(), blob.size()));
  ASSERT_EQ(list.count(), 5u);
  EXPECT_TRUE(list.isEnglishWord("hello", 5));
  EXPECT_FALSE(list.isEnglishWord("hel", 3));
  EXPECT_FALSE(list.isEnglishWord("hellos", 6));
  // The sorted order is a, he, hello, help, zoo. "he" sorts before "hel", so the bound is index 2
  // and the words with that prefix follow one another from there.
  size_t i = list.englishLowerBound("hel", 3);
  EXPECT_EQ(list.record(i).word, "hello");
  EXPECT_EQ(list.record(i + 1).word, "help");
  EXPECT_EQ(list.englishLowerBound("zzz", 3), 5u);
  EXPECT_EQ(list.englishLowerBound("", 0), 0u);
  // value_or(0) turns a missing word into 0, so 5 shows that the word was found with its own
  // score.
  EXPECT_EQ(list.englishScore("zoo", 3).value_or(0), 5);
  EXPECT_FALSE(list.englishScore("zo", 2).has_value());
}

TEST(EnglishWordList, SortsRecordsThatAreOutOfOrderAndIgnoresTrailingBytes) {
  std::vector<uint8_t> blob = raw({{"cat", 1}, {"ab", 2}, {"abc", 3}, {"b", 4}});
  // The count in the header is still 4, so these three bytes belong to no record and must not make
  // the load fail.
  blob.insert(blob.end(), {0xFF, 0x00, 0x41});
  EnglishWordList list;
  ASSERT_TRUE(list.load(blob.data(), blob.size()));
  std::vector<std::string> words;
  for (size_t i = 0; i < list.count(); ++i) words.emplace_back(list.record(i).word);
  EXPECT_EQ(words, (std::vector<std::string>{"ab", "abc", "b", "cat"}));
  // "abc" moved from third to second place, and its score must have moved with it.
  EXPECT_EQ(list.englishScore("abc", 3).value_or(0), 3);
}

TEST(EnglishWordList, RejectsEachFailedCheck) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
  };
  // The last two cases differ in which check they reach. "abcdefgh" makes 18 bytes, room for (18 -
  // 8) / 3 = 3 records, so a count of 4 is too high. "abcdefg" plus one byte is also 18 bytes; a
  // count of 2 passes that bound, but the second record has one byte left for its two header
  // bytes.
  const Case cases[] = {
      {"7 bytes", [] { return std::vector<uint8_t>{'S', 'L', 'E', '1', 0, 0, 0}; }},
      {"magic", [] { auto b = raw({{"ok", 1}}); b[0] = 's'; return b; }},
      {"length 0", [] { return raw({{"ok", 1}, {"", 1}}); }},
      {"capital", [] { return raw({{"Ok", 1}}); }},
      {"digit", [] { return raw({{"o2", 1}}); }},
      {"record past the end", [] { auto b = raw({{"okay", 1}}); b.pop_back(); b.push_back(0); b[8] = 6; return b; }},
      {"N above (size - 8) / 3", [] { auto b = raw({{"abcdefgh", 1}}); b[4] = 4; return b; }},
      {"header bytes past the end", [] { auto b = raw({{"abcdefg", 1}}); b[4] = 2; b.push_back(1); return b; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = c.make();
    EnglishWordList list;
    // A refused list must still answer lookups, as one without words.
    EXPECT_FALSE(list.load(b.data(), b.size())) << c.name;
    EXPECT_TRUE(list.empty()) << c.name;
    EXPECT_EQ(list.englishLowerBound("a", 1), 0u) << c.name;
    EXPECT_FALSE(list.isEnglishWord("ok", 2)) << c.name;
  }
  // A count of zero is valid, so an empty list alone doesn't mean that the load failed.
  std::vector<uint8_t> none = raw({});
  EnglishWordList list;
  EXPECT_TRUE(list.load(none.data(), none.size()));
  EXPECT_EQ(list.count(), 0u);
}

}  // namespace
}  // namespace sln
