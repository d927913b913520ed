// Lunar calendar for UTC+7: true new moons, the sun's longitude and the month-11 / leap-month rules.
#include "tip/lunar_calendar.h"

#include <cmath>

namespace sln::tip {
namespace {

// Turns astronomical instants into Vietnamese lunar dates, step by step. newMoonJde gives the
// instant of new moon k, newMoonDay reduces it to a whole UTC+7 day, and sunSector places the sun
// at a day's local midnight. lunarMonth11 and leapMonthOffset combine the two to anchor a lunar
// year, and tetDay and lunarDateOf count months from that anchor. No state is kept between calls,
// so the functions can be called in any order.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kNewMoonEpoch = 2451550.09766;
constexpr double kSynodicMonth = 29.530588861;
constexpr double kZoneDays = 7.0 / 24.0;

// Periodic terms of the true new moon: coefficient (days), power of E, and the
// multiples of M (sun's anomaly), M' (moon's anomaly), F (argument of latitude), Omega.
struct NewMoonTerm {
  double coefficient;
  int ePower;
  int m;
  int mPrime;
  int f;
  int omega;
};
constexpr NewMoonTerm kNewMoonTerms[] = {
    {-0.40720, 0, 0, 1, 0, 0},  {0.17241, 1, 1, 0, 0, 0},   {0.01608, 0, 0, 2, 0, 0},
    {0.01039, 0, 0, 0, 2, 0},   {0.00739, 1, -1, 1, 0, 0},  {-0.00514, 1, 1, 1, 0, 0},
    {0.00208, 2, 2, 0, 0, 0},   {-0.00111, 0, 0, 1, -2, 0}, {-0.00057, 0, 0, 1, 2, 0},
    {0.00056, 1, 1, 2, 0, 0},   {-0.00042, 0, 0, 3, 0, 0},  {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0},  {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},
    {-0.00007, 0, 2, 1, 0, 0},  {0.00004, 0, 0, 2, -2, 0},  {0.00004, 0, 3, 0, 0, 0},
    {0.00003, 0, 1, 1, -2, 0},  {0.00003, 0, 0, 2, 2, 0},   {-0.00003, 0, 1, 1, 2, 0},
    {0.00003, 0, -1, 1, 2, 0},  {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};
// A lost or doubled row would only shift the results slightly, so the row count is pinned at
// compile time.
static_assert(sizeof(kNewMoonTerms) / sizeof(kNewMoonTerms[0]) == 25);

// The additional (planetary) corrections: argument = base + rate k + t2 T^2 degrees.
struct PlanetaryTerm {
  double coefficient;
  double base;
  double rate;
  double t2;
};
constexpr PlanetaryTerm kPlanetaryTerms[] = {
    {0.000325, 299.77, 0.107408, -0.009173}, {0.000165, 251.88, 0.016321, 0.0},
    {0.000164, 251.83, 26.651886, 0.0},      {0.000126, 349.42, 36.412478, 0.0},
    {0.000110, 84.66, 18.206239, 0.0},       {0.000062, 141.74, 53.303771, 0.0},
    {0.000060, 207.14, 2.453732, 0.0},       {0.000056, 154.84, 7.306860, 0.0},
    {0.000047, 34.52, 27.261239, 0.0},       {0.000042, 207.19, 0.121824, 0.0},
    {0.000040, 291.34, 1.844379, 0.0},       {0.000037, 161.72, 24.198154, 0.0},
    {0.000035, 239.56, 25.513099, 0.0},      {0.000023, 331.55, 3.592518, 0.0},
};
static_assert(sizeof(kPlanetaryTerms) / sizeof(kPlanetaryTerms[0]) == 14);

// Indexed by the year modulo 10, which is why the list starts at Canh. 2024 gives stem 4, Giáp,
// and branch 2024 mod 12 = 8, Thìn.
const char32_t* const kStems[10] = {U"Canh", U"Tân", U"Nhâm", U"Quý", U"Giáp",
                                    U"Ất",   U"Bính", U"Đinh", U"Mậu", U"Kỷ"};
const char32_t* const kBranches[12] = {U"Thân", U"Dậu", U"Tuất", U"Hợi", U"Tý",  U"Sửu",
                                       U"Dần",  U"Mão", U"Thìn", U"Tỵ",  U"Ngọ", U"Mùi"};

// New moons before January 2000 have negative k, and a plain cast would round those towards zero:
// -0.5 must become -1, not 0.
int floorToInt(double x) { return static_cast<int>(std::floor(x)); }

int positiveMod(int value, int modulus) {
  int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

void appendDecimal(std::u32string& out, int value) {
  std::string digits = std::to_string(value);
  for (char c : digits) out.push_back(static_cast<char32_t>(c));
}

}  // namespace

// Counts years from March, so that a leap day is the last day of its year. January becomes month
// 10 of the year before, and (153 * m + 2) / 5 is the number of days before month m. For 1 January
// 2000, y is 6799 and m is 10, which gives 2451545.
int64_t jdnFromDate(int year, int month, int day) {
  int64_t a = (14 - month) / 12;
  int64_t y = static_cast<int64_t>(year) + 4800 - a;
  int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Undoes jdnFromDate by peeling off centuries (b), years within the century (d) and months from
// March (m). m / 10 is 1 only for January and February, which moves them into the next civil year.
CivilDate dateFromJdn(int64_t jdn) {
  int64_t a = jdn + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

double deltaT(double jd) {
  double y = (jd - 2451545.0) / 365.25 + 2000.0;
  double seconds;
  if (y < 1961) {
    double t = y - 1950;
    seconds = 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
  } else if (y < 1986) {
    double t = y - 1975;
    seconds = 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
  } else if (y < 2005) {
    double t = y - 2000;
    seconds = 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t +
              0.000651814 * t * t * t * t + 0.00002373599 * t * t * t * t * t;
  } else if (y < 2050) {
    double t = y - 2000;
    seconds = 62.92 + 0.32217 * t + 0.005589 * t * t;
  } else {
    double u = (y - 1820) / 100;
    seconds = -20 + 32 * u * u;
    // This term shrinks to zero at 2150, so the curve has no jump where it ends.
    if (y < 2150) seconds -= 0.5628 * (2150 - y);
  }
  return seconds / 86400.0;
}

double newMoonJde(int k) {
  double kk = k;
  double t = kk / 1236.85;
  double t2 = t * t;
  double t3 = t2 * t;
  double t4 = t3 * t;
  // This is the mean new moon. The two loops below add the periodic terms, the largest of which
  // moves it by almost ten hours, enough to change the local date.
  double jde = kNewMoonEpoch + kSynodicMonth * kk + 0.00015437 * t2 - 0.00000015 * t3 +
               0.00000000073 * t4;
  double e = 1 - 0.002516 * t - 0.0000074 * t2;
  double m = (2.5534 + 29.10535670 * kk - 0.0000014 * t2 - 0.00000011 * t3) * kRad;
  double mPrime =
      (201.5643 + 385.81693528 * kk + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * kRad;
  double f =
      (160.7108 + 390.67050284 * kk - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * kRad;
  double omega = (124.7746 - 1.56375588 * kk + 0.0020672 * t2 + 0.00000215 * t3) * kRad;
  for (const NewMoonTerm& term : kNewMoonTerms) {
    double factor = term.ePower == 0 ? 1.0 : term.ePower == 1 ? e : e * e;
    double arg = term.m * m + term.mPrime * mPrime + term.f * f + term.omega * omega;
    jde += term.coefficient * factor * std::sin(arg);
  }
  for (const PlanetaryTerm& term : kPlanetaryTerms) {
    jde += term.coefficient * std::sin((term.base + term.rate * kk + term.t2 * t2) * kRad);
  }
  return jde;
}

int64_t newMoonDay(int k) {
  double jde = newMoonJde(k);
  // Subtracting Delta T gives universal time, and the half day is there because Julian days begin
  // at noon. An instant of 2451550.26 UT becomes 2451551.05, so an evening new moon on 6 January
  // falls on 7 January in UTC+7.
  return static_cast<int64_t>(std::floor(jde - deltaT(jde) + 0.5 + kZoneDays));
}

int sunSector(int64_t jdn) {
  // The reverse of the shift in newMoonDay: from a local day number back to the instant of its
  // midnight, then on to the time scale of the solar formula.
  double jd = static_cast<double>(jdn) - 0.5 - kZoneDays;
  jd += deltaT(jd);
  double t = (jd - 2451545.0) / 36525.0;
  double t2 = t * t;
  double m = (357.52911 + 35999.05029 * t - 0.0001537 * t2) * kRad;
  double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t2;
  double c = (1.914602 - 0.004817 * t - 0.000014 * t2) * std::sin(m) +
             (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
  double omega = 125.04 - 1934.136 * t;
  double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(omega * kRad);
  lambda -= 360.0 * std::floor(lambda / 360.0);
  int sector = floorToInt(lambda / 30.0);
  // Rounding can leave lambda at exactly 360 after the reduction, which would give sector 12.
  return sector > 11 ? 11 : sector;
}

int64_t lunarMonth11(int year) {
  int64_t a = static_cast<int64_t>(year) + 4800;
  // j is the day number of 31 December of the year, so the search starts from the last new moon of
  // the year.
  int64_t j = 365 * static_cast<int64_t>(year) + a / 4 - a / 100 + a / 400 + 1720261;
  int k = floorToInt((static_cast<double>(j) - kNewMoonEpoch) / kSynodicMonth);
  int64_t nm = newMoonDay(k);
  if (nm > j) {
    --k;
    nm = newMoonDay(k);
  }
  // Sector 9 starts at 270 degrees, the winter solstice. If the sun is already there when the
  // month begins, the solstice fell in the month before. A solstice later on the first day still
  // reads as sector 8 and keeps this month.
  if (sunSector(nm) >= 9) nm = newMoonDay(k - 1);
  return nm;
}

int leapMonthOffset(int64_t a11) {
  // a11 is a whole day that can lie on either side of the mean new moon, so k is rounded to the
  // nearest instead of floored.
  int k = floorToInt((static_cast<double>(a11) - kNewMoonEpoch) / kSynodicMonth + 0.5);
  int last = sunSector(newMoonDay(k + 1));
  for (int i = 1; i < 13; ++i) {
    int sector = sunSector(newMoonDay(k + 1 + i));
    // Two month starts in the same sector mean that the sun entered no new sector in month i,
    // which makes it the leap month. The answer matters only for a span of 13 months, so callers
    // first test for 366 days or more.
    if (sector == last) return i;
    last = sector;
  }
  return 13;
}

int64_t tetDay(int year) {
  int64_t c = lunarMonth11(year - 1);
  int k = floorToInt((static_cast<double>(c) - kNewMoonEpoch) / kSynodicMonth + 0.5);
  // Month 1 is normally two months after month 11. A leap month at offset 1 or 2 comes before it
  // and pushes it one new moon further.
  if (lunarMonth11(year) - c >= 366 && leapMonthOffset(c) < 3) return newMoonDay(k + 3);
  return newMoonDay(k + 2);
}

LunarDate lunarDateOf(int64_t d) {
  int year = dateFromJdn(d).year;
  int k = floorToInt((static_cast<double>(d) - kNewMoonEpoch) / kSynodicMonth);
  // The true new moon can stray from the mean one by over half a day, so the estimate is tried one
  // month late and then stepped back until the month starts on or before d.
  int64_t m0 = newMoonDay(k + 1);
  if (m0 > d) m0 = newMoonDay(k);
  if (m0 > d) m0 = newMoonDay(k - 1);
  LunarDate out;
  int64_t a = lunarMonth11(year);
  int64_t b;
  if (a < m0) {
    out.year = year + 1;
    b = lunarMonth11(year + 1);
  } else {
    out.year = year;
    b = a;
    a = lunarMonth11(year - 1);
  }
  // Months have 29 or 30 days, so over at most 13 months the surplus stays below 29 and the
  // division gives the exact month count.
  int diff = static_cast<int>((m0 - a) / 29);
  out.day = static_cast<int>(d - m0 + 1);
  out.month = diff + 11;
  if (b - a >= 366) {
    int off = leapMonthOffset(a);
    // From the leap month on, the count runs one ahead. With off 4, diff 3 is month 2, diff 4 is
    // leap month 2 and diff 5 is month 3.
    out.month = diff < off ? diff + 11 : diff + 10;
    out.leap = diff == off;
  }
  if (out.month > 12) out.month -= 12;
  // Months 11 and 12 at the start of the span still belong to the old lunar year: 1 January 2024
  // has diff 0, so it is month 11 of 2023. At the far end of the span diff is 12 or more and the
  // year stays.
  if (out.month >= 11 && diff < 4) --out.year;
  return out;
}

std::u32string lunarYearName(int year) {
  std::u32string out = kStems[positiveMod(year, 10)];
  out.push_back(U' ');
  out += kBranches[positiveMod(year, 12)];
  return out;
}

std::u32string lunarDateText(const LunarDate& date) {
  std::u32string out;
  appendDecimal(out, date.day);
  out.push_back(U'/');
  appendDecimal(out, date.month);
  if (date.leap) out += U" nhuận";
  out += U" năm ";
  out += lunarYearName(date.year);
  return out;
}

}  // namespace sln::tip
