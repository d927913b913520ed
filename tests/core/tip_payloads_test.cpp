// The four WM_COPYDATA payloads: exact bytes, every size bound, and refusal leaving the
// record untouched.
#include "core/tip_payloads.h"

#include <gtest/gtest.h>

#include <vector>

namespace sln {
namespace {

// Checks the payload formats by building records, comparing their bytes and parsing them back,
// then probes each size limit from both sides. Raw buffers come from bytesOfSize, which fills with
// 0x41 and, from eight bytes up, writes a small kind into bytes 4 to 7, as the filler there would
// not be an accepted kind. Parsers receive pointer and length separately and report a
// PayloadStatus. Records are filled before a parse that should fail, so that a refusal can be seen
// to leave them unchanged. The last test covers a status word that packs a request id with a
// result code.
std::vector<uint8_t> bytesOfSize(size_t size, uint32_t kind = 1) {
  std::vector<uint8_t> bytes(size, 0x41);
  if (size >= 8) {
    bytes[4] = static_cast<uint8_t>(kind);
    bytes[5] = bytes[6] = bytes[7] = 0;
  }
  return bytes;
}

TEST(TipPayloadsTest, TagsAreTheFourLettersMostSignificantFirst) {
  // The letters are 0x53, 0x4C, 0x53 and 0x31, so this tag is 0x534C5331. The remaining tags are
  // pinned directly as numbers.
  EXPECT_EQ(kTagSls1, uint32_t{'S'} << 24 | uint32_t{'L'} << 16 | uint32_t{'S'} << 8 | '1');
  EXPECT_EQ(kTagSls2, 0x534C5332u);
  EXPECT_EQ(kTagSlh1, 0x534C4831u);
  EXPECT_EQ(kTagSlh2, 0x534C4832u);
}

TEST(TipPayloadsTest, TextToolPayloadIsLittleEndianFieldsThenUnits) {
  std::vector<uint8_t> bytes;
  ASSERT_EQ(buildTextToolPayload({0x01020304, 5, u"a\u1EBF"}, bytes), PayloadStatus::Ok);
  // Two 4-byte fields form an 8-byte header, and each UTF-16 unit follows low byte first: U+1EBF
  // becomes BF 1E. Two units make 12 bytes in total.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1, 5, 0, 0, 0, 'a', 0, 0xBF, 0x1E}));

  TextToolPayload parsed;
  ASSERT_EQ(parseTextToolPayload(bytes.data(), bytes.size(), parsed), PayloadStatus::Ok);
  EXPECT_EQ(parsed.requestId, 0x01020304u);
  EXPECT_EQ(parsed.tool, 5u);
  EXPECT_EQ(parsed.text, u"a\u1EBF");
}

TEST(TipPayloadsTest, TextToolBuildTakes20000UnitsAndRefusesOneMore) {
  std::vector<uint8_t> bytes;
  ASSERT_EQ(buildTextToolPayload({7, 0, std::u16string(20000, u'x')}, bytes), PayloadStatus::Ok);
  // 8 header bytes plus 2 × 20000 for the text.
  EXPECT_EQ(bytes.size(), 40008u);
  TextToolPayload parsed;
  ASSERT_EQ(parseTextToolPayload(bytes.data(), bytes.size(), parsed), PayloadStatus::Ok);
  EXPECT_EQ(parsed.text.size(), 20000u);

  EXPECT_EQ(buildTextToolPayload({7, 0, std::u16string(20001, u'x')}, bytes), PayloadStatus::TooLong);
  // The vector still held the 40008 bytes of the previous build, so a refused build has to empty
  // it.
  EXPECT_TRUE(bytes.empty());
}

struct SizeCase {
  size_t size;
  PayloadStatus want;
};

TEST(TipPayloadsTest, TextToolParseBounds) {
  // Where two faults meet, length decides before parity: 7 is odd but TooShort, and 40009 is odd
  // but TooLong. OddSize is given only inside the range from 8 to 40008.
  const SizeCase cases[] = {
      {0, PayloadStatus::TooShort},     {7, PayloadStatus::TooShort}, {8, PayloadStatus::Ok},
      {9, PayloadStatus::OddSize},      {10, PayloadStatus::Ok},      {40007, PayloadStatus::OddSize},
      {40008, PayloadStatus::Ok},       {40009, PayloadStatus::TooLong}, {40010, PayloadStatus::TooLong},
  };
  for (const SizeCase& c : cases) {
    // One spare byte keeps data() non-null even for size 0. An empty vector may return null, and
    // that would be reported as Missing instead of TooShort.
    std::vector<uint8_t> bytes = bytesOfSize(c.size + 1);
    TextToolPayload parsed{99, 98, u"kept"};
    EXPECT_EQ(parseTextToolPayload(bytes.data(), c.size, parsed), c.want) << c.size;
    if (c.want == PayloadStatus::Ok) {
      EXPECT_EQ(parsed.text.size(), (c.size - 8) / 2) << c.size;
    } else {
      EXPECT_EQ(parsed.requestId, 99u) << c.size;
      EXPECT_EQ(parsed.text, u"kept") << c.size;
    }
  }
  TextToolPayload parsed;
  // The length alone would be acceptable, so this isolates the null check.
  EXPECT_EQ(parseTextToolPayload(nullptr, 8, parsed), PayloadStatus::Missing);
}

TEST(TipPayloadsTest, SuggestionRequestBytesAndTheCutAt400Units) {
  std::vector<uint8_t> bytes = buildSuggestionRequest({0x11223344, 3, 0x80, u"ab"});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 3, 0, 0, 0, 0x80, 0, 0, 0, 'a', 0, 'b', 0}));

  EXPECT_EQ(buildSuggestionRequest({1, 1, 0, std::u16string(400, u'y')}).size(), 812u);
  // Unlike the text tool builder, this one cuts: the three z fall away and the result has the same
  // 812 bytes, 12 for the header and 2 × 400 for the text.
  std::u16string longer = std::u16string(400, u'y') + u"zzz";
  bytes = buildSuggestionRequest({1, 1, 0, longer});
  ASSERT_EQ(bytes.size(), 812u);
  SuggestionRequest parsed;
  ASSERT_EQ(parseSuggestionPayload(bytes.data(), bytes.size(), parsed), PayloadStatus::Ok);
  EXPECT_EQ(parsed.text, std::u16string(400, u'y'));
  EXPECT_EQ(buildSuggestionRequest({1, 4, 0, u""}).size(), 12u);
}

TEST(TipPayloadsTest, SuggestionReplyRoundTripKeepsNulUnits) {
  std::u16string answer = u"t\u1EA1i";
  // Appended separately because a string made from a plain literal would end at the first NUL. The
  // text length must come from the byte count, or the x would be lost.
  answer.push_back(u'\0');
  answer += u"x";
  std::vector<uint8_t> bytes = buildSuggestionReply({42, 2, 0, answer});
  SuggestionReply parsed;
  ASSERT_EQ(parseSuggestionReply(bytes.data(), bytes.size(), parsed), PayloadStatus::Ok);
  EXPECT_EQ(parsed.jobId, 42u);
  EXPECT_EQ(parsed.kind, 2u);
  EXPECT_EQ(parsed.value, 0u);
  EXPECT_EQ(parsed.text, answer);
}

TEST(TipPayloadsTest, SuggestionParseBoundsAndKinds) {
  // The same order of checks as for the text tool, with a 12-byte header and an upper limit of
  // 812. 813 is therefore TooLong rather than OddSize, and 40008, the largest text tool payload,
  // is refused here.
  const SizeCase sizes[] = {
      {11, PayloadStatus::TooShort}, {12, PayloadStatus::Ok},      {13, PayloadStatus::OddSize},
      {811, PayloadStatus::OddSize}, {812, PayloadStatus::Ok},     {813, PayloadStatus::TooLong},
      {814, PayloadStatus::TooLong}, {40008, PayloadStatus::TooLong},
  };
  for (const SizeCase& c : sizes) {
    // Kind 2 is accepted and differs from the 1 placed in both records below, so a successful
    // parse is visible as a change.
    std::vector<uint8_t> bytes = bytesOfSize(c.size + 1, 2);
    SuggestionRequest request{5, 1, 6, u"kept"};
    SuggestionReply reply{5, 1, 6, u"kept"};
    EXPECT_EQ(parseSuggestionPayload(bytes.data(), c.size, request), c.want) << c.size;
    EXPECT_EQ(parseSuggestionReply(bytes.data(), c.size, reply), c.want) << c.size;
    if (c.want != PayloadStatus::Ok) {
      EXPECT_EQ(request.text, u"kept");
      EXPECT_EQ(reply.jobId, 5u);
    } else {
      EXPECT_EQ(request.kind, 2u);
      EXPECT_EQ(reply.text.size(), (c.size - 12) / 2);
    }
  }
  const struct {
    uint32_t kind;
    PayloadStatus want;
  } kinds[] = {{0, PayloadStatus::BadKind}, {1, PayloadStatus::Ok}, {4, PayloadStatus::Ok},
               {5, PayloadStatus::BadKind}, {0x100, PayloadStatus::BadKind}};
  for (const auto& c : kinds) {
    // The builder writes whatever kind it is given; refusing anything outside 1 to 4 is left to
    // the two parsers.
    std::vector<uint8_t> bytes = buildSuggestionRequest({1, c.kind, 0, u"w"});
    SuggestionRequest request;
    SuggestionReply reply;
    EXPECT_EQ(parseSuggestionPayload(bytes.data(), bytes.size(), request), c.want) << c.kind;
    EXPECT_EQ(parseSuggestionReply(bytes.data(), bytes.size(), reply), c.want) << c.kind;
  }
  SuggestionRequest request;
  EXPECT_EQ(parseSuggestionPayload(nullptr, 12, request), PayloadStatus::Missing);
}

TEST(TipPayloadsTest, TextToolStatusWord) {
  uint64_t packed = packTextToolStatus(0x0FFFFFFF, TextToolStatus::Replaced);
  // The id moves up four bits and the code fills the low four: 0x0FFFFFFF becomes 0xFFFFFFF0, plus
  // 3. The id uses 28 bits, so the result still fits in 32. In the same way, id 5 with code 4
  // gives 0x54.
  EXPECT_EQ(packed, 0xFFFFFFF3u);
  EXPECT_EQ(requestIdOfTextToolStatus(packed), 0x0FFFFFFFu);
  EXPECT_EQ(codeOfTextToolStatus(packed), 3);
  EXPECT_EQ(packTextToolStatus(5, TextToolStatus::NotDone), 0x54u);
}

}  // namespace
}  // namespace sln
