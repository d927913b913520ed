/*
 * Checks a JSON reader and writer that handle only one flat object with string keys and string
 * values. Tables of accepted and rejected texts drive the reader, and cutting a valid text at
 * every length adds the incomplete ones. The writer is compared with exact text first and then
 * read back by the reader, so the two must agree on escaping. The last test calls the low-level
 * helpers directly, because their handling of the position does not show through the object
 * functions.
 */
#include "app/flat_json.h"

#include <gtest/gtest.h>

#include <vector>

namespace sln::app {
namespace {

struct ValidCase {
  const char* name;
  std::string text;
  JsonObject want;
};

// In raw strings the escapes reach the parser unread, while \x in ordinary ones is already a byte.
// A surrogate pair becomes one character: D83D and DE00 give U+1F600, four bytes. A lone surrogate
// is kept as three bytes, ED A0 80 for D800. Where "A" follows such bytes the literal is split, or
// the compiler would read \x80A as one escape.
const ValidCase kValidCases[] = {
    {"empty object", "{}", {}},
    {"spaces around every token", " \t\r\n{ \"a\" : \"b\" , \"c\"\n:\r\"d\"\t} \r\n", {{"a", "b"}, {"c", "d"}}},
    {"empty object with spaces", "{ \n }", {}},
    {"bom", "\xEF\xBB\xBF{\"a\":\"b\"}", {{"a", "b"}}},
    {"empty key and value", "{\"\":\"\"}", {{"", ""}}},
    {"named escapes", R"({"k":"\"\/\\\b\f\n\r\t"})", {{"k", "\"/\\\b\f\n\r\t"}}},
    {"u escape two bytes", R"({"k":"\u00e1"})", {{"k", "\xC3\xA1"}}},
    {"u escape upper hex", R"({"k":"\u1EC7\u00C1"})", {{"k", "\xE1\xBB\x87\xC3\x81"}}},
    {"u escape nul", R"({"k":"a\u0000b"})", {{"k", std::string("a\0b", 3)}}},
    {"surrogate pair", R"({"k":"\ud83d\ude00"})", {{"k", "\xF0\x9F\x98\x80"}}},
    {"lone high", R"({"k":"\uD800"})", {{"k", "\xED\xA0\x80"}}},
    {"lone high then text", R"({"k":"\uD800x"})", {{"k", "\xED\xA0\x80x"}}},
    {"lone low", R"({"k":"\uDC00"})", {{"k", "\xED\xB0\x80"}}},
    {"low then high is two units", R"({"k":"\uDC00\uD800"})", {{"k", "\xED\xB0\x80\xED\xA0\x80"}}},
    {"high then plain escape read alone", R"({"k":"\uD800\u0041"})", {{"k", "\xED\xA0\x80" "A"}}},
    {"high then named escape", R"({"k":"\uD800\n"})", {{"k", "\xED\xA0\x80\n"}}},
    {"high high low", R"({"k":"\uD800\uD83D\uDE00"})", {{"k", "\xED\xA0\x80\xF0\x9F\x98\x80"}}},
    {"raw bytes copied unchecked", "{\"\x01\t\xFF\":\"\xC3\x28\"}", {{"\x01\t\xFF", "\xC3\x28"}}},
    {"later duplicate wins", R"({"k":"1","k":"2"})", {{"k", "2"}}},
    {"order of input does not matter", R"({"b":"2","a":"1"})", {{"a", "1"}, {"b", "2"}}},
};

// These mark the edges of what is accepted: one byte order mark but not two, and only space, tab,
// CR and LF as white space. A lone high surrogate is valid, but a broken escape after it still
// fails the whole text.
const struct InvalidCase {
  const char* name;
  std::string text;
} kInvalidCases[] = {
    {"empty text", ""},
    {"only spaces", " \r\n\t"},
    {"only bom", "\xEF\xBB\xBF"},
    {"bom twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}"},
    {"trailing comma", R"({"a":"b",})"},
    {"leading comma", R"({,"a":"b"})"},
    {"double comma", R"({"a":"b",,"c":"d"})"},
    {"number value", R"({"a":1})"},
    {"true value", R"({"a":true})"},
    {"null value", R"({"a":null})"},
    {"nested object", R"({"a":{"b":"c"}})"},
    {"array value", R"({"a":["b"]})"},
    {"array at top", R"(["a"])"},
    {"string at top", R"("a")"},
    {"text after object", R"({"a":"b"} x)"},
    {"second object", "{}{}"},
    {"no colon", R"({"a" "b"})"},
    {"missing value", R"({"a":})"},
    {"unquoted key", R"({a:"b"})"},
    {"single quotes", R"({'a':'b'})"},
    {"no closing brace", R"({"a":"b")"},
    {"no closing quote", R"({"a":"b})"},
    {"unknown escape", R"({"a":"\x41"})"},
    {"upper case escape letter", R"({"a":"\N"})"},
    {"short u escape", R"({"a":"\u12"})"},
    {"u escape with non-hex", R"({"a":"\u12g4"})"},
    {"backslash at end", "{\"a\":\"\\"},
    {"high surrogate then bad escape", R"({"a":"\uD800\uZZZZ"})"},
    {"high surrogate then short escape", R"({"a":"\uD800\uDC0"})"},
    {"form feed is not space", "{\f}"},
    {"no-break space is not space", "{\xC2\xA0}"},
};

TEST(FlatJsonTest, ReadsValidObjects) {
  for (const ValidCase& c : kValidCases) {
    // The stale entry shows that a successful parse replaces the object instead of adding to it.
    JsonObject got{{"stale", "x"}};
    EXPECT_EQ(parseJsonObject(c.text, got), JsonStatus::Ok) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(FlatJsonTest, RejectsEverythingElse) {
  for (const InvalidCase& c : kInvalidCases) {
    JsonObject got;
    EXPECT_EQ(parseJsonObject(c.text, got), JsonStatus::Invalid) << c.name;
  }
}

TEST(FlatJsonTest, EveryTruncationOfAnObjectIsInvalid) {
  const std::string text = "\xEF\xBB\xBF{ \"ko\" : \"kh\xC3\xB4ng\", \"e\\u0301\":\"\\ud83d\\ude00\\t\" }";
  JsonObject got;
  ASSERT_EQ(parseJsonObject(text, got), JsonStatus::Ok);
  // The closing brace is the last non-space byte, so every shorter prefix must fail.
  const size_t brace = text.rfind('}');
  // The last cut removes only the closing brace. The others fall inside the byte order mark, the
  // escapes and the surrogate pair as well, where a reader could run past the end.
  for (size_t cut = 0; cut <= brace; ++cut) {
    EXPECT_EQ(parseJsonObject(std::string_view(text).substr(0, cut), got), JsonStatus::Invalid) << cut;
  }
}

TEST(FlatJsonTest, QuotesWithTheFixedEscaping) {
  EXPECT_EQ(jsonQuote(""), "\"\"");
  EXPECT_EQ(jsonQuote("\t\x01/"), R"("\t\u0001/")");
  EXPECT_EQ(jsonQuote("\"\\\n\r\b\f\x1F\x7F"), "\"\\\"\\\\\\n\\r\\u0008\\u000c\\u001f\x7F\"");
  // The explicit length is needed because a plain "\0" literal would make an empty string.
  EXPECT_EQ(jsonQuote(std::string("\0", 1)), R"("\u0000")");
  EXPECT_EQ(jsonQuote("kh\xC3\xB4ng"), "\"kh\xC3\xB4ng\"");
}

TEST(FlatJsonTest, WritesCompactSortedObjects) {
  EXPECT_EQ(writeJsonObject({}), "{}");
  // Keys are sorted by unsigned byte value: Z (5A), a (61), b (62), then the C3 that starts the
  // accented letter.
  EXPECT_EQ(writeJsonObject({{"b", "2"}, {"a", "1"}, {"\xC3\xA1", "x"}, {"Z", "z"}}),
            "{\"Z\":\"z\",\"a\":\"1\",\"b\":\"2\",\"\xC3\xA1\":\"x\"}");
  // Vietnamese keys stay raw UTF-8.
  EXPECT_EQ(writeJsonObject({{"vn", "Vi\xE1\xBB\x87t"}}), "{\"vn\":\"Vi\xE1\xBB\x87t\"}");
}

TEST(FlatJsonTest, WriterOutputReadsBack) {
  JsonObject all;
  std::string everyByte;
  // Puts all 256 byte values into both a key and a value, so nothing may be lost or altered even
  // where the bytes are not valid UTF-8.
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  all[everyByte] = everyByte;
  all[""] = "";
  all["\xED\xA0\x80"] = "lone surrogate bytes pass through";
  all["quote\"back\\slash"] = "/";
  JsonObject back;
  ASSERT_EQ(parseJsonObject(writeJsonObject(all), back), JsonStatus::Ok);
  EXPECT_EQ(back, all);
}

TEST(FlatJsonTest, StringAndHexHelpersMovePositionOnlyOnSuccess) {
  std::string out;
  size_t pos = 2;
  EXPECT_EQ(parseJsonString("x \"ab\\n\" y", pos, out), JsonStatus::Ok);
  EXPECT_EQ(out, "ab\n");
  // The string starts at index 2 and its closing quote is at 7, so the position ends just after it
  // at 8.
  EXPECT_EQ(pos, 8u);
  pos = 0;
  EXPECT_EQ(parseJsonString("ab", pos, out), JsonStatus::Invalid);
  EXPECT_EQ(parseJsonString("\"ab", pos, out), JsonStatus::Invalid);
  // Both failures leave the position at 0, even the second, which had read up to the end looking
  // for its closing quote.
  EXPECT_EQ(pos, 0u);
  pos = 5;
  EXPECT_EQ(parseJsonString("\"\"", pos, out), JsonStatus::Invalid);  // past the end

  pos = 1;
  skipJsonSpace("x \t\r\ny", pos);
  EXPECT_EQ(pos, 5u);
  // A position already past the end must stay put and not be pulled back to the length.
  pos = 9;
  skipJsonSpace("  ", pos);
  EXPECT_EQ(pos, 9u);

  EXPECT_EQ(parseHex4("u00E1", 1), 0x00E1);
  EXPECT_EQ(parseHex4("ffFF", 0), 0xFFFF);
  EXPECT_FALSE(parseHex4("00E", 0));
  // From index 1 only three digits remain, so this fails like the short text above it.
  EXPECT_FALSE(parseHex4("00E1", 1));
  EXPECT_FALSE(parseHex4("00E1", 9));
  EXPECT_FALSE(parseHex4("0x12", 0));
}

}  // namespace
}  // namespace sln::app
