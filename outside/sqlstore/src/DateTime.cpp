#include "sqlstore/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

namespace sqlstore {

namespace {
std::tm local(std::int32_t stamp)
{
    std::tm tm{};
    const std::time_t t = stamp;
    localtime_r(&t, &tm);
    return tm;
}

DateTime fromTime(std::int64_t t)
{
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
        return DateTime();
    return DateTime(static_cast<std::int32_t>(t));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; the
// month may lie outside 1..12 and the day outside the month, and are carried
// over as the calendar does.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    const std::int64_t months = month - 1;
    year += months >= 0 ? months / 12 : (months - 11) / 12;
    month = (months % 12 + 12) % 12 + 1;
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

// The local zone's offset from UTC at a moment, in seconds.
std::int64_t offsetAt(std::int64_t t)
{
    std::tm tm{};
    const std::time_t when = static_cast<std::time_t>(t);
    localtime_r(&when, &tm);
    return tm.tm_gmtoff;
}
} // namespace

DateTime DateTime::current()
{
    return fromTime(static_cast<std::int64_t>(std::time(nullptr)));
}

// Not through mktime: with TZ unset, glibc's mktime looks at the zone file
// again on every call (a stat each), and a date is converted for every mail
// stored. localtime_r reads the zone once; the moment is found from the
// zone's offsets a day before and a day after the wall-clock time. A time
// that a change of the clock skips is read with the offset before the change
// (02:30 on the spring morning is 03:30 summer time) and one that it repeats
// is the later moment, as glibc's mktime gives them.
DateTime DateTime::fromLocal(int year, int month, int day, int hour, int minute, int second)
{
    // Far outside the stamp's range: not valid, without any arithmetic.
    if (year < 1800 || year > 2200)
        return DateTime();
    const std::int64_t wall = daysFromCivil(year, month, day) * 86400 + static_cast<std::int64_t>(hour) * 3600 +
                              static_cast<std::int64_t>(minute) * 60 + second;
    const std::int64_t before = offsetAt(wall - 86400);
    const std::int64_t after = offsetAt(wall + 86400);
    if (before == after)
        return fromTime(wall - before);
    const std::int64_t early = wall - before, late = wall - after;
    const bool earlyHolds = offsetAt(early) == before;
    const bool lateHolds = offsetAt(late) == after;
    if (earlyHolds && lateHolds)
        return fromTime(std::max(early, late));
    if (lateHolds)
        return fromTime(late);
    return fromTime(early);
}

int DateTime::year() const { return local(m_stamp).tm_year + 1900; }
int DateTime::month() const { return local(m_stamp).tm_mon + 1; }
int DateTime::day() const { return local(m_stamp).tm_mday; }
int DateTime::hour() const { return local(m_stamp).tm_hour; }
int DateTime::minute() const { return local(m_stamp).tm_min; }
int DateTime::second() const { return local(m_stamp).tm_sec; }
int DateTime::dayOfWeek() const { return local(m_stamp).tm_wday + 1; }
int DateTime::dayOfYear() const { return local(m_stamp).tm_yday + 1; }

} // namespace sqlstore
