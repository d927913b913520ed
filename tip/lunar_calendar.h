// The Vietnamese lunar calendar, computed astronomically for UTC+7, and Gregorian day numbers.
#pragma once

#include <cstdint>
#include <string>

namespace sln::tip {

// Julian day number (integer days) of a Gregorian date, and back.
int64_t jdnFromDate(int year, int month, int day);
struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
CivilDate dateFromJdn(int64_t jdn);

// Delta T (TT - UT) in days at Julian day jd.
double deltaT(double jd);
// Julian ephemeris day of the true new moon number k (k = 0 is 2000 January 6).
double newMoonJde(int k);
// JDN of the local (UTC+7) date of new moon k.
int64_t newMoonDay(int k);
// The sun's apparent longitude at local midnight starting day jdn, in 30-degree sectors 0..11.
int sunSector(int64_t jdn);
// Start (JDN) of the lunar month holding the winter solstice of Gregorian year `year`.
int64_t lunarMonth11(int year);
// Position of the leap month counted from month 11 starting on a11 (1..13).
int leapMonthOffset(int64_t a11);
// JDN of the first day of the first lunar month of the lunar year that starts in `year`.
int64_t tetDay(int year);

struct LunarDate {
  int day = 0;
  int month = 0;
  int year = 0;
  bool leap = false;
};
LunarDate lunarDateOf(int64_t jdn);

// "Giáp Thìn": the stem and branch of a lunar year.
std::u32string lunarYearName(int year);
// "15/8 năm Giáp Thìn", " nhuận" after the month of a leap month.
std::u32string lunarDateText(const LunarDate& date);

}  // namespace sln::tip
