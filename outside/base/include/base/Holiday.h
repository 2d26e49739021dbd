#pragma once
// The holiday table shown under the days of the calendar.

#include <QDate>
#include <QStringList>

class Holiday {
public:
    // Names of the holidays that fall on `date` (Gregorian and Chinese lunar
    // festivals, and Qingming); empty for an ordinary day.
    static QStringList getHoliday(const QDate &date);
};
