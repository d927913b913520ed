#include "tip/lunar_calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "core/utf.h"

namespace sln::tip {
namespace {

#include "tests/data/lunar/lunar_years.inc"

std::string text(const LunarDate& d) { return utf32ToUtf8(lunarDateText(d)); }

TEST(LunarCalendarTest, NewMoonMatchesWorkedExample) {
  // The worked example of the new-moon series: k = -283 is 1977 February 18, 3h37m TD.
  EXPECT_NEAR(newMoonJde(-283), 2443192.65118, 0.00002);
  EXPECT_NEAR(newMoonJde(0), 2451550.26, 0.02);  // 2000 January 6, 18h14m
}

TEST(LunarCalendarTest, DayNumbersRoundTrip) {
  EXPECT_EQ(jdnFromDate(2000, 1, 1), 2451545);
  EXPECT_EQ(jdnFromDate(1900, 1, 1), 2415021);
  for (int64_t j = jdnFromDate(1899, 12, 1); j < jdnFromDate(2101, 2, 1); ++j) {
    CivilDate d = dateFromJdn(j);
    ASSERT_EQ(jdnFromDate(d.year, d.month, d.day), j);
  }
}

TEST(LunarCalendarTest, DeltaTFollowsThePolynomials) {
  // At whole decimal years, one per polynomial (seconds).
  auto seconds = [](double year) { return deltaT(2451545.0 + (year - 2000) * 365.25) * 86400; };
  EXPECT_NEAR(seconds(1900), -51.087, 0.001);  // the first polynomial also serves earlier years
  EXPECT_NEAR(seconds(1950), 29.07, 0.001);
  EXPECT_NEAR(seconds(1975), 45.45, 0.001);
  EXPECT_NEAR(seconds(2000), 63.86, 0.001);
  EXPECT_NEAR(seconds(2010), 66.7006, 0.001);
  EXPECT_NEAR(seconds(2100), 202.74, 0.001);
  EXPECT_NEAR(seconds(2200), 442.08, 0.001);
}

TEST(LunarCalendarTest, KnownDates) {
  struct Case {
    int y, m, d;
    const char* want;
  };
  const Case kCases[] = {
      {2024, 2, 10, "1/1 năm Giáp Thìn"},     {2024, 2, 9, "30/12 năm Quý Mão"},
      {2023, 3, 22, "1/2 nhuận năm Quý Mão"}, {2023, 2, 20, "1/2 năm Quý Mão"},
      {2023, 1, 22, "1/1 năm Quý Mão"},       {2025, 1, 29, "1/1 năm Ất Tỵ"},
      {2024, 9, 17, "15/8 năm Giáp Thìn"},    {1985, 1, 21, "1/1 năm Ất Sửu"},
      {2033, 12, 22, "1/11 nhuận năm Quý Sửu"}, {2007, 2, 17, "1/1 năm Đinh Hợi"},
      {1968, 1, 29, "1/1 năm Mậu Thân"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(text(lunarDateOf(jdnFromDate(c.y, c.m, c.d))), c.want) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(LunarCalendarTest, YearNames) {
  EXPECT_EQ(utf32ToUtf8(lunarYearName(2024)), "Giáp Thìn");
  EXPECT_EQ(utf32ToUtf8(lunarYearName(1900)), "Canh Tý");
  EXPECT_EQ(utf32ToUtf8(lunarYearName(2100)), "Canh Thân");
  EXPECT_EQ(utf32ToUtf8(lunarYearName(1984)), "Giáp Tý");
}

TEST(LunarCalendarTest, EveryTetMatchesTheTable) {
  for (const LunarYearRow& row : kLunarYears) {
    EXPECT_EQ(tetDay(row.year), jdnFromDate(row.tetYear, row.tetMonth, row.tetDay)) << row.year;
  }
}

// The UTC+7 calendar departs from China's published one exactly in the listed years.
TEST(LunarCalendarTest, DiffersFromTheChineseCalendarInTheListedYears) {
  std::set<int> listed(std::begin(kDifferFromChinese), std::end(kDifferFromChinese));
  for (const LunarYearRow& row : kLunarYears) {
    if (row.pubYear == 0) continue;
    bool differs = row.tetYear != row.pubYear || row.tetMonth != row.pubMonth || row.tetDay != row.pubDay ||
                   row.leap != row.pubLeap;
    EXPECT_EQ(differs, listed.count(row.year) == 1) << row.year;
  }
}

TEST(LunarCalendarTest, PublishedYearsAgree) {
  for (const PublishedYear& p : kPublished) {
    const LunarYearRow& row = kLunarYears[p.year - 1900];
    ASSERT_EQ(row.year, p.year);
    EXPECT_EQ(tetDay(p.year), jdnFromDate(p.tetYear, p.tetMonth, p.tetDay)) << p.year;
    EXPECT_EQ(jdnFromDate(row.tetYear, row.tetMonth, row.tetDay), jdnFromDate(p.tetYear, p.tetMonth, p.tetDay));
    if (p.leap >= 0) {
      EXPECT_EQ(row.leap, p.leap) << p.year;
    }
  }
}

// The lunar date of each day follows from the day before; along the way collect every Tết
// and leap month to hold them against the table.
TEST(LunarCalendarTest, EveryDayFollowsTheDayBefore) {
  int64_t first = jdnFromDate(1900, 1, 1);
  int64_t last = jdnFromDate(2100, 12, 31);
  std::map<int, int64_t> tets;
  std::map<int, int> leaps;
  LunarDate prev = lunarDateOf(first - 1);
  int monthLength = 0;
  bool fullMonthSeen = false;
  for (int64_t j = first; j <= last; ++j) {
    LunarDate d = lunarDateOf(j);
    if (d.day == 1) {
      if (fullMonthSeen) {
        ASSERT_TRUE(prev.day == 29 || prev.day == 30) << "month ending " << j - 1;
      }
      fullMonthSeen = true;
      bool nextMonth = !d.leap && d.month == prev.month % 12 + 1;
      bool leapMonth = d.leap && !prev.leap && d.month == prev.month;
      ASSERT_TRUE(nextMonth || leapMonth) << "at JDN " << j << ": " << text(d) << " after " << text(prev);
      ASSERT_EQ(d.year, d.month == 1 && !d.leap ? prev.year + 1 : prev.year) << "at JDN " << j;
      if (d.month == 1 && !d.leap) tets[d.year] = j;
      if (d.leap) {
        ASSERT_EQ(leaps.count(d.year), 0u) << d.year;
        leaps[d.year] = d.month;
      }
      monthLength = 1;
    } else {
      ASSERT_EQ(d.day, prev.day + 1) << "at JDN " << j;
      ASSERT_EQ(d.month, prev.month);
      ASSERT_EQ(d.leap, prev.leap);
      ASSERT_EQ(d.year, prev.year);
      ++monthLength;
      ASSERT_LE(monthLength, 30);
    }
    prev = d;
  }
  for (const LunarYearRow& row : kLunarYears) {
    if (row.year == 1900) continue;  // Tết 1900 falls on 31 January, inside the walk
    EXPECT_EQ(tets[row.year], jdnFromDate(row.tetYear, row.tetMonth, row.tetDay)) << row.year;
  }
  EXPECT_EQ(tets[1900], jdnFromDate(1900, 1, 31));
  for (const LunarYearRow& row : kLunarYears) {
    auto found = leaps.find(row.year);
    EXPECT_EQ(found == leaps.end() ? 0 : found->second, row.leap) << row.year;
  }
}

TEST(LunarCalendarTest, LeapMonthOffsetAgreesWithTheWalk) {
  // 2023: month 11 of 2022 starts 2022-11-24 (the solstice of 22 December falls in it);
  // the leap month follows the 2nd, 4 months on from month 11.
  EXPECT_EQ(lunarMonth11(2022), jdnFromDate(2022, 11, 24));
  EXPECT_EQ(leapMonthOffset(lunarMonth11(2022)), 4);
  // 2033: the leap month follows month 11 itself.
  EXPECT_EQ(leapMonthOffset(lunarMonth11(2033)), 1);
}

// New moons that fall within minutes of local midnight land on the day the series and its
// corrections give, not on the neighbour a rounder constant would pick.
TEST(LunarCalendarTest, NearMidnightNewMoons) {
  struct Case {
    int k;
    int y, m, d;
  };
  const Case kCases[] = {
      // 23 s after midnight of 7/8 May 2054 (UTC+7); PyEphem 4.1.4 puts it 14 s after.
      {672, 2054, 5, 8},
      // 2 s before midnight of 7/8 July 1967 (UTC+7); PyEphem 4.1.4 puts it 3 s after, so
      // the month starts a day earlier here than by a full ephemeris.
      {-402, 1967, 7, 7},
  };
  for (const Case& c : kCases) {
    double jde = newMoonJde(c.k);
    double local = jde - deltaT(jde) + 0.5 + 7.0 / 24.0;
    double fraction = local - std::floor(local);
    EXPECT_TRUE(fraction < 0.0005 || fraction > 0.9995) << "k " << c.k << " fraction " << fraction;
    EXPECT_EQ(newMoonDay(c.k), jdnFromDate(c.y, c.m, c.d)) << "k " << c.k;
    EXPECT_EQ(lunarDateOf(jdnFromDate(c.y, c.m, c.d)).day, 1);
    EXPECT_GE(lunarDateOf(jdnFromDate(c.y, c.m, c.d) - 1).day, 29);
  }
}

}  // namespace
}  // namespace sln::tip
