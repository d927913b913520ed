// sln-hint: runs the caret-hint calculators (maths, number chips, dates) on a text, or
// prints the lunar date of a day, so they can be tried without Windows.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/utf.h"
#include "tip/caret_hint.h"
#include "tip/date_hint.h"
#include "tip/lunar_calendar.h"
#include "tip/maths_result.h"
#include "tip/number_chip.h"

namespace {

using namespace sln::tip;

// Takes the text before a caret from the command line and prints the hint it would produce, or
// prints the lunar date of a given day. The current local time feeds the date hints unless an
// option replaces the day. Malformed arguments end in the usage text and exit code 2.
int usage() {
  std::fputs(
      "usage: sln-hint [--today YYYY-MM-DD] TEXT\n"
      "       sln-hint --lunar YYYY-MM-DD\n"
      "TEXT is the text before the caret, e.g. \"12*3=\", \"1tr2 \", \"hôm nay \".\n",
      stderr);
  return 2;
}

bool parseDate(const char* text, CivilDate& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Ten characters and exactly three conversions: a fourth would mean that something follows the
  // day.
  if (std::strlen(text) != 10 || std::sscanf(text, "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1000 || y > 3000 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  // Converting to a day number and back exposes days the month lacks: 2023-02-30 does not return
  // as itself.
  CivilDate back = dateFromJdn(jdnFromDate(y, m, d));
  if (back.year != y || back.month != m || back.day != d) return false;
  out = back;
  return true;
}

CaretHint runCalculators(const std::u32string& text, const LocalTime& now) {
  // The order is the priority: a later calculator runs only if the earlier ones gave nothing.
  CaretHint hint = mathsHint(text);
  if (!hint.valid) hint = numberChip(text);
  // No typing core here: English keywords after an English word are not recognised.
  if (!hint.valid) hint = dateHintFor(text, now, HintWordChecks{});
  return hint;
}

}  // namespace

int main(int argc, char** argv) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  LocalTime now{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};

  int i = 1;
  if (argc == 3 && std::strcmp(argv[1], "--lunar") == 0) {
    CivilDate day;
    if (!parseDate(argv[2], day)) return usage();
    LunarDate lunar = lunarDateOf(jdnFromDate(day.year, day.month, day.day));
    std::printf("%d/%d%s/%d %s\n", lunar.day, lunar.month, lunar.leap ? " nhuận" : "", lunar.year,
                sln::utf32ToUtf8(lunarYearName(lunar.year)).c_str());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--today") == 0) {
    CivilDate day;
    if (argc < 3 || !parseDate(argv[2], day)) return usage();
    // Only the date is replaced; hour and minute stay those of the clock.
    now.year = day.year;
    now.month = day.month;
    now.day = day.day;
    i = 3;
  }
  // Exactly one text must remain: argc is 2 without --today and 4 with it.
  if (argc != i + 1 || argv[i][0] == '\0') return usage();

  CaretHint hint = runCalculators(sln::utf8ToUtf32(argv[i]), now);
  // A text without a hint prints nothing and still exits with 0.
  if (hint.valid) std::printf("%s: %s\n", caretHintLogName(hint.type), sln::utf16ToUtf8(hint.text).c_str());
  return 0;
}
