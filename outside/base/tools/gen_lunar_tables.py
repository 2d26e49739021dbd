#!/usr/bin/python3
"""Writes the lunar calendar's month-length and leap-month tables for the lunar
years 1901 to 2100 (outside/base/src/LunarTables.inc) from the new moons and
the major solar terms that PyEphem (Debian's python3-ephem) computes, by the
rules of the Chinese calendar:

- a day is a civil day in China: UTC+8 from 1929, Beijing mean time
  (UTC+7:45:40) before;
- a month begins on the day of a new moon;
- the month holding the winter solstice is the 11th;
- between two such months, when there are 13 months instead of 12, the first
  month without a major solar term (the sun's longitude a multiple of 30
  degrees) is the leap month, named after the month before it.

Refuses to write when the result misses rows the calendar code relies on.

    outside/base/tools/gen_lunar_tables.py > outside/base/src/LunarTables.inc
"""

import datetime
import math
import sys

import ephem

FIRST_YEAR = 1901
YEARS = 200


def china_day(when):
    """The civil day in China of an ephem date (UT)."""
    moment = ephem.Date(when).datetime()
    hours = 8 if moment.year >= 1929 else 7 + 45 / 60 + 40 / 3600
    return (moment + datetime.timedelta(hours=hours)).date()


def sun_longitude(when):
    """The sun's apparent geocentric ecliptic longitude of date, in degrees."""
    sun = ephem.Sun(ephem.Date(when))
    equatorial = ephem.Equatorial(sun.g_ra, sun.g_dec, epoch=ephem.Date(when))
    return math.degrees(ephem.Ecliptic(equatorial, epoch=ephem.Date(when)).lon)


def major_term_days(first_year, last_year):
    """The China days of the major solar terms, from the winter solstice of
    first_year - 1 to the one of last_year."""
    days = set()
    for year in range(first_year - 1, last_year + 1):
        for k in range(12):
            target = (270 + 30 * k) % 360
            when = ephem.Date(datetime.datetime(year, 12, 22)) + 30.44 * k
            for _ in range(50):
                miss = (target - sun_longitude(when) + 180) % 360 - 180
                if abs(miss) < 1e-8:
                    break
                when = ephem.Date(when + miss / 360 * 365.2422)
            days.add(china_day(when))
    return days


def new_moon_days(start, end):
    days = []
    when = ephem.Date(start)
    while True:
        when = ephem.next_new_moon(when)
        if when > ephem.Date(end):
            return days
        days.append(china_day(when))
        when = ephem.Date(when + 1)


def lunar_months():
    """(first day, month, leap) of every lunar month from the 11th month of
    lunar 1899 to the 11th month after the last year."""
    terms = major_term_days(FIRST_YEAR - 2, FIRST_YEAR + YEARS + 1)
    moons = new_moon_days('1899/11/1', '%d/2/1' % (FIRST_YEAR + YEARS + 2))
    def days_of(i):
        return [moons[i] + datetime.timedelta(days=d) for d in range((moons[i + 1] - moons[i]).days)]

    has_term = [any(d in terms for d in days_of(i)) for i in range(len(moons) - 1)]
    # The only major term in December is the winter solstice.
    solstice_months = [i for i in range(len(moons) - 1)
                       if any(d.month == 12 and d in terms for d in days_of(i))]
    months = []
    for start, end in zip(solstice_months, solstice_months[1:]):
        leap_left = end - start == 13
        number = 11
        months.append((moons[start], 11, False))
        for i in range(start + 1, end):
            if leap_left and not has_term[i]:
                leap_left = False
                months.append((moons[i], number, True))
                continue
            number = number % 12 + 1
            months.append((moons[i], number, False))
    months.append((moons[solstice_months[-1]], 11, False))
    return months


def lunar_years(months):
    """Per lunar year from FIRST_YEAR: the month lengths in calendar order and
    the month the leap month follows (0 for none)."""
    years = []
    for (day, number, leap), (next_day, _, _) in zip(months, months[1:]):
        if number == 1 and not leap:
            if day.year < FIRST_YEAR:
                continue
            if len(years) == YEARS:
                break
            years.append({'days': [], 'leap': 0})
        if not years:
            continue
        if leap:
            years[-1]['leap'] = number
        years[-1]['days'].append((next_day - day).days)
    return years


def main():
    years = lunar_years(lunar_months())
    words, leaps, totals = [], [0] * (YEARS // 2), []
    for i, year in enumerate(years):
        if len(year['days']) != (13 if year['leap'] else 12):
            sys.exit('gen_lunar_tables: a year with a wrong number of months')
        if any(d not in (29, 30) for d in year['days']):
            sys.exit('gen_lunar_tables: a month of odd length')
        words.append(sum(1 << (15 - m) for m, d in enumerate(year['days']) if d == 30))
        totals.append(sum(year['days']))
        leaps[i // 2] |= year['leap'] << 4 if i % 2 == 0 else year['leap']

    # Rows checked by hand: (year, month word, leap month, days).
    for year, word, leap, days in ((1901, 0x4ae0, 0, 354), (1903, 0x5268, 5, 383),
                                   (2023, 0x4da8, 2, 384), (2033, 0x4ae8, 11, 384),
                                   (2050, 0x55b0, 3, 384)):
        i = year - FIRST_YEAR
        if (words[i], years[i]['leap'], totals[i]) != (word, leap, days):
            sys.exit('gen_lunar_tables: a known year does not match')

    last = FIRST_YEAR + YEARS - 1
    out = ['// Generated by outside/base/tools/gen_lunar_tables.py from the new moons and',
           '// solar terms PyEphem computes; do not edit by hand.', '',
           '// Month lengths of the lunar years %d to %d, one bit a month from bit 15' % (FIRST_YEAR, last),
           '// down, the leap month right after its month: 1 for 30 days, 0 for 29.',
           'static const uint16_t kLunarMonthWords[%d] = {' % YEARS]
    for i in range(0, YEARS, 10):
        out.append('    ' + ' '.join('0x%04x,' % w for w in words[i:i + 10]))
    out += ['};', '',
            '// Leap months of the lunar years %d to %d, two a byte (the even year\'s' % (FIRST_YEAR, last),
            '// in the high half): the month the leap month follows, 0 for none.',
            'static const uint8_t kLunarLeapMonths[%d] = {' % (YEARS // 2)]
    for i in range(0, YEARS // 2, 12):
        out.append('    ' + ' '.join('0x%02x,' % b for b in leaps[i:i + 12]))
    out.append('};')
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
