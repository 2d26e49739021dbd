#include "sqlstore/DateTime.h"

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
} // namespace

DateTime DateTime::current()
{
    return fromTime(static_cast<std::int64_t>(std::time(nullptr)));
}

DateTime DateTime::fromLocal(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? DateTime() : fromTime(static_cast<std::int64_t>(t));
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
