#pragma once
// A point in time as stored in every table: signed 32-bit seconds since
// 1970-01-01 UTC, -1 meaning "not valid". Components are in local time.

#include <cstdint>

namespace sqlstore {

class DateTime {
public:
    DateTime() = default;  // not valid
    explicit DateTime(std::int32_t stamp) : m_stamp(stamp) {}

    static DateTime current();
    // From local calendar time (month 1-12, day 1-31); not valid when the
    // moment does not fit the 32-bit stamp.
    static DateTime fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    bool isValid() const { return m_stamp != -1; }
    std::int32_t stamp() const { return m_stamp; }

    // Local-time components; a stamp that is not valid reads as one second
    // before 1970-01-01 UTC, as its raw value says.
    int year() const;
    int month() const;      // 1-12
    int day() const;        // 1-31
    int hour() const;
    int minute() const;
    int second() const;
    int dayOfWeek() const;  // 1 Sunday ... 7 Saturday
    int dayOfYear() const;  // 1-366

    friend bool operator==(DateTime a, DateTime b) { return a.m_stamp == b.m_stamp; }
    friend bool operator!=(DateTime a, DateTime b) { return a.m_stamp != b.m_stamp; }
    friend bool operator<(DateTime a, DateTime b) { return a.m_stamp < b.m_stamp; }

private:
    std::int32_t m_stamp = -1;
};

} // namespace sqlstore
