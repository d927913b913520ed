// Date keywords, the dates they mean and the next Lunar New Year.
#include "tip/date_hint.h"

#include <cstdio>

#include "core/unicode.h"
#include "tip/english_ascii_word.h"
#include "tip/hint_text.h"
#include "tip/lunar_calendar.h"

namespace sln::tip {
namespace {

// Turns a date keyword before a trailing space into a hint. dateHintFor splits off the last two
// tokens, dateKeywordKind classifies them and buildDateHint checks them against the text again
// before it fills the hint. The kind travels with the kDateMeant bit because kDateToday is 0 and
// would otherwise look like no keyword. The only state kept between calls is the per-thread Tết
// text.
struct TwoWordKeyword {
  std::u32string_view first;
  std::u32string_view second;
  uint8_t kind;
};
constexpr TwoWordKeyword kTwoWordKeywords[] = {
    {U"hôm", U"nay", kDateToday},         {U"ngày", U"mai", kDateTomorrow},
    {U"hôm", U"qua", kDateYesterday},     {U"bây", U"giờ", kDateNow},
    {U"âm", U"lịch", kDateLunarToday},    {U"ngày", U"âm", kDateLunarToday},
};

struct EnglishKeyword {
  std::u32string_view word;
  uint8_t kind;
};
constexpr EnglishKeyword kEnglishKeywords[] = {
    {U"today", kDateToday}, {U"tomorrow", kDateTomorrow}, {U"yesterday", kDateYesterday}, {U"now", kDateNow}};

// Keywords are compared composed and lower-cased, whatever form the field holds.
std::u32string folded(std::u32string_view word) { return composeNfc(lowerU32(word)); }

// Both tokens are folded before the comparison, so the table entries must be lower-case and
// composed. An empty first token can't match.
const TwoWordKeyword* findTwoWord(std::u32string_view first, std::u32string_view second) {
  if (first.empty()) return nullptr;
  std::u32string f = folded(first);
  std::u32string s = folded(second);
  for (const TwoWordKeyword& k : kTwoWordKeywords) {
    if (k.first == f && k.second == s) return &k;
  }
  return nullptr;
}

std::u32string ascii(const char* text) {
  std::u32string out;
  for (; *text; ++text) out.push_back(static_cast<char32_t>(static_cast<unsigned char>(*text)));
  return out;
}

std::u32string dayMonthYear(const CivilDate& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d", d.day, d.month, d.year);
  return ascii(buffer);
}

// Tết text per thread, for the day it was computed on.
struct TetCache {
  int64_t day = 0;
  std::u32string text;
};

const std::u32string& nextTetText(int64_t today, int year) {
  thread_local TetCache cache;
  // The empty text marks a cache not filled yet; after that the day number alone decides, so year
  // must be the year of today.
  if (cache.day != today || cache.text.empty()) {
    int64_t tet = tetDay(year);
    // On the day of Tết itself the date stays this year's; the next year is taken only from the
    // day after.
    if (tet < today) tet = tetDay(year + 1);
    cache.day = today;
    cache.text = dayMonthYear(dateFromJdn(tet));
  }
  return cache.text;
}

}  // namespace

// Example: "hôm nay " has 8 code points, so end is 7, start stops at 4 and second is "nay"; first
// is then the 3 before the space, "hôm". Both outputs are cleared first, so they are empty on
// failure.
bool splitLastTwoTokens(std::u32string_view text, std::u32string& first, std::u32string& second) {
  first.clear();
  second.clear();
  if (text.size() < 2 || text.back() != U' ') return false;
  size_t end = text.size() - 1;
  size_t start = end;
  while (start > 0 && !isSpaceCodePoint(text[start - 1])) --start;
  // Two spaces at the end leave no token directly before the last one.
  if (start == end) return false;
  second = text.substr(start, end - start);
  // Only a single plain space joins the tokens. After a tab, a line break or a second space, first
  // stays empty and the call still succeeds.
  if (start > 0 && text[start - 1] == U' ') {
    size_t firstEnd = start - 1;
    size_t firstStart = firstEnd;
    while (firstStart > 0 && !isSpaceCodePoint(text[firstStart - 1])) --firstStart;
    first = text.substr(firstStart, firstEnd - firstStart);
  }
  return true;
}

uint16_t dateKeywordKind(char32_t trigger, std::u32string_view first, std::u32string_view second,
                         const HintWordChecks& checks) {
  // The longest keyword token, "yesterday", has 9 letters. The length is measured before folding,
  // so combining marks count too.
  if (trigger != U' ' || second.empty() || second.size() > 9) return 0;
  if (const TwoWordKeyword* k = findTwoWord(first, second)) return kDateMeant | k->kind;
  std::u32string s = folded(second);
  if (s == U"tết") return kDateMeant | kDateNextTet;
  if (s == U"âl") return kDateMeant | kDateLunarToday;
  // The tests above for "tết" and "âl" work without a first token; the English keywords below need
  // one to judge the language by.
  if (first.empty()) return 0;
  for (const EnglishKeyword& k : kEnglishKeywords) {
    if (s == k.word) return isEnglishAsciiWord(lowerU32(first), checks) ? kDateMeant | k.kind : 0;
  }
  return 0;
}

CaretHint buildDateHint(std::u32string_view text, std::u32string_view first, std::u32string_view second,
                        uint8_t kind, const LocalTime& now) {
  CaretHint hint;
  std::u32string expected;
  // The first token is replaced only when it belongs to the keyword: "hôm nay " is expected whole,
  // but after "for today " only "today " is.
  if (findTwoWord(first, second)) {
    expected = first;
    expected.push_back(U' ');
  }
  expected += second;
  expected.push_back(U' ');
  if (!endsWithWord(text, expected)) return hint;

  // Going through a day number lets plain +1 and -1 cross month and year ends, so 31/12 plus one
  // day becomes 01/01 of the next year.
  int64_t today = jdnFromDate(now.year, now.month, now.day);
  std::u32string date;
  switch (kind) {
    case kDateToday: date = dayMonthYear(dateFromJdn(today)); break;
    case kDateTomorrow: date = dayMonthYear(dateFromJdn(today + 1)); break;
    case kDateYesterday: date = dayMonthYear(dateFromJdn(today - 1)); break;
    case kDateNow: {
      char buffer[16];
      std::snprintf(buffer, sizeof(buffer), "%02d:%02d", now.hour, now.minute);
      date = ascii(buffer);
      break;
    }
    case kDateLunarToday: date = lunarDateText(lunarDateOf(today)); break;
    case kDateNextTet: date = nextTetText(today, now.year); break;
    default: return hint;
  }
  hint.type = CaretHintType::Date;
  hint.text = u32ToWide(date);
  hint.expected = u32ToWide(expected);
  // Tết keeps its keyword in front of the date, as typed; the other kinds replace the keyword with
  // the result. The space goes back in because expected includes it.
  std::u32string replacement = kind == kDateNextTet ? std::u32string(second) + U' ' + date : date;
  replacement.push_back(U' ');
  hint.replacement = u32ToWide(replacement);
  hint.valid = true;
  return hint;
}

CaretHint dateHintFor(std::u32string_view text, const LocalTime& now, const HintWordChecks& checks) {
  std::u32string first, second;
  if (!splitLastTwoTokens(text, first, second)) return CaretHint{};
  uint16_t kind = dateKeywordKind(U' ', first, second, checks);
  if (!(kind & kDateMeant)) return CaretHint{};
  // The low byte is the DateKind; the mask drops the kDateMeant bit.
  return buildDateHint(text, first, second, static_cast<uint8_t>(kind & 0xFF), now);
}

}  // namespace sln::tip
