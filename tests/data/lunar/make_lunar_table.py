#!/usr/bin/env python3
"""Writes lunar_years.inc: Tet and leap month of every lunar year 1900-2100, for UTC+7
(what the text service computes) and UTC+8 (how the calendar was reckoned before 1968),
and the published Chinese calendar for 1900-2049 as tabulated by Debian's "lunar"
program (apt-get install lunar), when that is installed.

A second, separate implementation of the same astronomy (true new moon with its 25
periodic terms and 14 planetary corrections, Delta T polynomials, the sun's apparent
longitude at local midnight), walked month by month instead of the closed formulas, so
a slip in either one shows up as a mismatch in the C++ test.
"""
import math
import sys

R = math.pi / 180

TERMS = [  # coefficient, E power, M, M', F, Omega
    (-0.40720, 0, 0, 1, 0, 0), (0.17241, 1, 1, 0, 0, 0), (0.01608, 0, 0, 2, 0, 0),
    (0.01039, 0, 0, 0, 2, 0), (0.00739, 1, -1, 1, 0, 0), (-0.00514, 1, 1, 1, 0, 0),
    (0.00208, 2, 2, 0, 0, 0), (-0.00111, 0, 0, 1, -2, 0), (-0.00057, 0, 0, 1, 2, 0),
    (0.00056, 1, 1, 2, 0, 0), (-0.00042, 0, 0, 3, 0, 0), (0.00042, 1, 1, 0, 2, 0),
    (0.00038, 1, 1, 0, -2, 0), (-0.00024, 1, -1, 2, 0, 0), (-0.00017, 0, 0, 0, 0, 1),
    (-0.00007, 0, 2, 1, 0, 0), (0.00004, 0, 0, 2, -2, 0), (0.00004, 0, 3, 0, 0, 0),
    (0.00003, 0, 1, 1, -2, 0), (0.00003, 0, 0, 2, 2, 0), (-0.00003, 0, 1, 1, 2, 0),
    (0.00003, 0, -1, 1, 2, 0), (-0.00002, 0, -1, 1, -2, 0), (-0.00002, 0, 1, 3, 0, 0),
    (0.00002, 0, 0, 4, 0, 0),
]
PLANETARY = [  # coefficient, base, rate per lunation, T^2
    (325e-6, 299.77, 0.107408, -0.009173), (165e-6, 251.88, 0.016321, 0), (164e-6, 251.83, 26.651886, 0),
    (126e-6, 349.42, 36.412478, 0), (110e-6, 84.66, 18.206239, 0), (62e-6, 141.74, 53.303771, 0),
    (60e-6, 207.14, 2.453732, 0), (56e-6, 154.84, 7.306860, 0), (47e-6, 34.52, 27.261239, 0),
    (42e-6, 207.19, 0.121824, 0), (40e-6, 291.34, 1.844379, 0), (37e-6, 161.72, 24.198154, 0),
    (35e-6, 239.56, 25.513099, 0), (23e-6, 331.55, 3.592518, 0),
]


def delta_t_days(jd):
    y = (jd - 2451545) / 365.25 + 2000
    if y < 1961:
        t = y - 1950; s = 29.07 + 0.407 * t - t ** 2 / 233 + t ** 3 / 2547
    elif y < 1986:
        t = y - 1975; s = 45.45 + 1.067 * t - t ** 2 / 260 - t ** 3 / 718
    elif y < 2005:
        t = y - 2000
        s = 63.86 + 0.3345 * t - 0.060374 * t ** 2 + 0.0017275 * t ** 3 + 0.000651814 * t ** 4 + 0.00002373599 * t ** 5
    elif y < 2050:
        t = y - 2000; s = 62.92 + 0.32217 * t + 0.005589 * t ** 2
    else:
        u = (y - 1820) / 100
        s = -20 + 32 * u * u - (0.5628 * (2150 - y) if y < 2150 else 0)
    return s / 86400


def new_moon_jde(k):
    t = k / 1236.85
    jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t ** 2 - 0.00000015 * t ** 3 + 0.00000000073 * t ** 4
    e = 1 - 0.002516 * t - 0.0000074 * t ** 2
    m = (2.5534 + 29.10535670 * k - 0.0000014 * t ** 2 - 0.00000011 * t ** 3) * R
    mp = (201.5643 + 385.81693528 * k + 0.0107582 * t ** 2 + 0.00001238 * t ** 3 - 0.000000058 * t ** 4) * R
    f = (160.7108 + 390.67050284 * k - 0.0016118 * t ** 2 - 0.00000227 * t ** 3 + 0.000000011 * t ** 4) * R
    om = (124.7746 - 1.56375588 * k + 0.0020672 * t ** 2 + 0.00000215 * t ** 3) * R
    for c, ep, a, b, g, h in TERMS:
        jde += c * e ** ep * math.sin(a * m + b * mp + g * f + h * om)
    for c, base, rate, t2 in PLANETARY:
        jde += c * math.sin((base + rate * k + t2 * t * t) * R)
    return jde


def new_moon_day(k, zone):
    jde = new_moon_jde(k)
    return math.floor(jde - delta_t_days(jde) + 0.5 + zone / 24)


def sector(jdn, zone):
    jd = jdn - 0.5 - zone / 24
    jd += delta_t_days(jd)
    t = (jd - 2451545) / 36525
    m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * R
    l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t
    c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * math.sin(m) + (0.019993 - 0.000101 * t) * math.sin(2 * m) + 0.000289 * math.sin(3 * m)
    lam = l0 + c - 0.00569 - 0.00478 * math.sin((125.04 - 1934.136 * t) * R)
    return int((lam % 360) // 30)


def jdn(y, m, d):
    a = (14 - m) // 12
    yy = y + 4800 - a
    mm = m + 12 * a - 3
    return d + (153 * mm + 2) // 5 + 365 * yy + yy // 4 - yy // 100 + yy // 400 - 32045


def civil(j):
    a = j + 32044; b = (4 * a + 3) // 146097; c = a - 146097 * b // 4
    d = (4 * c + 3) // 1461; e = c - 1461 * d // 4; m = (5 * e + 2) // 153
    return 100 * b + d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1


def months(zone, first_year, last_year):
    """Every lunar month start from before first_year to after last_year, with month number,
    leap flag and lunar year, by the month-11 rule: the month holding the winter solstice
    (sector 9 begins in it... i.e. its start lies in sector 8 or earlier and the next start in 9+)
    is month 11; a year of 13 months leaps at the first month whose start and next start share
    a sector."""
    k0 = math.floor((jdn(first_year - 2, 1, 1) - 2451550.09766) / 29.530588861)
    k1 = math.floor((jdn(last_year + 2, 12, 31) - 2451550.09766) / 29.530588861)
    starts = [new_moon_day(k, zone) for k in range(k0, k1 + 1)]

    def month11(y):
        # start of the month that contains 31 December's latest new moon not after it,
        # stepped back while that start already lies past the solstice (sector >= 9)
        j = jdn(y, 12, 31)
        i = max(i for i, s in enumerate(starts) if s <= j)
        if sector(starts[i], zone) >= 9:
            i -= 1
        return i

    out = []
    for y in range(first_year - 1, last_year + 1):
        a, b = month11(y - 0), month11(y + 1)
        n = b - a  # months from month 11 of y to month 11 of y+1
        leap_at = None
        if n == 13:
            for i in range(1, 14):
                if sector(starts[a + 1 + i], zone) == sector(starts[a + i], zone):
                    leap_at = i
                    break
            if leap_at is None:
                leap_at = 13
        num = 11
        for i in range(n):
            leap = leap_at is not None and i == leap_at
            if i > 0 and not leap:
                num = num % 12 + 1
            lunar_year = y if num >= 11 and i < 4 else y + 1
            out.append((starts[a + i], num, leap, lunar_year))
    return out


def table(zone):
    ms = months(zone, 1900, 2100)
    tet, leap = {}, {}
    for start, num, lp, ly in ms:
        if num == 1 and not lp and ly not in tet:
            tet[ly] = civil(start)
        if lp:
            leap[ly] = num
    return tet, leap


HEADER = r'''// Tết and leap month of every lunar year 1900-2100: computed for UTC+7 (the calendar the
// text service offers) and for UTC+8, and, for 1900-2049, as China's published calendar
// gives them. Written by make_lunar_table.py beside this file; do not edit by hand.
//
// Where the figures come from:
// - UTC+7 and UTC+8: make_lunar_table.py, a second implementation of the same astronomy
//   that walks every month start instead of using the closed formulas of
//   tip/lunar_calendar.cpp; the test holds the C++ code to the UTC+7 columns.
// - Published: the Chinese calendar as tabulated by the "lunar" program of Debian
//   (package lunar 2.2-9, its table covers 1900-2049). It agrees with the UTC+8 columns in
//   every year but 1916 (published 1916-02-03, as at UTC+7: China reckoned its calendar
//   for Beijing local time, UTC+7:46, until 1929).
// - Vietnamese facts we are sure of (kPublished at the end): Tết 2024 is 10 February 2024
//   (Giáp Thìn), Tết 2025 is 29 January 2025; 2023 has a leap 2nd month, 2020 a leap 4th,
//   2017 a leap 6th, 2014 a leap 9th; 2033 has a leap 11th month (the "2033 problem" of
//   simplified calendar rules); Tết Mậu Thân 1968 was 29 January in the North (the UTC+7
//   calendar of government decision 121-CP of 8 August 1967) and 30 January in the South
//   (still reckoned for UTC+8), as histories of the Tết Offensive record; Tết Ất Sửu 1985
//   was 21 January 1985 in Vietnam while China's Spring Festival was 20 February 1985
//   (China: leap 10th month in 1984, Vietnam: leap 2nd month in 1985); Tết 2007 was
//   17 February in Vietnam and 18 February in China.
//
// Before 1968 Vietnam's published calendar was the one reckoned for UTC+8 (China's); from
// 1968 on it is the UTC+7 calendar computed here. The UTC+7 rule is applied to every year.
// Years before 1968 where the two differ (UTC+7 / published UTC+8 calendar):
//   1903  Tết 1903-01-28 / 1903-01-29
//   1917  leap month 3 / leap month 2
//   1922  leap month 6 / leap month 5
//   1935  Tết 1935-02-03 / 1935-02-04
//   1938  leap month 8 / leap month 7
//   1965  Tết 1965-02-01 / 1965-02-02
// (1916: UTC+7 and the published calendar both give 1916-02-03; UTC+8 gives 1916-02-04.)
// From 1968 on, China's calendar still differs from Vietnam's in 1968, 1969, 1984, 1985,
// 1987, 2007 and 2030, and the UTC+8 computation also in 2053 (rows marked "differs").

'''

FOOTER = r'''
// Vietnam's published calendar: Tết and the leap month of the year (-1 where only the
// Tết date is vouched for).
struct PublishedYear { int year; int tetYear, tetMonth, tetDay; int leap; };
constexpr PublishedYear kPublished[] = {
    {1968, 1968, 1, 29, -1}, {1985, 1985, 1, 21, 2}, {2007, 2007, 2, 17, -1},
    {2014, 2014, 1, 31, 9},  {2017, 2017, 1, 28, 6}, {2020, 2020, 1, 25, 4},
    {2023, 2023, 1, 22, 2},  {2024, 2024, 2, 10, 0}, {2025, 2025, 1, 29, 6},
    {2033, 2033, 1, 31, 11},
};

// Years of 1900-2049 where the UTC+7 calendar and China's published one differ in Tết or
// in the leap month.
constexpr int kDifferFromChinese[] = {1903, 1917, 1922, 1935, 1938, 1965, 1968,
                                      1969, 1984, 1985, 1987, 2007, 2030};
'''


def published(y):
    """Tet and leap month of lunar year y from the "lunar" program's table, or None."""
    import re
    import shutil
    import subprocess
    if y > 2049 or not shutil.which("lunar"):
        return None
    run = lambda *a: subprocess.run(["lunar", "-i"] + [str(x) for x in a], capture_output=True, text=True).stdout
    m = re.search(r"Solar : (\d+)\.(\d+)\.(\d+)", run(y, 1, 1))
    leap = 0
    for mo in range(1, 13):
        if re.search(r"Lunar : \d+\.%dLeap" % mo, run("-l", y, mo, 1)):
            leap = mo
    return tuple(map(int, m.groups())) + (leap,)


def main():
    t7, l7 = table(7)
    t8, l8 = table(8)
    w = sys.stdout.write
    w(HEADER)
    w("struct LunarYearRow {\n  int year;\n  int tetYear, tetMonth, tetDay, leap;     // UTC+7\n"
      "  int tet8Year, tet8Month, tet8Day, leap8;  // UTC+8\n"
      "  int pubYear, pubMonth, pubDay, pubLeap;   // published Chinese calendar (0: not covered)\n};\n")
    w("constexpr LunarYearRow kLunarYears[] = {\n")
    for y in range(1900, 2101):
        p = published(y) or (0, 0, 0, 0)
        a = t7[y] + (l7.get(y, 0),)
        b = t8[y] + (l8.get(y, 0),)
        mark = "" if a == b and (p == (0, 0, 0, 0) or p == a) else "  // differs"
        w("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d},%s\n" % ((y,) + a + b + p + (mark,)))
    w("};\n")
    w(FOOTER)


if __name__ == "__main__":
    main()
